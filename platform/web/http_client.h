#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What a finished request reports. A transport failure (no connection, timeout, cancelled
// by nobody but the network) sets `network_error`; an answer with status 400 or more sets
// `http_error`. `error` holds the transport's own text in both cases.
struct HttpResult {
  bool network_error = false;
  bool http_error = false;
  long status = 0;
  std::string error;
  std::string body;

  bool Ok() const { return !network_error && !http_error; }
};

// Form fields in the order they are sent.
using HttpForm = std::vector<std::pair<std::string, std::string>>;
using HttpCallback = std::function<void(const HttpResult&)>;
using HttpRequestId = std::uint64_t;

struct HttpClientOptions {
  std::chrono::milliseconds default_timeout{30000};
};

// Asynchronous HTTP on one libcurl multi handle. Nothing happens between calls of Poll(): it
// advances every transfer without blocking and runs the callbacks of the finished ones, on the
// caller's thread. A callback may start new requests. Requests still in flight when the client
// is destroyed are cancelled without their callbacks.
class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // application/x-www-form-urlencoded body, fields in order; no header or cookie of our own.
  HttpRequestId PostForm(const std::string& url, const HttpForm& fields, HttpCallback done,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());
  HttpRequestId Get(const std::string& url, HttpCallback done,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

  // Cancels one request; its callback never runs. False when it is not in flight.
  bool Cancel(HttpRequestId id);

  void Poll();
  // Waits up to `limit` for network activity on the transfers in flight, then polls. For
  // programs without a frame loop of their own (tools, tests); a frame must use Poll().
  void WaitAndPoll(std::chrono::milliseconds limit);

  std::size_t InFlight() const;

  // "a=1&b=x%20y" for the fields in order.
  static std::string EncodeForm(const HttpForm& fields);

 private:
  struct Transfer;
  HttpRequestId Start(std::unique_ptr<Transfer> transfer, std::chrono::milliseconds timeout);

  HttpClientOptions options_;
  void* multi_ = nullptr;
  HttpRequestId next_id_ = 1;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace platform
