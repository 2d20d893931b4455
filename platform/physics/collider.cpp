/*
 * Ties a collider's lifetime and its parameter changes to the physics world of its device.
 * OnEnable enters the world and OnDisable leaves it with exit callbacks, while the destructor
 * cleans up without callbacks. The setters share one path: skip an unchanged value, refuse a bad
 * one, store the rest and call ShapeChanged, which reaches the world only while the collider has a
 * slot there. A value set outside the world is just stored, and read when the shape is built on
 * entry.
 */
#include "platform/physics/collider.h"

#include <cmath>
#include <string>

#include "platform/core/device.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_impl.h"

namespace platform {
namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Shape parameters come from game data; a non-finite one would poison the world's broadphase.
bool Check(Collider& c, bool ok, const char* field) {
  if (!ok) c.gameObject().device().log().Error(std::string("The collider on '") + c.gameObject().name() + "' refused a non-finite " + field + ".");
  return ok;
}

}  // namespace

Collider::~Collider() {
  // RemoveCollider clears slot_ but leaves world_, so a collider that was disabled earlier still
  // gets past this test and has its ignored pairs erased.
  if (!world_) return;
  // Still in the world here means the scene is torn down without callbacks.
  if (slot_) world_->impl().DropCollider(*this);
  world_->impl().ForgetCollider(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(gameObject().device()).impl().AddCollider(*this); }

void Collider::OnDisable() {
  if (world_) world_->impl().RemoveCollider(*this, true);
}

void Collider::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

Bounds Collider::bounds() const { return slot_ ? world_->impl().BoundsOf(*slot_) : Bounds{}; }

void Collider::ShapeChanged() {
  if (world_ && slot_) world_->impl().ColliderChanged(*this);
}

void BoxCollider::SetCenter(const Vec3& c) {
  // NaN compares unequal to everything, so a bad value gets past the equality test and is caught
  // by Check.
  if (c == center_ || !Check(*this, Finite(c), "center")) return;
  center_ = c;
  ShapeChanged();
}
void BoxCollider::SetSize(const Vec3& s) {
  if (s == size_ || !Check(*this, Finite(s), "size")) return;
  size_ = s;
  ShapeChanged();
}

void SphereCollider::SetCenter(const Vec3& c) {
  if (c == center_ || !Check(*this, Finite(c), "center")) return;
  center_ = c;
  ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
  if (r == radius_ || !Check(*this, std::isfinite(r), "radius")) return;
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetCenter(const Vec3& c) {
  if (c == center_ || !Check(*this, Finite(c), "center")) return;
  center_ = c;
  ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
  if (r == radius_ || !Check(*this, std::isfinite(r), "radius")) return;
  radius_ = r;
  ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
  if (h == height_ || !Check(*this, std::isfinite(h), "height")) return;
  height_ = h;
  ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    gameObject().device().log().Error("The capsule on '" + gameObject().name() + "' needs a direction of 0, 1 or 2, got " + std::to_string(axis) + ".");
    return;
  }
  if (axis == direction_) return;
  direction_ = axis;
  ShapeChanged();
}

// The checks are finished before either vector is moved, so a refusal leaves the old mesh whole.
// With 4 vertices, index 3 passes and 4 fails. Two empty vectors pass as well and give a collider
// without triangles. The world's shape reads copies of its own, so the old vectors may go before
// ShapeChanged rebuilds it.
bool MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  auto fail = [&](const std::string& why) {
    gameObject().device().log().Error("The mesh collider on '" + gameObject().name() + "' kept its mesh: " + why);
    return false;
  };
  if (indices.size() % 3 != 0) return fail("the index count " + std::to_string(indices.size()) + " is not a multiple of 3.");
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (!Finite(vertices[i])) return fail("vertex " + std::to_string(i) + " is not finite.");
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size())
      return fail("index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", outside the " + std::to_string(vertices.size()) + " vertices.");
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
  return true;
}

}  // namespace platform
