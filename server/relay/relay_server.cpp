/*
 * Connects ENet's events to the gate. Poll takes in all waiting traffic, moves the service's clock
 * forward and then sends what has become due; Serve repeats this on the calling thread. Each
 * admitted peer is known twice, by its id in peers_ and by the id kept in its data pointer, and
 * both must be set and cleared together with the gate's own record. A null data pointer means the
 * peer has no client behind it.
 */
#include "server/relay/relay_server.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "platform/net/enet_init.h"

namespace relay {
namespace {

using platform::net::ClientId;

// A steady clock, so that changes to the system's time cannot move the service backwards.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The pointer holds the id itself, not an address, so there is nothing to free. Call it only while
// data is set.
ClientId IdOf(const ENetPeer* peer) { return static_cast<ClientId>(reinterpret_cast<std::uintptr_t>(peer->data)); }

std::string PeerName(const ENetPeer* peer) {
  char host[64] = "?";
  enet_address_get_host_ip(&peer->address, host, sizeof host);
  return std::string(host) + ":" + std::to_string(peer->address.port);
}

platform::net::ServiceSettings ServiceSettingsOf(const RelayOptions& options) {
  platform::net::ServiceSettings settings;
  // The network is the weather: the service adds no latency or loss of its own.
  settings.defaultWeather = platform::net::LinkWeather{.latency = 0, .jitter = 0, .loss = 0, .resendDelay = 0};
  settings.maxRooms = options.maxRooms;
  settings.maxPlayersPerRoom = options.maxPlayersPerRoom;
  return settings;
}

}  // namespace

RelayServer::RelayServer(const RelayOptions& options, std::ostream& log)
    : options_(options), log_(log), gate_(ServiceSettingsOf(options), options.gate), started_(WallSeconds()) {
  platform::net::EnsureEnet();
  const std::string where = options.host + ":" + std::to_string(options.port);
  ENetAddress address{};
  if (options.port < 0 || options.port > 65535 || enet_address_set_host(&address, options.host.c_str()) != 0) {
    throw std::runtime_error("cannot listen on " + where + ": not an address");
  }
  address.port = static_cast<enet_uint16>(options.port);
  // The spare peers let a client above the gate's limit get as far as its connect event, where it
  // is refused and logged: 1024 clients give 1040 peers.
  const auto peers = static_cast<std::size_t>(std::max(1, options.gate.maxClients)) + 16;
  host_ = enet_host_create(&address, std::min<std::size_t>(peers, ENET_PROTOCOL_MAXIMUM_PEER_ID),
                           platform::net::kSocketChannels, 0, 0);
  if (host_ == nullptr) throw std::runtime_error("cannot listen on udp://" + where + ": the port is in use or not ours");
  port_ = host_->address.port;
  if (port_ == 0) {
    // Asked for any port: read the one the system chose.
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
  }
}

RelayServer::~RelayServer() {
  // Tells the clients at once instead of leaving them to time out.
  for (auto& [id, peer] : peers_) enet_peer_disconnect_now(peer, 0);
  if (host_ != nullptr) {
    enet_host_flush(host_);
    enet_host_destroy(host_);
  }
}

std::string RelayServer::Address() const { return "udp://" + options_.host + ":" + std::to_string(port_) + "/"; }

// Starts near 0 and runs scaled: 2 s of wall time at a scale of 10 are 20 s for the service.
double RelayServer::Now() const { return (WallSeconds() - started_) * options_.timeScale; }

void RelayServer::Serve(const std::atomic<bool>& stop) {
  while (!stop.load()) Poll(1);
}

// Does the whole clean-up itself, since enet_peer_disconnect_now raises no disconnect event on
// this side. The id is read first, because clearing data loses it.
void RelayServer::Drop(ENetPeer* peer, const std::string& reason) {
  const ClientId id = IdOf(peer);
  log_ << "relay: dropped client " << id << " (" << PeerName(peer) << "): " << reason << std::endl;
  peers_.erase(id);
  gate_.Disconnect(id);
  peer->data = nullptr;
  enet_peer_disconnect_now(peer, 0);
}

void RelayServer::Poll(int waitMs) {
  ENetEvent event;
  int wait = waitMs;
  // Only the first call may wait; the later ones just empty the queue.
  while (enet_host_service(host_, &event, static_cast<enet_uint32>(wait)) > 0) {
    wait = 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // The client sends its wire version as the connect data, so a mismatch is caught before
        // the gate hands out an id.
        if (event.data != platform::net::kSocketWireVersion) {
          log_ << "relay: refused " << PeerName(event.peer) << ": speaks wire version " << event.data << ", not "
               << platform::net::kSocketWireVersion << std::endl;
          enet_peer_disconnect_now(event.peer, 0);
          break;
        }
        const auto id = gate_.Connect();
        if (!id) {
          log_ << "relay: refused " << PeerName(event.peer) << ": the relay holds its most clients" << std::endl;
          enet_peer_disconnect_now(event.peer, 0);
          break;
        }
        event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(*id));
        // Equal minimum and maximum make the timeout exact, and 0 keeps ENet's default limit. ENet
        // measures wall time, so timeScale does not affect it.
        enet_peer_timeout(event.peer, 0, static_cast<enet_uint32>(options_.peerTimeoutMs),
                          static_cast<enet_uint32>(options_.peerTimeoutMs));
        peers_[*id] = event.peer;
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        if (event.peer->data != nullptr) {
          // Whether a message is reliable is judged by the channel it came on.
          const auto reason = gate_.Receive(IdOf(event.peer), {event.packet->data, event.packet->dataLength},
                                            event.channelID == platform::net::kReliableChannel, Now());
          if (reason) Drop(event.peer, *reason);
        }
        // A received packet belongs to the receiver, and it must outlive Receive, which reads its
        // bytes in place.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        // Null for a peer that was refused or dropped, which has nothing left to clean up.
        if (event.peer->data != nullptr) {
          const ClientId id = IdOf(event.peer);
          peers_.erase(id);
          gate_.Disconnect(id);
          event.peer->data = nullptr;
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  // Runs after all events are handled, so messages that just came in can already fall due in this
  // round.
  gate_.Advance(Now());
  SendDue();
}

void RelayServer::SendDue() {
  platform::net::Bytes datagram;
  bool reliable = true;
  for (auto& [id, peer] : peers_) {
    while (gate_.PopDue(id, datagram, reliable)) {
      ENetPacket* packet =
          enet_packet_create(datagram.data(), datagram.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
      const auto channel = reliable ? platform::net::kReliableChannel : platform::net::kUnreliableChannel;
      // ENet owns the packet once a send succeeds; after a failure it is still ours to destroy.
      if (packet != nullptr && enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
    }
  }
  // Sends the queued packets now rather than at the next poll.
  enet_host_flush(host_);
}

}  // namespace relay
