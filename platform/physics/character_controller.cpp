#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/device.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_impl.h"

namespace platform {

using physics_detail::ToBt;
using physics_detail::ToVec;

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Lays out, bit for bit, the numbers a narrow-phase answer depends on.
struct KeyWriter {
  std::uint32_t* at;
  void Word(std::uint32_t w) { *at++ = w; }
  void Num(btScalar v) {
    std::memcpy(at, &v, sizeof v);
    ++at;
  }
  void Vec(const btVector3& v) {
    Num(v.x());
    Num(v.y());
    Num(v.z());
  }
  // False for shapes whose geometry is more than these numbers.
  bool Shape(const btCollisionShape& shape) {
    const int type = shape.getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return false;
    const auto& convex = static_cast<const btConvexInternalShape&>(shape);
    Word(static_cast<std::uint32_t>(type));
    Word(type == CAPSULE_SHAPE_PROXYTYPE ? static_cast<std::uint32_t>(static_cast<const btCapsuleShape&>(shape).getUpAxis()) : 0u);
    Vec(convex.getImplicitShapeDimensions());
    Vec(convex.getLocalScaling());
    Num(convex.getMargin());
    return true;
  }
};

// Ground this close below the skin still counts as touched.
constexpr float kGroundTolerance = 0.02f;
constexpr int kSlideIterations = 4;

}  // namespace

void CharacterController::OnEnable() {
  lastFlags_ = CollisionNone;
  velocity_ = Vec3(0.f);
  Collider::OnEnable();
}

Vec3 CharacterController::WorldCenter() const { return transform().position() + transform().rotation() * center_; }

unsigned CharacterController::Move(const Vec3& motion) {
  if (!isInWorld() || !world()) return CollisionNone;
  if (!Finite(motion)) {
    gameObject().device().log().Error("CharacterController.Move on '" + gameObject().name() + "' refused a non-finite motion.");
    return CollisionNone;
  }
  return world()->impl().MoveController(*this, motion);
}

bool CharacterController::SimpleMove(const Vec3& speed) {
  const float dt = gameObject().device().time().deltaTime;
  Move(Vec3(speed.x, 0.f, speed.z) * dt);
  return isGrounded();
}

void CharacterController::SetRadius(float r) {
  if (!std::isfinite(r) || r <= 0.f || r == radius_) return;
  radius_ = r;
  height_ = std::max(height_, 2.f * radius_);
  ShapeChanged();
}
void CharacterController::SetHeight(float h) {
  if (!std::isfinite(h)) return;
  h = std::max(h, 2.f * radius_);
  if (h == height_) return;
  height_ = h;
  ShapeChanged();
}
void CharacterController::SetCenter(const Vec3& c) {
  if (!Finite(c) || c == center_) return;
  center_ = c;
  ShapeChanged();
}
void CharacterController::SetStepOffset(float s) {
  if (std::isfinite(s)) stepOffset_ = std::max(0.f, s);
}
void CharacterController::SetSlopeLimit(float degrees) {
  if (std::isfinite(degrees)) slopeLimit_ = std::clamp(degrees, 0.f, 180.f);
}
void CharacterController::SetSkinWidth(float w) {
  if (std::isfinite(w)) skinWidth_ = std::max(0.0001f, w);
}
void CharacterController::SetMinMoveDistance(float d) {
  if (std::isfinite(d)) minMoveDistance_ = std::max(0.f, d);
}

