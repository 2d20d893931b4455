#pragma once
// The rules of first-person movement as plain functions of (settings, state, input, what the world
// answered), so a test can call them without a scene. zt_FirstPersonController only wires them to
// the engine: it reads the input record, asks the physics world, and moves the capsule.
#include <optional>

#include "match/match_enums.h"
#include "platform/core/math.h"

// Designer-set tuning of a first-person character.
struct zt_FirstPersonTuning {
  float WalkSpeed = 4.5f;   // base speed while walking or idle
  float m_RunSpeed = 8.f;
  float m_CrouchSpeed = 3.f;
  float m_ClimbSpeed = 1.f;  // along a ladder
  float m_JumpSpeed = 6.f;   // vertical speed at take-off
  float JumpMinRate = 0.82f;  // seconds between two desktop jumps
  float AirControlMultiplier = 0.8f;
  float m_StickToGroundForce = 10.f;
  float m_GravityMultiplier = 2.f;
  bool RunFovEffect = true;
  bool KeepToCrouch = true;  // desktop: crouched while the key is held; false: each press toggles
  bool FallDamage = true;
  float SafeFallDistance = 3.f;
  float DeathFallDistance = 15.f;
  float FootStepVolume = 0.25f;
  // Footstep pacing: metres walked (or run) on the ground between two steps.
  float m_StepInterval = 1.6f;
  float m_RunStepInterval = 2.2f;
};

namespace zt_FirstPersonStep {

inline constexpr float kMinSpeed = 2.f;
inline constexpr float kMaxSpeed = 10.f;
inline constexpr float kRunFov = 8.f;
// A fall shorter than this never hurts, whatever its height.
inline constexpr double kMinHurtingFallSeconds = 0.4;
// The stick's forward value is scaled so that only a push beyond four fifths runs.
inline constexpr float kMobileForwardScale = 1.25f;

// The speed a base speed gives with a weapon of `weaponWeight` in hand.
float EffectiveSpeed(float baseSpeed, int weaponWeight);

struct InputSample {
  platform::Vec2 axis{0.f};  // desktop axes, or the raw stick on phones
  bool run = false;          // desktop run key
  bool mobile = false;
};

struct InputOutcome {
  PlayerState state = PlayerState::Idle;
  platform::Vec2 input{0.f};  // length at most 1
  float baseSpeed = 0.f;
};

// One reading of the player's movement input while the character accepts control.
InputOutcome ReadInput(const zt_FirstPersonTuning& tuning, PlayerState state, bool grounded, bool crouched, const InputSample& sample);

// The extra field of view of running, eased by the frame time.
float EaseRunFov(float runFov, bool running, float frameTime);

struct MoveQuery {
  platform::Vec3 forward{0.f, 0.f, 1.f};
  platform::Vec3 right{1.f, 0.f, 0.f};
  platform::Vec2 input{0.f};
  float speed = 0.f;  // effective speed
  bool grounded = false;
  std::optional<platform::Vec3> groundNormal;  // what the short cast under the character found
  platform::Vec3 gravity{0.f, -9.81f, 0.f};
  float dt = 0.02f;
  // The last step held the character to the ground: that push is no speed to fall with.
  bool heldToGround = false;
  bool jumpPending = false;
  bool platformJumpPending = false;
  float platformJumpForce = 0.f;
};

struct MoveOutcome {
  platform::Vec3 moveDir{0.f};      // units per second
  platform::Vec3 desiredMove{0.f};  // the input turned into the world, along the ground
  bool tookOff = false;             // a jump (or a platform's throw) started in this step
};

// One physics step of ground and air movement (not on a ladder).
MoveOutcome Move(const zt_FirstPersonTuning& tuning, const platform::Vec3& previousMoveDir, const MoveQuery& query);

// The high point of a fall, followed frame by frame from the moment the ground was left.
struct FallTrack {
  bool isFalling = false;
  float PostGroundVerticalPos = 0.f;
  int JumpDirection = 0;  // 1 while rising above the take-off, -1 once below it or past the apex
  float HigherPointOnJump = 0.f;
  double fallingTime = 0.0;
};

void BeginFall(FallTrack& track, float height, double now);
void TrackFall(FallTrack& track, float height);

// The damage of a landing at `landingHeight` after the tracked fall, or nothing when it does not
// hurt: too short in time, or not higher than the safe distance.
std::optional<float> FallDamageOf(const zt_FirstPersonTuning& tuning, const FallTrack& track, float landingHeight, double now);

// Capsule and camera of a standing or crouched character.
struct Posture {
  float height = 2.f;
  platform::Vec3 center{0.f};
  float cameraHeight = 0.f;  // local height of the camera root
};
inline constexpr float kCrouchCameraHeight = 0.2f;
Posture PostureFor(bool crouched, float standingCameraHeight);
// The easing factor of posture changes.
float PostureEase(float frameTime);

}  // namespace zt_FirstPersonStep
