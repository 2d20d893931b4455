#pragma once
// The device's web client: one HttpClient per device, advanced at the start of every frame so that
// replies are delivered on the device's frame, under its scope, like every other arrival.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/device_service.h"
#include "platform/web/http_client.h"
#include <functional>

namespace platform {

class Device;

class WebService : public DeviceService {
 public:
  explicit WebService(Device& device, HttpClientOptions options = {});

  // The running device's service, installed on first use.
  static WebService& Current();
  static WebService* Find(Device& device);

  HttpRequestId PostForm(const std::string& url, const HttpForm& fields, HttpCallback done);
  HttpRequestId Get(const std::string& url, HttpCallback done);
  bool Cancel(HttpRequestId id) { return client_.Cancel(id); }
  std::size_t InFlight() const { return client_.InFlight(); }

  void BeforeFrame() override;

  // For tests and tools between frames: waits up to `limit` of real time for network activity
  // and delivers what finished, under this device's scope.
  void WaitAndPoll(std::chrono::milliseconds limit);

  HttpClient& client() { return client_; }

 private:
  // A transfer that could not even start is reported as a network error on the next frame, so
  // that the caller sees one way of failing and never a reply inside its own call.
  HttpRequestId Guarded(HttpCallback& done, const std::function<HttpRequestId()>& start);
  void DeliverRefused();

  Device& device_;
  HttpClient client_;
  std::vector<std::pair<HttpCallback, HttpResult>> refused_;
};

}  // namespace platform
