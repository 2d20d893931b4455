#pragma once
// A client's link to a relay over UDP: reliable messages on one channel in one order, state
// streams on an unreliable one. The link's clock is the wall clock (scaled, so that tests can run
// a match faster than real time together with a relay scaled alike).
#include <memory>
#include <string>

#include "platform/net/client_link.h"

namespace platform::net {

struct SocketLinkSettings {
  std::string host = "127.0.0.1";
  int port = 0;
  // Seconds to wait for the relay to accept the connection.
  double connectTimeout = 5.0;
  // The link's clock runs this many times faster than the wall clock.
  double timeScale = 1.0;
  CodecLimits limits{};
};

// Connects at once; throws std::runtime_error naming the address when the relay does not answer in
// time or refuses the connection.
std::unique_ptr<ClientLink> ConnectSocketLink(const SocketLinkSettings& settings);

}  // namespace platform::net
