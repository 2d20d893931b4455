#pragma once
// What a player's object carries in its state stream, and the transform synchronisation that moves
// a copy toward the pose its owner last sent.
//
// The stream of one update, in this order, written by the owner and read by every copy:
//   1. local position (3-vector)          -- zt_PlayerTransformSync
//   2. local rotation (quaternion)        -- zt_PlayerTransformSync
//   3. head target position (3-vector)    -- zt_PlayerNetwork, from here on
//   4. head target rotation (quaternion)
//   5. movement state (int, PlayerState)
//   6. grounded (bool)
//   7. current gun identifier (int)
//   8. first-person action state (int, PlayerFPState)
//   9. controller velocity (3-vector)
// The transform values come first because the transform component is observed before the player's
// own component on the object's view.
#include <optional>
#include <string>

#include "combat/weapon_seams.h"
#include "match/match_enums.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/replication/network_stream.h"

// The part of the stream that zt_PlayerNetwork writes (items 3 to 9 above), as one value record.
struct zt_PlayerSyncState {
  static constexpr int kValueCount = 7;

  platform::Vec3 HeadPos{0.f};
  platform::Quat HeadRot = platform::Identity();
  PlayerState State = PlayerState::Idle;
  bool Grounded = true;
  int GunID = -1;
  PlayerFPState FPState = PlayerFPState::Idle;
  platform::Vec3 Velocity{0.f};

  void Write(platform::NetworkStream& stream) const;
  // Reads the next seven values. Empty, with the reason in `error` naming the item, when one of
  // them is missing or of the wrong type, or an enumeration holds a value it does not define; the
  // stream has then still been advanced past all seven, so nothing after it is misread.
  static std::optional<zt_PlayerSyncState> Read(platform::NetworkStream& stream, std::string& error);

  friend bool operator==(const zt_PlayerSyncState&, const zt_PlayerSyncState&) = default;
};

bool zt_IsPlayerState(int value);
bool zt_IsPlayerFPState(int value);

// The settings of one synchronised quantity, as the networking service's transform component keeps
// them.
struct zt_SyncModel {
  bool SynchronizeEnabled = true;
  // Fraction of the remaining way covered per second of frame time.
  float InterpolateLerpSpeed = 10.f;
  // A jump larger than this is taken at once instead of being slid over (positions only; 0: never).
  float TeleportIfDistanceGreaterThan = 3.f;
};

namespace zt_PlayerSync {

// One frame of a copy's approach to the received position: the fraction of the way is
// clamp(dt x lerp speed, 0, 1); a gap beyond the teleport distance is closed at once.
platform::Vec3 StepPosition(const platform::Vec3& current, const platform::Vec3& target, float dt, const zt_SyncModel& model);
platform::Quat StepRotation(const platform::Quat& current, const platform::Quat& target, float dt, const zt_SyncModel& model);
// The head target's fraction per frame: min(max(dt x lerp speed, 0), 1).
float HeadFraction(float dt, const zt_SyncModel& model);

}  // namespace zt_PlayerSync

// The transform synchronisation of a player object: the owner sends its local position and
// rotation, a copy stores them and, once the first update is in, is moved toward them when its
// player component applies the pose each frame. A copy that has received nothing stays where it was
// made.
class zt_PlayerTransformSync : public platform::Component, public platform::StreamObserver {
 public:
  zt_SyncModel PositionModel;
  zt_SyncModel RotationModel{true, 15.f, 0.f};

  bool m_ReceivedNetworkUpdate = false;
  platform::Vec3 TargetPosition{0.f};
  platform::Quat TargetRotation = platform::Identity();
  int UpdatesReceived = 0;
  int UpdatesRefused = 0;

  void OnSerializeView(platform::NetworkStream& stream, const platform::StreamInfo& info) override;
  // One frame of the copy's approach; nothing before the first update or for a disabled model.
  void Apply(float dt);
};
