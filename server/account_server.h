#pragma once

#include "server/account_service.h"
#include "server/account_store.h"
#include "server/config.h"
#include "server/database.h"
#include "server/http_server.h"
#include "server/outbox.h"

#include <memory>
#include <string>

namespace server {

// The whole service: database, outbox, scripts and HTTP listener, started together.
class AccountServer {
 public:
  explicit AccountServer(ServerConfig config);
  ~AccountServer();

  // Binds and starts serving; throws with a clear message when it cannot.
  void Start();
  void Stop();
  std::string BaseUrl() const { return http_.BaseUrl(); }
  int Port() const { return http_.Port(); }

 private:
  ServerConfig config_;
  Database database_;
  AccountStore store_;
  Outbox outbox_;
  AccountService service_;
  HttpServer http_;
};

// Staff command: set an account's status. False when no account has that login name.
bool SetAccountStatus(const std::filesystem::path& database, std::string_view login, protocol::AccountStatus status);

}  // namespace server
