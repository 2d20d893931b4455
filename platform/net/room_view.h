#pragma once
// Read-only handles on a client's local copy of its room. A handle stays safe to use after the
// player or the client has left: it then shows the last state it knew.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/value.h"

namespace platform::net {

struct PlayerRecord {
  int actorNumber = 0;
  std::string nickname;
  std::string userId;
  Table properties;
  bool isLocal = false;
  bool inRoom = true;  // false once the player has left (or before the local player joins)
};

struct RoomCache {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  Table properties;
  std::vector<std::string> lobbyProperties;
  double emptyRoomTtl = 0;
  bool cleanupCacheOnLeave = true;
  bool publishUserId = false;
  int localActor = 0;
  int masterActor = 0;
  bool joined = true;  // false once the client has left this room
  std::map<int, std::shared_ptr<PlayerRecord>> players;  // by actor number
};

class Player {
 public:
  Player() = default;
  Player(std::shared_ptr<const PlayerRecord> record, std::shared_ptr<const RoomCache> room)
      : record_(std::move(record)), room_(std::move(room)) {}

  // False for the handle of a player that was not found.
  bool IsValid() const { return record_ != nullptr; }
  explicit operator bool() const { return IsValid(); }

  int ActorNumber() const { return record_ ? record_->actorNumber : 0; }
  const std::string& NickName() const;
  // Empty for other players when the room does not publish user ids.
  const std::string& UserId() const;
  const Table& CustomProperties() const;
  bool IsLocal() const { return record_ && record_->isLocal; }
  bool IsMasterClient() const;
  // Still in the room this handle came from.
  bool IsInRoom() const { return record_ && record_->inRoom && room_ && room_->joined; }

  // The same player of the same room.
  friend bool operator==(const Player& a, const Player& b) {
    return a.record_ == b.record_ || (a.record_ && b.record_ && a.room_ == b.room_ &&
                                      a.record_->actorNumber == b.record_->actorNumber);
  }
  std::string ToString() const;

 private:
  std::shared_ptr<const PlayerRecord> record_;
  std::shared_ptr<const RoomCache> room_;
};

class Room {
 public:
  Room() = default;
  explicit Room(std::shared_ptr<const RoomCache> cache) : cache_(std::move(cache)) {}

  bool IsValid() const { return cache_ != nullptr; }
  explicit operator bool() const { return IsValid(); }

  const std::string& Name() const;
  int MaxPlayers() const { return cache_ ? cache_->maxPlayers : 0; }
  bool IsOpen() const { return cache_ && cache_->isOpen; }
  bool IsVisible() const { return cache_ && cache_->isVisible; }
  int PlayerCount() const { return cache_ ? static_cast<int>(cache_->players.size()) : 0; }
  const Table& CustomProperties() const;
  const std::vector<std::string>& LobbyProperties() const;
  double EmptyRoomTtl() const { return cache_ ? cache_->emptyRoomTtl : 0; }
  bool CleanupCacheOnLeave() const { return cache_ && cache_->cleanupCacheOnLeave; }
  bool PublishUserId() const { return cache_ && cache_->publishUserId; }

  // In ascending actor number.
  std::vector<Player> Players() const;
  // An invalid handle when no such player is in the room.
  Player GetPlayer(int actorNumber) const;
  Player MasterClient() const { return GetPlayer(MasterClientActorNumber()); }
  int MasterClientActorNumber() const { return cache_ ? cache_->masterActor : 0; }
  Player LocalPlayer() const { return GetPlayer(cache_ ? cache_->localActor : 0); }

 private:
  std::shared_ptr<const RoomCache> cache_;
};

}  // namespace platform::net
