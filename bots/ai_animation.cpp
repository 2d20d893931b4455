/*
 * Turns a bot's velocity and heading into smoothed animator parameters, and hands the model over
 * to physics when it is ragdolled. Awake finds the animator and the agent; each OnUpdate then
 * takes the agent's velocity into the model's frame, runs it with the heading through
 * AIAnimationBlend::Step and writes the result to the animator. Ragdolled sets a flag that stops
 * OnUpdate from then on. Bodies and hit boxes are matched by index, and loops over them stop at
 * the shorter list.
 */
#include "bots/ai_animation.h"

#include <algorithm>
#include <cmath>

#include "bots/ai_hit_box.h"
#include "bots/ai_shooter_agent.h"
#include "platform/core/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/presentation/animator.h"

using platform::Vec3;

namespace {

// The heading part of platform::EulerAngles (R = Ry * Rx * Rz), worked out the same way to the
// bit, without the pitch and roll the blend never reads.
float Yaw(const platform::Quat& rotation) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // Rounding can push the sine of the pitch slightly past 1, so it is clamped to its valid range.
  const float sx = std::clamp(-m[2][1], -1.f, 1.f);
  // Looking almost straight up or down, both terms of the first atan2 shrink toward zero with the
  // cosine of the pitch, so the heading is read from the model's right axis instead.
  const float y = std::abs(sx) < 0.9999f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
  return platform::Repeat(glm::degrees(y), 360.f);
}

}  // namespace

void AIAnimationBlend::Step(const Vec3& velocity, const Vec3& localVelocity, float yaw, float deltaTime) {
  // At 0.016 s the blend moves 16 percent of the way. The clamp makes frames of 0.1 s or longer
  // land on the target value rather than overshoot it.
  const float blendStep = platform::Clamp01(deltaTime * 10.0f);
  vertical = platform::LerpFloat(vertical, localVelocity.z, blendStep);
  horizontal = platform::LerpFloat(horizontal, localVelocity.x, blendStep);
  float turn = 0.0f;
  // One frame stores the heading and reports no turn, the next reports the change since then.
  // TurnLerp smooths out this alternation.
  if (!parent) {
    lastYRotation = yaw;
  } else {
    // Headings wrap at 360, so the difference is brought into the range above -180 up to 180: from
    // 350 to 10 gives -340, which becomes a turn of 20.
    turn = yaw - lastYRotation;
    while (turn > 180.0f) turn -= 360.0f;
    while (turn <= -180.0f) turn += 360.0f;
  }
  parent = !parent;
  turnSpeed = turn;
  TurnLerp = platform::LerpFloat(TurnLerp, turnSpeed, platform::Clamp01(deltaTime * 7.0f));
  movementSpeed = glm::length(velocity);
}

void zt_AIAnimation::Awake() {
  zt_ManagedBehaviour::Awake();
  platform::Transform* parentTransform = transform().parent();
  platform::GameObject& owner = parentTransform ? parentTransform->gameObject() : gameObject();
  animator_ = platform::Ref<platform::Animator>(gameObject().GetComponent<platform::Animator>());
  if (!animator_) animator_ = platform::Ref<platform::Animator>(owner.GetComponentInChildren<platform::Animator>(true));
  agent_ = platform::Ref<zt_AIShooterAgent>(owner.GetComponentInParent<zt_AIShooterAgent>());
  // Kinematic bodies are not moved by forces, so physics leaves the animated pose alone until
  // Ragdolled releases them.
  for (std::size_t i = 0; i < mRigidBody.size() && i < HitBoxes.size(); ++i)
    if (mRigidBody[i]) mRigidBody[i]->SetIsKinematic(true);
}

void zt_AIAnimation::OnUpdate() {
  if (ragdolled || !agent_) return;
  const float dt = device().time().deltaTime;
  const Vec3 velocity = agent_->vel;
  Vec3 local = transform().InverseTransformDirection(velocity);
  local.y = 0.0f;
  blend.Step(velocity, local, Yaw(transform().rotation()), dt);
  if (platform::Animator* a = animator_.get()) {
    static const platform::AnimatorParameter kVertical("Vertical"), kHorizontal("Horizontal"), kSpeed("Speed"), kTurn("Turn"),
        kIsGround("isGround");
    a->SetFloat(kVertical, blend.vertical);
    a->SetFloat(kHorizontal, blend.horizontal);
    a->SetFloat(kSpeed, blend.movementSpeed);
    a->SetFloat(kTurn, blend.TurnLerp);
    a->SetBool(kIsGround, true);
    if (platform::Transform* target = agent_->Target()) {
      a->SetLookAtWeight(Weight, Body, Head, 1.0f, 0.5f);
      // The head turns smoothly from where it looked toward where the target is.
      const Vec3 wanted = target->position();
      // A headTarget at the origin counts as not yet set and jumps straight to the target, so the
      // head does not sweep in from the world's origin.
      headTarget = glm::length(headTarget) < 1e-6f ? wanted : platform::Lerp(headTarget, wanted, platform::Clamp01(dt * 7.0f));
      a->SetLookAtPosition(headTarget);
    } else {
      a->SetLookAtWeight(0.0f);
    }
  }
}

void zt_AIAnimation::OnGetHit() {
  if (platform::Animator* a = animator_.get()) a->Play(device().random().Range(0, 2) == 0 ? "Right Hit" : "Left Hit", 2, 0.0f);
}

void zt_AIAnimation::Ragdolled(const Vec3& hitPosition) {
  ragdolled = true;
  // The animator goes off before the bodies are released, so that it does not keep posing the
  // bones that physics now moves.
  if (animator_) animator_->SetEnabled(false);
  for (std::size_t i = 0; i < HitBoxes.size() && i < mRigidBody.size(); ++i) {
    platform::Rigidbody* body = mRigidBody[i].get();
    if (!body) continue;
    body->SetIsKinematic(false);
    if (HitBoxes[i] && HitBoxes[i]->m_Collider) HitBoxes[i]->m_Collider->SetEnabled(true);
    const Vec3 push = transform().localPosition() - hitPosition;
    body->AddForceAtPosition(push, push);
  }
}
