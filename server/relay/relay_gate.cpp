/*
 * Stands between raw datagrams and the networking service. Connect registers a client, Receive
 * takes each datagram through rate, size, frame and content checks before submitting it, and
 * PopDue frames what the service has ready to go back. A refusal only returns its reason: the
 * caller must then call Disconnect.
 */
#include "server/relay/relay_gate.h"

#include <algorithm>

#include "platform/net/codec.h"
#include "platform/net/service_core.h"

namespace relay {

using platform::net::ClientId;

RelayGate::RelayGate(platform::net::ServiceSettings settings, GateLimits limits)
    : service_(std::move(settings)), limits_(limits) {}

std::optional<ClientId> RelayGate::Connect() {
  if (static_cast<int>(clients_.size()) >= limits_.maxClients) return std::nullopt;
  const ClientId id = service_.Core().Register();
  // Starts with a full burst; the -1 marks that no refill time is known yet.
  clients_.emplace(id, Client{limits_.burst, -1});
  return id;
}

void RelayGate::Disconnect(ClientId client) {
  // A second call for the same client finds nothing to erase, so the service is told just once.
  if (clients_.erase(client) == 0) return;
  service_.Core().Unregister(client);
}

std::optional<std::string> RelayGate::Receive(ClientId client, std::span<const std::uint8_t> datagram, bool reliable,
                                              double now) {
  auto it = clients_.find(client);
  if (it == clients_.end()) return "not connected";
  Client& c = it->second;
  counters_.received++;
  counters_.bytesReceived += datagram.size();
  auto refuse = [&](std::string reason) -> std::optional<std::string> {
    counters_.dropped++;
    return reason;
  };

  // A token bucket: at 240 a second, half a second of silence adds 120 tokens, and never more than
  // the burst is held. Each datagram costs one, even if a later check refuses it.
  if (c.lastRefill >= 0) c.tokens = std::min(limits_.burst, c.tokens + (now - c.lastRefill) * limits_.messagesPerSecond);
  c.lastRefill = now;
  if (c.tokens < 1) return refuse("sent more than " + std::to_string(static_cast<int>(limits_.messagesPerSecond)) +
                                  " messages a second");
  c.tokens -= 1;

  const platform::net::CodecLimits& codec = service_.Settings().limits;
  // Checked before any parsing, so an oversized datagram costs no decoding. One byte above the
  // codec's limit still passes.
  if (datagram.size() > codec.maxBytes + 1) {
    return refuse("sent a message of " + std::to_string(datagram.size()) + " bytes (at most " +
                  std::to_string(codec.maxBytes) + ")");
  }
  auto frame = platform::net::ReadFrame(datagram);
  if (!frame) return refuse("sent a datagram that is no message");
  if (!platform::net::IsRequestKind(frame->kind)) {
    return refuse(std::string("sent a message only the service sends (") + platform::net::ToString(frame->kind) + ")");
  }
  platform::net::Value message;
  std::string error;
  if (!platform::net::TryDecode(frame->message, message, &error, codec)) return refuse("sent garbage: " + error);
  // The tests run in this order because front() needs a list that is not empty. The kind is named
  // in the frame and again in the message, and the two must agree.
  const bool kindMatches = message.IsList() && !message.AsList().empty() && message.AsList().front().IsByte() &&
                           message.AsList().front().AsByte() == static_cast<std::uint8_t>(frame->kind);
  if (!kindMatches) return refuse("sent a message whose kind does not match its frame");
  // Decoding served only as a check; the service gets the original bytes.
  service_.Core().Submit(client, frame->kind, std::move(frame->message), reliable);
  return std::nullopt;
}

bool RelayGate::PopDue(ClientId client, platform::net::Bytes& datagram, bool& reliable) {
  platform::net::Delivery delivery;
  if (!service_.Core().PopDue(client, delivery)) return false;
  datagram = platform::net::FrameMessage(delivery.kind, *delivery.bytes);
  reliable = delivery.reliable;
  counters_.sent++;
  counters_.bytesSent += datagram.size();
  return true;
}

}  // namespace relay
