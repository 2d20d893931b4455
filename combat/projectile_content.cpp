/*
 * Registers how to build the thrown projectiles and the effects they leave. The projectiles share
 * one helper for body, collider and component, then differ in trigger: a fuse in seconds or first
 * contact. A projectile refers to its effect by name and looks it up only when it goes off, so the
 * order of registration here does not matter.
 */
#include "combat/projectile_content.h"

#include "combat/damage_area.h"
#include "combat/explosion_damage.h"
#include "combat/projectile.h"
#include "combat/smoke_area.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace zt_ProjectileContent {

namespace {

zt_Projectile& Thrown(platform::GameObject& o, zt_Projectile::ProjectileType type, const char* effect) {
  // The tag is what lets projectiles recognise and ignore each other on contact.
  o.SetTag(zt_Projectile::kTag);
  auto& body = o.AddComponent<platform::Rigidbody>();
  body.SetMass(0.4f);
  // Angular drag holds back the spin, since the projectile adds torque on every physics step.
  body.SetAngularDrag(2.0f);
  o.AddComponent<platform::SphereCollider>().SetRadius(0.08f);
  auto& projectile = o.AddComponent<zt_Projectile>();
  projectile.m_Type = type;
  projectile.explosion = effect;
  return projectile;
}

}  // namespace

void RegisterTemplates(platform::Device& device) {
  auto& templates = device.templates();
  templates.Register(kFragGrenade, [](platform::GameObject& o) { Thrown(o, zt_Projectile::ProjectileType::Grenade, kFragExplosion).TimeToExploit = 3; });
  templates.Register(kMolotov, [](platform::GameObject& o) { Thrown(o, zt_Projectile::ProjectileType::Molotov, kMolotovFire).OnHit = true; });
  templates.Register(kSmokeGrenade, [](platform::GameObject& o) { Thrown(o, zt_Projectile::ProjectileType::Smoke, kSmokeCloud).TimeToExploit = 2; });

  templates.Register(kFragExplosion, [](platform::GameObject& o) {
    // The damage is left out on purpose of this setup, because the projectile writes it when it
    // creates the blast.
    auto& blast = o.AddComponent<zt_ExplosionDamage>();
    blast.explosionRadius = 10.0f;
    blast.explosionForce = 15.0f;
  });
  templates.Register(kMolotovFire, [](platform::GameObject& o) {
    auto& trigger = o.AddComponent<platform::SphereCollider>();
    // As a trigger the fire detects what enters it without pushing bodies away.
    trigger.SetIsTrigger(true);
    trigger.SetRadius(3.0f);
    auto& area = o.AddComponent<zt_DamageArea>();
    area.m_Type = zt_DamageArea::AreaType::Repeting;
    area.Damage = 10;
    // The flames burn out; the area's burns stop with it.
    o.scene().Destroy(o, 8.0);
  });
  templates.Register(kSmokeCloud, [](platform::GameObject& o) { o.AddComponent<zt_SmokeArea>(); });
}

}  // namespace zt_ProjectileContent
