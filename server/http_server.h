#pragma once

#include "server/account_service.h"

#include <filesystem>
#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace server {

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  int threads = 4;
  std::optional<std::filesystem::path> tls_cert;
  std::optional<std::filesystem::path> tls_key;
};

// Serves every script at /<script>.php, form posts and plain GETs alike, and the
// verification links at /verify?token=... .
class HttpServer {
 public:
  HttpServer(AccountService& service, HttpOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds (throwing a clear error when it cannot) and serves on a thread of its own.
  // `on_bound` runs after binding, before the first request can be served.
  void Start(const std::function<void(const std::string& base_url)>& on_bound = {});
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:8080/", the base address of the scripts.
  std::string BaseUrl() const;

 private:
  AccountService& service_;
  HttpOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listen_returned_{false};
  int port_ = 0;
};

}  // namespace server
