#pragma once
// The contract of every mode logic. A map carries the components of every mode it supports; the
// one whose mode equals the room's binds itself to the match controller, which forwards the match's
// happenings to it.
#include "match/match_enums.h"
#include "match/match_result.h"
#include "platform/net/room_view.h"
#include "platform/net/value.h"

namespace platform {
class GameObject;
}

class IGameMode {
 public:
  virtual ~IGameMode() = default;

  virtual void Initialize() = 0;
  // The round ended by time or by a mode; gameOver is true in one-match rooms.
  virtual void OnFinishTime(bool gameOver) = 0;
  virtual void OnLocalPoint(int points, Team teamToAddPoint) = 0;
  virtual void OnLocalPlayerKill() = 0;
  virtual void OnLocalPlayerDeath() = 0;
  virtual void OnOtherPlayerEnter(const platform::net::Player& newPlayer) = 0;
  virtual void OnOtherPlayerLeave(const platform::net::Player& otherPlayer) = 0;
  // Holds only the keys that changed.
  virtual void OnRoomPropertiesUpdate(const platform::net::Table& propertiesThatChanged) = 0;
  // Whether the local player would win with the room's values as they stand.
  virtual bool isLocalPlayerWinner() const = 0;
  // The round's result from the room's values as they stand. Only the master client asks, once,
  // a moment after its round ended. By default nobody won.
  virtual zt_MatchResult DecideResult() const { return zt_MatchResult::NoWinner(); }
  // The result the master decided has reached this device, whose round is over.
  virtual void OnMatchResult(const zt_MatchResult&) {}
  // The round modes end their rounds themselves (a round that runs out of time is not the end of
  // the match); the round clock then only counts down.
  virtual bool EndsRoundsItself() const { return false; }
  // A finished match of a room that plays match after match starts again.
  virtual void OnMatchRestart() {}
};

// Implemented by the modes that show the local player's death through the kill camera (elimination
// and demolition): the local player died and watches through this camera.
class zt_ILocalDeathWithCamera {
 public:
  virtual ~zt_ILocalDeathWithCamera() = default;
  virtual void OnLocalDeath(platform::GameObject* killCamera) = 0;
};