namespace physics_detail {

bool WorldImpl::ControllerBlockedBy(const CharacterController& cc, const Collider& other) const {
  if (&other == &cc || other.isTrigger()) return false;
  if (!CollidersInteract(cc, other)) return false;
  // A character is never stopped by its own hit boxes.
  return !other.transform().IsChildOf(cc.transform());
}

std::optional<SweepHit> WorldImpl::SweepController(const CharacterController& cc, const btConvexShape& shape, const Vec3& from, const Vec3& to) const {
  const Vec3 delta = to - from;
  const float len = glm::length(delta);
  if (len < 1e-6f) return std::nullopt;
  struct Callback : btCollisionWorld::ConvexResultCallback {
    const WorldImpl& w;
    const CharacterController& cc;
    const btConvexShape& shape;
    btTransform fromT, toT;
    btVector3 dir;
    std::optional<SweepHit> best;
    float len;
    Callback(const WorldImpl& world, const CharacterController& c, const btConvexShape& s) : w(world), cc(c), shape(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      const auto* body = WorldImpl::BodyOf(object);
      if (!body || body->colliders.empty() || body == cc.slot_->body) return false;
      if (body->kind == BodyKind::Rigid) return true;
      if (!w.ControllerBlockedBy(cc, *body->colliders.front()->collider)) return false;
      // Still primitives are tested here, where a repeated question finds its answer kept; Bullet
      // goes on to its own narrow phase only for the rest.
      return body->kind != BodyKind::Static || !const_cast<Callback*>(this)->TestStill(*object);
    }
    // What Bullet's narrow phase would do with the object, from the controller's kept answers when
    // the question was asked before. False when the object's shape is not one kept answers cover.
    bool TestStill(btCollisionObject& object) {
      std::array<std::uint32_t, CharacterController::kSweepKeyWords> key{};
      KeyWriter k{key.data()};
      if (!k.Shape(*object.getCollisionShape()) || !k.Shape(shape)) return false;
      const btTransform& pose = object.getWorldTransform();
      for (int r = 0; r < 3; ++r) k.Vec(pose.getBasis()[r]);
      k.Vec(pose.getOrigin());
      // The sweep's ends turn nothing: the capsule stays upright.
      k.Vec(fromT.getOrigin());
      k.Vec(toT.getOrigin());
      k.Num(m_closestHitFraction);
      CharacterController::SweepAnswer* answer = nullptr;
      for (auto& a : cc.sweepAnswers_)
        if (a.known && a.key == key) answer = &a;
      if (!answer) {
        struct Recorder : btCollisionWorld::ConvexResultCallback {
          CharacterController::SweepAnswer* out;
          btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
            out->hit = true;
            out->fraction = r.m_hitFraction;
            for (int i = 0; i < 3; ++i) {
              out->normal[i] = r.m_hitNormalLocal[i];
              out->point[i] = r.m_hitPointLocal[i];
            }
            return r.m_hitFraction;
          }
        } recorder;
        answer = &cc.sweepAnswers_[cc.nextSweepAnswer_];
        cc.nextSweepAnswer_ = static_cast<std::uint8_t>((cc.nextSweepAnswer_ + 1) % cc.sweepAnswers_.size());
        *answer = {};
        recorder.out = answer;
        recorder.m_closestHitFraction = m_closestHitFraction;
        btCollisionWorld::objectQuerySingle(&shape, fromT, toT, &object, object.getCollisionShape(), pose, recorder, 0.f);
        answer->key = key;
        answer->known = true;
      }
      if (answer->hit) {
        // Bullet reports a convex hit with its normal in world space and no shape part.
        btCollisionWorld::LocalConvexResult r(&object, nullptr, btVector3(answer->normal[0], answer->normal[1], answer->normal[2]),
                                              btVector3(answer->point[0], answer->point[1], answer->point[2]), answer->fraction);
        addSingleResult(r, true);
      }
      return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      const BodySlot* body = WorldImpl::BodyOf(r.m_hitCollisionObject);
      const int index = body && body->kind == BodyKind::Rigid && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = w.ColliderOf(r.m_hitCollisionObject, index);
      if (!c || !w.ControllerBlockedBy(cc, *c)) return m_closestHitFraction;
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (n.fuzzyZero()) return m_closestHitFraction;
      n.normalize();
      // Surfaces the capsule moves away from or along do not stop it.
      if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      best = SweepHit{r.m_hitFraction * len, ToVec(r.m_hitPointLocal), ToVec(n), c};
      return r.m_hitFraction;
    }
  } cb(*this, cc, shape);
  cb.dir = ToBt(delta / len);
  cb.len = len;
  cb.fromT = btTransform(btQuaternion::getIdentity(), ToBt(from));
  cb.toT = btTransform(btQuaternion::getIdentity(), ToBt(to));
  world_->convexSweepTest(&shape, cb.fromT, cb.toT, cb);
  return cb.best;
}

