#pragma once
// Inside of the physics world, shared by the physics .cpp files only: Bullet's objects and the
// bookkeeping that ties them to colliders, rigid bodies and controllers.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_types.h"

namespace platform {
class CharacterController;
class Collider;
class Device;
class PhysicsWorld;
class Rigidbody;
class Transform;
struct Bounds;
}  // namespace platform

namespace platform::physics_detail {

struct BodySlot;
class WorldImpl;

// Watches its collider's transform: a change marks the body it is part of for the next sync.
struct ColliderSlot final : TransformWatcher {
  ColliderSlot(WorldImpl& w, Collider& c);
  ~ColliderSlot() override;
  ColliderSlot(const ColliderSlot&) = delete;
  ColliderSlot& operator=(const ColliderSlot&) = delete;
  void TransformChanged() override;

  WorldImpl* world;
  Collider* collider;
  BodySlot* body = nullptr;
  int childIndex = 0;  // in the body's compound shape
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  Vec3 scale{1.f};        // world scale the shape was built for
  // What kind of collider the shape was built for, so that posing it needs no type tests.
  enum class Kind : std::uint8_t { Other, Controller, Box, Sphere, Capsule, Mesh } kind = Kind::Other;
  int layer = 0;          // layer the broadphase last saw
  bool trigger = false;
  btTransform childLocal;  // pose in its rigid body's frame
};

enum class BodyKind { Static, Rigid, Controller };

// A body in the world; a rigid body's slot watches the rigid body's transform.
struct BodySlot final : TransformWatcher {
  BodySlot(WorldImpl& w, BodyKind k, std::uint64_t o) : world(&w), kind(k), order(o) {}
  ~BodySlot() override;
  BodySlot(const BodySlot&) = delete;
  BodySlot& operator=(const BodySlot&) = delete;
  void TransformChanged() override;
  void Watch(Transform& t);

  WorldImpl* world;
  BodyKind kind = BodyKind::Static;
  std::uint64_t order = 0;      // of creation: bodies sync in this order
  bool dirty = false;           // waits for the next sync
  Transform* watched = nullptr;
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody for BodyKind::Rigid
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // the shape of a rigid body without colliders
  std::vector<ColliderSlot*> colliders;  // by compound child index; one for the other kinds
  Rigidbody* rigidbody = nullptr;
  Vec3 lastPos{0.f};  // pose last exchanged with the transform
  Quat lastRot = Identity();
  std::optional<Vec3> movePosition;
  std::optional<Quat> moveRotation;
  Vec3 preStepVelocity{0.f};
  // A kinematic body's velocity is derived from the poses it had at the start of the last two
  // steps. Few bodies ever need it (those in contact with simulated ones, and those asked), so
  // the step only keeps the two poses; SettleVelocity works it out, as Bullet would have then.
  bool velocityPending = false;
  btScalar pendingStep = 0;
  btTransform pendingFrom, pendingTo;
  void SettleVelocity();
  bool dynamic() const;
  // Only for BodyKind::Rigid, whose object is always a btRigidBody.
  btRigidBody* rigid() const { return static_cast<btRigidBody*>(object.get()); }
};

struct QueryFilter {
  int mask = kAllLayers;
  bool hitTriggers = true;
};

struct Pose {
  Vec3 position{0.f};
  Quat rotation = Identity();
  Vec3 scale{1.f};
};

struct SweepHit {
  float distance = 0.f;
  Vec3 point{0.f};
  Vec3 normal{0.f};
  Collider* collider = nullptr;
};

// Hits of one query: the nearest, or with `all` the nearest of each collider.
struct HitList {
  bool all = false;
  std::vector<std::pair<std::uint64_t, RaycastHit>> perCollider;  // by collider id, as first hit
  std::optional<RaycastHit> best;
  void Add(const RaycastHit& h, std::uint64_t id);
  std::vector<RaycastHit> Take();  // nearest first
};

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

int SafeLayer(int layer);

class WorldImpl {
 public:
  WorldImpl(PhysicsWorld& owner, Device& device);
  ~WorldImpl();

  Device& device() const { return device_; }

  // Membership.
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c, bool notify);
  void ColliderChanged(Collider& c);
  void AddRigidbody(Rigidbody& rb);
  void RemoveRigidbody(Rigidbody& rb);
  void RigidbodyChanged(Rigidbody& rb);  // mass, kinematic, gravity, drag, constraints
  void ForgetCollider(const Collider& c);  // destroyed: drop its ignore pairs
  // The scene is being torn down without callbacks: leave without touching any transform.
  void DropCollider(Collider& c);
  void DropRigidbody(Rigidbody& rb);
  Bounds BoundsOf(const ColliderSlot& slot) const;

  // Poses.
  void SyncAll(bool physicsStep);
  void SyncBody(BodySlot& body, bool physicsStep);
  // The body's transforms or layers may have changed, or it has a move to make: it syncs in the
  // next pass (in the one under way if it comes later in creation order, as it would have there).
  void MarkDirty(BodySlot& body);
  void Step(double dt);

  // Settings.
  Vec3 gravity{0.f, -9.81f, 0.f};
  bool queriesHitTriggers = true;
  bool autoSyncTransforms = false;
  void SetGravity(const Vec3& g);
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool LayersIgnored(int a, int b) const;
  void IgnoreCollision(Collider& a, Collider& b, bool ignore);
  bool PairIgnored(const Collider& a, const Collider& b) const;
  bool CollidersInteract(const Collider& a, const Collider& b) const;
  std::uint64_t EnsureId(Collider& c);
  std::string layerNames[kLayerCount];

