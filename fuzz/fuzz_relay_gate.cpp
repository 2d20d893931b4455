// The relay's handling of what clients send: datagrams from a few clients, in any order, through the
// gate into the networking service and back out. Nothing may crash, and a refused client is let go
// and replaced, as the relay does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/relay/relay_gate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::net::ServiceSettings settings;
  settings.limits.maxBytes = 4096;
  settings.maxRooms = 4;
  settings.maxPlayersPerRoom = 4;
  relay::RelayGate gate(settings, relay::GateLimits{.maxClients = 8, .messagesPerSecond = 1000, .burst = 2000});
  std::vector<platform::net::ClientId> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(*gate.Connect());
  double now = 0;
  std::size_t at = 0;
  // Each datagram: one byte of client and channel, two of length, then its bytes.
  while (at + 3 <= size) {
    const std::size_t who = data[at] % clients.size();
    const bool reliable = (data[at] & 0x80) == 0;
    const std::size_t length = static_cast<std::size_t>(data[at + 1]) | (static_cast<std::size_t>(data[at + 2]) << 8);
    at += 3;
    const std::size_t take = length < size - at ? length : size - at;
    if (gate.Receive(clients[who], {data + at, take}, reliable, now)) {
      gate.Disconnect(clients[who]);
      clients[who] = *gate.Connect();
    }
    at += take;
    now += 0.01;
    gate.Advance(now);
    platform::net::Bytes out;
    bool outReliable = true;
    for (platform::net::ClientId c : clients)
      while (gate.PopDue(c, out, outReliable)) {
      }
  }
  return 0;
}
