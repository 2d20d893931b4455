#pragma once
// The pooled bullet: set up from the gun's reused record, it flies a little further each frame,
// casting a ray over the stretch it covers, and on the first solid thing it meets hands out the
// damage (only for shots fired on this client), leaves a mark from the pool and goes back to it.
// It also goes back once nothing lies ahead of it for the rest of its life, or when that ends.
#include <optional>
#include <string>

#include "combat/weapon_seams.h"
#include "match/gun_info.h"
#include "match/match_enums.h"
#include "platform/core/object_ref.h"
#include "platform/physics/physics_types.h"
#include "runtime/managed_behaviour.h"

namespace platform {
class PhysicsWorld;
}

class zt_Bullet : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  static constexpr float kLifeSeconds = 5.f;

  platform::Vec3 DirectionFrom{0.f};
  bool isNetwork = false;
  int OwnGunID = 0;
  float damage = 0.f;
  float impactForce = 0.f;
  float maxInaccuracy = 0.f;
  float variableInaccuracy = 0.f;
  float speed = 0.f;
  std::string GunName;
  platform::Vec3 velocity{0.f};
  platform::Vec3 newPos{0.f};
  platform::Vec3 oldPos{0.f};
  bool hasHit = false;
  platform::Vec3 direction{0.f};
  int HittableLayers = platform::kAllLayers;
  platform::Ref<platform::GameObject> Trail;
  std::string AIFrom;
  int AIViewID = -1;
  Team AITeam = Team::All;
  // The character that fired: its own hit boxes never stop its bullets.
  platform::Ref<platform::GameObject> Shooter;
  // Nickname the damage is credited to for a player's shot (the local player's).
  std::string ShooterName;

  void SetUp(const BulletData& data);
  void AISetUp(const std::string& AIname, int viewID, Team aiTeam);
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Resolution; }
  void OnUpdate() override;
  void OnHit(const platform::RaycastHit& hit);

 private:
  void Desactive();
  std::optional<platform::RaycastHit> Cast(const platform::Vec3& from, const platform::Vec3& to);

  // The device's world, found on the first flight: a device keeps its services for its lifetime.
  platform::PhysicsWorld* world_ = nullptr;
};
