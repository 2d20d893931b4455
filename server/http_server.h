#pragma once

#include "server/account_service.h"
#include "server/metrics.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  // Threads that run the scripts, and the requests that may wait for one before 503.
  int threads = 4;
  std::size_t queue_limit = 256;
  // Scripts that hash a password run on a pool of their own, so that a storm of sign-ins
  // cannot take the threads every other request needs. A full queue answers "busy".
  int password_threads = 1;
  std::size_t password_queue = 4;
  // Threads that move bytes; they never wait for the database or a hash.
  int io_threads = 2;
  std::optional<std::filesystem::path> tls_cert;
  std::optional<std::filesystem::path> tls_key;
  // Time for the first byte of a request to come (a new connection, or one kept alive), then
  // for the whole request to arrive after it.
  std::chrono::milliseconds idle_timeout{2000};
  std::chrono::milliseconds request_timeout{2000};
  std::chrono::milliseconds write_timeout{5000};
  int max_connections = 4096;
  int max_connections_per_address = 64;
  std::size_t max_header_bytes = 8 * 1024;
  int max_header_fields = 64;
  std::size_t max_body_bytes = 64 * 1024;
  int listen_backlog = 4096;
  // Peers whose X-Forwarded-For is believed, by exact address. They are exempt from the cap of
  // connections per address, since every client behind them shares their address.
  std::vector<std::string> trusted_proxies;
  // A second listener for /metrics and /health; none unless a port is given (0: any free port).
  std::optional<int> operations_port;
  std::string operations_host = "127.0.0.1";
};

// Serves every script at /<script>.php, the verification links at /verify?token=..., and on
// the operations listener /metrics and /health. Changes are accepted as POST only.
class HttpServer {
 public:
  // `health` runs on a worker and says whether the database takes a write. `log` may be null.
  HttpServer(AccountService& service, HttpOptions options, AccessLog* log, std::function<bool()> health);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds (throwing a clear error when it cannot) and serves on threads of its own.
  // `on_bound` runs after binding, before the first request can be served.
  void Start(const std::function<void(const std::string& base_url)>& on_bound = {});
  void Stop();

  int Port() const { return port_; }
  int OperationsPort() const { return operations_port_; }
  // "http://127.0.0.1:8080/", the base address of the scripts.
  std::string BaseUrl() const;
  const Metrics& GetMetrics() const;
  std::size_t WorkerQueued() const;
  std::size_t PasswordQueued() const;
  std::size_t PasswordBusy() const;

  struct Impl;  // the listeners, pools and connections; public only to the connections in the .cpp

 private:
  HttpOptions options_;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  int operations_port_ = 0;
};

}  // namespace server
