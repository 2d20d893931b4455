#pragma once
// One room on the service side. Every request of a member is handled here in arrival order, and
// every message it causes is scheduled on the receivers' links in that same order: this is the
// one order per room that every client observes, the sender's own copies included.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/types.h"

namespace platform::net {

class ServiceRoom;

// What a room needs from the service around it.
class RoomHost {
 public:
  // Returns the message's place in the receiver's inbox (counted from 1 since the link began), 0 when
  // it is not delivered at all.
  virtual std::uint64_t Deliver(ClientId to, MessageKind kind, const SharedBytes& bytes, bool reliable, double time) = 0;
  // The room's lobby entry changed (or the room is gone).
  virtual void RoomListingChanged(const ServiceRoom& room) = 0;
  virtual const CodecLimits& Limits() const = 0;

 protected:
  ~RoomHost() = default;
};

struct JoinRequest {
  ClientId client = 0;
  std::string nickname;
  std::string userId;
  Table properties;
};

class ServiceRoom {
 public:
  ServiceRoom(RoomHost& host, std::string name, RoomOptions options, std::uint64_t creationSerial);

  const std::string& Name() const { return name_; }
  std::uint64_t CreationSerial() const { return creationSerial_; }
  const RoomOptions& Options() const { return options_; }
  const Table& Properties() const { return options_.customProperties; }
  int PlayerCount() const { return static_cast<int>(members_.size()); }
  bool IsFull() const { return options_.maxPlayers > 0 && PlayerCount() >= options_.maxPlayers; }
  bool IsEmpty() const { return members_.empty(); }
  int MasterActor() const { return masterActor_; }
  // When the room, empty, should go away (only meaningful while empty).
  double EmptySince() const { return emptySince_; }

  // Admits a player (the caller has checked open and full) and returns its actor number. The
  // newcomer gets the room's state, then every live object, buffered call and cached event in
  // their original order, before anything that happens later.
  int Join(const JoinRequest& request, bool created, double time);
  // The member leaves (voluntarily or by a dropped link). notifyLeaver: send it LeftRoom.
  void Leave(int actor, bool notifyLeaver, double time);
  void SetNickname(int actor, const std::string& nickname, double time);

  // Requests of a member, already decoded. Each returns normally or throws ProtocolError /
  // ValueTypeError for a malformed request, which the service reports to the sender.
  void HandleSetProperties(int sender, MessageReader& msg, double time);
  void HandleSetRoomOptions(int sender, MessageReader& msg, double time);
  void HandleRpc(int sender, MessageReader& msg, double sentTime, double time);
  void HandleRemoveRpcs(int sender, MessageReader& msg, double time);
  void HandleRaiseEvent(int sender, MessageReader& msg, bool reliable, double sentTime, double time);
  void HandleInstantiate(int sender, MessageReader& msg, double sentTime, double time);
  void HandleDestroy(int sender, MessageReader& msg, double time);
  // `request` is the message as it came, whose encoded values the update may pass on.
  void HandleStream(int sender, MessageReader& msg, std::span<const std::uint8_t> request, double sentTime, double time);

  // Every request of a member passes here first with the count of messages its sender had read
  // when it sent it: a view id is free again once every member has read of its destruction.
  void Heard(int sender, std::uint64_t readBySender, double time);

  ClientId ClientOf(int actor) const;
  bool HasMember(int actor) const { return members_.count(actor) != 0; }
  // The actor that may act for a view: its owner while in the room, else the master client.
  int ControllerOf(int viewId) const;

 private:
  struct Member {
    ClientId client = 0;
    int actor = 0;
    std::string nickname;
    std::string userId;
    Table properties;
  };
  struct LiveObject {
    int owner = 0;
    int creator = 0;
  };
  enum class CacheKind : std::uint8_t { Instantiate, Rpc, Event };
  struct CacheEntry {
    CacheKind kind{};
    int sender = 0;
    int viewId = 0;          // Instantiate, Rpc
    std::string method;      // Rpc
    std::uint8_t code = 0;   // Event
    Value content;           // Event
    bool global = false;     // Event survives its sender
    bool othersOnly = false;  // never replayed to its sender
    SharedBytes message;
  };

  SharedBytes Pack(Value message) const;
  void Send(const Member& to, MessageKind kind, const SharedBytes& bytes, bool reliable, double time);
  void Broadcast(MessageKind kind, const SharedBytes& bytes, bool reliable, double time, int except = 0);
  void Refuse(int actor, const std::string& operation, ErrorCode code, const std::string& message, double time,
              int viewId = 0);
  Value PlayerEntry(const Member& m, bool forSelf) const;
  void DestroyObject(int viewId, int byActor, double time);
  int OwnerOf(int viewId) const;

  RoomHost& host_;
  std::string name_;
  RoomOptions options_;
  std::uint64_t creationSerial_;
  std::map<int, Member> members_;
  int nextActor_ = 1;
  int masterActor_ = 0;
  double emptySince_ = 0;
  std::map<int, LiveObject> objects_;
  std::set<int> usedViewIds_;
  // A destroyed view's id stays used until each member of the room at the time has sent a request
  // after reading the destruction: until then a message naming the old view may still be on its
  // way, and a new object under the same id would receive it.
  struct Tombstone {
    int viewId = 0;
    std::vector<std::pair<int, std::uint64_t>> unread;  // member and the destruction's place in its inbox
  };
  std::vector<Tombstone> tombstones_;
  void ReleaseReadTombstones(double time);
  std::vector<CacheEntry> cache_;
};

}  // namespace platform::net
