/*
 * Passes requests to the client and turns a start that throws into a stored failure. Each frame
 * first hands out the stored failures, then polls the client for finished transfers.
 */
#include "platform/web/web_service.h"

#include <exception>
#include <memory>

#include "platform/core/device.h"

namespace platform {

WebService::WebService(Device& device, HttpClientOptions options) : device_(device), client_(options) {}

WebService& WebService::Current() {
  Device& device = Device::Current();
  if (WebService* service = device.Find<WebService>()) return *service;
  return device.Install(std::make_unique<WebService>(device));
}

WebService* WebService::Find(Device& device) { return device.Find<WebService>(); }

HttpRequestId WebService::Guarded(HttpCallback& done, const std::function<HttpRequestId()>& start) {
  try {
    return start();
  } catch (const std::exception& e) {
    HttpResult result;
    result.network_error = true;
    result.error = e.what();
    // The client was given a copy of `done`, so the original is still whole after a throw and can
    // be moved into the list.
    refused_.emplace_back(std::move(done), std::move(result));
    return 0;
  }
}

HttpRequestId WebService::PostForm(const std::string& url, const HttpForm& fields, HttpCallback done) {
  return Guarded(done, [&] { return client_.PostForm(url, fields, done); });
}

HttpRequestId WebService::Get(const std::string& url, HttpCallback done) {
  return Guarded(done, [&] { return client_.Get(url, done); });
}

void WebService::DeliverRefused() {
  // The list is emptied first because a callback may start another request that is refused; that
  // one waits for the next delivery instead of growing the vector being walked.
  auto refused = std::move(refused_);
  refused_.clear();
  for (auto& [done, result] : refused)
    if (done) done(result);
}

void WebService::BeforeFrame() {
  DeliverRefused();
  client_.Poll();
}

void WebService::WaitAndPoll(std::chrono::milliseconds limit) {
  // Set before either delivery, since callbacks run here outside a frame.
  Device::Scope scope(device_);
  DeliverRefused();
  client_.WaitAndPoll(limit);
}

}  // namespace platform
