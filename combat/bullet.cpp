/*
 * Flies a bullet from set-up to impact by moving a point each frame and raycasting the stretch it
 * covered. SetUp fills the state from the gun's record; for a bot's shot AISetUp must come after
 * it, because SetUp clears the bot fields. OnUpdate asks Cast for the first hit that counts, OnHit
 * sorts that hit by the target's tag into damage, blood or a decal, and Desactive ends the flight.
 * An empty AIFrom marks a player's shot throughout, and isNetwork keeps the visuals but withholds
 * damage and pushes.
 */
#include "combat/bullet.h"

#include "combat/decal_impacts.h"
#include "combat/gun_math.h"
#include "combat/weapon_hits.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

void zt_Bullet::SetUp(const BulletData& data) {
  hasHit = false;
  AIFrom.clear();
  AITeam = Team::All;
  damage = data.Damage;
  impactForce = data.ImpactForce;
  maxInaccuracy = data.MaxSpread;
  variableInaccuracy = data.Spread;
  speed = data.Speed;
  DirectionFrom = data.Position;
  GunName = data.WeaponName;
  OwnGunID = data.WeaponID;
  isNetwork = data.isNetwork;
  AIViewID = zt_GameManager::statics().LocalPlayerViewID;

  platform::Random& random = device().random();
  const float r1 = random.Range(-maxInaccuracy, maxInaccuracy);
  const float r2 = random.Range(-maxInaccuracy, maxInaccuracy);
  // The deviation is turned into world space and added to the velocity as it is, so it bends a
  // slow bullet more than a fast one: 1 unit sideways drifts 0.1 per unit flown at speed 10, but
  // only 0.01 at speed 100.
  direction = transform().rotation() * zt_GunMath::BulletDeviation(r1, r2, variableInaccuracy);
  velocity = speed * transform().forward();
  oldPos = newPos = transform().position();

  const zt_GameData* settings = zt_GameData::Instance();
  if (Trail) Trail->SetActive(settings && settings->BulletTracer);

  // Delayed calls outlive deactivation: an earlier flight's timer must not cut this one short.
  CancelInvoke("Desactive");
  Invoke("Desactive", [this] { Desactive(); }, kLifeSeconds);
}

void zt_Bullet::AISetUp(const std::string& AIname, int viewID, Team aiTeam) {
  AIFrom = AIname;
  AIViewID = viewID;
  AITeam = aiTeam;
}

std::optional<platform::RaycastHit> zt_Bullet::Cast(const platform::Vec3& from, const platform::Vec3& to) {
  const platform::Vec3 step = to - from;
  const float length = glm::length(step);
  // Written as a negation so that a NaN length is refused too, along with a frame in which the
  // bullet did not move.
  if (!(length > 0.f)) return std::nullopt;
  if (!world_) world_ = &platform::PhysicsWorld::Of(device());
  platform::PhysicsWorld& world = *world_;
  // Most of a bullet's flight is through the empty air beyond the map.
  if (!world.MayHitAlong(from, to)) return std::nullopt;
  // The single ray settles the simple case; all hits along the step are fetched only when the
  // nearest one lets the bullet through, such as a bot's own body.
  auto first = world.Raycast(from, step, length, HittableLayers, platform::QueryTriggerInteraction::Ignore);
  const platform::GameObject* shooter = Shooter.get();
  // A bot's bullet stops at a character's capsule: that is how it hurts players.
  const bool playerShot = AIFrom.empty();
  auto stops = [&](const platform::RaycastHit& hit) {
    if (playerShot) return zt_WeaponHits::StopsPlayerShot(hit, shooter);
    return !(shooter && &hit.root().gameObject() == shooter);
  };
  if (!first || stops(*first)) return first;
  for (const auto& hit : world.RaycastAll(from, step, length, HittableLayers, platform::QueryTriggerInteraction::Ignore))
    if (stops(hit)) return hit;
  return std::nullopt;
}

void zt_Bullet::OnUpdate() {
  if (hasHit) return;
  const platform::Vec3 from = transform().position();
  newPos += (velocity + direction) * device().time().deltaTime;
  if (auto hit = Cast(from, newPos)) {
    transform().SetPosition(hit->point);
    OnHit(*hit);
    hasHit = true;
    Desactive();
    return;
  }
  oldPos = newPos;
  transform().SetPosition(newPos);
}

void zt_Bullet::OnHit(const platform::RaycastHit& hit) {
  if (!hit.gameObject) return;
  platform::GameObject& target = *hit.gameObject;
  if (!isNetwork && hit.rigidbody && !hit.rigidbody->isKinematic()) {
    const float step = static_cast<float>(platform::Time::kFixedDeltaTime);
    // Force times fixed step comes out as impactForce * 0.02 whatever the step: at 0.02 s the
    // force equals impactForce, at 0.01 s it is twice that for half as long.
    hit.rigidbody->AddForceAtPosition(transform().forward() * impactForce * 0.02f / step, hit.point);
  }
  const zt_GameData* settings = zt_GameData::Instance();
  const bool showBlood = !settings || settings->ShowBlood;
  const std::string& tag = target.tag();

  if (tag == "Player") {
    // Only a bot's bullet deals damage to a character's body collider; players hit hit boxes.
    if (!AIFrom.empty() && !isNetwork) {
      // Outside free-for-all the bot's team-mates are spared, while a target without a known team
      // is still hurt.
      if (!zt_WeaponHits::IsFreeForAll())
        if (auto team = zt_WeaponHits::TeamOf(target); team && *team == AITeam) return;
      zt_WeaponHits::HitPlayerFromBot(target, damage, AIFrom, DirectionFrom, OwnGunID);
    }
    return;
  }
  if (tag == "BodyPart") {
    if (!isNetwork) {
      const std::string from = ShooterName.empty() ? zt_WeaponHits::LocalAttacker().name : ShooterName;
      zt_WeaponHits::HitBodyPart(target, damage, from, DirectionFrom, OwnGunID);
    }
    if (showBlood) zt_Decals::SpawnBlood(hit);
    return;
  }
  if (tag == "AI") {
    zt_WeaponHits::Attacker attacker = zt_WeaponHits::LocalAttacker();
    if (!AIFrom.empty()) {
      // A bot's bullet never hurts the bot that fired it.
      if (hit.root().gameObject().name() == AIFrom) return;
      attacker = {AIFrom, AIViewID, AITeam, true};
    } else {
      attacker.viewID = AIViewID;
    }
    if (!isNetwork) zt_WeaponHits::HitBot(target, static_cast<int>(damage), GunName, DirectionFrom, attacker);
    zt_Decals::SpawnBlood(hit);
    return;
  }
  // The flight still ends here, since OnUpdate retires the bullet after OnHit returns; it just
  // leaves no mark.
  if (tag == "Projectile") return;
  zt_Decals::SpawnDecal(hit);
}

void zt_Bullet::Desactive() {
  CancelInvoke("Desactive");
  gameObject().SetActive(false);
}
