/*
 * Runs a Bullet world behind the scene: colliders and rigid bodies get body slots, scene poses
 * flow in before a step or a query, and simulated poses flow back after a step. Transform watchers
 * mark bodies dirty and SyncAll reads the marked ones in order of creation. Step syncs, simulates,
 * writes poses back and then reports contacts by comparing the touching pairs with those already
 * reported. Ray, sphere and overlap queries call BeforeQuery first and filter by layer and
 * trigger. PhysicsWorld forwards to WorldImpl, which holds the state.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world_impl.h"


namespace platform {
namespace physics_detail {
namespace {

// Casts longer than this lose too much float precision to be worth answering.
constexpr float kMaxCastDistance = 100000.f;
// A manifold point closer than this counts as touching for contact reports.
constexpr float kTouchDistance = 0.01f;
// In world units. Step writes a pose to the transform and a later sync reads it back, so rounding
// of this size must not pass for a move made by the scene.
constexpr float kPoseTolerance = 1e-5f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// A quaternion and its negative are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between the two, so turns below about a thousandth of a radian
// count as the same pose.
bool SamePose(const Vec3& p, const Quat& q, const Vec3& p2, const Quat& q2) {
  return glm::length(p - p2) <= kPoseTolerance && std::abs(glm::dot(q, q2)) >= 1.f - 1e-7f;
}

btTransform MakeTransform(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

bool IsController(const Collider& c) { return dynamic_cast<const CharacterController*>(&c) != nullptr; }
// The same for a collider in the world, from the kind its shape was built for.
bool IsPlacedController(const Collider& c, const ColliderSlot* slot) {
  return slot ? slot->kind == ColliderSlot::Kind::Controller : IsController(c);
}

class FilterCallback : public btOverlapFilterCallback {
 public:
  explicit FilterCallback(const WorldImpl& world) : world_(world) {}
  // Bullet asks this when it is about to add a pair and does not ask again for a pair it keeps.
  // Whatever changes the answer later (a layer, an ignored pair, a switch between kinematic and
  // simulated) must therefore go through RefreshPairs.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = WorldImpl::BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const auto* b = WorldImpl::BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return a && b && world_.BroadphaseAllows(*a, *b);
  }

 private:
  const WorldImpl& world_;
};

// Bullet moves only the simulated bodies itself; every other body gets its bounds from this world
// at once whenever it is moved. In the step those bounds would be measured again and handed to the
// broadphase unchanged, which then only files the proxy under the current stage (so that it stays
// among the moving ones): for such a body the step does just that filing, exactly as the
// broadphase would, and leaves the measuring out.
class SteppedWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // Kinematic bodies keep the poses their velocities come from (see BodySlot::SettleVelocity).
  void saveKinematicState(btScalar timeStep) override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
      if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
      auto* slot = static_cast<BodySlot*>(body->getUserPointer());
      if (!slot || body->getMotionState()) {
        body->saveKinematicState(timeStep);
        continue;
      }
      // A velocity is a distance divided by the step, so a step of zero has none to offer, and the
      // poses stay as they are.
      if (timeStep == btScalar(0.)) continue;
      // Only the two poses and the step length are noted here; SettleVelocity turns them into a
      // velocity when somebody needs it, so a body whose velocity nobody reads skips that work.
      // The interpolation pose then moves up, so that the next step measures from here.
      slot->velocityPending = true;
      slot->pendingStep = timeStep;
      slot->pendingFrom = body->getInterpolationWorldTransform();
      slot->pendingTo = body->getWorldTransform();
      body->setInterpolationWorldTransform(body->getWorldTransform());
    }
  }

  // The solver reads the velocities of the kinematic bodies that touch simulated ones.
  void solveConstraints(btContactSolverInfo& info) override {
    // Collision detection has filled the manifolds by now, so the bodies found in them are the
    // ones whose velocities the solver may read. SettleVelocity returns at once when nothing is
    // pending, so a body in several manifolds is worked out once.
    btDispatcher& dispatcher = *getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (const btCollisionObject* o : {m->getBody0(), m->getBody1()})
        if (auto* slot = static_cast<BodySlot*>(o->getUserPointer())) slot->SettleVelocity();
    }
    btDiscreteDynamicsWorld::solveConstraints(info);
  }

  void updateAabbs() override {
    // The cast relies on the constructor of WorldImpl, which hands this world a btDbvtBroadphase.
    // With another broadphase neither the proxy type nor Refile would fit.
    auto& broadphase = static_cast<btDbvtBroadphase&>(*getBroadphase());
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* object = m_collisionObjects[i];
      if (!m_forceUpdateAllAabbs && !object->isActive()) continue;
      auto* proxy = static_cast<btDbvtProxy*>(object->getBroadphaseHandle());
      // Simulated bodies take the full path, since Bullet has moved them itself. For the others
      // the shortcut holds only when the exact bounds are already in place.
      if (object->isStaticOrKinematicObject() && proxy && BoundsUnchanged(*object, *proxy)) {
        Refile(*proxy, broadphase);
        continue;
      }
      updateSingleAabb(object);
    }
  }

 private:
  // The bounds updateSingleAabb would set are those the proxy has, and it is in the moving set
  // (where unchanged bounds change no tree and find no pairs).
  static bool BoundsUnchanged(const btCollisionObject& object, const btDbvtProxy& proxy) {
    // A proxy at STAGECOUNT sits in the tree of resting objects. setAabb would move it to the
    // other tree, which Refile does not do, so it has to take the full path.
    if (proxy.stage == btDbvtBroadphase::STAGECOUNT) return false;
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    // updateSingleAabb has its own limit of this size for objects that are not static, so such a
    // box is left to it.
    if ((hi - lo).length2() >= btScalar(1e12)) return false;
    // The comparison is exact on purpose: a tolerance would let a slowly drifting body leave its
    // box behind. The tree's leaf may be larger than the proxy's box, and Bullet leaves a leaf
    // alone while it contains the new bounds, so both tests together mean that the tree would not
    // change.
    const btVector3 &oldLo = proxy.m_aabbMin, &oldHi = proxy.m_aabbMax;
    const btDbvtVolume& leaf = proxy.leaf->volume;
    return lo.x() == oldLo.x() && lo.y() == oldLo.y() && lo.z() == oldLo.z() && hi.x() == oldHi.x() && hi.y() == oldHi.y() &&
           hi.z() == oldHi.z() && leaf.Contain(btDbvtVolume::FromMM(lo, hi));
  }

  // What btDbvtBroadphase::setAabb does with unchanged bounds: the proxy moves to the front of the
  // current stage's list.
  static void Refile(btDbvtProxy& proxy, btDbvtBroadphase& broadphase) {
    // The counter feeds the broadphase's own ratio of updates done to updates asked for, so it has
    // to go on counting as it does in setAabb.
    ++broadphase.m_updates_call;
    // links[0] is the previous proxy and links[1] the next one; a proxy without a previous one is
    // the head of its list. The unlinking must come before stage is overwritten, because the old
    // stage names the list that the proxy is leaving.
    if (proxy.links[0]) proxy.links[0]->links[1] = proxy.links[1];
    else broadphase.m_stageRoots[proxy.stage] = proxy.links[1];
    if (proxy.links[1]) proxy.links[1]->links[0] = proxy.links[0];
    proxy.stage = broadphase.m_stageCurrent;
    btDbvtProxy*& list = broadphase.m_stageRoots[proxy.stage];
    proxy.links[0] = nullptr;
    proxy.links[1] = list;
    if (list) list->links[0] = &proxy;
    list = &proxy;
  }
};

// Engine-style drag (exponential decay rate per second) as Bullet's damping fraction.
btScalar DragToDamping(float drag) { return drag <= 0.f ? 0.f : static_cast<btScalar>(1.0 - std::exp(-static_cast<double>(drag))); }

}  // namespace

// The result can index layerMatrix_ and serve as a shift count: 31 stays 31, while 32 and -1 both
// become layer 0.
int SafeLayer(int layer) { return layer >= 0 && layer < kLayerCount ? layer : 0; }

// The transform is handed this very object to call back, so a slot must keep its address for life;
// slots_ holds each one behind a unique_ptr for that.
ColliderSlot::ColliderSlot(WorldImpl& w, Collider& c) : world(&w), collider(&c) { c.transform().AddWatcher(*this); }
// A collider's transform outlives the collider, so it is there to leave even while the scene goes.
ColliderSlot::~ColliderSlot() { collider->transform().RemoveWatcher(*this); }
void ColliderSlot::TransformChanged() {
  // A slot has no body while it is between two of them. Nothing is lost then, because
  // PlaceCollider reads the pose itself.
  if (body) world->MarkDirty(*body);
}

// Used for rigid bodies, whose own transform matters besides those of their colliders. A single
// body hears of its moves through its ColliderSlot.
void BodySlot::Watch(Transform& t) {
  watched = &t;
  t.AddWatcher(*this);
}
BodySlot::~BodySlot() {
  if (watched) watched->RemoveWatcher(*this);
}
void BodySlot::TransformChanged() { world->MarkDirty(*this); }

// Works out the velocity noted down by saveKinematicState. It must run before the velocity is read
// or replaced. Example: pendingFrom and pendingTo lie 0.1 units apart and pendingStep is 0.02 s,
// so the body gets 5 units per second.
void BodySlot::SettleVelocity() {
  if (!velocityPending) return;
  velocityPending = false;
  // Bullet's own derivation, from the poses it would have used.
  btRigidBody* b = rigid();
  // The body may have been moved since the step, so its present poses are kept aside and put back
  // afterwards. The interpolation pose is restored last, because saveKinematicState overwrites it.
  const btTransform now = b->getWorldTransform(), interpolation = b->getInterpolationWorldTransform();
  b->setInterpolationWorldTransform(pendingFrom);
  b->setWorldTransform(pendingTo);
  b->saveKinematicState(pendingStep);
  b->setWorldTransform(now);
  b->setInterpolationWorldTransform(interpolation);
}

// Kinematic bodies count as not dynamic: Step does not write their poses back to the scene, and
// BroadphaseAllows treats them like bodies that cannot be pushed.
bool BodySlot::dynamic() const { return kind == BodyKind::Rigid && rigidbody && !rigidbody->isKinematic(); }

WorldImpl::WorldImpl(PhysicsWorld& owner, Device& device) : owner_(owner), device_(device) {
  // Built in order of need, as each object receives raw pointers to earlier ones. Whoever reorders
  // the members has to see to it that world_ is destroyed before what it points to.
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<SteppedWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  filter_ = std::make_unique<FilterCallback>(*this);
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(ToBt(gravity));
  // Bodies that did not move keep their boxes; the world updates the ones it moves itself.
  world_->setForceUpdateAllAabbs(false);
  // Row a has a bit for each layer that layer a collides with, and at the start all are set.
  // IgnoreLayerCollision changes both rows of a pair, so LayersIgnored can make do with one
  // lookup.
  for (auto& row : layerMatrix_) row = 0xffffffffu;
  layerNames[0] = "Default";
}

WorldImpl::~WorldImpl() {
  // Colliders outliving the world (never the case inside a device) must not reach back into it.
  for (auto& [id, c] : live_) {
    c->slot_ = nullptr;
    c->world_ = nullptr;
    c->attachedRigidbody_ = nullptr;
  }
  for (auto& [rb, body] : rigidbodies_) {
    rb->slot_ = nullptr;
    rb->world_ = nullptr;
  }
  // The objects leave Bullet before they are freed. slots_ is cleared after bodies_ because the
  // slots own the shapes that the bodies' objects point to.
  for (auto& body : bodies_) RemoveFromWorld(*body);
  bodies_.clear();
  slots_.clear();
}

// The scale is the product of the local scales up to the root, axis by axis: a child scaled 3, 1,
// 1 below a parent scaled 2, 1, 1 gets 6, 1, 1. Turns between the levels do not enter the product,
// since a Pose has no room for shear.
Pose WorldImpl::WorldPose(const Transform& t) const {
  Pose p;
  p.position = t.position();
  p.rotation = t.rotation();
  Vec3 s{1.f};
  for (const Transform* x = &t; x; x = x->parent()) s *= x->localScale();
  p.scale = s;
  return p;
}

// Zero stands for no id yet. Once given, the id stays with the collider while it leaves and
// re-enters the world, so its ignored pairs and its place in the order of reports hold.
std::uint64_t WorldImpl::EnsureId(Collider& c) {
  if (c.id_ == 0) c.id_ = nextId_++;
  return c.id_;
}

// Walks up from the collider's own object, so the nearest body wins. A Rigidbody that is not
// registered in rigidbodies_ is passed over, and one farther up can then take the collider.
Rigidbody* WorldImpl::FindAttachedRigidbody(Collider& c) const {
  for (Transform* t = &c.transform(); t; t = t->parent())
    for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
      if (rigidbodies_.count(rb)) return rb;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Shapes and bodies

namespace {

// Mesh vertices are in object space already, so a mesh needs no offset. Controllers do not get
// here: SingleTransform deals with them first.
Vec3 ColliderCenter(const ColliderSlot& slot) {
  const Collider& c = *slot.collider;
  switch (slot.kind) {
    case ColliderSlot::Kind::Box: return static_cast<const BoxCollider&>(c).center();
    case ColliderSlot::Kind::Sphere: return static_cast<const SphereCollider&>(c).center();
    case ColliderSlot::Kind::Capsule: return static_cast<const CapsuleCollider&>(c).center();
    default: return Vec3(0.f);
  }
}

float MaxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

}  // namespace

// Fills slot.shape and notes the scale it was built for, which SyncBody compares to learn when a
// rebuild is due. Assigning slot.shape frees the previous shape, so a caller whose Bullet object
// still points at that one must give it the new pointer.
void WorldImpl::BuildShape(ColliderSlot& slot, const Vec3& scale) {
  const Collider& c = *slot.collider;
  const Vec3 s = glm::abs(scale);
  slot.scale = scale;
  slot.meshArray.reset();
  slot.kind = ColliderSlot::Kind::Other;
  if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
    slot.kind = ColliderSlot::Kind::Controller;
    // The object's scale is not applied to a controller. Bullet's capsule height is that of the
    // cylinder between the caps: height 2 and radius 0.5 give 1. Clamping at 0 turns a capsule
    // that is too short into a sphere.
    slot.shape = std::make_unique<btCapsuleShape>(cc->radius(), std::max(0.f, cc->height() - 2.f * cc->radius()));
  } else if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    slot.kind = ColliderSlot::Kind::Box;
    // The margin set below is half of the smallest half extent, held between 0.0001 and 0.04: a
    // half extent of 0.02 gives 0.01 and one of 0.5 gives 0.04.
    const Vec3 half = glm::abs(b->size() * s) * 0.5f;
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // Bullet keeps its margin inside the box; thin boxes need a thinner one.
    box->setMargin(std::min(0.04f, std::max(1e-4f, std::min({half.x, half.y, half.z}) * 0.5f)));
    slot.shape = std::move(box);
  } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
    slot.kind = ColliderSlot::Kind::Sphere;
    // A sphere has a single radius, so the widest axis decides: radius 0.5 under a scale of 1, 3,
    // 2 gives 1.5.
    slot.shape = std::make_unique<btSphereShape>(std::abs(sp->radius()) * std::max({s.x, s.y, s.z}));
  } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    slot.kind = ColliderSlot::Kind::Capsule;
    // The radius takes the larger of the two scales across the axis and the height takes the scale
    // along it. Along y with radius 0.5, height 2 and scale 2, 3, 1: r = 1, h = 6, and the
    // cylinder between the caps is 6 - 2 = 4.
    const int axis = std::clamp(k->direction(), 0, 2);
    const float r = std::abs(k->radius()) * (axis == 0 ? MaxAbs(s.y, s.z) : axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y));
    const float h = std::abs(k->height()) * s[axis];
    const float cyl = std::max(0.f, h - 2.f * r);
    if (axis == 0) slot.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
    else if (axis == 2) slot.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
    else slot.shape = std::make_unique<btCapsuleShape>(r, cyl);
  } else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
    slot.kind = ColliderSlot::Kind::Mesh;
    // Without one whole triangle there is nothing to build a triangle tree from, so the collider
    // keeps its slot with a shape that touches nothing.
    if (m->indices().size() < 3) {
      slot.shape = std::make_unique<btEmptyShape>();
      return;
    }
    // The signed scale goes into the vertices here, so a mirrored object gets a mirrored mesh. The
    // index array holds bare pointers into the slot's two vectors, and the shape points at the
    // array: neither vector may grow or be freed while that shape is in use.
    std::vector<btScalar> verts;
    verts.reserve(m->vertices().size() * 3);
    for (const Vec3& v : m->vertices()) {
      verts.push_back(v.x * scale.x);
      verts.push_back(v.y * scale.y);
      verts.push_back(v.z * scale.z);
    }
    slot.meshVertices = std::move(verts);
    slot.meshIndices = m->indices();
    slot.meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(slot.meshIndices.size() / 3), slot.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(slot.meshVertices.size() / 3), slot.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    slot.shape = std::make_unique<btBvhTriangleMeshShape>(slot.meshArray.get(), true);
  } else {
    slot.shape = std::make_unique<btEmptyShape>();
  }
}

btTransform WorldImpl::SingleTransform(const ColliderSlot& slot, const Pose& pose) const {
  if (slot.kind == ColliderSlot::Kind::Controller) {
    // The capsule stays upright; its centre turns with the object.
    return MakeTransform(pose.position + pose.rotation * static_cast<const CharacterController&>(*slot.collider).center(), Identity());
  }
  // The centre is scaled in object space and turned afterwards. A centre of 1, 0, 0 under a scale
  // of 2 and a quarter turn about y ends up 2 units from the object along -z.
  const Vec3 offset = pose.rotation * (ColliderCenter(slot) * pose.scale);
  return MakeTransform(pose.position + offset, pose.rotation);
}

// The child's world transform seen from the body's pose. A Bullet transform carries no scale, so
// scale shows up only in the child's offset and in its shape.
btTransform WorldImpl::ChildLocal(const ColliderSlot& slot, const Pose& bodyPose) const {
  const Pose child = WorldPose(slot.collider->transform());
  const btTransform world = SingleTransform(slot, child);
  return MakeTransform(bodyPose.position, bodyPose.rotation).inverse() * world;
}

// nextOrder_ only rises, so order tells which body is older, and SyncAll sorts by it. A new body
// starts out dirty because the sync of a dirty body is what calls WatchAgain on its transforms.
// bodies_ holds pointers, so the reference stays good when the vector grows.
BodySlot& WorldImpl::NewBody(BodyKind kind) {
  bodies_.push_back(std::make_unique<BodySlot>(*this, kind, nextOrder_++));
  MarkDirty(*bodies_.back());
  return *bodies_.back();
}

// A broadphase handle is the sign of being in the world, so a second call does nothing. Group and
// mask are left wide open because FilterCallback decides about pairs.
void WorldImpl::AddToWorld(BodySlot& body) {
  if (body.object->getBroadphaseHandle()) return;
  if (body.kind == BodyKind::Rigid) {
    world_->addRigidBody(body.rigid(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    ApplyRigidSettings(body);  // adding resets gravity
  } else {
    world_->addCollisionObject(body.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  }
}

void WorldImpl::RemoveFromWorld(BodySlot& body) {
  if (!body.object || !body.object->getBroadphaseHandle()) return;
  if (body.kind == BodyKind::Rigid) world_->removeRigidBody(body.rigid());
  else world_->removeCollisionObject(body.object.get());
}

void WorldImpl::DestroyBody(BodySlot& body) {
  RemoveFromWorld(body);
  // SyncAll walks batch_ by index and may be in the middle of it, so entries there are blanked,
  // not erased; the loop skips blank ones.
  if (body.dirty) {
    std::erase(dirty_, &body);
    for (Pending& p : batch_)
      if (p.body == &body) p.body = nullptr;
  }
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& p) { return p.get() == &body; });
  if (it != bodies_.end()) bodies_.erase(it);
}

// Gives the body a fresh broadphase proxy, so that its pairs are searched for and put to
// FilterCallback again. A body that is not in the world needs none of this: its pairs are found
// when it enters.
void WorldImpl::RefreshPairs(BodySlot& body) {
  if (body.object->getBroadphaseHandle()) world_->refreshBroadphaseProxy(body.object.get());
}

// Chooses the body that carries the collider and builds the shape for it. The slot must have no
// body at this point, as nothing is detached here. A plain primitive below a rigid body joins its
// compound; anything else gets a single body, even when attachedRigidbody_ is set.
void WorldImpl::PlaceCollider(ColliderSlot& slot) {
  Collider& c = *slot.collider;
  const bool controller = IsController(c);
  Rigidbody* rb = controller ? nullptr : FindAttachedRigidbody(c);
  c.attachedRigidbody_ = rb;
  slot.trigger = c.isTrigger();
  slot.layer = SafeLayer(c.gameObject().layer());
  const Pose pose = WorldPose(c.transform());
  BuildShape(slot, pose.scale);
  const bool compoundable = rb && !c.isTrigger() && !dynamic_cast<MeshCollider*>(&c);
  if (compoundable) {
    BodySlot& body = *rigidbodies_.at(rb);
    slot.body = &body;
    body.colliders.push_back(&slot);
    RebuildCompound(body);
    return;
  }
  BodySlot& body = NewBody(controller ? BodyKind::Controller : BodyKind::Static);
  body.colliders = {&slot};
  slot.body = &body;
  body.object = std::make_unique<btCollisionObject>();
  body.object->setCollisionShape(slot.shape.get());
  body.object->setUserPointer(&body);
  int flags = controller ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  // Bullet still finds contacts for such an object, which ProcessContacts reads, but the solver
  // does not push anything because of them.
  if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body.object->setCollisionFlags(flags);
  // A controller is moved by hand and must not fall asleep. A static body is put to sleep so that
  // updateAabbs passes over it; SyncBody updates its bounds when it does move.
  if (controller) body.object->setActivationState(DISABLE_DEACTIVATION);
  else body.object->setActivationState(ISLAND_SLEEPING);
  body.object->setWorldTransform(SingleTransform(slot, pose));
  body.lastPos = pose.position;
  body.lastRot = pose.rotation;
  AddToWorld(body);
}

// Leaves the slot and its shape alive without a body, for the caller to place again or to free. A
// rigid body has its compound rebuilt without the shape, which must happen before the shape may be
// freed; a single body has no other use and is destroyed.
void WorldImpl::DetachCollider(ColliderSlot& slot) {
  BodySlot* body = slot.body;
  slot.body = nullptr;
  if (!body) return;
  if (body->kind == BodyKind::Rigid) {
    std::erase(body->colliders, &slot);
    RebuildCompound(*body);
  } else {
    DestroyBody(*body);
  }
}

void WorldImpl::RebuildCompound(BodySlot& body) {
  // Its colliders may be new to it: their next change must be heard of.
  MarkDirty(body);
  btRigidBody* rb = body.rigid();
  const Pose pose = WorldPose(body.rigidbody->transform());
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(body.colliders.size()));
  for (std::size_t i = 0; i < body.colliders.size(); ++i) {
    ColliderSlot& s = *body.colliders[i];
    // The child index equals the position in body.colliders. ColliderOf depends on that to get
    // from a child index reported by Bullet back to the collider.
    s.childIndex = static_cast<int>(i);
    s.childLocal = ChildLocal(s, pose);
    compound->addChildShape(s.childLocal, s.shape.get());
  }
  const bool inWorld = rb->getBroadphaseHandle() != nullptr;
  // Cached pairs own collision algorithms made for the old child shapes, so they are dropped
  // before the shape is exchanged.
  if (inWorld) world_->getPairCache()->cleanProxyFromPairs(rb->getBroadphaseHandle(), dispatcher_.get());
  if (body.colliders.empty()) {
    // A body without colliders still moves; it just touches nothing.
    if (!body.placeholder) body.placeholder = std::make_unique<btSphereShape>(0.05f);
    // The placeholder brings no contacts: BroadphaseAllows turns away a body whose list of
    // colliders is empty, and ColliderOf gives null for it.
    compound->addChildShape(btTransform::getIdentity(), body.placeholder.get());
  }
  // The object gets the new compound before the assignment below frees the old one. The settings
  // are applied after that because the inertia is computed from the current shape.
  rb->setCollisionShape(compound.get());
  body.compound = std::move(compound);
  ApplyRigidSettings(body);
  if (inWorld) world_->updateSingleAabb(rb);
}

void WorldImpl::ApplyRigidSettings(BodySlot& body) {
  // Settled first, because the kinematic branch sets the velocity to zero and a later settling
  // would bring the old one back.
  body.SettleVelocity();
  btRigidBody* b = body.rigid();
  const Rigidbody& r = *body.rigidbody;
  int flags = b->getCollisionFlags();
  if (r.isKinematic()) {
    b->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setMassProps(0.f, btVector3(0, 0, 0));
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // Kept awake, as saveKinematicState passes over sleeping bodies and would note no movement for
    // this one.
    b->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    b->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    // The compound of a body without colliders holds just the tiny placeholder, whose inertia is
    // so small that a slight torque would spin the body wildly. A sphere of radius 0.5 stands in:
    // for mass 1 it gives 0.4 * 0.25 = 0.1 about each axis.
    if (body.colliders.empty()) {
      btSphereShape unit(0.5f);
      unit.calculateLocalInertia(r.mass(), inertia);
    } else {
      b->getCollisionShape()->calculateLocalInertia(r.mass(), inertia);
    }
    b->setMassProps(r.mass(), inertia);
    b->updateInertiaTensor();
    // A body that was kinematic until now still has this state, and setActivationState refuses to
    // leave it. Without the forced change, activate would have no effect and the body would never
    // go to sleep.
    if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
    b->activate(true);
  }
  // Bullet keeps gravity as a force, mass times acceleration, so it is set after the mass. The
  // flag stops the world from handing its own gravity to bodies that want none.
  if (r.useGravity() && !r.isKinematic()) {
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(ToBt(gravity));
  } else {
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  b->setDamping(DragToDamping(r.drag()), DragToDamping(r.angularDrag()));
  // A factor of 0 cancels what forces and impulses would add along or about that world axis; a
  // factor of 1 lets them through.
  const unsigned k = r.constraints();
  b->setLinearFactor(btVector3((k & FreezePositionX) ? 0.f : 1.f, (k & FreezePositionY) ? 0.f : 1.f, (k & FreezePositionZ) ? 0.f : 1.f));
  b->setAngularFactor(btVector3((k & FreezeRotationX) ? 0.f : 1.f, (k & FreezeRotationY) ? 0.f : 1.f, (k & FreezeRotationZ) ? 0.f : 1.f));
}

// ---------------------------------------------------------------------------------------------
// Membership

void WorldImpl::AddCollider(Collider& c) {
  if (c.slot_) return;
  EnsureId(c);
  auto owned = std::make_unique<ColliderSlot>(*this, c);
  ColliderSlot& slot = *owned;
  slots_[&c] = std::move(owned);
  c.slot_ = &slot;
  c.world_ = &owner_;
  live_[c.id_] = &c;
  // The id goes on the list, not the address, so BeforeQuery can look the collider up and pass
  // over one that has left in the meantime.
  freshColliders_.push_back(c.id_);
  PlaceCollider(slot);
}

void WorldImpl::RemoveCollider(Collider& c, bool notify) {
  if (!c.slot_) return;
  // Pairs end first so that a listener that re-enters the world sees it without this collider.
  std::vector<std::pair<Collider*, bool>> ended;
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->first.first == c.id_ || it->first.second == c.id_) {
      // The ended pair is told to both sides later, so the partner and the kind of contact are
      // noted before the entry goes. A partner that is no longer in live_ gets no report.
      const std::uint64_t other = it->first.first == c.id_ ? it->first.second : it->first.first;
      if (auto o = live_.find(other); o != live_.end()) ended.emplace_back(o->second, it->second.trigger);
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
  DetachCollider(*c.slot_);
  live_.erase(c.id_);
  c.slot_ = nullptr;
  // Kept for the exit reports below, which still name the body the collider belonged to and reach
  // that body's object, although the collider itself no longer knows it.
  Rigidbody* rb = c.attachedRigidbody_;
  c.attachedRigidbody_ = nullptr;
  slots_.erase(&c);
  if (!notify) return;
  for (auto& [other, trigger] : ended) {
    Collision seenByOther, seenBySelf;
    seenByOther.collider = &c;
    seenByOther.rigidbody = rb;
    seenByOther.gameObject = &c.gameObject();
    seenByOther.transform = rb ? &rb->transform() : &c.transform();
    seenBySelf.collider = other;
    seenBySelf.rigidbody = other->attachedRigidbody();
    seenBySelf.gameObject = &other->gameObject();
    seenBySelf.transform = other->attachedRigidbody() ? &other->attachedRigidbody()->transform() : &other->transform();
    DeliverTo(*other, c, PendingEvent::Exit, trigger, seenByOther, other->attachedRigidbody());
    DeliverTo(c, *other, PendingEvent::Exit, trigger, seenBySelf, rb);
  }
}

// Ends as RemoveCollider does but stays clear of the scene: no listeners are called, and the shape
// is taken out of the existing compound because RebuildCompound would read transforms. A collider
// on a single body takes that body along.
void WorldImpl::DropCollider(Collider& c) {
  ColliderSlot* slot = c.slot_;
  if (!slot) return;
  std::erase_if(contacts_, [&](const auto& kv) { return kv.first.first == c.id_ || kv.first.second == c.id_; });
  if (BodySlot* body = slot->body) {
    if (body->kind == BodyKind::Rigid) {
      body->compound->removeChildShape(slot->shape.get());
      std::erase(body->colliders, slot);
      for (std::size_t i = 0; i < body->colliders.size(); ++i) body->colliders[i]->childIndex = static_cast<int>(i);
    } else {
      DestroyBody(*body);
    }
  }
  live_.erase(c.id_);
  c.slot_ = nullptr;
  c.attachedRigidbody_ = nullptr;
  slots_.erase(&c);
}

// Lets go of the body without placing its colliders again. Colliders that were part of the
// compound are left without a body; attached triggers and meshes keep their own and only forget
// the rigid body. rb is also taken off freshBodies_, which holds plain pointers.
void WorldImpl::DropRigidbody(Rigidbody& rb) {
  auto it = rigidbodies_.find(&rb);
  if (it == rigidbodies_.end()) return;
  BodySlot& body = *it->second;
  rigidbodies_.erase(it);
  std::erase(freshBodies_, &rb);
  for (auto& [id, c] : live_) {
    if (c->attachedRigidbody_ != &rb) continue;
    c->attachedRigidbody_ = nullptr;
    if (c->slot_->body == &body) c->slot_->body = nullptr;
  }
  body.colliders.clear();
  rb.slot_ = nullptr;
  DestroyBody(body);
}

// Measured at the pose Bullet has, so a move of the transform shows only after the next sync. For
// a rigid body it is the box of this one child, placed by childLocal, and not that of the whole
// compound.
Bounds WorldImpl::BoundsOf(const ColliderSlot& slot) const {
  if (!slot.body || !slot.shape) return {};
  btTransform t = slot.body->object->getWorldTransform();
  if (slot.body->kind == BodyKind::Rigid) t = t * slot.childLocal;
  btVector3 mn, mx;
  slot.shape->getAabb(t, mn, mx);
  return Bounds{ToVec(mn), ToVec(mx)};
}

void WorldImpl::ForgetCollider(const Collider& c) {
  if (c.id_ == 0) return;
  std::erase_if(ignoredPairs_, [&](const PairKey& k) { return k.first == c.id_ || k.second == c.id_; });
}

void WorldImpl::ColliderChanged(Collider& c) {
  ColliderSlot* slot = c.slot_;
  if (!slot || !slot->body) return;
  BodySlot& body = *slot->body;
  // A changed trigger flag may call for another kind of body, and a child of a compound cannot be
  // exchanged alone. Both are taken out and placed from scratch.
  if (slot->trigger != c.isTrigger() || body.kind == BodyKind::Rigid) {
    DetachCollider(*slot);
    PlaceCollider(*slot);
    return;
  }
  // A single body keeps its place in the world; only its shape is replaced.
  MarkDirty(body);
  btCollisionObject* obj = body.object.get();
  if (obj->getBroadphaseHandle()) world_->getPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(), dispatcher_.get());
  const Pose pose = WorldPose(c.transform());
  // BuildShape replaces the slot's shape and mesh data while the object still points at the old
  // shape, so the old ones live on in these locals until the function ends. Moving a vector keeps
  // its buffer, so the pointers inside the old index array stay good.
  std::unique_ptr<btCollisionShape> old = std::move(slot->shape);
  std::unique_ptr<btTriangleIndexVertexArray> oldArray = std::move(slot->meshArray);
  std::vector<btScalar> oldVerts = std::move(slot->meshVertices);
  std::vector<int> oldIdx = std::move(slot->meshIndices);
  BuildShape(*slot, pose.scale);
  obj->setCollisionShape(slot->shape.get());
  obj->setWorldTransform(SingleTransform(*slot, pose));
  body.lastPos = pose.position;
  body.lastRot = pose.rotation;
  if (obj->getBroadphaseHandle()) world_->updateSingleAabb(obj);
}

void WorldImpl::AddRigidbody(Rigidbody& rb) {
  if (rb.slot_) return;
  BodySlot& body = NewBody(BodyKind::Rigid);
  body.rigidbody = &rb;
  body.Watch(rb.transform());
  rb.slot_ = &body;
  rb.world_ = &owner_;
  // Has to be registered before the adoption below: FindAttachedRigidbody passes over bodies that
  // are not in this map and would not name rb for any collider.
  rigidbodies_[&rb] = &body;
  freshBodies_.push_back(&rb);
  const Pose pose = WorldPose(rb.transform());
  body.lastPos = pose.position;
  body.lastRot = pose.rotation;
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, nullptr);
  auto object = std::make_unique<btRigidBody>(info);
  object->setUserPointer(&body);
  object->setWorldTransform(MakeTransform(pose.position, pose.rotation));
  // Both transforms start at the same pose. Otherwise a kinematic body would seem to have
  // travelled here from the origin during its first step and would get a huge velocity.
  object->setInterpolationWorldTransform(object->getWorldTransform());
  body.object = std::move(object);
  // Colliders already in the world below this body, not held by a nearer one, join it.
  std::vector<ColliderSlot*> adopt;
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>()) {
    if (!c->slot_ || c->world_ != &owner_ || IsController(*c)) continue;
    if (FindAttachedRigidbody(*c) != &rb) continue;
    adopt.push_back(c->slot_);
  }
  // Detaching destroys or rebuilds the bodies the colliders were in, so all of them are freed
  // first. Triggers and meshes are then placed anew, which records rb as theirs; the others join
  // the list, and one RebuildCompound at the end serves them all.
  for (ColliderSlot* s : adopt) DetachCollider(*s);
  for (ColliderSlot* s : adopt) {
    if (s->collider->isTrigger() || dynamic_cast<MeshCollider*>(s->collider)) {
      PlaceCollider(*s);
    } else {
      s->collider->attachedRigidbody_ = &rb;
      s->body = &body;
      body.colliders.push_back(s);
    }
  }
  RebuildCompound(body);
  AddToWorld(body);
  // The component keeps velocities while it is out of the world, such as those RemoveRigidbody
  // saved, and they take effect once the body is in.
  body.rigid()->setLinearVelocity(ToBt(rb.pendingVelocity_));
  body.rigid()->setAngularVelocity(ToBt(rb.pendingAngularVelocity_));
}

void WorldImpl::RemoveRigidbody(Rigidbody& rb) {
  auto it = rigidbodies_.find(&rb);
  if (it == rigidbodies_.end()) return;
  BodySlot& body = *it->second;
  body.SettleVelocity();
  // Lets a simulated body that is switched off and on again go on at the same speed. A kinematic
  // body's velocity merely follows from how it was moved, so it is not kept.
  if (!rb.isKinematic()) {
    rb.pendingVelocity_ = ToVec(body.rigid()->getLinearVelocity());
    rb.pendingAngularVelocity_ = ToVec(body.rigid()->getAngularVelocity());
  }
  rigidbodies_.erase(it);
  std::erase(freshBodies_, &rb);
  std::vector<ColliderSlot*> homeless;
  for (auto& [id, c] : live_)
    if (c->attachedRigidbody_ == &rb) homeless.push_back(c->slot_);
  // Children of the compound just lose their pointer, as the compound goes with the body; triggers
  // and meshes have single bodies to be destroyed. They are all placed again at the end, when rb
  // is out of rigidbodies_, and so find a body farther up or become static.
  for (ColliderSlot* s : homeless) {
    if (s->body == &body) s->body = nullptr;
    else DetachCollider(*s);
  }
  body.colliders.clear();
  rb.slot_ = nullptr;
  DestroyBody(body);
  for (ColliderSlot* s : homeless) PlaceCollider(*s);
}

void WorldImpl::RigidbodyChanged(Rigidbody& rb) {
  BodySlot* body = rb.slot_;
  if (!body) return;
  // Read from Bullet's flags before ApplyRigidSettings overwrites them, since the component
  // already has the new value.
  const bool wasKinematic = (body->object->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
  ApplyRigidSettings(*body);
  if (wasKinematic != rb.isKinematic()) {
    // Which pairs matter depends on whether the body is simulated.
    const Pose pose = WorldPose(rb.transform());
    body->rigid()->setCenterOfMassTransform(MakeTransform(pose.position, pose.rotation));
    // The speed Bullet derived from scripted moves is not a velocity the body had.
    body->rigid()->setLinearVelocity(btVector3(0, 0, 0));
    body->rigid()->setAngularVelocity(btVector3(0, 0, 0));
    body->lastPos = pose.position;
    body->lastRot = pose.rotation;
    RefreshPairs(*body);
  }
}

// ---------------------------------------------------------------------------------------------
// Poses and stepping

void WorldImpl::SyncAll(bool physicsStep) {
  freshColliders_.clear();
  freshBodies_.clear();
  // A call from within a running sync stops here; a second pass would overwrite the batch that the
  // first one is walking through.
  if (syncing_) return;
  batch_.clear();
  // The order is copied next to the pointer, so that sorting and MarkDirty can compare entries
  // whose body has been blanked by DestroyBody.
  for (BodySlot* b : dirty_) batch_.push_back(Pending{b->order, b});
  dirty_.clear();
  // Mostly a few bodies, marked nearly in the order they sync in: an insertion sort does those.
  const auto earlier = [](const Pending& x, const Pending& y) { return x.order < y.order; };
  // Each body has an order of its own, so there are no ties and both ways of sorting give the same
  // sequence. Above 32 entries the quadratic insertion sort is no longer worth it.
  if (batch_.size() > 32) {
    std::sort(batch_.begin(), batch_.end(), earlier);
  } else {
    for (std::size_t i = 1; i < batch_.size(); ++i)
      for (std::size_t j = i; j > 0 && earlier(batch_[j], batch_[j - 1]); --j) std::swap(batch_[j], batch_[j - 1]);
  }
  // Index loop: a shape rebuild may replace a body, and a sync may mark bodies that come later.
  syncing_ = true;
  for (batchAt_ = 0; batchAt_ < batch_.size(); ++batchAt_) {
    BodySlot* body = batch_[batchAt_].body;
    if (!body) continue;
    // Cleared before the sync, so that a change made while the body is being synced marks it again
    // and is not lost.
    body->dirty = false;
    SyncBody(*body, physicsStep);
    // A move waits for a physics step.
    if (!physicsStep && batch_[batchAt_].body && (body->movePosition || body->moveRotation)) MarkDirty(*body);
  }
  syncing_ = false;
  batch_.clear();
}

void WorldImpl::MarkDirty(BodySlot& body) {
  if (body.dirty) return;
  body.dirty = true;
  // During a sync, a body that comes after the current one is put into the running batch at its
  // place; any other waits in dirty_ for the next sync. With 5 being synced in a batch of 5, 7, 9,
  // marking body 8 gives 5, 7, 8, 9, while body 3 goes to dirty_.
  if (syncing_ && body.order > batch_[batchAt_].order) {
    const auto later = std::upper_bound(batch_.begin() + static_cast<std::ptrdiff_t>(batchAt_) + 1, batch_.end(), body.order,
                                        [](std::uint64_t o, const Pending& p) { return o < p.order; });
    batch_.insert(later, Pending{body.order, &body});
    return;
  }
  dirty_.push_back(&body);
}

void WorldImpl::SyncBody(BodySlot& body, bool physicsStep) {
  // What is read from here on is heard of again when it changes.
  if (body.watched) body.watched->WatchAgain();
  for (ColliderSlot* s : body.colliders) s->collider->transform().WatchAgain();
  if (body.kind != BodyKind::Rigid) {
    ColliderSlot& slot = *body.colliders.front();
    Collider& c = *slot.collider;
    const Pose pose = WorldPose(c.transform());
    // With a pose that is not finite the body stays where it was. The transform is already watched
    // again, so the next change brings the body back here.
    if (!Finite(pose.position) || !Finite(pose.rotation)) return;
    const int layer = SafeLayer(c.gameObject().layer());
    if (layer != slot.layer) {
      slot.layer = layer;
      RefreshPairs(body);
    }
    // The 1e-6 keeps rounding in the product of scales from causing a rebuild. Controllers are
    // left out because their shape does not depend on scale.
    if (body.kind == BodyKind::Static && glm::length(pose.scale - slot.scale) > 1e-6f) {
      ColliderChanged(c);
      return;
    }
    // An exact comparison will do here: Step does not write poses of single bodies back to the
    // transform, so there is no rounding to forgive.
    if (pose.position == body.lastPos && pose.rotation == body.lastRot) return;
    body.lastPos = pose.position;
    body.lastRot = pose.rotation;
    body.object->setWorldTransform(SingleTransform(slot, pose));
    // The step passes over sleeping static bodies when it updates bounds, so it has to be done
    // here or queries would look for the collider in its old place.
    world_->updateSingleAabb(body.object.get());
    return;
  }
  Rigidbody& rb = *body.rigidbody;
  btRigidBody* b = body.rigid();
  Pose pose = WorldPose(rb.transform());
  if (!Finite(pose.position) || !Finite(pose.rotation)) return;
  bool moved = false;
  // Requested moves are used up by the step, and a missing half is filled from the transform. The
  // result is written to the transform too, so that scene and world agree on the pose.
  if (physicsStep && (body.movePosition || body.moveRotation)) {
    if (body.movePosition) pose.position = *body.movePosition;
    if (body.moveRotation) pose.rotation = glm::normalize(*body.moveRotation);
    body.movePosition.reset();
    body.moveRotation.reset();
    rb.transform().SetPosition(pose.position);
    rb.transform().SetRotation(pose.rotation);
    moved = true;
  } else {
    moved = !SamePose(pose.position, pose.rotation, body.lastPos, body.lastRot);
  }
  if (moved) {
    body.lastPos = pose.position;
    body.lastRot = pose.rotation;
    const btTransform t = MakeTransform(pose.position, pose.rotation);
    if (rb.isKinematic()) {
      // The interpolation transform keeps the pose of the last step, from which Bullet derives
      // the velocity that lets this body push others.
      b->setWorldTransform(t);
    } else {
      // A simulated body is teleported: both of its poses are set, so the jump does not show up as
      // speed, and it is woken because what it rested on may be gone.
      b->setCenterOfMassTransform(t);
      b->activate(true);
    }
  }
  bool shapeDirty = false, refresh = false;
  for (ColliderSlot* s : body.colliders) {
    const int layer = SafeLayer(s->collider->gameObject().layer());
    if (layer != s->layer) {
      s->layer = layer;
      refresh = true;
    }
    const bool onBodyObject = &s->collider->transform() == &rb.transform();
    const Pose cp = onBodyObject ? pose : WorldPose(s->collider->transform());
    if (glm::length(cp.scale - s->scale) > 1e-6f) {
      BuildShape(*s, cp.scale);
      // The offset needs no update here. RebuildCompound works it out for each child, and it runs
      // once after the loop however many shapes have changed.
      shapeDirty = true;
      continue;
    }
    // On the body's own object the child sits at its fixed centre offset.
    if (onBodyObject) continue;
    const btTransform local = ChildLocal(*s, pose);
    if (!(local.getOrigin() - s->childLocal.getOrigin()).fuzzyZero() || !(local.getRotation() == s->childLocal.getRotation())) {
      s->childLocal = local;
      body.compound->updateChildTransform(s->childIndex, local, true);
      moved = true;
    }
  }
  if (shapeDirty) {
    RebuildCompound(body);
  } else if (moved && b->getBroadphaseHandle()) {
    world_->updateSingleAabb(b);
  }
  if (refresh) RefreshPairs(body);
}

void WorldImpl::Step(double dt) {
  // While this is set, BeforeQuery does not sync, so a query made during the simulation leaves the
  // bodies alone. It is cleared before ProcessContacts, so that queries made by listeners sync as
  // usual.
  inStep_ = true;
  lastStep_ = dt;
  SyncAll(true);
  // Noted after the sync and before the solver changes it, because contact reports give the speed
  // at which the two sides met.
  for (auto& body : bodies_)
    if (body->dynamic()) body->preStepVelocity = ToVec(body->rigid()->getLinearVelocity());
  // With zero substeps Bullet takes dt as one single step; it neither splits it nor saves up a
  // remainder for later.
  world_->stepSimulation(static_cast<btScalar>(dt), 0);
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    BodySlot& body = *bodies_[i];
    // A sleeping body has not moved, so its transform is left alone, which spares its watchers a
    // call.
    if (!body.dynamic() || !body.rigid()->isActive()) continue;
    const btTransform& t = body.rigid()->getWorldTransform();
    const Vec3 p = ToVec(t.getOrigin());
    const Quat q = glm::normalize(ToQuat(t.getRotation()));
    if (!Finite(p) || !Finite(q)) continue;
    body.rigidbody->transform().SetPosition(p);
    body.rigidbody->transform().SetRotation(q);
    // SetPosition and SetRotation mark the body dirty. With the same pose kept here, the next sync
    // finds it unmoved and does not teleport it onto itself.
    body.lastPos = p;
    body.lastRot = q;
  }
  inStep_ = false;
  ProcessContacts();
}

void WorldImpl::SetGravity(const Vec3& g) {
  gravity = g;
  world_->setGravity(ToBt(g));
  // ApplyRigidSettings also wakes simulated bodies. Bullet's own setGravity reaches only those
  // awake, so a sleeping body would otherwise hang on to the old value.
  for (auto& body : bodies_)
    if (body->kind == BodyKind::Rigid) ApplyRigidSettings(*body);
}

// ---------------------------------------------------------------------------------------------
// Filtering

void WorldImpl::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    device_.log().Error("IgnoreLayerCollision needs layers between 0 and 31, got " + std::to_string(a) + " and " + std::to_string(b) + ".");
    return;
  }
  // Ignoring layers 3 and 5 clears bit 5 in row 3 and bit 3 in row 5. Every body then has its
  // pairs searched for again, as cached pairs were admitted under the old matrix.
  const std::uint32_t ba = 1u << a, bb = 1u << b;
  if (ignore) {
    layerMatrix_[a] &= ~bb;
    layerMatrix_[b] &= ~ba;
  } else {
    layerMatrix_[a] |= bb;
    layerMatrix_[b] |= ba;
  }
  for (auto& body : bodies_) RefreshPairs(*body);
}

bool WorldImpl::LayersIgnored(int a, int b) const { return (layerMatrix_[SafeLayer(a)] & (1u << SafeLayer(b))) == 0; }

// The smaller id comes first, so a pair has the same key whichever way round it is met. In contact
// reports, forA belongs to the first id and forB to the second.
WorldImpl::PairKey WorldImpl::Key(const Collider& a, const Collider& b) {
  return a.id_ < b.id_ ? PairKey{a.id_, b.id_} : PairKey{b.id_, a.id_};
}

// Both get an id even if they have not entered a world yet, so a pair can be ignored in advance
// and the rule holds once they do.
void WorldImpl::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  EnsureId(a);
  EnsureId(b);
  if (&a == &b) return;
  if (ignore) ignoredPairs_.insert(Key(a, b));
  else ignoredPairs_.erase(Key(a, b));
  if (a.slot_ && a.slot_->body) RefreshPairs(*a.slot_->body);
  if (b.slot_ && b.slot_->body) RefreshPairs(*b.slot_->body);
}

bool WorldImpl::PairIgnored(const Collider& a, const Collider& b) const {
  return !ignoredPairs_.empty() && a.id_ && b.id_ && ignoredPairs_.count(Key(a, b)) > 0;
}

bool WorldImpl::CollidersInteract(const Collider& a, const Collider& b) const {
  if (&a == &b) return false;
  if (a.attachedRigidbody_ && a.attachedRigidbody_ == b.attachedRigidbody_) return false;
  if (LayersIgnored(a.gameObject().layer(), b.gameObject().layer())) return false;
  return !PairIgnored(a, b);
}

bool WorldImpl::BroadphaseAllows(const BodySlot& a, const BodySlot& b) const {
  if (a.colliders.empty() || b.colliders.empty()) return false;
  const bool dyn = a.dynamic() || b.dynamic();
  // A wall and a kinematic body are dropped here. A static trigger and a controller pass, and so
  // do a static trigger and a kinematic body; two static triggers pass only if one of them is
  // attached to a rigid body.
  if (!dyn) {
    // Without a simulated body only a trigger meeting something that moves has anything to say.
    const auto moves = [](const BodySlot& s) { return s.kind != BodyKind::Static || s.colliders.front()->collider->attachedRigidbody(); };
    const auto trig = [](const BodySlot& s) { return s.kind != BodyKind::Rigid && s.colliders.front()->collider->isTrigger(); };
    if (!((trig(a) || trig(b)) && (moves(a) || moves(b)))) return false;
  }
  // A compound passes as soon as one pair of children may interact. ProcessContacts therefore asks
  // CollidersInteract again for the very pair that touched.
  for (const ColliderSlot* ca : a.colliders)
    for (const ColliderSlot* cb : b.colliders)
      if (CollidersInteract(*ca->collider, *cb->collider)) return true;
  return false;
}

// A single body ignores childIndex, which for a mesh is the number of a triangle. In a compound,
// an index out of range still finds the collider if there is just one, and gives null otherwise.
Collider* WorldImpl::ColliderOf(const btCollisionObject* object, int childIndex) const {
  const BodySlot* body = BodyOf(object);
  if (!body || body->colliders.empty()) return nullptr;
  if (body->kind != BodyKind::Rigid) return body->colliders.front()->collider;
  if (childIndex < 0 || childIndex >= static_cast<int>(body->colliders.size())) return body->colliders.size() == 1 ? body->colliders.front()->collider : nullptr;
  return body->colliders[static_cast<std::size_t>(childIndex)]->collider;
}

// ---------------------------------------------------------------------------------------------
// Contacts

namespace {

// The two conditions for a report: a trigger contact needs a side with a rigid body or a
// controller, a collision needs a side that is simulated and not a trigger.
bool Participates(const Collider& c, const ColliderSlot* slot) { return c.attachedRigidbody() || IsPlacedController(c, slot); }
bool Simulated(const Collider& c) { return c.attachedRigidbody() && !c.attachedRigidbody()->isKinematic() && !c.isTrigger(); }

}  // namespace

void WorldImpl::ProcessContacts() {
  // Works in three stages: gather the touching pairs from the manifolds, sort them by key, and
  // merge them with contacts_, the pairs reported so far. touching_ keeps its entries from step to
  // step to reuse their memory, so touchingCount_ and not the size of the vector tells how many
  // are valid. All events are built before the first is delivered, because a listener may change
  // the world.
  touchingCount_ = 0;
  const auto velocityOf = [](const Collider& c) -> Vec3 {
    // Velocities from before the step: a controller reports its last move and a simulated body the
    // speed noted in Step. A kinematic body has its speed worked out from its poses, and anything
    // else stands still.
    if (IsPlacedController(c, c.slot_)) return static_cast<const CharacterController&>(c).velocity();
    if (Rigidbody* rb = c.attachedRigidbody(); rb && rb->slot_) {
      if (rb->slot_->dynamic()) return rb->slot_->preStepVelocity;
      rb->slot_->SettleVelocity();
      return ToVec(rb->slot_->rigid()->getLinearVelocity());
    }
    return Vec3(0.f);
  };
  const auto fill = [](Collision& col, Collider& other) {
    col.collider = &other;
    col.rigidbody = other.attachedRigidbody();
    col.gameObject = &other.gameObject();
    col.transform = col.rigidbody ? &col.rigidbody->transform() : &other.transform();
    col.contacts.clear();
    col.relativeVelocity = Vec3(0.f);
    col.impulse = Vec3(0.f);
  };
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      // The distance is negative when the shapes overlap. Bullet also keeps points whose shapes
      // are still slightly apart, so the sign or the mere presence of a point does not tell
      // whether they touch.
      if (p.getDistance() > kTouchDistance) continue;
      Collider* c0 = ColliderOf(m->getBody0(), p.m_index0);
      Collider* c1 = ColliderOf(m->getBody1(), p.m_index1);
      if (!c0 || !c1 || c0 == c1 || !CollidersInteract(*c0, *c1)) continue;
      const bool trigger = c0->isTrigger() || c1->isTrigger();
      if (trigger ? !(Participates(*c0, c0->slot_) || Participates(*c1, c1->slot_)) : !(Simulated(*c0) || Simulated(*c1))) continue;
      const PairKey key = Key(*c0, *c1);
      const bool zeroIsA = c0->id_ < c1->id_;
      Collider* a = zeroIsA ? c0 : c1;
      Collider* b = zeroIsA ? c1 : c0;
      // A handful of pairs touch at a time: a look along them beats any index.
      std::size_t at = 0;
      while (at < touchingCount_ && touching_[at].key != key) ++at;
      if (at == touchingCount_) {
        // Growing may move the entries in memory, so pointers to them are taken only for the
        // events, when the gathering is over.
        if (touchingCount_ == touching_.size()) touching_.emplace_back();
        TouchingPair& fresh = touching_[touchingCount_++];
        fresh.key = key;
        fresh.trigger = trigger;
        fill(fresh.forA, *b);
        fill(fresh.forB, *a);
        if (!trigger) {
          const Vec3 va = velocityOf(*a), vb = velocityOf(*b);
          fresh.forA.relativeVelocity = vb - va;
          fresh.forB.relativeVelocity = va - vb;
        }
      }
      if (trigger) continue;
      TouchingPair& cur = touching_[at];
      // Bullet's normal points from body 1 toward body 0.
      const Vec3 n0 = ToVec(p.m_normalWorldOnB);
      // Each side is told where it touched the other one's surface.
      const Vec3 on0 = ToVec(p.getPositionWorldOnA()), on1 = ToVec(p.getPositionWorldOnB());
      const Vec3 nA = zeroIsA ? n0 : -n0;
      cur.forA.contacts.push_back(ContactPoint{zeroIsA ? on1 : on0, nA, p.getDistance(), a, b});
      cur.forB.contacts.push_back(ContactPoint{zeroIsA ? on0 : on1, -nA, p.getDistance(), b, a});
      // A positive impulse pushes a along nA, away from b, and pushes b the other way. Two points
      // with impulses of 3 and 4 and normals straight up add up to 0, 7, 0 for a and 0, -7, 0 for
      // b.
      cur.forA.impulse += nA * p.getAppliedImpulse();
      cur.forB.impulse -= nA * p.getAppliedImpulse();
    }
  }

  // Numbers are sorted in place of the entries, which carry whole lists of contacts.
  touchingOrder_.resize(touchingCount_);
  for (std::size_t i = 0; i < touchingCount_; ++i) touchingOrder_[i] = i;
  std::sort(touchingOrder_.begin(), touchingOrder_.end(), [&](std::size_t x, std::size_t y) { return touching_[x].key < touching_[y].key; });
  // The pairs that ended are told what they touched; their collisions must stay where they are
  // while the events point at them.
  std::size_t endedCount = 0;
  {
    std::size_t c = 0;
    for (auto pit = contacts_.begin(); pit != contacts_.end(); ++pit) {
      while (c < touchingCount_ && touching_[touchingOrder_[c]].key < pit->first) ++c;
      if (c == touchingCount_ || pit->first < touching_[touchingOrder_[c]].key) ++endedCount;
    }
  }
  // Two collisions for each ended pair, at 2k and 2k + 1, one for each side. The resize must come
  // before the merge, since the events keep pointers into this vector.
  if (ended_.size() < 2 * endedCount) ended_.resize(2 * endedCount);
  events_.clear();
  std::size_t c = 0, ended = 0;
  auto pit = contacts_.begin();
  // A merge of two sequences sorted by key. If (1,2) and (1,4) were reported before and (1,2) and
  // (2,3) touch now, the events are Stay for (1,2), Exit for (1,4) and Enter for (2,3).
  while (c < touchingCount_ || pit != contacts_.end()) {
    const TouchingPair* cur = c < touchingCount_ ? &touching_[touchingOrder_[c]] : nullptr;
    if (pit == contacts_.end() || (cur && cur->key < pit->first)) {
      events_.push_back(PendingEvent{PendingEvent::Enter, cur->key, cur->trigger, &cur->forA, &cur->forB});
      ++c;
    } else if (!cur || pit->first < cur->key) {
      Collision& forA = ended_[2 * ended];
      Collision& forB = ended_[2 * ended + 1];
      ++ended;
      // at() finds both ids because RemoveCollider and DropCollider erase a collider's pairs from
      // contacts_ before they erase it from live_.
      fill(forA, *live_.at(pit->first.second));
      fill(forB, *live_.at(pit->first.first));
      events_.push_back(PendingEvent{PendingEvent::Exit, pit->first, pit->second.trigger, &forA, &forB});
      ++pit;
    } else {
      events_.push_back(PendingEvent{PendingEvent::Stay, cur->key, cur->trigger, &cur->forA, &cur->forB});
      ++c;
      ++pit;
    }
  }
  for (const PendingEvent& e : events_) Deliver(e);
}

void WorldImpl::Deliver(const PendingEvent& e) {
  const auto a = live_.find(e.key.first);
  const auto b = live_.find(e.key.second);
  // Listeners of earlier events may have removed a collider, so each event is tested against the
  // present state. contacts_ changes here, right before the callbacks. If a Stay or Exit finds its
  // entry gone, the pair has already been ended elsewhere and must not be reported again.
  switch (e.kind) {
    case PendingEvent::Enter:
      if (a == live_.end() || b == live_.end()) return;
      contacts_[e.key] = PairState{e.trigger};
      break;
    case PendingEvent::Stay:
      if (!contacts_.count(e.key)) return;
      break;
    case PendingEvent::Exit:
      if (!contacts_.erase(e.key) || a == live_.end() || b == live_.end()) return;
      break;
  }
  Collider& ca = *a->second;
  Collider& cb = *b->second;
  // Read before the first side is told, because a listener there may take cb off its rigid body,
  // whose object should still hear of this event.
  Rigidbody* rbB = cb.attachedRigidbody();
  DeliverTo(ca, cb, e.kind, e.trigger, *e.forA, ca.attachedRigidbody());
  // A listener of the first side may have taken the pair apart already.
  if (e.kind != PendingEvent::Exit && !contacts_.count(e.key)) return;
  DeliverTo(cb, ca, e.kind, e.trigger, *e.forB, rbB);
}

void WorldImpl::DeliverTo(Collider& self, Collider& other, PendingEvent::Kind kind, bool trigger, const Collision& collision, Rigidbody* selfBody) {
  GameObject* targets[2] = {&self.gameObject(), nullptr};
  // The body's object is added only if it is another one, so that a listener next to both collider
  // and body hears of the event once.
  if (selfBody && &selfBody->gameObject() != targets[0]) targets[1] = &selfBody->gameObject();
  for (GameObject* obj : targets) {
    if (!obj) continue;
    // Most objects that touch something hear nothing of it; the kept first listener says so.
    if (trigger ? !obj->GetComponent<TriggerListener>() : !obj->GetComponent<CollisionListener>()) continue;
    if (trigger) {
      // The state is tested again for each listener, since the one before it may have deactivated
      // the object or destroyed a component. A listener need not be a Component, in which case
      // comp is null and only the object's state counts.
      for (TriggerListener* l : obj->GetComponents<TriggerListener>()) {
        auto* comp = dynamic_cast<Component*>(l);
        if (!obj->activeInHierarchy() || obj->isDestroyPending() || (comp && comp->isDestroyPending())) continue;
        if (kind == PendingEvent::Enter) l->OnTriggerEnter(other);
        else if (kind == PendingEvent::Stay) l->OnTriggerStay(other);
        else l->OnTriggerExit(other);
      }
    } else {
      for (CollisionListener* l : obj->GetComponents<CollisionListener>()) {
        auto* comp = dynamic_cast<Component*>(l);
        if (!obj->activeInHierarchy() || obj->isDestroyPending() || (comp && comp->isDestroyPending())) continue;
        if (kind == PendingEvent::Enter) l->OnCollisionEnter(collision);
        else if (kind == PendingEvent::Stay) l->OnCollisionStay(collision);
        else l->OnCollisionExit(collision);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

QueryFilter WorldImpl::Filter(int mask, QueryTriggerInteraction triggers) const {
  QueryFilter f;
  f.mask = mask;
  f.hitTriggers = triggers == QueryTriggerInteraction::Collide || (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  return f;
}

bool WorldImpl::Accepts(const QueryFilter& f, const Collider& c) const {
  if (!f.hitTriggers && c.isTrigger()) return false;
  // The mask is shifted as an unsigned number, so that kAllLayers, which is -1, has all 32 bits
  // set. A mask of 5 admits layers 0 and 2.
  return (static_cast<std::uint32_t>(f.mask) >> SafeLayer(c.gameObject().layer())) & 1u;
}

void WorldImpl::BeforeQuery() {
  // During a step the simulation owns the poses, and a sync would move bodies under it.
  if (inStep_) return;
  if (autoSyncTransforms) {
    SyncAll(false);
    return;
  }
  // Objects are often posed right after their colliders are added; those few are read again
  // until the next full sync.
  for (std::uint64_t id : freshColliders_)
    if (auto it = live_.find(id); it != live_.end() && it->second->slot_ && it->second->slot_->body) SyncBody(*it->second->slot_->body, false);
  for (Rigidbody* rb : freshBodies_)
    if (auto it = rigidbodies_.find(rb); it != rigidbodies_.end()) SyncBody(*it->second, false);
}

RaycastHit WorldImpl::MakeHit(Collider& c, const Vec3& point, const Vec3& normal, float distance, int triangle) const {
  RaycastHit h;
  h.point = point;
  h.normal = Normalized(normal);
  h.distance = distance;
  h.collider = &c;
  h.rigidbody = c.attachedRigidbody();
  h.gameObject = &c.gameObject();
  h.transform = h.rigidbody ? &h.rigidbody->transform() : &c.transform();
  h.triangleIndex = triangle;
  return h;
}

namespace {

// Broadphase test shared by the query callbacks: single bodies are judged whole, rigid bodies per
// child as their hits come in.
bool QueryNeeds(const WorldImpl& w, const QueryFilter& f, const btBroadphaseProxy* proxy) {
  const auto* body = WorldImpl::BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  if (!body || body->colliders.empty()) return false;
  if (body->kind != BodyKind::Rigid) return w.Accepts(f, *body->colliders.front()->collider);
  return true;
}

}  // namespace

// In nearest mode one hit is kept for the whole query. Otherwise there is one for each collider,
// because a mesh may report several triangles. A tie keeps the hit that came first.
void HitList::Add(const RaycastHit& h, std::uint64_t id) {
  if (!all) {
    if (!best || h.distance < best->distance) best = h;
    return;
  }
  for (auto& [known, kept] : perCollider) {
    if (known != id) continue;
    if (h.distance < kept.distance) kept = h;
    return;
  }
  perCollider.emplace_back(id, h);
}

std::vector<RaycastHit> HitList::Take() {
  std::vector<RaycastHit> out;
  if (!all) {
    if (best) out.push_back(*best);
    return out;
  }
  // Nearest first; equally near ones in the order the colliders entered the world.
  std::sort(perCollider.begin(), perCollider.end(), [](const auto& a, const auto& b) {
    return a.second.distance < b.second.distance || (!(b.second.distance < a.second.distance) && a.first < b.first);
  });
  out.reserve(perCollider.size());
  for (auto& [id, h] : perCollider) out.push_back(h);
  return out;
}

namespace {

// Bullet puts the triangle of a mesh and the child of a compound into the same field, so the
// caller has to tell from the kind of body which one it got.
int ChildIndexOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

}  // namespace

namespace {

// Bullet's convex ray tests stop short of rounded shapes and box corners by up to centimetres;
// for a shooter's hit boxes the primitives are solved exactly here. Fractions run over the
// segment from `a` to `b`; a segment that starts inside the shape does not hit it.
enum class Exact { NotHandled, Miss, Hit };

// Solves |o + d * t| = r for a sphere around the origin and takes the smaller root, where the ray
// goes in. From -3, 0, 0 with d = 4, 0, 0 and r = 1: a = 16, b = -24, c = 8, disc = 64, so t = 16
// / 32 = 0.5, at x = -1. c <= 0 means a start inside or on the surface.
bool SphereRay(const btVector3& o, const btVector3& d, btScalar r, btScalar& t) {
  const btScalar a = d.dot(d), b = 2 * o.dot(d), c = o.dot(o) - r * r;
  if (c <= 0 || a <= 0) return false;
  const btScalar disc = b * b - 4 * a * c;
  if (disc < 0) return false;
  t = (-b - std::sqrt(disc)) / (2 * a);
  return t >= 0 && t <= 1;
}

Exact ExactRay(const btCollisionShape* shape, const btTransform& xf, const btVector3& a, const btVector3& b, btScalar& t, btVector3& normal) {
  const int type = shape->getShapeType();
  if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return Exact::NotHandled;
  // The segment is taken into the shape's own space, where the shape sits at the origin. d keeps
  // its length, so t stays a fraction of the segment from a to b. t and normal have a meaning only
  // after Hit; a miss may leave something in t.
  const btVector3 o = xf.invXform(a);
  const btVector3 d = xf.getBasis().transpose() * (b - a);
  btVector3 n(0, 0, 0);
  if (type == BOX_SHAPE_PROXYTYPE) {
    const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    // The box is the overlap of three slabs: enter is the latest entry into any of them and exit
    // the earliest way out. With half extents of 1, a start at -3, 0, 0 and d = 4, 0, 0, the x
    // slab gives 0.5 and 1, so t is 0.5 and the normal points along -x.
    btScalar enter = -1, exit = 2;
    int axis = -1;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
      if (o[i] < -h[i] || o[i] > h[i]) inside = false;
      // Running parallel to a slab, the segment is either within it all the way or misses the box.
      // Dividing by d[i] would give infinities or NaN.
      if (std::abs(d[i]) < 1e-12f) {
        if (o[i] < -h[i] || o[i] > h[i]) return Exact::Miss;
        continue;
      }
      btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > enter) {
        enter = t1;
        axis = i;
      }
      exit = std::min(exit, t2);
    }
    if (inside || axis < 0 || enter > exit || enter < 0 || enter > 1) return Exact::Miss;
    // The face that was entered last is the one that was hit, and its normal points against the
    // direction of travel.
    n[axis] = d[axis] > 0 ? -1 : 1;
    t = enter;
  } else if (type == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
    if (!SphereRay(o, d, r, t)) return Exact::Miss;
    n = (o + d * t) / r;
  } else {
    const auto* cap = static_cast<const btCapsuleShape*>(shape);
    const int k = cap->getUpAxis();
    const btScalar r = cap->getRadius(), hh = cap->getHalfHeight();
    // The capsule is the set of points within r of a segment along axis k. Clamping o to that
    // segment gives its nearest point, and a start within r of it is inside the shape.
    const btScalar along = std::clamp(o[k], -hh, hh);
    btVector3 nearest(0, 0, 0);
    nearest[k] = along;
    if ((o - nearest).length2() <= r * r) return Exact::Miss;
    bool found = false;
    btScalar best = 2;
    // For the side wall the part along the axis is dropped, which leaves a ray against a circle.
    // The hit counts only if its height y lies between the cap centres. A ray along the axis has
    // qa near 0 and can only hit a cap.
    btVector3 op = o, dp = d;
    op[k] = 0;
    dp[k] = 0;
    const btScalar qa = dp.dot(dp), qb = 2 * op.dot(dp), qc = op.dot(op) - r * r;
    if (qa > 1e-12f) {
      const btScalar disc = qb * qb - 4 * qa * qc;
      if (disc >= 0) {
        const btScalar tc = (-qb - std::sqrt(disc)) / (2 * qa);
        const btScalar y = o[k] + d[k] * tc;
        if (tc >= 0 && tc <= 1 && y >= -hh && y <= hh) {
          best = tc;
          n = (op + dp * tc) / r;
          found = true;
        }
      }
    }
    // Each cap is tested as a full sphere. The half that lies within the capsule does no harm: a
    // ray reaches it only after crossing the wall or the other cap, which has a smaller t.
    for (const btScalar end : {-hh, hh}) {
      btVector3 c(0, 0, 0);
      c[k] = end;
      btScalar ts = 0;
      if (SphereRay(o - c, d, r, ts) && ts < best) {
        best = ts;
        n = (o + d * ts - c) / r;
        found = true;
      }
    }
    if (!found) return Exact::Miss;
    t = best;
  }
  normal = xf.getBasis() * n;
  return Exact::Hit;
}

}  // namespace

std::vector<RaycastHit> WorldImpl::Ray(const Vec3& from, const Vec3& dir, float maxDistance, const QueryFilter& f, bool all) {
  HitList hits;
  hits.all = all;
  Ray(from, dir, maxDistance, f, hits);
  return hits.Take();
}

std::optional<RaycastHit> WorldImpl::NearestRay(const Vec3& from, const Vec3& dir, float maxDistance, const QueryFilter& f) {
  HitList hits;
  Ray(from, dir, maxDistance, f, hits);
  return hits.best;
}

void WorldImpl::Ray(const Vec3& from, const Vec3& dir, float maxDistance, const QueryFilter& f, HitList& out) {
  // An infinite distance is allowed and cut down below, while NaN, zero and negative ones give no
  // hits. dir may have any length, as it is normalized, but a zero vector has no direction to
  // follow.
  if (!Finite(from) || !Finite(dir) || std::isnan(maxDistance) || maxDistance <= 0.f) return;
  const float len = glm::length(dir);
  if (len < 1e-12f) return;
  BeforeQuery();
  const Vec3 d = dir / len;
  const float dist = std::min(maxDistance, kMaxCastDistance);
  const btVector3 a = ToBt(from), b = ToBt(from + d * dist);

  struct Callback : btCollisionWorld::RayResultCallback {
    const WorldImpl& w;
    QueryFilter f;
    HitList& hits;
    btVector3 from, to;
    float dist = 0.f;
    Callback(const WorldImpl& world, const QueryFilter& filter, HitList& out) : w(world), f(filter), hits(out) {}
    void Record(Collider& c, btScalar t, const btVector3& n, int triangle) const {
      hits.Add(w.MakeHit(c, ToVec(from.lerp(to, t)), ToVec(n), t * dist, triangle), c.id_);
    }
    // Primitives are answered here, exactly; only meshes go on to Bullet's own ray test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const BodySlot* body = WorldImpl::BodyOf(object);
      if (!body || body->colliders.empty()) return false;
      btScalar t = 0;
      btVector3 n;
      if (body->kind == BodyKind::Rigid) {
        const btCompoundShape& compound = *body->compound;
        for (std::size_t i = 0; i < body->colliders.size(); ++i) {
          Collider& c = *body->colliders[i]->collider;
          if (!w.Accepts(f, c)) continue;
          const int child = static_cast<int>(i);
          if (ExactRay(compound.getChildShape(child), object->getWorldTransform() * compound.getChildTransform(child), from, to, t, n) == Exact::Hit)
            Record(c, t, n, -1);
        }
        // The children have been answered one by one above, so Bullet is told to leave the body
        // out.
        return false;
      }
      Collider& c = *body->colliders.front()->collider;
      if (!w.Accepts(f, c)) return false;
      const Exact e = ExactRay(object->getCollisionShape(), object->getWorldTransform(), from, to, t, n);
      // A recorded hit does not shorten the ray Bullet works with, so a mesh farther away may
      // still report. HitList::Add sorts that out by distance.
      if (e == Exact::Hit) Record(c, t, n, -1);
      return e == Exact::NotHandled;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      Collider* c = w.ColliderOf(r.m_collisionObject, -1);
      if (!c) return m_closestHitFraction;
      const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      Record(*c, r.m_hitFraction, n, ChildIndexOf(r.m_localShapeInfo));
      // Returning the unchanged fraction keeps the ray at its length, so that farther hits come in
      // too. For a nearest query it is cut at this hit, and Bullet can skip what lies beyond.
      if (hits.all) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      return r.m_hitFraction;
    }
  } cb(*this, f, out);
  cb.from = a;
  cb.to = b;
  cb.dist = dist;
  world_->rayTest(a, b, cb);
}

std::vector<RaycastHit> WorldImpl::SphereSweep(const Vec3& from, float radius, const Vec3& dir, float maxDistance, const QueryFilter& f, bool all) {
  if (!Finite(from) || !Finite(dir) || std::isnan(maxDistance) || maxDistance <= 0.f || !std::isfinite(radius)) return {};
  // A sphere without size is a ray, and the ray test is exact for primitives.
  if (radius <= 0.f) return Ray(from, dir, maxDistance, f, all);
  const float len = glm::length(dir);
  if (len < 1e-12f) return {};
  BeforeQuery();
  const Vec3 d = dir / len;
  const float dist = std::min(maxDistance, kMaxCastDistance);
  // What the sphere is inside of at its start does not count as hit.
  std::set<const Collider*> inside;
  for (Collider* c : Overlap(from, radius, f, false)) inside.insert(c);

  struct Callback : btCollisionWorld::ConvexResultCallback {
    const WorldImpl& w;
    QueryFilter f;
    const std::set<const Collider*>& inside;
    HitList hits;
    float dist;
    Callback(const WorldImpl& world, const QueryFilter& filter, const std::set<const Collider*>& in, bool all)
        : w(world), f(filter), inside(in) { hits.all = all; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryNeeds(w, f, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      const BodySlot* body = WorldImpl::BodyOf(r.m_hitCollisionObject);
      const int index = ChildIndexOf(r.m_localShapeInfo);
      Collider* c = w.ColliderOf(r.m_hitCollisionObject, body && body->kind == BodyKind::Rigid ? index : -1);
      if (!c || !w.Accepts(f, *c) || inside.count(c)) return m_closestHitFraction;
      const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // The index names a triangle only on a mesh; for a compound it has served its purpose in
      // finding the child.
      const int triangle = body && body->kind != BodyKind::Rigid && dynamic_cast<MeshCollider*>(c) ? index : -1;
      // Despite its name, m_hitPointLocal is in world space. The distance is how far the sphere's
      // centre travels before it touches, not how far away the point of contact is.
      hits.Add(w.MakeHit(*c, ToVec(r.m_hitPointLocal), ToVec(n), r.m_hitFraction * dist, triangle), c->id_);
      if (hits.all) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      return r.m_hitFraction;
    }
  } cb(*this, f, inside, all);
  cb.dist = dist;
  btSphereShape shape(radius);
  world_->convexSweepTest(&shape, MakeTransform(from, Identity()), MakeTransform(from + d * dist, Identity()), cb);
  return cb.hits.Take();
}

std::vector<Collider*> WorldImpl::Overlap(const Vec3& center, float radius, const QueryFilter& f, bool firstOnly) {
  if (!Finite(center) || !std::isfinite(radius) || radius < 0.f) return {};
  BeforeQuery();
  // Radius zero is allowed and asks what is at a point; the tiny lower limit gives Bullet a real
  // shape to test with. The probe is not added to the world, so other queries do not meet it.
  btSphereShape shape(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(MakeTransform(center, Identity()));

  struct Callback : btCollisionWorld::ContactResultCallback {
    const WorldImpl& w;
    QueryFilter f;
    const btCollisionObject* probe;
    bool firstOnly;
    std::map<std::uint64_t, Collider*> found;
    Callback(const WorldImpl& world, const QueryFilter& filter, const btCollisionObject* p, bool first) : w(world), f(filter), probe(p), firstOnly(first) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // contactTest cannot be stopped halfway, so once something has been found the remaining
      // candidates are turned away.
      if (firstOnly && !found.empty()) return false;
      return QueryNeeds(w, f, proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0, const btCollisionObjectWrapper* w1, int, int i1) override {
      // Bullet also reports points where the shapes are still apart; only those at zero or
      // negative distance overlap.
      if (cp.getDistance() > 0.f) return 0;
      // Bullet may pass the probe as either of the two objects, so the other one and its child
      // index are picked accordingly. The map drops repeated contacts with a collider and hands
      // the results out in order of id.
      const bool firstIsProbe = w0->getCollisionObject() == probe;
      const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
      const BodySlot* body = WorldImpl::BodyOf(other);
      const int index = firstIsProbe ? i1 : i0;
      Collider* c = w.ColliderOf(other, body && body->kind == BodyKind::Rigid ? index : -1);
      if (c && w.Accepts(f, *c)) found.emplace(c->id_, c);
      return 0;
    }
  } cb(*this, f, &probe, firstOnly);
  world_->contactTest(&probe, cb);
  std::vector<Collider*> out;
  out.reserve(cb.found.size());
  for (auto& [id, c] : cb.found) out.push_back(c);
  return out;
}

}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// Public face

using physics_detail::WorldImpl;

PhysicsWorld::PhysicsWorld(Device& device) : impl_(std::make_unique<WorldImpl>(*this, device)) {}
PhysicsWorld::~PhysicsWorld() = default;

// The world is made on first use, by a collider being enabled for example, and installed in the
// device, where later calls find the same one.
PhysicsWorld& PhysicsWorld::Of(Device& device) {
  if (auto* world = device.Find<PhysicsWorld>()) return *world;
  return device.Install(std::make_unique<PhysicsWorld>(device));
}

Device& PhysicsWorld::device() const { return impl_->device(); }
Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const Vec3& g) {
  if (physics_detail::Finite(g)) impl_->SetGravity(g);
}
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }
bool PhysicsWorld::autoSyncTransforms() const { return impl_->autoSyncTransforms; }
void PhysicsWorld::SetAutoSyncTransforms(bool sync) { impl_->autoSyncTransforms = sync; }
void PhysicsWorld::SyncTransforms() { impl_->SyncAll(false); }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) { impl_->IgnoreLayerCollision(a, b, ignore); }
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return impl_->LayersIgnored(a, b); }
void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) { impl_->IgnoreCollision(a, b, ignore); }
bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const { return impl_->PairIgnored(a, b); }

void PhysicsWorld::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) {
    impl_->device().log().Error("A layer name needs a layer between 0 and 31, got " + std::to_string(layer) + " for '" + name + "'.");
    return;
  }
  impl_->layerNames[layer] = std::move(name);
}
std::string PhysicsWorld::LayerToName(int layer) const { return layer >= 0 && layer < kLayerCount ? impl_->layerNames[layer] : std::string(); }
int PhysicsWorld::NameToLayer(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (impl_->layerNames[i] == name) return i;
  return -1;
}
int PhysicsWorld::GetMask(std::initializer_list<std::string_view> names) const {
  // Each known name adds its layer's bit and unknown names add nothing: names of layers 2 and 5
  // give 4 + 32 = 36. If no name is known the mask is 0, which admits no layer.
  std::uint32_t mask = 0;
  for (std::string_view n : names)
    if (const int l = NameToLayer(n); l >= 0) mask |= 1u << l;
  return static_cast<int>(mask);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  return impl_->NearestRay(origin, direction, maxDistance, impl_->Filter(layerMask, triggers));
}
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  return impl_->Ray(origin, direction, maxDistance, impl_->Filter(layerMask, triggers), true);
}
std::optional<RaycastHit> PhysicsWorld::Linecast(const Vec3& start, const Vec3& end, int layerMask, QueryTriggerInteraction triggers) {
  // The direction need not be normalized, since the ray does that itself. If start and end
  // coincide the distance is 0 and nothing is hit.
  return Raycast(start, end - start, glm::length(end - start), layerMask, triggers);
}
std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  auto hits = impl_->SphereSweep(origin, radius, direction, maxDistance, impl_->Filter(layerMask, triggers), false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}
std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  return impl_->SphereSweep(origin, radius, direction, maxDistance, impl_->Filter(layerMask, triggers), true);
}
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, int layerMask, QueryTriggerInteraction triggers) {
  return impl_->Overlap(center, radius, impl_->Filter(layerMask, triggers), false);
}
bool PhysicsWorld::CheckSphere(const Vec3& center, float radius, int layerMask, QueryTriggerInteraction triggers) {
  return !impl_->Overlap(center, radius, impl_->Filter(layerMask, triggers), true).empty();
}

// A cheap test ahead of a ray: false means that no collider's box meets the box around the
// segment, so a ray along it finds nothing. True promises nothing, as a long diagonal has a large
// box. Whenever pending changes or odd input leave doubt, the answer is true.
bool PhysicsWorld::MayHitAlong(const Vec3& start, const Vec3& end) const {
  const WorldImpl& w = *impl_;
  // A query first syncs what was just added or posed, which may move it near the segment.
  if (!w.inStep_ && (w.autoSyncTransforms || !w.freshColliders_.empty() || !w.freshBodies_.empty())) return true;
  if (!physics_detail::Finite(start) || !physics_detail::Finite(end)) return true;
  // Every collider's broadphase box lies inside one of the two trees' root boxes, with Bullet's
  // contact allowance around its shape; a ray finds candidates only among boxes it crosses.
  constexpr float kSlack = 1e-3f;
  const btVector3 lo = physics_detail::ToBt(glm::min(start, end) - kSlack), hi = physics_detail::ToBt(glm::max(start, end) + kSlack);
  for (const btDbvt& set : w.broadphase_->m_sets)
    if (set.m_root && Intersect(set.m_root->volume, btDbvtVolume::FromMM(lo, hi))) return true;
  return false;
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->colliderCount(); }
// Not a physics step, so poses are brought up to date while moves requested through movePosition
// and moveRotation go on waiting.
void PhysicsWorld::BeforeFrame() { impl_->SyncAll(false); }
void PhysicsWorld::PhysicsStep(double step) { impl_->Step(step); }

PhysicsWorld& Physics::World() { return PhysicsWorld::Of(Device::Current()); }

Transform& RaycastHit::root() const { return collider->transform().root(); }

}  // namespace platform
