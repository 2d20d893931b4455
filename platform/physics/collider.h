#pragma once
// Collision shapes attached to scene objects. A collider follows its object's transform (scaled by
// the object's world scale); its layer and tag are the object's. It is in the device's physics world
// while it is enabled on an active object, and leaves it when disabled, deactivated or destroyed.
//
// A collider on a rigid body's object or below it (with no nearer rigid body) is part of that body.
// Trigger colliders and mesh colliders always stay bodies of their own that follow their
// transforms; they still report the rigid body as theirs.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderSlot;
class WorldImpl;
}  // namespace physics_detail

struct Bounds {
  Vec3 min{0.f};
  Vec3 max{0.f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);

  // The rigid body this collider belongs to, or null for a static collider.
  Rigidbody* attachedRigidbody() const { return attachedRigidbody_; }
  // In the world: enabled on an active object.
  bool isInWorld() const { return slot_ != nullptr; }
  // World-space box around the collider as the world last saw it; empty when not in the world.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Call after a change of shape parameters: the world rebuilds the shape at once.
  void ShapeChanged();
  PhysicsWorld* world() const { return world_; }

 private:
  friend class physics_detail::WorldImpl;
  PhysicsWorld* world_ = nullptr;
  physics_detail::ColliderSlot* slot_ = nullptr;
  Rigidbody* attachedRigidbody_ = nullptr;
  std::uint64_t id_ = 0;  // order of first entry into the world; sorts contact reports
  bool isTrigger_ = false;
};

class BoxCollider : public Collider {
 public:
  Vec3 center() const { return center_; }
  Vec3 size() const { return size_; }
  void SetCenter(const Vec3& c);
  void SetSize(const Vec3& s);

 private:
  Vec3 center_{0.f};
  Vec3 size_{1.f};
};

class SphereCollider : public Collider {
 public:
  Vec3 center() const { return center_; }
  float radius() const { return radius_; }
  void SetCenter(const Vec3& c);
  void SetRadius(float r);

 private:
  Vec3 center_{0.f};
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  // Axis of the capsule in the object's space: 0 = x, 1 = y, 2 = z.
  Vec3 center() const { return center_; }
  float radius() const { return radius_; }
  float height() const { return height_; }  // end to end, caps included
  int direction() const { return direction_; }
  void SetCenter(const Vec3& c);
  void SetRadius(float r);
  void SetHeight(float h);
  void SetDirection(int axis);

 private:
  Vec3 center_{0.f};
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
};

// A fixed triangle mesh (map geometry). Never part of a moving body's shape.
class MeshCollider : public Collider {
 public:
  // Three indices per triangle into `vertices` (object space). False, with an error in the device
  // log and the previous mesh kept, when the indices do not form whole triangles of known vertices
  // or a vertex is not finite.
  bool SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

}  // namespace platform
