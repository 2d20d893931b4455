#pragma once
// The value types that physics queries and contact callbacks hand to game code, and the interfaces a
// component implements to hear of contacts.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Layers are 0..31; a mask has one bit per layer.
inline constexpr int kLayerCount = 32;
inline constexpr int kAllLayers = -1;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Whether a query reports trigger colliders. UseGlobal follows PhysicsWorld::queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// How AddForce and AddTorque interpret their argument.
enum class ForceMode {
  Force,           // continuous, in newtons, over the next physics step
  Acceleration,    // continuous, ignoring mass
  Impulse,         // instant, in newton-seconds
  VelocityChange,  // instant, ignoring mass
};

// Which sides of a character controller touched something during its last Move.
enum CollisionFlags : unsigned {
  CollisionNone = 0,
  CollisionSides = 1,
  CollisionAbove = 2,
  CollisionBelow = 4,
};

struct RaycastHit {
  Vec3 point{0.f};
  Vec3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;     // the body the collider is attached to, if any
  GameObject* gameObject = nullptr;   // the collider's object
  Transform* transform = nullptr;     // the rigid body's transform when attached, else the collider's
  int triangleIndex = -1;             // the triangle of a mesh collider that was hit

  // The top of the hierarchy that carries the hit collider (a character's root for a hit box).
  Transform& root() const;
};

struct ContactPoint {
  Vec3 point{0.f};
  Vec3 normal{0.f};  // points from the other collider toward this one
  float separation = 0.f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What a collision callback learns about the other side of a contact.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  std::vector<ContactPoint> contacts;
  Vec3 relativeVelocity{0.f};  // the other body's velocity relative to this one, before the step
  Vec3 impulse{0.f};           // total impulse the solver applied on this side during the step
};

// A component that implements these hears of contacts of the colliders on its object and, for a
// rigid body's object, of the colliders attached to that body. Callbacks come after each physics
// step, pair by pair in a fixed order, and also reach components that are disabled (so one can
// enable itself in response); components on inactive or dying objects hear nothing.
class TriggerListener {
 public:
  virtual ~TriggerListener() = default;
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
};

class CollisionListener {
 public:
  virtual ~CollisionListener() = default;
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace platform