Vec3 WorldImpl::FaceNormal(const CharacterController& cc, const SweepHit& hit, const Vec3& axisPoint) const {
  // A capsule resting on an edge gets the edge's rounded normal; the face under the contact,
  // a little beyond it from the capsule's axis, is what one stands on.
  Vec3 out = hit.point - axisPoint;
  out.y = 0.f;
  const Vec3 nudge = glm::length(out) > 1e-4f ? glm::normalize(out) * 0.01f : Vec3(0.f);
  const Vec3 from = hit.point + nudge + kUp * 0.05f;
  const Vec3 to = hit.point + nudge - kUp * 0.05f;
  struct Callback : btCollisionWorld::RayResultCallback {
    const WorldImpl& w;
    const CharacterController& cc;
    Vec3 normal{0.f};
    Callback(const WorldImpl& world, const CharacterController& c) : w(world), cc(c) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* body = WorldImpl::BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return body && !body->colliders.empty() && body != cc.slot_->body;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const BodySlot* body = WorldImpl::BodyOf(r.m_collisionObject);
      const int index = body && body->kind == BodyKind::Rigid && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = w.ColliderOf(r.m_collisionObject, index);
      if (!c || !w.ControllerBlockedBy(cc, *c)) return m_closestHitFraction;
      const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      normal = ToVec(n);
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      return r.m_hitFraction;
    }
  } cb(*this, cc);
  world_->rayTest(ToBt(from), ToBt(to), cb);
  return cb.hasHit() ? Normalized(cb.normal) : hit.normal;
}

void WorldImpl::RecoverController(CharacterController& cc, BodySlot& body) {
  struct Callback : btCollisionWorld::ContactResultCallback {
    const WorldImpl& w;
    const CharacterController& cc;
    const btCollisionObject* self;
    float depth = 0.f;
    Vec3 push{0.f};
    Callback(const WorldImpl& world, const CharacterController& c, const btCollisionObject* s) : w(world), cc(c), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* b = WorldImpl::BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (!b || b->colliders.empty() || b == cc.slot_->body) return false;
      return b->kind == BodyKind::Rigid || w.ControllerBlockedBy(cc, *b->colliders.front()->collider);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0, const btCollisionObjectWrapper* w1, int, int i1) override {
      const bool selfFirst = w0->getCollisionObject() == self;
      const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
      const BodySlot* b = WorldImpl::BodyOf(other);
      const int index = b && b->kind == BodyKind::Rigid ? (selfFirst ? i1 : i0) : -1;
      Collider* c = w.ColliderOf(other, index);
      if (!c || !w.ControllerBlockedBy(cc, *c)) return 0;
      const float d = cp.getDistance();
      if (d < depth) {
        depth = d;
        const Vec3 n = ToVec(cp.m_normalWorldOnB);
        push = selfFirst ? n : -n;
      }
      return 0;
    }
  };
  btCollisionObject* self = body.object.get();
  for (int i = 0; i < 4; ++i) {
    Callback cb(*this, cc, self);
    world_->contactTest(self, cb);
    if (cb.depth > -1e-4f) return;
    btTransform t = self->getWorldTransform();
    t.setOrigin(t.getOrigin() + ToBt(cb.push * (-cb.depth + 1e-3f)));
    self->setWorldTransform(t);
  }
}

