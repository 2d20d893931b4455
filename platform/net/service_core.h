/*
 * Holds the state of an in-process message service and the steps that work on it. Submit takes
 * encoded bytes from a client, and a request on its way is a Pending record in one queue shared by
 * all links, ordered by arrival time. Process takes such a record, Handle reads its message for
 * one link, and the handlers below it deal with single operations. Rooms answer through the
 * RoomHost overrides, and PopDue hands a client what is due on its link. Clusters own the rooms;
 * links only point at them.
 */
#pragma once
// The inside of NetworkService: links, the requests in flight, the (version, region) clusters with
// their lobbies and rooms. NetworkClient reaches it through NetworkService::Core().
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "platform/net/client_link.h"
#include "platform/net/room.h"
#include "platform/net/service.h"
#include "platform/net/weather.h"

namespace platform::net {

// Rooms see this class only as their RoomHost, so Deliver, RoomListingChanged and Limits are the
// calls they can make back into it.
class ServiceCore final : public RoomHost {
 public:
  explicit ServiceCore(ServiceSettings settings);

  // --- the service's owner ---
  void Advance(double now);
  double Now() const { return now_; }
  void SetWeather(ClientId client, const LinkWeather& weather);
  LinkWeather Weather(ClientId client) const;
  void DropClient(ClientId client, DisconnectCause cause);
  void SetTrafficLog(TrafficLogHook hook) { log_ = std::move(hook); }
  TrafficCounters Traffic(ClientId client) const;
  std::vector<std::string> RoomNames(const std::string& gameVersion, const std::string& region) const;
  const ServiceSettings& Settings() const { return settings_; }

  // --- the client side of a link ---
  ClientId Register();
  void Unregister(ClientId client);
  // The message is already encoded; the service stamps who sent it and when.
  void Submit(ClientId client, MessageKind kind, Bytes bytes, bool reliable);
  // The next message due on the client's link, if any.
  bool PopDue(ClientId client, Delivery& out);

  // --- RoomHost ---
  void Deliver(ClientId to, MessageKind kind, const SharedBytes& bytes, bool reliable, double time) override;
  void RoomListingChanged(const ServiceRoom& room) override;
  const CodecLimits& Limits() const override { return settings_.limits; }

 private:
  struct Link {
    // The two directions get different seeds, and neighbouring links do not overlap: seed 3 gives
    // 7 and 8, seed 4 gives 9 and 10.
    explicit Link(ClientId id, std::uint64_t seed, const LinkWeather& w)
        : id(id), weather(w), up(seed * 2 + 1), down(seed * 2 + 2) {}
    ClientId id;
    std::uint32_t epoch = 0;  // bumped when the link breaks: requests still in flight are void
    bool connected = false;
    std::string cluster;
    std::string nickname;
    std::string userId;
    // One weather serves both directions, while up and down each keep a schedule of their own.
    LinkWeather weather;
    LinkSchedule up;
    LinkSchedule down;
    std::deque<Delivery> inbox;
    // Not owned: the room belongs to its cluster's rooms map, so this must be cleared before the
    // room is erased there.
    ServiceRoom* room = nullptr;
    int actor = 0;
    bool inLobby = false;
    TrafficCounters traffic;
  };
  struct Cluster {
    // Held by pointer, so a room keeps its address, and Link::room stays valid, while other rooms
    // come and go.
    std::map<std::string, std::unique_ptr<ServiceRoom>> rooms;
    std::set<ClientId> lobby;
    // Room names whose listing changed since the last lobby update.
    std::set<std::string> changed;
  };
  struct Pending {
    double arrival = 0;
    std::uint64_t serial = 0;
    ClientId client = 0;
    // Pairs with Link::epoch: when a break moves the link from 2 to 3, requests that carry 2 are
    // void.
    std::uint32_t epoch = 0;
    double sentTime = 0;
    MessageKind kind{};
    bool reliable = true;
    Bytes bytes;
  };
  // std::priority_queue puts the greatest element on top, so the comparison is reversed to bring
  // up the earliest arrival.
  struct LaterFirst {
    bool operator()(const Pending& a, const Pending& b) const {
      // Equal arrivals fall back to the serial: of two requests due at 1.5 with serials 7 and 8, 7
      // comes out first.
      return a.arrival != b.arrival ? a.arrival > b.arrival : a.serial > b.serial;
    }
  };

  Link* Find(ClientId client);
  const Link* Find(ClientId client) const;
  void Log(const TrafficRecord& record) {
    // The hook is optional; without one a record is dropped here.
    if (log_) log_(record);
  }
  SharedBytes Pack(Value message) const;
  void SendTo(Link& link, MessageWriter&& writer, double time);
  void Refuse(Link& link, const std::string& operation, ErrorCode code, const std::string& message, double time);

  void Process(Pending& request);
  void Handle(Link& link, MessageReader& msg, const Pending& request);
  void HandleConnect(Link& link, MessageReader& msg, double time);
  void HandleCreateRoom(Link& link, MessageReader& msg, double time);
  void HandleJoinRoom(Link& link, MessageReader& msg, double time);
  void HandleJoinRandom(Link& link, MessageReader& msg, double time);
  void HandleFindFriends(Link& link, MessageReader& msg, double time);
  void EnterRoom(Link& link, ServiceRoom& room, bool created, Table properties, double time);
  void LeaveRoom(Link& link, bool notify, double time);
  void LeaveLobby(Link& link);
  void ExpireEmptyRooms(double upTo);
  void RemoveRoom(Cluster& cluster, const std::string& name);
  void FlushLobbies(double time);

  ServiceSettings settings_;
  double now_ = 0;
  ClientId nextClient_ = 1;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t nextRoomSerial_ = 1;
  std::map<ClientId, std::unique_ptr<Link>> links_;
  std::map<std::string, Cluster> clusters_;
  std::priority_queue<Pending, std::vector<Pending>, LaterFirst> inFlight_;
  TrafficLogHook log_;
};

}  // namespace platform::net
