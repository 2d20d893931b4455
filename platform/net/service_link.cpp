// The in-process link of a client: calls into the service stand-in, whose clock it shares.
#include "platform/net/client_link.h"
#include "platform/net/service.h"
#include "platform/net/service_core.h"

namespace platform::net {
namespace {

// Holds no messages itself: each call goes to the service under the id that Register gave. The
// service must outlive the link, since even the destructor calls into it.
class ServiceLink final : public ClientLink {
 public:
  explicit ServiceLink(NetworkService& service) : service_(service), id_(service.Core().Register()) {}
  ~ServiceLink() override { service_.Core().Unregister(id_); }

  ClientId Id() const override { return id_; }
  // This is the service's own clock, so time on the link moves only as the service's does.
  double Now() const override { return service_.Now(); }
  const CodecLimits& Limits() const override { return service_.Settings().limits; }
  void Submit(MessageKind kind, Bytes bytes, bool reliable) override {
    service_.Core().Submit(id_, kind, std::move(bytes), reliable);
  }
  bool PopDue(Delivery& out) override { return service_.Core().PopDue(id_, out); }
  TrafficCounters Traffic() const override { return service_.Traffic(id_); }

 private:
  NetworkService& service_;
  ClientId id_;
};

}  // namespace

// The returned link keeps a reference to the service, not a share in its ownership.
std::unique_ptr<ClientLink> MakeServiceLink(NetworkService& service) { return std::make_unique<ServiceLink>(service); }

}  // namespace platform::net
