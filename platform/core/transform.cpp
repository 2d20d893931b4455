#include "platform/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"

namespace platform {

glm::mat4 Transform::LocalMatrix() const {
  return glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.f), localScale_);
}

void Transform::Moved() {
  if (stale_ == kAll) return;
  stale_ = kAll;
  NotifyWatchers();
  for (Transform* child : children_) child->Moved();
}

void Transform::RemoveWatcher(TransformWatcher& watcher) { std::erase(watchers_, &watcher); }

void Transform::WatchAgain() const {
  // The next change of this node or of an ancestor must reach this node again: no node on the way
  // up may keep every mark set.
  stale_ &= static_cast<std::uint8_t>(~kWatchersTold);
  for (const Transform* t = parent_; t && t->stale_ == kAll; t = t->parent_) t->stale_ &= static_cast<std::uint8_t>(~kWatchersTold);
}

const glm::mat4& Transform::WorldMatrix() const {
  if (stale_ & kMatrix) {
    world_ = parent_ ? parent_->WorldMatrix() * LocalMatrix() : LocalMatrix();
    stale_ &= static_cast<std::uint8_t>(~kMatrix);
  }
  return world_;
}

const glm::mat4& Transform::InverseWorldMatrix() const {
  if (stale_ & kInverse) {
    inverseWorld_ = glm::inverse(WorldMatrix());
    stale_ &= static_cast<std::uint8_t>(~kInverse);
  }
  return inverseWorld_;
}

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

Quat Transform::rotation() const {
  // A root keeps its mark up to date too: a child's cached rotation rests on it.
  if (stale_ & kRotation) {
    worldRotation_ = parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
    stale_ &= static_cast<std::uint8_t>(~kRotation);
  }
  return worldRotation_;
}

void Transform::SetPosition(const Vec3& world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  Moved();
}

void Transform::SetRotation(const Quat& world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  Moved();
}

Vec3 Transform::TransformPoint(const Vec3& local) const { return Vec3(WorldMatrix() * glm::vec4(local, 1.f)); }

Vec3 Transform::InverseTransformPoint(const Vec3& world) const { return Vec3(InverseWorldMatrix() * glm::vec4(world, 1.f)); }

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this))) return;
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  Moved();
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
  }
  owner_->OnParentChanged();
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[static_cast<std::size_t>(index)] : nullptr;
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_)
    if (c->gameObject().name() == childName) return c;
  return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

}  // namespace platform
