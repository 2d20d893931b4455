#pragma once
// A thrown grenade, fire bomb or smoke grenade: a rigid body launched by the grenade gun (or a bot,
// or as a visual copy of someone else's throw) that goes off when its fuse runs out or, for
// impact projectiles, on the first thing it touches, and leaves its effect object behind carrying
// the thrower's identity so the damage is credited to the thrower.
#include <string>

#include "combat/weapon_seams.h"
#include "match/match_enums.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

class zt_Projectile : public platform::Component, public zt_IProjectileSetUp, public platform::CollisionListener {
 public:
  enum class ProjectileType : int { Grenade = 0, Molotov = 1, Smoke = 2 };
  static constexpr const char* kTag = "Projectile";
  static constexpr float kSpinTorque = 12.0f;

  ProjectileType m_Type = ProjectileType::Grenade;
  bool OnHit = false;
  int TimeToExploit = 10;
  int ID = 0;
  std::string mName;
  bool isNetwork = false;
  float speed = 75.0f;
  platform::Vec3 velocity{0.0f};
  platform::Vec3 direction{0.0f};
  float impactForce = 0.0f;
  bool AIFrom = false;
  int AIViewID = 0;
  Team AITeam = Team::None;
  std::string BotName;
  std::string explosion;  // template of the effect object
  float damage = 0.0f;

  void SetUp(const BulletData& data) override;
  void AISetUp(int viewID, Team team, const std::string& botName);

  // True once it went off; it is destroyed at the end of that frame.
  bool exploded() const { return exploded_; }

  void FixedUpdate() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

 private:
  void TimerTick();
  // Creates the effect object and hands it what it needs; null when the template is missing.
  platform::GameObject* Detonate(const platform::Vec3& position, const platform::Quat& rotation);

  bool exploded_ = false;
};
