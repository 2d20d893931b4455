/*
 * Converts the account client's forms and passes them to the current web service. Post and Get
 * return a shared record that the reply fills in later, while PostThen hands the reply to a
 * callback and carries the owner-bound Post template.
 */
#include "account/web_request.h"

#include "platform/web/web_service.h"

namespace zt_Web {

platform::HttpForm ToHttpForm(const protocol::Form& form) {
  platform::HttpForm fields;
  fields.reserve(form.size());
  for (const auto& field : form) fields.emplace_back(field.name, field.value);
  return fields;
}

std::shared_ptr<zt_WebCall> Post(const std::string& url, const protocol::Form& form) {
  auto call = std::make_shared<zt_WebCall>();
  platform::WebService::Current().PostForm(url, ToHttpForm(form), [call](const platform::HttpResult& result) {
    // The result is stored before isDone is raised, so code that waits on the flag finds the reply
    // complete.
    call->result = result;
    call->isDone = true;
  });
  return call;
}

std::shared_ptr<zt_WebCall> Get(const std::string& url) {
  auto call = std::make_shared<zt_WebCall>();
  platform::WebService::Current().Get(url, [call](const platform::HttpResult& result) {
    call->result = result;
    call->isDone = true;
  });
  return call;
}

void PostThen(const std::string& url, const protocol::Form& form,
              std::function<void(const platform::HttpResult&)> done) {
  platform::WebService::Current().PostForm(url, ToHttpForm(form), std::move(done));
}

}  // namespace zt_Web