  // Queries.
  QueryFilter Filter(int mask, QueryTriggerInteraction triggers) const;
  bool Accepts(const QueryFilter& f, const Collider& c) const;
  void BeforeQuery();
  std::vector<RaycastHit> Ray(const Vec3& from, const Vec3& dir, float maxDistance, const QueryFilter& f, bool all);
  std::optional<RaycastHit> NearestRay(const Vec3& from, const Vec3& dir, float maxDistance, const QueryFilter& f);
  void Ray(const Vec3& from, const Vec3& dir, float maxDistance, const QueryFilter& f, HitList& out);
  std::vector<RaycastHit> SphereSweep(const Vec3& from, float radius, const Vec3& dir, float maxDistance, const QueryFilter& f, bool all);
  std::vector<Collider*> Overlap(const Vec3& center, float radius, const QueryFilter& f, bool firstOnly);
  RaycastHit MakeHit(Collider& c, const Vec3& point, const Vec3& normal, float distance, int triangle) const;

  // Character controllers.
  unsigned MoveController(CharacterController& cc, const Vec3& motion);
  void ControllerShapeChanged(CharacterController& cc);

  // Contact bookkeeping.
  Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
  static BodySlot* BodyOf(const btCollisionObject* object) { return static_cast<BodySlot*>(object->getUserPointer()); }
  bool BroadphaseAllows(const BodySlot& a, const BodySlot& b) const;

  std::size_t colliderCount() const { return live_.size(); }
  Pose WorldPose(const Transform& t) const;

 public:
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  struct PairState {
    bool trigger = false;
  };
  struct PendingEvent {
    enum Kind { Enter, Stay, Exit } kind;
    PairKey key;
    bool trigger;
    const Collision* forA;  // collision seen from the collider with the lower id
    const Collision* forB;
  };
  // A pair touching after the step, with what each side is told of it.
  struct TouchingPair {
    PairKey key;
    bool trigger = false;
    Collision forA, forB;
  };

 private:
  // Bodies.
  BodySlot& NewBody(BodyKind kind);
  void DestroyBody(BodySlot& body);
  void AddToWorld(BodySlot& body);
  void RemoveFromWorld(BodySlot& body);
  void BuildShape(ColliderSlot& slot, const Vec3& scale);
  void PlaceCollider(ColliderSlot& slot);
  void DetachCollider(ColliderSlot& slot);
  void RebuildCompound(BodySlot& body);
  void ApplyRigidSettings(BodySlot& body);
  void RefreshPairs(BodySlot& body);
  Rigidbody* FindAttachedRigidbody(Collider& c) const;
  btTransform SingleTransform(const ColliderSlot& slot, const Pose& pose) const;
  btTransform ChildLocal(const ColliderSlot& slot, const Pose& bodyPose) const;

  // Contacts.
  void ProcessContacts();
  void Deliver(const PendingEvent& e);
  void DeliverTo(Collider& self, Collider& other, PendingEvent::Kind kind, bool trigger, const Collision& collision, Rigidbody* selfBody);
  static PairKey Key(const Collider& a, const Collider& b);

  // Controller helpers.
  std::optional<SweepHit> SweepController(const CharacterController& cc, const btConvexShape& shape, const Vec3& from, const Vec3& to) const;
  Vec3 FaceNormal(const CharacterController& cc, const SweepHit& hit, const Vec3& axisPoint) const;
  void RecoverController(CharacterController& cc, BodySlot& body);
  bool ControllerBlockedBy(const CharacterController& cc, const Collider& other) const;

  PhysicsWorld& owner_;
  Device& device_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  std::vector<std::unique_ptr<BodySlot>> bodies_;  // in creation order
  std::uint64_t nextOrder_ = 0;
  // Only bodies marked since their last sync take part in a pass: a body whose transforms and
  // layers are as they were then would find nothing to do.
  std::vector<BodySlot*> dirty_;
  struct Pending {
    std::uint64_t order;
    BodySlot* body;  // null once destroyed during the pass
  };
  std::vector<Pending> batch_;  // the pass under way, in creation order
  std::size_t batchAt_ = 0;
  bool syncing_ = false;
  std::map<std::uint64_t, Collider*> live_;         // colliders in the world by id
  std::map<const Collider*, std::unique_ptr<ColliderSlot>> slots_;
  std::map<Rigidbody*, BodySlot*> rigidbodies_;
  std::vector<std::uint64_t> freshColliders_;  // entered since the last full sync
  std::vector<Rigidbody*> freshBodies_;
  std::uint64_t nextId_ = 1;
  std::uint32_t layerMatrix_[kLayerCount];  // bit b of row a: layers a and b collide
  std::set<PairKey> ignoredPairs_;
  std::map<PairKey, PairState> contacts_;  // pairs whose enter was delivered
  // The last step's report, kept so that its buffers serve the next one.
  std::vector<TouchingPair> touching_;
  std::size_t touchingCount_ = 0;
  std::vector<std::size_t> touchingOrder_;
  std::vector<Collision> ended_;  // two per pair that ended
  std::vector<PendingEvent> events_;
  bool inStep_ = false;
  double lastStep_ = 0.02;

  friend class ::platform::PhysicsWorld;
};

}  // namespace platform::physics_detail
