#pragma once
// The physics world of one device: its colliders, rigid bodies and character controllers, the layer
// collision matrix, queries and the contact reports. It steps in the device's physics step (after
// the components' FixedUpdate) and then tells listeners of contacts that began, lasted or ended.
//
// Poses: the world reads every collider's transform at the start of each frame, at the start of each
// physics step, when a collider enters the world, and on SyncTransforms(); with autoSyncTransforms
// on it also does so before every query. A controller's Move updates its own capsule at once.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/device_service.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

class Device;
class Collider;
class CharacterController;
namespace physics_detail {
class WorldImpl;
}

class PhysicsWorld : public DeviceService {
 public:
  explicit PhysicsWorld(Device& device);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The device's world, installed on first use.
  static PhysicsWorld& Of(Device& device);

  Device& device() const;

  // --- settings ---
  Vec3 gravity() const;
  void SetGravity(const Vec3& g);
  // What QueryTriggerInteraction::UseGlobal means; on by default.
  bool queriesHitTriggers() const;
  void SetQueriesHitTriggers(bool hit);
  bool autoSyncTransforms() const;
  void SetAutoSyncTransforms(bool sync);
  void SyncTransforms();

  // --- layers ---
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // Contacts between these two colliders are dropped (and they do not block each other).
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
  // Layer names of this device's game; layer 0 is "Default".
  void SetLayerName(int layer, std::string name);
  std::string LayerToName(int layer) const;
  int NameToLayer(std::string_view name) const;  // -1 when unknown
  int GetMask(std::initializer_list<std::string_view> names) const;

  // --- queries ---
  // Directions need not be unit length; a zero or non-finite one finds nothing. A distance of
  // kInfinity is capped at 100 km. Rays and casts ignore colliders they start inside.
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                    int layerMask = kAllLayers,
                                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider along the ray, nearest first, one hit per collider.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                     int layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::optional<RaycastHit> Linecast(const Vec3& start, const Vec3& end, int layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The point of a sphere cast's hit is on the collider's surface; distance is how far the
  // sphere's centre travelled.
  std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                       float maxDistance = kInfinity, int layerMask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> SphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                        float maxDistance = kInfinity, int layerMask = kAllLayers,
                                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders that touch or are inside the sphere, in the order they entered the world.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CheckSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // False when no collider in the world comes near the segment, so that any ray along it would
  // find nothing; a quick test for something flying far from everything. True promises no hit.
  bool MayHitAlong(const Vec3& start, const Vec3& end) const;

  // Number of colliders now in the world (for tests and tools).
  std::size_t colliderCount() const;

  // Device frame hooks.
  void BeforeFrame() override;
  void PhysicsStep(double step) override;

  physics_detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

// The running device's world, for game code that calls physics the static way.
struct Physics {
  static PhysicsWorld& World();
  static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                           int layerMask = kAllLayers,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().Raycast(origin, direction, maxDistance, layerMask, triggers);
  }
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                            int layerMask = kAllLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
  }
  static std::optional<RaycastHit> Linecast(const Vec3& start, const Vec3& end, int layerMask = kAllLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().Linecast(start, end, layerMask, triggers);
  }
  static std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance = kInfinity, int layerMask = kAllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().SphereCast(origin, radius, direction, maxDistance, layerMask, triggers);
  }
  static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().OverlapSphere(center, radius, layerMask, triggers);
  }
  static bool CheckSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return World().CheckSphere(center, radius, layerMask, triggers);
  }
  static void IgnoreLayerCollision(int a, int b, bool ignore = true) { World().IgnoreLayerCollision(a, b, ignore); }
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true) { World().IgnoreCollision(a, b, ignore); }
  static Vec3 gravity() { return World().gravity(); }
  static void SyncTransforms() { World().SyncTransforms(); }
};

}  // namespace platform
