#pragma once
// The relay without its sockets: the networking service's rules (the same service the in-process
// stand-in runs) behind a gate that checks every datagram a client sends before the service sees
// it. A client that sends garbage, an oversized message, a notice it may not send, or more than
// its rate is to be dropped; the gate says why, and the others are not slowed.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "platform/net/service.h"
#include "platform/net/socket_frame.h"

namespace relay {

struct GateLimits {
  // Clients connected at once.
  int maxClients = 1024;
  // Sustained messages per second per client, and the burst above it.
  double messagesPerSecond = 240;
  double burst = 480;
};

struct GateCounters {
  std::uint64_t received = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t sent = 0;
  std::uint64_t bytesSent = 0;
  std::uint64_t dropped = 0;  // clients let go for what they sent
};

class RelayGate {
 public:
  RelayGate(platform::net::ServiceSettings settings, GateLimits limits);

  // A new client; nullopt when the relay holds its most.
  std::optional<platform::net::ClientId> Connect();
  // The client is gone (it left, its link timed out, or it was dropped): the room sees it leave.
  void Disconnect(platform::net::ClientId client);
  // Checks one datagram and hands the message to the service. The reason to drop the client when
  // the datagram is refused.
  std::optional<std::string> Receive(platform::net::ClientId client, std::span<const std::uint8_t> datagram,
                                     bool reliable, double now);
  // Moves the service to `now` (seconds, never backwards).
  void Advance(double now) { service_.Advance(now); }
  // The next datagram due to the client.
  bool PopDue(platform::net::ClientId client, platform::net::Bytes& datagram, bool& reliable);

  std::size_t Clients() const { return clients_.size(); }
  const GateCounters& Counters() const { return counters_; }
  platform::net::NetworkService& Service() { return service_; }

 private:
  struct Client {
    double tokens = 0;
    double lastRefill = -1;
  };

  platform::net::NetworkService service_;
  GateLimits limits_;
  std::map<platform::net::ClientId, Client> clients_;
  GateCounters counters_;
};

}  // namespace relay
