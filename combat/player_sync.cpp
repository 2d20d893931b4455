/*
 * Packs an owner's state into the network stream, checks it on arrival and eases the copy toward
 * the received pose. Values travel without names, so each write order must match its read order
 * exactly. Receiving a pose only stores a target; Apply later moves the transform, one step per
 * frame, through the step functions. A refused update leaves the earlier target in place.
 */
#include "combat/player_sync.h"

#include <cmath>

#include "platform/core/device.h"
#include "platform/core/transform.h"

using platform::net::Value;

// Relies on Idle being the lowest value and Climbing the highest; a state added outside that range
// is refused until the bounds change.
bool zt_IsPlayerState(int value) { return value >= static_cast<int>(PlayerState::Idle) && value <= static_cast<int>(PlayerState::Climbing); }

// Values are listed one by one, so a new action state is refused on arrival until it gets a case
// here.
bool zt_IsPlayerFPState(int value) {
  switch (static_cast<PlayerFPState>(value)) {
    case PlayerFPState::Idle:
    case PlayerFPState::Firing:
    case PlayerFPState::Reloading:
    case PlayerFPState::Aiming:
    case PlayerFPState::Running:
    case PlayerFPState::FireAiming: return true;
  }
  return false;
}

// Read picks these values by index, so a change of order, type or count here needs the same change
// there and in kValueCount.
void zt_PlayerSyncState::Write(platform::NetworkStream& stream) const {
  stream.SendNext(Value(HeadPos));
  stream.SendNext(Value(HeadRot));
  stream.SendNext(Value(static_cast<std::int32_t>(State)));
  stream.SendNext(Value(Grounded));
  stream.SendNext(Value(static_cast<std::int32_t>(GunID)));
  stream.SendNext(Value(static_cast<std::int32_t>(FPState)));
  stream.SendNext(Value(Velocity));
}

namespace {

bool Finite(const platform::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const platform::Quat& q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

}  // namespace

std::optional<zt_PlayerSyncState> zt_PlayerSyncState::Read(platform::NetworkStream& stream, std::string& error) {
  // All seven are taken before any is judged, so a bad item never shifts what is read after it.
  const Value* items[kValueCount];
  // Pointers are kept rather than copies; the values are judged only after the whole block has
  // been consumed.
  for (auto& item : items) item = &stream.ReceiveNext();
  zt_PlayerSyncState s;
  std::int32_t state = 0, gun = 0, fp = 0;
  // The chain stops at the first bad item, so the error names just that one. A rotation of almost
  // zero length is refused because normalising it below would divide by nearly zero.
  if (!items[0]->TryGetVec3(s.HeadPos) || !Finite(s.HeadPos)) error = "head target position is not a finite 3-vector";
  else if (!items[1]->TryGetQuat(s.HeadRot) || !Finite(s.HeadRot) || glm::length(s.HeadRot) < 1e-6f) error = "head target rotation is not a usable quaternion";
  else if (!items[2]->TryGetInt(state) || !zt_IsPlayerState(state)) error = "movement state is not a PlayerState (" + items[2]->ToString() + ")";
  else if (!items[3]->TryGetBool(s.Grounded)) error = "grounded is not a bool";
  else if (!items[4]->TryGetInt(gun)) error = "current gun identifier is not an int";
  else if (!items[5]->TryGetInt(fp) || !zt_IsPlayerFPState(fp)) error = "first-person state is not a PlayerFPState (" + items[5]->ToString() + ")";
  else if (!items[6]->TryGetVec3(s.Velocity) || !Finite(s.Velocity)) error = "velocity is not a finite 3-vector";
  // An empty error is the sign of success, so the caller must pass in an empty string; leftover
  // text would refuse a good update.
  if (!error.empty()) return std::nullopt;
  s.HeadRot = glm::normalize(s.HeadRot);
  s.State = static_cast<PlayerState>(state);
  s.GunID = gun;
  s.FPState = static_cast<PlayerFPState>(fp);
  return s;
}

namespace zt_PlayerSync {

// With the default speed of 10 and a frame of 0.02 s the fraction is 0.2, so a gap of 2 shrinks to
// 1.6. A gap of 3.5 exceeds the default limit of 3 and is closed at once. The clamp keeps a long
// frame from overshooting the target.
platform::Vec3 StepPosition(const platform::Vec3& current, const platform::Vec3& target, float dt, const zt_SyncModel& model) {
  if (model.TeleportIfDistanceGreaterThan > 0.f && platform::Distance(current, target) > model.TeleportIfDistanceGreaterThan) return target;
  return platform::Lerp(current, target, platform::Clamp01(dt * model.InterpolateLerpSpeed));
}

platform::Quat StepRotation(const platform::Quat& current, const platform::Quat& target, float dt, const zt_SyncModel& model) {
  return platform::Slerp(current, target, platform::Clamp01(dt * model.InterpolateLerpSpeed));
}

float HeadFraction(float dt, const zt_SyncModel& model) { return std::min(std::max(dt * model.InterpolateLerpSpeed, 0.f), 1.f); }

}  // namespace zt_PlayerSync

// The reading side takes both values before judging either, so the player's values that follow
// stay aligned even when the pose is refused.
void zt_PlayerTransformSync::OnSerializeView(platform::NetworkStream& stream, const platform::StreamInfo&) {
  if (stream.IsWriting()) {
    stream.SendNext(Value(transform().localPosition()));
    stream.SendNext(Value(transform().localRotation()));
    return;
  }
  const Value& p = stream.ReceiveNext();
  const Value& r = stream.ReceiveNext();
  platform::Vec3 position{0.f};
  platform::Quat rotation = platform::Identity();
  if (!p.TryGetVec3(position) || !Finite(position) || !r.TryGetQuat(rotation) || !Finite(rotation) || glm::length(rotation) < 1e-6f) {
    // A broken pose must not throw the copy somewhere; the last good one stays the target.
    if (UpdatesRefused++ == 0)
      device().log().Warning("The pose received for '" + gameObject().name() + "' is not a finite position and rotation; it is ignored.");
    return;
  }
  TargetPosition = position;
  TargetRotation = glm::normalize(rotation);
  m_ReceivedNetworkUpdate = true;
  ++UpdatesReceived;
}

void zt_PlayerTransformSync::Apply(float dt) {
  // Until a good pose arrives the target is still the zero default, and moving toward it would
  // drag the copy to its parent's origin.
  if (!m_ReceivedNetworkUpdate) return;
  if (PositionModel.SynchronizeEnabled)
    transform().SetLocalPosition(zt_PlayerSync::StepPosition(transform().localPosition(), TargetPosition, dt, PositionModel));
  if (RotationModel.SynchronizeEnabled)
    transform().SetLocalRotation(zt_PlayerSync::StepRotation(transform().localRotation(), TargetRotation, dt, RotationModel));
}
