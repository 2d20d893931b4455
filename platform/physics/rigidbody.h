#pragma once
// A body moved by the physics simulation. Its colliders are those on its object and below it (see
// collider.h). Each physics step a dynamic body writes its pose into its object's transform; a
// transform moved by game code teleports the body at the next step. A kinematic body is moved only
// by game code (transform or MovePosition / MoveRotation) and pushes dynamic bodies it meets.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

class PhysicsWorld;
namespace physics_detail {
struct BodySlot;
class WorldImpl;
}  // namespace physics_detail

enum RigidbodyConstraints : unsigned {
  FreezeNone = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);  // values at or below 0 are refused (logged) and the mass is kept
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // Linear and angular drag: velocity decays as e^(-drag * t), t in seconds.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  unsigned constraints() const { return constraints_; }
  void SetConstraints(unsigned constraints);
  // Whether the simulation has let it rest.
  bool IsSleeping() const;
  void WakeUp();

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);
  Vec3 position() const;  // the body's own pose as the world holds it
  Quat rotation() const;

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // Moves the body at the next physics step: swept with velocity for a kinematic body (so it
  // pushes), a teleport for a dynamic one.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics_detail::WorldImpl;
  PhysicsWorld* world_ = nullptr;
  physics_detail::BodySlot* slot_ = nullptr;
  float mass_ = 1.f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  unsigned constraints_ = FreezeNone;
  // Set while out of the world, applied on entry.
  Vec3 pendingVelocity_{0.f};
  Vec3 pendingAngularVelocity_{0.f};
};

}  // namespace platform
