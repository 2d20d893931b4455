#include "server/account_server.h"

#include <chrono>

namespace server {

std::int64_t SystemClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {
HttpOptions MakeHttpOptions(const ServerConfig& c) { return {c.host, c.port, c.threads, c.tls_cert, c.tls_key}; }
}  // namespace

AccountServer::AccountServer(ServerConfig config)
    : config_(std::move(config)),
      database_(config_.database),
      store_(database_),
      outbox_(config_.outbox),
      service_(config_, store_, outbox_),
      http_(service_, MakeHttpOptions(config_)) {
  if (config_.secret_key.empty()) throw std::invalid_argument("the secret key must not be empty");
}

AccountServer::~AccountServer() { Stop(); }

void AccountServer::Start() {
  http_.Start([this](const std::string& base_url) {
    std::string url = config_.public_url.empty() ? base_url : config_.public_url;
    if (url.back() != '/') url.push_back('/');
    service_.SetPublicUrl(std::move(url));
  });
}

void AccountServer::Stop() { http_.Stop(); }

bool SetAccountStatus(const std::filesystem::path& database, std::string_view login, protocol::AccountStatus status) {
  Database db(database);
  AccountStore store(db);
  return store.SetStatus(login, status);
}

}  // namespace server
