#pragma once
// The animation of a bot's model, kept as animator state: walk blend from the bot's velocity, turn
// from its change of heading, head look-at toward the target, hit reactions and the ragdoll.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "runtime/managed_behaviour.h"

namespace platform {
class Animator;
class Rigidbody;
}  // namespace platform
class zt_AIHitBox;
class zt_AIShooterAgent;

// One frame of the walk and turn blend, as a pure step.
struct AIAnimationBlend {
  float vertical = 0.0f;
  float horizontal = 0.0f;
  float turnSpeed = 0.0f;
  float TurnLerp = 0.0f;
  float movementSpeed = 0.0f;
  float lastYRotation = 0.0f;
  bool parent = false;  // flips every frame: the turn is measured over two frames

  // `localVelocity` is the velocity in the model's frame; `yaw` the model's heading in degrees.
  void Step(const platform::Vec3& velocity, const platform::Vec3& localVelocity, float yaw, float deltaTime);
};

class zt_AIAnimation : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  float Weight = 0.8f;
  float Body = 0.9f;
  float Head = 1.0f;
  // Index-aligned: the ragdoll body of each hit box.
  std::vector<platform::Ref<platform::Rigidbody>> mRigidBody;
  std::vector<platform::Ref<zt_AIHitBox>> HitBoxes;
  AIAnimationBlend blend;
  platform::Vec3 headTarget{0.0f};
  bool ragdolled = false;

  platform::Animator* animator() const { return animator_.get(); }

  void Awake() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Replication; }
  void OnUpdate() override;
  // Plays one of the two hit reactions on the upper-body layer.
  void OnGetHit();
  void Ragdolled(const platform::Vec3& hitPosition);

 private:
  platform::Ref<platform::Animator> animator_;
  platform::Ref<zt_AIShooterAgent> agent_;
};
