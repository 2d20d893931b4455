/*
 * Carries a client's messages to a relay over an ENet connection. The constructor blocks until the
 * relay accepts or the wait ends; after that nothing runs in the background, and the socket is
 * read only when PopDue finds the inbox empty. Submit frames a message and flushes it at once,
 * while Pump turns datagrams into deliveries and a broken connection into a final Disconnected
 * message. The members are shared without locks, so one thread at a time may use a link.
 */
#include "platform/net/socket_link.h"

#include <enet/enet.h>

#include <chrono>
#include <deque>
#include <stdexcept>

#include "platform/net/enet_init.h"
#include "platform/net/socket_frame.h"

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

class SocketLink final : public ClientLink {
 public:
  // A constructor that throws gets no destructor call, so the failure paths after the host exists
  // call Close themselves.
  explicit SocketLink(const SocketLinkSettings& settings)
      : settings_(settings), started_(Clock::now()), where_(settings.host + ":" + std::to_string(settings.port)) {
    EnsureEnet();
    // One outgoing peer, with no bandwidth limit in either direction.
    host_ = enet_host_create(nullptr, 1, kSocketChannels, 0, 0);
    if (host_ == nullptr) throw std::runtime_error("cannot open a UDP socket to reach the relay at " + where_);
    ENetAddress address{};
    if (settings.port <= 0 || settings.port > 65535 || enet_address_set_host(&address, settings.host.c_str()) != 0) {
      Close();
      throw std::runtime_error("not a relay address: " + where_);
    }
    address.port = static_cast<enet_uint16>(settings.port);
    // This only starts the handshake; the connection stands once the CONNECT event arrives in the
    // loop below.
    peer_ = enet_host_connect(host_, &address, kSocketChannels, kSocketWireVersion);
    if (peer_ == nullptr) {
      Close();
      throw std::runtime_error("cannot connect to the relay at " + where_);
    }
    // The wait is measured in real seconds; timeScale does not shorten it.
    const auto deadline = Clock::now() + std::chrono::duration<double>(settings.connectTimeout);
    ENetEvent event;
    while (Clock::now() < deadline) {
      // Waits at most 10 ms a turn so that the deadline is checked often; no event and an error
      // both lead to another try.
      if (enet_host_service(host_, &event, 10) <= 0) continue;
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        connected_ = true;
        return;
      }
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
      // A received packet belongs to the caller and leaks unless destroyed.
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
    Close();
    throw std::runtime_error("the relay at " + where_ + " did not accept the connection");
  }

  ~SocketLink() override {
    if (connected_) {
      // A last flush so that the relay sees the departure at once rather than after a time-out.
      enet_peer_disconnect_now(peer_, 0);
      enet_host_flush(host_);
    }
    Close();
  }

  ClientId Id() const override { return 0; }
  double Now() const override {
    // With a timeScale of 4, two real seconds after construction read as 8.
    return std::chrono::duration<double>(Clock::now() - started_).count() * settings_.timeScale;
  }
  const CodecLimits& Limits() const override { return settings_.limits; }

  void Submit(MessageKind kind, Bytes bytes, bool reliable) override {
    // Counted before the connection test, so messages submitted after a break are included. The
    // kind byte is not: a 10-byte message counts 10 though its frame has 11.
    traffic_.messagesSent++;
    traffic_.bytesSent += bytes.size();
    if (!connected_) return;
    const Bytes frame = FrameMessage(kind, bytes);
    // ENet copies the frame here, so the local buffer may go when the method returns.
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr || enet_peer_send(peer_, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
      // ENet takes the packet over only when the send succeeds; after a failure it is still ours
      // to free.
      if (packet != nullptr) enet_packet_destroy(packet);
      return;
    }
    enet_host_flush(host_);
  }

  bool PopDue(Delivery& out) override {
    // Messages already queued go out first, which keeps arrival order.
    if (inbox_.empty()) Pump();
    if (inbox_.empty()) return false;
    out = std::move(inbox_.front());
    inbox_.pop_front();
    traffic_.messagesReceived++;
    traffic_.bytesReceived += out.bytes->size();
    return true;
  }

  TrafficCounters Traffic() const override { return traffic_; }

 private:
  void Pump() {
    if (host_ == nullptr) return;
    ENetEvent event;
    // A zero timeout never waits: the loop takes what is there and ends.
    while (enet_host_service(host_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        auto frame = ReadFrame({event.packet->data, event.packet->dataLength});
        // ReadFrame has copied the message, so the packet can go before the frame is used.
        enet_packet_destroy(event.packet);
        // A relay speaks only notices; anything else is not from one.
        if (!frame || !IsNoticeKind(frame->kind)) continue;
        inbox_.push_back(Delivery{Now(), frame->kind, std::make_shared<const Bytes>(std::move(frame->message)),
                                  event.channelID == kReliableChannel});
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        // From here Submit stops sending and the destructor skips its farewell. Messages queued
        // earlier still reach the client before the notice.
        connected_ = false;
        // The link broke: the client hears it as the service letting it go.
        inbox_.push_back(Delivery{Now(), MessageKind::Disconnected,
                                  std::make_shared<const Bytes>(Encode(
                                      MessageWriter(MessageKind::Disconnected)
                                          .Add(Value::Byte(static_cast<std::uint8_t>(DisconnectCause::ConnectionLost)))
                                          .Build(),
                                      settings_.limits)),
                                  true});
        return;
      }
    }
  }

  // Destroying the host also frees its peer, so both pointers are cleared together, and a second
  // call does nothing.
  void Close() {
    if (host_ != nullptr) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
  }

  SocketLinkSettings settings_;
  Clock::time_point started_;
  std::string where_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  std::deque<Delivery> inbox_;
  TrafficCounters traffic_;
};

}  // namespace

std::unique_ptr<ClientLink> ConnectSocketLink(const SocketLinkSettings& settings) {
  return std::make_unique<SocketLink>(settings);
}

}  // namespace platform::net