unsigned WorldImpl::MoveController(CharacterController& cc, const Vec3& requested) {
  ColliderSlot& slot = *cc.slot_;
  BodySlot& body = *slot.body;
  btCollisionObject* self = body.object.get();
  const auto& shape = static_cast<const btConvexShape&>(*slot.shape);
  Transform& t = cc.transform();
  const Vec3 origin = t.position() + t.rotation() * cc.center();
  self->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
  RecoverController(cc, body);
  const Vec3 start = ToVec(self->getWorldTransform().getOrigin());

  Vec3 motion = glm::length(requested) < cc.minMoveDistance() ? Vec3(0.f) : requested;
  const float skin = cc.skinWidth();
  const float cosLimit = std::cos(glm::radians(cc.slopeLimit()));
  const float vertical = motion.y;
  // Where the ground under a resting capsule is: a skin below its lowest point. Heights that a
  // step may climb are measured from there (Bullet reports edge contacts a little low, hence the
  // allowance).
  const float ground = start.y - cc.height() * 0.5f - skin;
  const float reach = cc.stepOffset() + 0.03f;
  const Vec3 side(motion.x, 0.f, motion.z);

  struct Attempt {
    Vec3 pos;
    unsigned flags = CollisionNone;
    bool badStep = false;
  };
  const auto attempt = [&](float stepUp) {
    Attempt a{start};
    // Up: the step allowance and any rise asked for.
    float raised = 0.f;
    if (const float up = stepUp + std::max(vertical, 0.f); up > 0.f) {
      const auto hit = SweepController(cc, shape, a.pos, a.pos + kUp * up);
      const float moved = hit ? std::max(0.f, hit->distance - skin) : up;
      if (hit && vertical > 0.f) a.flags |= CollisionAbove;
      a.pos += kUp * moved;
      raised = std::min(stepUp, moved);
    }
    // Sideways: slide along what stops the capsule. Slopes one can walk are followed; anything
    // steeper is a wall, whose slide never gains height.
    Vec3 remaining = side;
    std::vector<Vec3> planes;
    for (int i = 0; i < kSlideIterations; ++i) {
      const float len = glm::length(remaining);
      if (len < 1e-5f) break;
      const auto hit = SweepController(cc, shape, a.pos, a.pos + remaining);
      if (!hit) {
        a.pos += remaining;
        break;
      }
      const Vec3 dir = remaining / len;
      const float moved = std::max(0.f, hit->distance - skin);
      a.pos += dir * moved;
      Vec3 n = hit->normal;
      // What is touched above the step height is a wall, however its rounded edge faces.
      const bool tooHigh = hit->point.y - ground > reach;
      if (n.y < cosLimit || tooHigh) {
        if (n.y < -0.7f) a.flags |= CollisionAbove;
        else a.flags |= CollisionSides;
        const Vec3 flat(n.x, 0.f, n.z);
        if (glm::length(flat) < 1e-4f) break;
        n = glm::normalize(flat);
      }
      Vec3 rest = dir * (len - moved);
      rest -= n * glm::dot(rest, n);
      for (const Vec3& p : planes) {
        if (glm::dot(rest, p) >= -1e-6f) continue;
        // Into a corner: only the crease between the two surfaces is left.
        const Vec3 crease = glm::cross(p, n);
        if (glm::length(crease) < 1e-6f) {
          rest = Vec3(0.f);
          break;
        }
        const Vec3 c = glm::normalize(crease);
        rest = c * glm::dot(rest, c);
      }
      planes.push_back(n);
      if (glm::dot(rest, side) <= 0.f) break;
      remaining = rest;
    }
    // Down: give back the step allowance, then any fall asked for, and feel for ground.
    const float down = raised + std::max(-vertical, 0.f);
    const auto hit = SweepController(cc, shape, a.pos, a.pos - kUp * (down + skin + kGroundTolerance));
    if (!hit) {
      a.pos -= kUp * down;
      return a;
    }
    const float travel = std::min(down, std::max(0.f, hit->distance - skin));
    a.pos -= kUp * travel;
    if (hit->distance <= down + skin + kGroundTolerance) a.flags |= CollisionBelow;
    // A step lands on ground within reach that one can stand on; anything else was no step.
    if (raised > 0.f && a.pos.y > start.y + 1e-3f &&
        (hit->point.y - ground > reach || FaceNormal(cc, *hit, a.pos).y < cosLimit))
      a.badStep = true;
    return a;
  };

  const bool mayStep = cc.isGrounded() && glm::length(side) > 1e-6f && cc.stepOffset() > 0.f;
  Attempt result = attempt(mayStep ? cc.stepOffset() : 0.f);
  // A step that lands on a slope too steep to stand on was no step: move without it.
  if (result.badStep) {
    result = attempt(0.f);
  } else if (mayStep && (result.flags & CollisionSides)) {
    // Raised by the step allowance the capsule may catch a low ceiling it would pass under.
    const Attempt flat = attempt(0.f);
    const auto progress = [&](const Attempt& a) { return glm::dot(a.pos - start, side); };
    if (progress(flat) > progress(result) + 1e-5f) result = flat;
  }

  self->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(result.pos)));
  world_->updateSingleAabb(self);
  const Vec3 displacement = result.pos - origin;
  t.SetPosition(t.position() + displacement);
  const Pose pose = WorldPose(t);
  body.lastPos = pose.position;
  body.lastRot = pose.rotation;
  const float dt = device_.time().deltaTime;
  cc.velocity_ = dt > 0.f ? displacement / dt : Vec3(0.f);
  cc.lastFlags_ = result.flags;
  return result.flags;
}

}  // namespace physics_detail
}  // namespace platform
