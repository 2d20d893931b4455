/*
 * Casts a ray along the view on each update and asks whether the first collider that would stop a
 * player's shot belongs to an enemy. Time on target adds up in waitTime, and Fire turns true once
 * that reaches the wait for the gun's type. Fire is cleared at the start of every update, so it
 * has to be earned again each frame.
 */
#include "combat/weapon_auto_fire.h"

#include "combat/gun_manager.h"
#include "combat/weapon_hits.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/physics/physics_world.h"

float zt_AutoWeaponFire::RangeFor(GunType type, float viewRange, float sniperMultiplier) {
  switch (type) {
    case GunType::Grenade:
      return 0.f;
    case GunType::Knife:
      return kKnifeRange;
    case GunType::Sniper:
      return viewRange * sniperMultiplier;
    default:
      return viewRange;
  }
}

bool zt_AutoWeaponFire::IsEnemyTarget(platform::GameObject& hit) const {
  if (!hit.CompareTag("BodyPart") && !hit.CompareTag("AI")) return false;
  if (&hit.transform().root() == &transform().root()) return false;
  if (zt_WeaponHits::IsFreeForAll()) return true;
  const auto team = zt_WeaponHits::TeamOf(hit);
  const zt_GameManager* gm = zt_GameManager::Instance();
  // A target whose team can't be told counts as an enemy, as does everyone while there is no game
  // manager.
  return !team || !gm || *team != gm->LocalPlayerTeam;
}

void zt_AutoWeaponFire::OnUpdate() {
  Fire = false;
  auto* manager = gameObject().GetComponent<zt_GunManager>();
  zt_Gun* gun = manager ? manager->GetCurrentWeapon() : nullptr;
  if (!gun) return;
  ActualGun = gun->Info;
  const float range = RangeFor(gun->Type(), ViewRange, SniperRangeMultiplier);
  const float now = static_cast<float>(device().time().time);
  HitSome = false;
  if (range > 0.f) {
    const platform::Transform& cam = manager->ViewCamera ? manager->ViewCamera->transform() : transform();
    auto hits = platform::PhysicsWorld::Of(device()).RaycastAll(cam.position(), cam.forward(), range, platform::kAllLayers,
                                                                platform::QueryTriggerInteraction::Ignore);
    for (const auto& hit : hits) {
      if (!zt_WeaponHits::StopsPlayerShot(hit, &transform().root().gameObject())) continue;
      // The first stopping hit settles it, so cover shields an enemy as long as hits arrive
      // nearest first.
      HitSome = IsEnemyTarget(*hit.gameObject);
      break;
    }
  }
  if (HitSome) {
    LastOverTime = now;
    waitTime += device().time().deltaTime;
    WaitToFireTime = WaitFor(gun->Type());
    // After 0.2 s on target, a sniper's wait of 0.5 s gives a Progress of 0.4.
    Progress = WaitToFireTime > 0.f ? std::min(1.f, waitTime / WaitToFireTime) : 1.f;
    Fire = waitTime >= WaitToFireTime;
  } else if (now - LastOverTime > kLeaveTolerance) {
    // Gaps of up to 0.22 s keep the time gathered, so a brief slip off the target doesn't restart
    // the wait.
    waitTime = 0.f;
    Progress = 0.f;
  }
}
