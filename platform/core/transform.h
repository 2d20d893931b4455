#pragma once
// Position, rotation and scale of a scene object, relative to its parent.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class GameObject;

// Told when the world pose of a watched transform or the layer of its object may have changed,
// from inside the change: it only takes note. After a note a watcher hears nothing more from that
// transform until Transform::WatchAgain.
class TransformWatcher {
 public:
  virtual ~TransformWatcher() = default;
  virtual void TransformChanged() = 0;
};

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) { ChangeLocal(localPosition_, p); }
  void SetLocalRotation(const Quat& q) { ChangeLocal(localRotation_, glm::normalize(q)); }
  void SetLocalScale(const Vec3& s) { ChangeLocal(localScale_, s); }

  Vec3 position() const;
  Quat rotation() const;
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);
  void SetPositionAndRotation(const Vec3& p, const Quat& q) { SetPosition(p); SetRotation(q); }
  Vec3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(Euler(degrees)); }
  Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Euler(degrees)); }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
  void Translate(const Vec3& world) { SetPosition(position() + world); }
  void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * Euler(eulerDegrees)); }
  void LookAt(const Vec3& worldTarget, const Vec3& up = kUp) { SetRotation(LookRotation(worldTarget - position(), up)); }

  Transform* parent() const { return parent_; }
  Transform& root();
  // Keeps the world pose by default, as the engine does.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  Transform* Find(std::string_view childName) const;  // direct children only
  bool IsChildOf(const Transform& other) const;

  // Whoever keeps a copy of the world pose elsewhere (the physics world) hears of every change of
  // this transform's local pose or parent, or of an ancestor's, until it removes itself.
  void AddWatcher(TransformWatcher& watcher) { watchers_.push_back(&watcher); }
  void RemoveWatcher(TransformWatcher& watcher);
  // To be called when the watchers have read the pose after a note: the next change notes again.
  void WatchAgain() const;
  void NotifyWatchers() const {
    for (TransformWatcher* w : watchers_) w->TransformChanged();
  }

private:
  friend class Scene;
  glm::mat4 LocalMatrix() const;
  const glm::mat4& KeptLocalMatrix() const;  // LocalMatrix, recomputed only after a local change
  const glm::mat4& WorldMatrix() const;
  const glm::mat4& InverseWorldMatrix() const;
  // The local pose changed: every world value of this subtree is stale.
  void Moved();
  // A local value set to exactly the bits it has changes nothing kept anywhere: no marks, no notes.
  template <typename T>
  void ChangeLocal(T& local, const T& value) {
    if (std::memcmp(&local, &value, sizeof(T)) == 0) return;
    local = value;
    localStale_ = true;
    Moved();
  }

  // World values are computed from the root on first use after a change and kept, each exactly as
  // the uncached computation gives it; a change marks the whole subtree stale and tells each
  // node's watchers. A node with every mark set has all its descendants marked too (and their
  // watchers told, not yet read), so marking stops at the first such node. Reading a world value,
  // or the watchers' WatchAgain, clears a mark on the node and on its fully marked ancestors.
  enum Stale : std::uint8_t { kMatrix = 1, kInverse = 2, kRotation = 4, kWatchersTold = 8, kPosition = 16, kAll = 31 };
  mutable std::uint8_t stale_ = kAll;
  std::vector<TransformWatcher*> watchers_;
  mutable glm::mat4 world_{1.f};
  mutable glm::mat4 inverseWorld_{1.f};
  mutable Quat worldRotation_ = Identity();
  mutable Vec3 worldPosition_{0.f};  // kept for a child only; a root's is its local one
  // The local matrix changes only with this node's own locals, however often its ancestors move.
  mutable bool localStale_ = true;
  mutable glm::mat4 local_{1.f};

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0.f};
  Quat localRotation_ = Identity();
  Vec3 localScale_{1.f};
};

}  // namespace platform
