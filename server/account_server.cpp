/*
 * Puts the account server together and runs it, and holds two staff commands that work on the
 * database directly. The constructor takes the file lock, opens the database, builds the service
 * on it and prepares the HTTP server; Start then begins listening and tells the service the
 * address to put in its mails. The destructor stops the listener first, while the service and the
 * log it uses still exist.
 */
#include "server/account_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>

namespace server {

std::int64_t SystemClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ServingLock::ServingLock(const std::filesystem::path& database) {
  const std::string file = database.string() + ".lock";
  // O_CLOEXEC keeps a program started by this process from inheriting the descriptor, and with it
  // the lock.
  fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error("cannot open the lock file " + file + ": " + std::strerror(errno));
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved because close can change it, and the file is closed here because the
    // destructor does not run after the constructor throws.
    const int error = errno;
    close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
      throw std::runtime_error("another server already serves " + database.string() +
                               " (several servers share a database only on PostgreSQL)");
    }
    throw std::runtime_error("cannot lock " + file + ": " + std::strerror(error));
  }
}

ServingLock::~ServingLock() {
  if (fd_ >= 0) close(fd_);
}

namespace {

HttpOptions MakeHttpOptions(const ServerConfig& c) {
  HttpOptions o;
  o.host = c.host;
  o.port = c.port;
  o.threads = c.threads;
  o.queue_limit = c.queue_limit;
  // With 16 threads and nothing set, 16 / 4 gives 4 password threads and a queue of 4 * 4 = 16;
  // with 2 threads, 2 / 4 is 0 and is raised to 1, with a queue of 4.
  o.password_threads = c.password_threads > 0 ? c.password_threads : std::max(1, c.threads / 4);
  o.password_queue = c.password_queue > 0 ? c.password_queue : 4 * static_cast<std::size_t>(o.password_threads);
  o.io_threads = c.io_threads;
  o.tls_cert = c.tls_cert;
  o.tls_key = c.tls_key;
  o.idle_timeout = c.idle_timeout;
  o.request_timeout = c.request_timeout;
  o.max_connections = c.max_connections;
  o.max_connections_per_address = c.max_connections_per_address;
  o.max_header_fields = c.max_header_fields;
  o.trusted_proxies = c.trusted_proxies;
  o.operations_port = c.operations_port;
  o.operations_host = c.operations_host;
  return o;
}

}  // namespace

// Members are built in the order the class declares them: config_ first, since the others read it
// and the parameter is moved from, and the lock before the database it guards.
AccountServer::AccountServer(ServerConfig config)
    : config_(std::move(config)),
      lock_(Database::IsPostgresAddress(config_.database.string()) ? nullptr
                                                                   : std::make_unique<ServingLock>(config_.database)),
      database_(config_.database),
      store_(database_),
      outbox_(config_.outbox),
      service_(config_, store_, outbox_) {
  if (config_.secret_key.empty()) throw std::invalid_argument("the secret key must not be empty");
  std::ostream* log = nullptr;
  if (config_.access_log) {
    if (*config_.access_log == "-") {
      log = &std::cout;
    } else {
      access_file_.open(*config_.access_log, std::ios::app);
      if (!access_file_) throw std::runtime_error("cannot write the access log " + config_.access_log->string());
      log = &access_file_;
    }
    access_log_ = std::make_unique<AccessLog>(log);
  }
  http_ = std::make_unique<HttpServer>(service_, MakeHttpOptions(config_), access_log_.get(),
                                       [this] { return store_.HealthCheck(config_.clock()); });
}

AccountServer::~AccountServer() { Stop(); }

void AccountServer::Start() {
  http_->Start([this](const std::string& base_url) {
    std::string url = config_.public_url.empty() ? base_url : config_.public_url;
    // The service appends "verify?token=" directly to this address, so the slash must be there.
    if (url.back() != '/') url.push_back('/');
    service_.SetPublicUrl(std::move(url));
  });
}

void AccountServer::Stop() { http_->Stop(); }

// Takes no ServingLock, so a server that holds it does not keep this command from running.
bool SetAccountStatus(const std::filesystem::path& database, std::string_view login, protocol::AccountStatus status) {
  Database db(database);
  AccountStore store(db);
  return store.SetStatus(login, status);
}

void PrintStaffActions(const std::filesystem::path& database, std::ostream& out) {
  Database db(database);
  AccountStore store(db);
  for (const StaffAction& a : store.StaffActions()) {
    const std::time_t at = static_cast<std::time_t>(a.at);
    std::tm utc{};
    gmtime_r(&at, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // An account that is no longer found is printed as "?" with its ID.
    const auto target = store.FindById(a.target_id);
    out << when << " " << a.staff_nick << " (#" << a.staff_id << ") " << a.action << " "
        << (target ? target->login : std::string("?")) << " (#" << a.target_id << ")";
    if (!a.detail.empty()) out << " " << a.detail;
    out << "\n";
  }
}

}  // namespace server
