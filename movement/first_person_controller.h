#pragma once
// The local player's legs: walking, running, crouching, jumping, falling, ladders and jump
// platforms, with the movement state that animation and replication read. Only the copy whose
// network view is this client's own does anything; other players' copies are moved by replication
// and this component stays out of the dispatcher on them.
//
// Frame work, in the order the dispatcher gives it:
//  - every physics step: read the input record (zt_MovementInput), turn it into a move along the
//    ground or the ladder, take off when a jump is pending, and move the capsule;
//  - every frame: take the desktop jump and crouch keys, notice landings (fall damage, the
//    OnSmallImpact event) and take-offs (where a fall starts and how high it rises), and ease the
//    capsule and camera toward the standing or crouched posture.
#include <functional>
#include <string>
#include <vector>

#include "match/match_enums.h"
#include "movement/first_person_step.h"
#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/core/sequence.h"
#include "platform/physics/physics_types.h"
#include "runtime/managed_behaviour.h"

namespace platform {
class AudioSource;
class CharacterController;
class PhysicsWorld;
}  // namespace platform
class zt_Ladder;
struct zt_MovementInput;

// Where a hurting landing's damage goes: the character's health, which lives in a subsystem that
// does not build on this one. Whoever assembles the device binds it
// (device.Bind<zt_IFallDamageReceiver>); without a binding the damage is logged and only kept on
// the controller.
class zt_IFallDamageReceiver {
 public:
  virtual ~zt_IFallDamageReceiver() = default;
  // `damage` runs from 0 to 100 (a fall from DeathFallDistance) and beyond.
  virtual void OnFallDamage(platform::GameObject& character, float damage) = 0;
};

class zt_FirstPersonController : public zt_ManagedBehaviour,
                                 public zt_ManagedUpdate,
                                 public zt_ManagedFixedUpdate,
                                 public platform::TriggerListener,
                                 public zt_FirstPersonTuning {
 public:
  // --- run-time state ---
  PlayerState State = PlayerState::Idle;
  bool m_Jump = false;  // a jump is pending
  platform::Vec2 m_Input{0.f};
  platform::Vec3 m_MoveDir{0.f};  // units per second
  platform::Vec3 desiredMove{0.f};
  bool m_PreviouslyGrounded = false;
  bool m_Jumping = false;
  bool Crounching = false;
  platform::Vec3 Velocity{0.f};
  float VelocityMagnitude = 0.f;
  bool isControlable = false;  // input accepted
  bool Finish = false;         // stopped for good (the round ended)
  bool isClimbing = false;
  platform::Ref<zt_Ladder> m_Ladder;
  bool MoveToStarted = false;  // a scripted ladder move runs
  zt_FirstPersonStep::FallTrack Fall;
  double lastJumpTime = 0.0;
  int WeaponWeight = 1;
  bool hasTouchGround = false;
  bool JumpInmune = false;  // the next landing does no fall damage
  bool haslanding = false;
  bool hasPlatformJump = false;
  float PlatformJumpForce = 0.f;
  float _speed = 0.f;
  float RunFov = 0.f;  // extra field of view, degrees
  bool lastCrouchState = false;

  // --- scene references ---
  platform::Ref<platform::GameObject> CameraRoot;

  // --- sounds (clip names) ---
  std::string m_JumpSound = "Jump";
  std::string m_LandSound = "Land";
  // Footstep sets by the tag of the surface under the character; the first entry is the last one
  // played, so it is not heard twice in a row.
  std::vector<std::string> FootstepsDefault{"Footstep Default 1", "Footstep Default 2", "Footstep Default 3", "Footstep Default 4"};
  std::vector<std::string> FootstepsWater{"Footstep Water 1", "Footstep Water 2", "Footstep Water 3"};
  std::vector<std::string> FootstepsMetal{"Footstep Metal 1", "Footstep Metal 2", "Footstep Metal 3"};
  std::vector<std::string> FootstepsDirt{"Footstep Dirt 1", "Footstep Dirt 2", "Footstep Dirt 3"};

  // --- fall damage (handed to the device's zt_IFallDamageReceiver) ---
  float LastFallDamage = 0.f;
  float LastFallHeight = 0.f;
  int FallDamageCount = 0;

  // --- what the interface around the player listens to ---
  platform::Multicast<bool> onCrouchChanged;    // the stand/crouch icon and the crosshair
  platform::Multicast<bool> onClimbingChanged;  // the climb indicator

  // --- operations ---
  // Touch buttons.
  void OnCrouchClicked();
  void OnJump();
  // A jump platform throws the player; the landing after it does no fall damage.
  void PlatformJump(float force);
  void SetSpeed(float value);
  bool isGrounded() const;
  bool isOwner() const { return owner_; }
  platform::CharacterController* characterController() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Movement; }
  void OnUpdate() override;
  void OnFixedUpdate() override;
  void OnTriggerEnter(platform::Collider& other) override;

 private:
  zt_MovementInput& InputRecord() const;
  bool InputBlocked() const;  // the cursor is free or a chat line is being typed
  double Now() const;
  void GetInput();
  void ClimbStep(float dt);
  void SetCrouched(bool crouched);
  void StartClimbing();
  void StopClimbing();
  void Land(float height);
  void EvaluateFall(float height);
  void ApplyPosture(float frameTime);
  void ProgressSteps(float frameTime);
  void PlayFootStepAudio();
  void PlaySound(const std::string& clip, float volume);
  void StartMoveTo(const platform::Vec3& target, bool downward);
  platform::Sequence MoveTo(platform::Vec3 target, bool downward, platform::Ref<zt_Ladder> ladder);

  bool owner_ = true;
  bool subscribed_ = false;
  bool heldToGround_ = false;
  float defaultCameraHeight_ = 0.8f;
  float stepCycle_ = 0.f;
  float nextStep_ = 0.f;
  platform::Ref<platform::CharacterController> controller_;
  platform::Ref<platform::AudioSource> audio_;
  platform::SequenceHandle moveSequence_;
  platform::Subscription roundEnd_, changeWeapon_, matchStart_, touchCrouch_, touchJump_;
};
