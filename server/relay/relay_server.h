#pragma once
// The relay on its UDP socket: every client a peer of one host, every datagram through the gate to
// the networking service, every message the service has due sent back on the peer's channel.
#include <atomic>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "server/relay/relay_gate.h"

struct _ENetHost;
struct _ENetPeer;

namespace relay {

struct RelayOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  int maxRooms = 0;  // 0: no limit
  int maxPlayersPerRoom = 0;
  GateLimits gate{};
  // A peer that stays silent this long has gone (its process died, its network broke).
  int peerTimeoutMs = 3000;
  // The service clock runs this many times faster than the wall clock (tests, with clients alike).
  double timeScale = 1.0;
};

class RelayServer {
 public:
  // Binds at once; throws std::runtime_error naming the address when it cannot.
  RelayServer(const RelayOptions& options, std::ostream& log);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  int Port() const { return port_; }
  // "udp://HOST:PORT/"
  std::string Address() const;
  // Serves until `stop` is set.
  void Serve(const std::atomic<bool>& stop);
  // Waits at most `waitMs` for traffic, then handles all that came and sends all that is due.
  void Poll(int waitMs);
  const GateCounters& Counters() const { return gate_.Counters(); }
  std::size_t Clients() const { return gate_.Clients(); }

 private:
  double Now() const;
  void Drop(_ENetPeer* peer, const std::string& reason);
  void SendDue();

  RelayOptions options_;
  std::ostream& log_;
  RelayGate gate_;
  _ENetHost* host_ = nullptr;
  int port_ = 0;
  std::map<platform::net::ClientId, _ENetPeer*> peers_;
  double started_ = 0;
};

}  // namespace relay
