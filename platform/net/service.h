#pragma once
// The in-process realtime relay that every simulated device of a simulation talks to. Single
// threaded and deterministic: time moves only when the owner calls Advance, and all randomness
// (latency jitter, loss) comes from seeded per-link sources.
//
// One Advance handles every request that has reached the service by then, in arrival order
// (ties by send order), and schedules the resulting messages on each receiver's link. Clients
// take their due messages in NetworkClient::Dispatch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/codec.h"
#include "platform/net/protocol.h"
#include "platform/net/types.h"

namespace platform::net {

struct ServiceSettings {
  std::uint64_t seed = 1;
  // The weather of every new link.
  LinkWeather defaultWeather{};
  // Limits of one message, both ways.
  CodecLimits limits{};
  // Rooms open at once over every cluster, and players one room may hold; 0: no limit.
  int maxRooms = 0;
  int maxPlayersPerRoom = 0;
};

// One transmission, as the traffic log sees it. A lost one has lost = true and never arrives.
struct TrafficRecord {
  double time = 0;  // arrival time (send time when lost)
  ClientId client = 0;
  bool toClient = false;  // service -> client, else client -> service
  MessageKind kind{};
  std::size_t bytes = 0;
  bool reliable = true;
  bool lost = false;
  int resends = 0;
};
// A stable one-line form, for hashing a run.
std::string ToString(const TrafficRecord& record);

using TrafficLogHook = std::function<void(const TrafficRecord&)>;

class ServiceCore;

class NetworkService {
 public:
  explicit NetworkService(ServiceSettings settings = {});
  ~NetworkService();
  NetworkService(const NetworkService&) = delete;
  NetworkService& operator=(const NetworkService&) = delete;

  // Moves the service clock to now (seconds, never backwards) and handles what has arrived.
  void Advance(double now);
  double Now() const;

  void SetWeather(ClientId client, const LinkWeather& weather);
  LinkWeather Weather(ClientId client) const;
  // The link breaks: the client leaves its room at once (as if it had left) and will see
  // OnDisconnected(cause) on its next Dispatch. Messages in flight to it are lost.
  void DropClient(ClientId client, DisconnectCause cause = DisconnectCause::ConnectionLost);

  // Called for every transmission at the moment the service schedules it, also while clients
  // are being destroyed (their rooms tell the others): clear it before what it writes to goes.
  void SetTrafficLog(TrafficLogHook hook);
  TrafficCounters Traffic(ClientId client) const;

  // Rooms that exist now, by name, in one (game version, region).
  std::vector<std::string> RoomNames(const std::string& gameVersion, const std::string& region) const;
  const ServiceSettings& Settings() const;

  // The client side of a link. Only NetworkClient uses these.
  ServiceCore& Core() { return *core_; }

 private:
  std::unique_ptr<ServiceCore> core_;
};

}  // namespace platform::net
