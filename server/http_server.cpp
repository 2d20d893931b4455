#include "server/http_server.h"

#include "server/service_texts.h"

#include <httplib.h>

#include <stdexcept>

namespace server {

namespace {
constexpr std::size_t kMaxBody = 64 * 1024;
constexpr const char* kTextType = "text/plain; charset=utf-8";
}  // namespace

HttpServer::HttpServer(AccountService& service, HttpOptions options) : service_(service), options_(std::move(options)) {
  if (options_.threads < 1) throw std::invalid_argument("the server needs at least one worker thread");
  if (options_.tls_cert.has_value() != options_.tls_key.has_value()) {
    throw std::invalid_argument("--tls-cert and --tls-key must be given together");
  }
  if (options_.tls_cert) {
    auto tls = std::make_unique<httplib::SSLServer>(options_.tls_cert->c_str(), options_.tls_key->c_str());
    if (!tls->is_valid()) {
      throw std::runtime_error("cannot load the TLS certificate " + options_.tls_cert->string() + " or key " +
                               options_.tls_key->string());
    }
    server_ = std::move(tls);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }

  const int threads = options_.threads;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // One request per connection: an idle kept-alive connection would hold a worker thread
  // that other players are waiting for.
  server_->set_keep_alive_max_count(1);
  server_->set_payload_max_length(kMaxBody);

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    ScriptRequest request;
    request.script = req.matches[1].str();
    request.peer_address = req.remote_addr;
    for (const auto& [name, value] : req.params) request.fields.emplace_back(name, value);
    const ScriptReply reply = service_.Handle(request);
    res.status = reply.status;
    res.set_content(reply.body, kTextType);
  };
  server_->Post(R"(/(zt_[A-Za-z]+)\.php)", handle);
  server_->Get(R"(/(zt_[A-Za-z]+)\.php)", handle);
  server_->Get("/verify", [this](const httplib::Request& req, httplib::Response& res) {
    const ScriptReply reply = service_.VerifyEmail(req.get_param_value("token"));
    res.status = reply.status;
    res.set_content(reply.body, kTextType);
  });
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status == 404 && res.body.empty()) res.set_content(std::string(texts::kUnknownScript), kTextType);
  });
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start(const std::function<void(const std::string& base_url)>& on_bound) {
  if (options_.port < 0 || options_.port > 65535) {
    throw std::invalid_argument("port " + std::to_string(options_.port) + " is outside 0 to 65535");
  }
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host.c_str());
  } else {
    port_ = server_->bind_to_port(options_.host.c_str(), options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
  }
  if (on_bound) on_bound(BaseUrl());
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listen_returned_ = true;
  });
}

void HttpServer::Stop() {
  if (!thread_.joinable()) return;
  // A stop that comes before the listener has started would be lost, and the join would hang.
  while (!server_->is_running() && !listen_returned_) std::this_thread::yield();
  server_->stop();
  thread_.join();
}

std::string HttpServer::BaseUrl() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + options_.host + "]" : options_.host;
  return std::string(options_.tls_cert ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + "/";
}

}  // namespace server
