#pragma once

#include "server/account_service.h"
#include "server/account_store.h"
#include "server/config.h"
#include "server/database.h"
#include "server/http_server.h"
#include "server/metrics.h"
#include "server/outbox.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace server {

// Held while a server serves an SQLite file: a second server on the same file would see
// "database is locked" under load, so it is refused at start instead. The lock is the
// operating system's, so it goes with the process however that ends.
class ServingLock {
 public:
  explicit ServingLock(const std::filesystem::path& database);
  ~ServingLock();
  ServingLock(const ServingLock&) = delete;
  ServingLock& operator=(const ServingLock&) = delete;

 private:
  int fd_ = -1;
};

// The whole service: database, outbox, scripts and HTTP listener, started together.
class AccountServer {
 public:
  explicit AccountServer(ServerConfig config);
  ~AccountServer();

  // Binds and starts serving; throws with a clear message when it cannot.
  void Start();
  void Stop();
  std::string BaseUrl() const { return http_->BaseUrl(); }
  int Port() const { return http_->Port(); }
  int OperationsPort() const { return http_->OperationsPort(); }
  const HttpServer& Http() const { return *http_; }

 private:
  ServerConfig config_;
  std::unique_ptr<ServingLock> lock_;  // none on PostgreSQL, which several servers share
  Database database_;
  AccountStore store_;
  Outbox outbox_;
  AccountService service_;
  std::ofstream access_file_;
  std::unique_ptr<AccessLog> access_log_;
  std::unique_ptr<HttpServer> http_;
};

// Staff command: set an account's status. False when no account has that login name.
bool SetAccountStatus(const std::filesystem::path& database, std::string_view login, protocol::AccountStatus status);

// Staff command: one line per staff action, oldest first:
// "2026-01-01T12:00:00Z adminNick (#4) ban alice (#7) wall hack"; "command line" (#0) for set-status.
void PrintStaffActions(const std::filesystem::path& database, std::ostream& out);

}  // namespace server
