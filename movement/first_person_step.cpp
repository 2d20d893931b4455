/*
 * Turns one reading of input and ground contact into a movement state, a velocity and fall damage,
 * keeping nothing between calls. ReadInput gives state, direction and base speed, EffectiveSpeed
 * takes the weapon's weight off that speed, and Move makes the step's velocity. Falls use a
 * FallTrack the caller owns: BeginFall resets it, TrackFall follows the height, and FallDamageOf
 * reads it at landing.
 */
#include "movement/first_person_step.h"

#include <algorithm>
#include <cmath>

namespace zt_FirstPersonStep {

using platform::Vec2;
using platform::Vec3;

float EffectiveSpeed(float baseSpeed, int weaponWeight) {
  return std::clamp(baseSpeed - static_cast<float>(weaponWeight), kMinSpeed, kMaxSpeed);
}

InputOutcome ReadInput(const zt_FirstPersonTuning& tuning, PlayerState state, bool grounded, bool crouched, const InputSample& sample) {
  InputOutcome out;
  // A stick at 0.9 becomes 1.125 and runs, while 0.7 becomes 0.875 and walks.
  const float vertical = sample.mobile ? sample.axis.y * kMobileForwardScale : sample.axis.y;
  out.input = Vec2(sample.axis.x, vertical);
  out.state = state;

  if (state != PlayerState::Climbing) {
    PlayerState& s = out.state;
    if (glm::length(out.input) == 0.f && grounded && s != PlayerState::Crouching && s != PlayerState::Jumping) s = PlayerState::Idle;
    if (!sample.mobile) {
      // Strafing or backing up on the desktop turns a walker or runner Idle, yet they still move,
      // at WalkSpeed.
      if (sample.run && s != PlayerState::Crouching && vertical > 0.f) {
        s = PlayerState::Running;
      } else if (s != PlayerState::Crouching) {
        if (vertical > 0.f) s = PlayerState::Walking;
        else if (s != PlayerState::Jumping) s = PlayerState::Idle;
      }
    } else {
      if (vertical > 1.f && s != PlayerState::Crouching) {
        s = PlayerState::Running;
      } else if (s != PlayerState::Crouching) {
        if (vertical == 0.f) {
          if (s != PlayerState::Jumping) s = PlayerState::Idle;
        } else {
          s = PlayerState::Walking;
        }
      }
    }
  }

  out.baseSpeed = crouched ? tuning.m_CrouchSpeed : out.state == PlayerState::Running ? tuning.m_RunSpeed : tuning.WalkSpeed;

  // Only input longer than 1 is shortened, so (1, 1) becomes about (0.71, 0.71) while a gentle
  // push keeps its slower pace.
  const float sq = glm::dot(out.input, out.input);
  if (sq > 1.f) {
    const float len = std::sqrt(sq);
    out.input = len > 1e-5f ? out.input / len : Vec2(0.f);
  }
  return out;
}

float EaseRunFov(float runFov, bool running, float frameTime) {
  const float t = std::clamp(frameTime * 6.f, 0.f, 1.f);
  return runFov + ((running ? kRunFov : 0.f) - runFov) * t;
}

MoveOutcome Move(const zt_FirstPersonTuning& tuning, const Vec3& previousMoveDir, const MoveQuery& q) {
  MoveOutcome out;
  Vec3 desired = q.forward * q.input.y + q.right * q.input.x;
  // Without a usable normal the ground counts as flat. With normal (0, 0.8, 0.6), forward (0, 0,
  // 1) becomes (0, -0.48, 0.64), so a slope also shortens the horizontal part.
  const Vec3 n = q.groundNormal && glm::length(*q.groundNormal) > 1e-5f ? glm::normalize(*q.groundNormal) : Vec3(0.f, 1.f, 0.f);
  desired -= n * glm::dot(desired, n);
  out.desiredMove = desired;

  // Only y carries over from the last step, so gravity builds up in the air while x and z are set
  // afresh.
  Vec3 move = previousMoveDir;
  move.x = desired.x * q.speed;
  move.z = desired.z * q.speed;
  if (!q.grounded) {
    // Without this a walk off a ledge would start at the stick-to-ground speed, and the shortest
    // falls that should hurt would end before the fall counts as one.
    if (q.heldToGround) move.y = 0.f;
    move.x *= tuning.AirControlMultiplier;
    move.z *= tuning.AirControlMultiplier;
    move.y += q.gravity.y * tuning.m_GravityMultiplier * q.dt;
  } else {
    move.y = -tuning.m_StickToGroundForce;
    if (q.jumpPending || q.platformJumpPending) {
      // A platform's throw wins over a jump pending in the same step.
      move.y = q.platformJumpPending ? q.platformJumpForce : tuning.m_JumpSpeed;
      out.tookOff = true;
    }
  }
  out.moveDir = move;
  return out;
}

void BeginFall(FallTrack& track, float height, double now) {
  track.isFalling = true;
  track.PostGroundVerticalPos = height;
  // A fall that never rises above where it began has its high point there; without this a walk
  // off a ledge would be measured from whatever apex an earlier jump left behind.
  track.HigherPointOnJump = height;
  track.JumpDirection = 0;
  track.fallingTime = now;
}

void TrackFall(FallTrack& track, float height) {
  if (!track.isFalling) return;
  if (track.JumpDirection == 0 && height != track.PostGroundVerticalPos) track.JumpDirection = height > track.PostGroundVerticalPos ? 1 : -1;
  if (track.JumpDirection == 1) {
    if (height >= track.PostGroundVerticalPos) {
      // While rising this holds the highest height so far: 5, 6, 6.5, then 6.4 fixes the high
      // point at 6.5.
      track.PostGroundVerticalPos = height;
    } else {
      track.HigherPointOnJump = track.PostGroundVerticalPos;
      track.JumpDirection = -1;
    }
  }
}

std::optional<float> FallDamageOf(const zt_FirstPersonTuning& tuning, const FallTrack& track, float landingHeight, double now) {
  if (now - track.fallingTime <= kMinHurtingFallSeconds) return std::nullopt;
  const float height = track.HigherPointOnJump - landingHeight;
  if (!(height > tuning.SafeFallDistance)) return std::nullopt;
  // A designer's zero would divide by nothing: such a fall is as deadly as it gets.
  if (!(tuning.DeathFallDistance > 0.f)) return 100.f;
  // With the default tuning a 6 m drop gives 40, and nothing caps the result here: 30 m gives 200.
  return height / tuning.DeathFallDistance * 100.f;
}

Posture PostureFor(bool crouched, float standingCameraHeight) {
  // Lowering the centre by 0.3 as the height drops by 0.6 keeps the capsule's bottom at -1, so
  // crouching does not lift the feet.
  if (crouched) return Posture{1.4f, Vec3(0.f, -0.3f, 0.f), kCrouchCameraHeight};
  return Posture{2.f, Vec3(0.f), standingCameraHeight};
}

float PostureEase(float frameTime) { return std::clamp(frameTime * 8.f, 0.f, 1.f); }

}  // namespace zt_FirstPersonStep
