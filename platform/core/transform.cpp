#include "platform/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/core/game_object.h"

namespace platform {

namespace {

// The matrix products below do glm's float operations in glm's order, lane for lane, only four
// lanes at a time, so every result is bit for bit the one glm gives (zero signs included).
#if defined(__SSE2__)
inline __m128 Load(const glm::vec4& v) { return _mm_loadu_ps(&v[0]); }
template <int I>
inline __m128 Lane(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I)); }

// glm: a0 * b[i][0] + a1 * b[i][1] + a2 * b[i][2] + a3 * b[i][3], left to right.
inline void Multiply(__m128 a0, __m128 a1, __m128 a2, __m128 a3, const __m128 (&b)[4], __m128 (&out)[4]) {
  for (int i = 0; i < 4; ++i) {
    const __m128 c = b[i];
    out[i] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, Lane<0>(c)), _mm_mul_ps(a1, Lane<1>(c))), _mm_mul_ps(a2, Lane<2>(c))), _mm_mul_ps(a3, Lane<3>(c)));
  }
}
#endif

}  // namespace

glm::mat4 Transform::LocalMatrix() const {
#if defined(__SSE2__)
  // translate(I, p) * mat4_cast(q) * scale(I, s), each factor and product as glm forms it.
  const __m128 e0 = _mm_setr_ps(1.f, 0.f, 0.f, 0.f), e1 = _mm_setr_ps(0.f, 1.f, 0.f, 0.f);
  const __m128 e2 = _mm_setr_ps(0.f, 0.f, 1.f, 0.f), e3 = _mm_setr_ps(0.f, 0.f, 0.f, 1.f);
  const Vec3& p = localPosition_;
  const Vec3& s = localScale_;
  const __m128 t3 = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e0, _mm_set1_ps(p.x)), _mm_mul_ps(e1, _mm_set1_ps(p.y))), _mm_mul_ps(e2, _mm_set1_ps(p.z))), e3);
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const __m128 rot[4] = {_mm_setr_ps(r[0][0], r[0][1], r[0][2], 0.f), _mm_setr_ps(r[1][0], r[1][1], r[1][2], 0.f),
                         _mm_setr_ps(r[2][0], r[2][1], r[2][2], 0.f), e3};
  __m128 tr[4];
  Multiply(e0, e1, e2, t3, rot, tr);
  const __m128 scale[4] = {_mm_mul_ps(e0, _mm_set1_ps(s.x)), _mm_mul_ps(e1, _mm_set1_ps(s.y)), _mm_mul_ps(e2, _mm_set1_ps(s.z)), e3};
  __m128 out[4];
  Multiply(tr[0], tr[1], tr[2], tr[3], scale, out);
  glm::mat4 m;
  for (int i = 0; i < 4; ++i) _mm_storeu_ps(&m[i][0], out[i]);
  return m;
#else
  return glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.f), localScale_);
#endif
}

const glm::mat4& Transform::KeptLocalMatrix() const {
  if (localStale_) {
    local_ = LocalMatrix();
    localStale_ = false;
  }
  return local_;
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
    if (!parent_) {
      world_ = KeptLocalMatrix();
    } else {
      const glm::mat4& up = parent_->WorldMatrix();
      const glm::mat4& local = KeptLocalMatrix();
#if defined(__SSE2__)
      const __m128 b[4] = {Load(local[0]), Load(local[1]), Load(local[2]), Load(local[3])};
      __m128 out[4];
      Multiply(Load(up[0]), Load(up[1]), Load(up[2]), Load(up[3]), b, out);
      for (int i = 0; i < 4; ++i) _mm_storeu_ps(&world_[i][0], out[i]);
#else
      world_ = up * local;
#endif
    }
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

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  if (stale_ & kPosition) {
    worldPosition_ = parent_->TransformPoint(localPosition_);
    stale_ &= static_cast<std::uint8_t>(~kPosition);
  }
  return worldPosition_;
}

Quat Transform::rotation() const {
  // A root keeps its mark up to date too: a child's cached rotation rests on it.
  if (stale_ & kRotation) {
    worldRotation_ = parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
    stale_ &= static_cast<std::uint8_t>(~kRotation);
  }
  return worldRotation_;
}

void Transform::SetPosition(const Vec3& world) { ChangeLocal(localPosition_, parent_ ? parent_->InverseTransformPoint(world) : world); }

void Transform::SetRotation(const Quat& world) {
  ChangeLocal(localRotation_, glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world));
}

namespace {

// glm's matrix times (p, 1), lane for lane.
Vec3 ApplyToPoint(const glm::mat4& m, const Vec3& p) {
#if defined(__SSE2__)
  // glm: (m0 * x + m1 * y) + (m2 * z + m3 * 1).
  const __m128 a = _mm_add_ps(_mm_mul_ps(Load(m[0]), _mm_set1_ps(p.x)), _mm_mul_ps(Load(m[1]), _mm_set1_ps(p.y)));
  // m3 * 1 is m3 exactly.
  const __m128 b = _mm_add_ps(_mm_mul_ps(Load(m[2]), _mm_set1_ps(p.z)), Load(m[3]));
  alignas(16) float r[4];
  _mm_store_ps(r, _mm_add_ps(a, b));
  return Vec3(r[0], r[1], r[2]);
#else
  return Vec3(m * glm::vec4(p, 1.f));
#endif
}

}  // namespace

Vec3 Transform::TransformPoint(const Vec3& local) const { return ApplyToPoint(WorldMatrix(), local); }

Vec3 Transform::InverseTransformPoint(const Vec3& world) const { return ApplyToPoint(InverseWorldMatrix(), world); }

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
