#pragma once
// A client's end of its connection to the networking service: where its requests go and where the
// service's messages come from. In one process the link is the service stand-in itself; between
// processes it is a socket to a relay that runs the same service. The client above it is the same
// either way.
#include <memory>

#include "platform/net/codec.h"
#include "platform/net/protocol.h"
#include "platform/net/types.h"

namespace platform::net {

class NetworkService;

struct Delivery {
  double time = 0;
  MessageKind kind{};
  SharedBytes bytes;
  bool reliable = true;
};

class ClientLink {
 public:
  virtual ~ClientLink() = default;

  // The service's name for this client, 0 where the link does not know it.
  virtual ClientId Id() const = 0;
  // The link's clock in seconds. The client estimates the service's clock from it.
  virtual double Now() const = 0;
  virtual const CodecLimits& Limits() const = 0;
  // The message is already encoded; the service stamps who sent it.
  virtual void Submit(MessageKind kind, Bytes bytes, bool reliable) = 0;
  // The next message due, if any.
  virtual bool PopDue(Delivery& out) = 0;
  virtual TrafficCounters Traffic() const = 0;
};

// The in-process link: the client registers with `service` and leaves it when the link goes.
std::unique_ptr<ClientLink> MakeServiceLink(NetworkService& service);

}  // namespace platform::net
