/*
 * Holds a body's settings in plain fields and drives the Bullet body behind slot_ when there is
 * one. A changed setting is stored first and then announced through RigidbodyChanged, which is
 * handed only the body, so the field must already be up to date. Velocities, forces and wake-ups
 * go straight to Bullet, while MovePosition and MoveRotation leave a target in the slot for the
 * world. Without a slot, velocities wait in the pending fields, pose calls use the transform and
 * forces are dropped.
 */
#include "platform/physics/rigidbody.h"

#include <cmath>
#include <string>

#include "platform/core/device.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_impl.h"

namespace platform {

using physics_detail::ToBt;
using physics_detail::ToQuat;
using physics_detail::ToVec;

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

Rigidbody::~Rigidbody() {
  if (world_ && slot_) world_->impl().DropRigidbody(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(gameObject().device()).impl().AddRigidbody(*this); }

void Rigidbody::OnDisable() {
  if (world_) world_->impl().RemoveRigidbody(*this);
}

void Rigidbody::SetMass(float mass) {
  // NaN fails every comparison, so the negated test refuses it along with zero and negatives;
  // infinity needs the second check.
  if (!(mass > 0.f) || !std::isfinite(mass)) {
    gameObject().device().log().Error("The rigid body on '" + gameObject().name() + "' needs a mass above 0, got " + std::to_string(mass) + ".");
    return;
  }
  mass_ = mass;
  if (world_) world_->impl().RigidbodyChanged(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  if (world_) world_->impl().RigidbodyChanged(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  if (world_) world_->impl().RigidbodyChanged(*this);
}

void Rigidbody::SetDrag(float drag) {
  if (!std::isfinite(drag)) return;
  drag_ = std::max(0.f, drag);
  if (world_) world_->impl().RigidbodyChanged(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!std::isfinite(drag)) return;
  angularDrag_ = std::max(0.f, drag);
  if (world_) world_->impl().RigidbodyChanged(*this);
}

void Rigidbody::SetConstraints(unsigned constraints) {
  constraints_ = constraints;
  if (world_) world_->impl().RigidbodyChanged(*this);
}

// A kinematic body, or one without a slot, counts as awake.
bool Rigidbody::IsSleeping() const { return slot_ && !isKinematic_ && !slot_->rigid()->isActive(); }

void Rigidbody::WakeUp() {
  if (slot_) slot_->rigid()->activate(true);
}

Vec3 Rigidbody::velocity() const {
  if (!slot_) return pendingVelocity_;
  slot_->SettleVelocity();
  return ToVec(slot_->rigid()->getLinearVelocity());
}

void Rigidbody::SetVelocity(const Vec3& v) {
  if (!Finite(v)) return;
  pendingVelocity_ = v;
  // For a kinematic body the value goes only into pendingVelocity_; velocity() still reads
  // Bullet's.
  if (slot_ && !isKinematic_) {
    slot_->rigid()->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, and a sleeping one is not moved.
    slot_->rigid()->activate(true);
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (!slot_) return pendingAngularVelocity_;
  slot_->SettleVelocity();
  return ToVec(slot_->rigid()->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (!Finite(w)) return;
  pendingAngularVelocity_ = w;
  if (slot_ && !isKinematic_) {
    slot_->rigid()->setAngularVelocity(ToBt(w));
    slot_->rigid()->activate(true);
  }
}

Vec3 Rigidbody::position() const { return slot_ ? ToVec(slot_->rigid()->getWorldTransform().getOrigin()) : transform().position(); }
Quat Rigidbody::rotation() const { return slot_ ? ToQuat(slot_->rigid()->getWorldTransform().getRotation()) : transform().rotation(); }

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  if (!slot_ || isKinematic_ || !Finite(force)) return;
  btRigidBody* b = slot_->rigid();
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(ToBt(force)); break;
    // Bullet divides by mass, so multiplying first cancels it: an acceleration of 3 on mass 2 is a
    // force of 6, and 6 / 2 gives 3 again.
    case ForceMode::Acceleration: b->applyCentralForce(ToBt(force * mass_)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: b->applyCentralImpulse(ToBt(force * mass_)); break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& localForce, ForceMode mode) { AddForce(rotation() * localForce, mode); }

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (!slot_ || isKinematic_ || !Finite(torque)) return;
  btRigidBody* b = slot_->rigid();
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    // Inverting the inverse world inertia gives the inertia itself, which cancels Bullet's own
    // multiplication by the inverse and leaves t as the angular acceleration.
    case ForceMode::Acceleration: b->applyTorque(b->getInvInertiaTensorWorld().inverse() * t); break;
    // setAngularVelocity does not apply the angular factor, so it is multiplied in here; an axis
    // with factor 0 gains no spin.
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor()); break;
  }
  b->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  if (!slot_ || isKinematic_ || !Finite(force) || !Finite(worldPoint)) return;
  btRigidBody* b = slot_->rigid();
  // Bullet wants the offset from the centre of mass in world axes: a centre at (1,0,0) and a point
  // at (1,2,0) give (0,2,0).
  const btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
  const btVector3 f = ToBt(mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange ? force * mass_ : force);
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) b->applyForce(f, rel);
  else b->applyImpulse(f, rel);
  b->activate(true);
}

void Rigidbody::MovePosition(const Vec3& p) {
  if (!Finite(p)) return;
  if (slot_) {
    // position() keeps returning the old pose until the world takes up this target; a second call
    // before then replaces it.
    slot_->movePosition = p;
    world_->impl().MarkDirty(*slot_);
  } else {
    transform().SetPosition(p);
  }
}

void Rigidbody::MoveRotation(const Quat& q) {
  if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return;
  if (slot_) {
    slot_->moveRotation = q;
    world_->impl().MarkDirty(*slot_);
  } else {
    transform().SetRotation(q);
  }
}

}  // namespace platform
