#pragma once
// One request of the account client: the form is sent through the device's web service and the
// result waits in a shared record that a timed sequence awaits or a callback reads. The record
// outlives the component that asked, so a reply arriving after its scene is gone harms nothing.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/object_ref.h"
#include "platform/web/http_client.h"
#include "protocol/requests.h"

struct zt_WebCall {
  bool isDone = false;
  platform::HttpResult result;

  bool Ok() const { return isDone && result.Ok(); }
};

namespace zt_Web {

platform::HttpForm ToHttpForm(const protocol::Form& form);

std::shared_ptr<zt_WebCall> Post(const std::string& url, const protocol::Form& form);
std::shared_ptr<zt_WebCall> Get(const std::string& url);

// `done` runs on the device's frame when the reply is in, unless `owner` has been destroyed.
template <typename T>
void Post(const std::string& url, const protocol::Form& form, T& owner,
          std::function<void(T&, const platform::HttpResult&)> done);

void PostThen(const std::string& url, const protocol::Form& form,
              std::function<void(const platform::HttpResult&)> done);

}  // namespace zt_Web

template <typename T>
void zt_Web::Post(const std::string& url, const protocol::Form& form, T& owner,
                  std::function<void(T&, const platform::HttpResult&)> done) {
  platform::Ref<T> ref(owner);
  PostThen(url, form, [ref, done = std::move(done)](const platform::HttpResult& result) {
    if (T* target = ref.get()) done(*target, result);
  });
}
