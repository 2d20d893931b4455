/*
 * Applies one blast when its component starts: it measures distances from its own position,
 * filters targets by team and line of sight, and hands each one damage from a shared linear
 * fall-off. It then pushes bodies and shakes the local camera. Whoever spawns the blast must fill
 * in the fields, and call AISetUp for a bot's, before Start runs, since the work is done there
 * once. With isNetwork set, Start only schedules the removal.
 */
#include "combat/explosion_damage.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "combat/player_health_manager.h"
#include "combat/weapon_seams.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "runtime/event_handler.h"

namespace zt_ExplosionMath {

// With damage 50 and radius 50, a distance of 10 gives 50 * 40 / 50 = 40, and a distance of 60
// gives -10, which is raised to 0.
int DistanceDamage(float explosionDamage, float explosionRadius, float distance) {
  // The negated comparison also turns away a NaN radius, and a NaN or infinite distance or damage
  // never reaches the integer casts.
  if (!(explosionRadius > 0.0f) || !std::isfinite(distance) || !std::isfinite(explosionDamage)) return 0;
  const int cap = static_cast<int>(explosionDamage);
  const int raw = static_cast<int>(explosionDamage * (explosionRadius - distance) / explosionRadius);
  // std::clamp needs its upper bound not to lie below the lower one, so a negative damage is given
  // the range 0 to 0.
  return std::clamp(raw, 0, std::max(cap, 0));
}

}  // namespace zt_ExplosionMath

namespace {
// Heights above the ground point at which the blast looks for a target: chest first, then the feet
// (a low wall hides the chest but not the legs).
constexpr float kChestOffset = 0.6f;
constexpr float kFeetOffset = 0.15f;
constexpr const char* kBotTag = "AI";
}  // namespace

void zt_ExplosionDamage::AISetUp(int viewID, Team team, const std::string& botName) {
  AIViewID = viewID;
  AITeam = team;
  BotName = botName;
  isFromBot = true;
}

bool zt_ExplosionDamage::ExplosionCanHitTarget(const platform::GameObject& target, float offset) const {
  const platform::Vec3 up{0.0f, offset, 0.0f};
  const platform::Vec3 from = transform().position() + up;
  // The raise cancels out, so the ray runs parallel to the line between the two positions and the
  // offset changes only its height.
  const platform::Vec3 toward = target.transform().position() + up - from;
  // Two points this close give no usable direction to normalise, so a target at the centre counts
  // as seen.
  if (glm::length(toward) < 1e-5f) return true;
  // Triggers (other fire areas, zones) are not walls.
  const auto hit = platform::PhysicsWorld::Of(device()).Raycast(from, glm::normalize(toward), explosionRadius, platform::kAllLayers,
                                                                 platform::QueryTriggerInteraction::Ignore);
  return hit && hit->root().gameObject().name() == target.name();
}

bool zt_ExplosionDamage::CanSee(const platform::GameObject& target) const {
  return ExplosionCanHitTarget(target, kChestOffset) || ExplosionCanHitTarget(target, kFeetOffset);
}

void zt_ExplosionDamage::Start() {
  if (!isNetwork) {
    const zt_GameData* data = zt_GameData::Instance();
    // A Shake blast hurts only when ArriveKitsCauseDamage is on; the push and the camera shake
    // below happen for either type.
    if (m_Type != ExplosionType::Shake || (data && data->ArriveKitsCauseDamage)) {
      DamagePlayers();
      DamageBots();
    }
    PushBodies();
    ShakeLocalCamera();
  }
  // The wait is half of DisappearIn, so the default 3 gives 1.5 seconds.
  device().scene().Destroy(gameObject(), DisappearIn * 0.5);
}

void zt_ExplosionDamage::DamagePlayers() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  const zt_GameData* data = zt_GameData::Instance();
  const bool selfDamage = data && data->SelfGrenadeDamage;
  const bool freeForAll = isOneTeamMode();
  const Team localTeam = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
  const platform::Vec3 center = transform().position();
  for (const Player& p : c->PlayerList()) {
    const bool local = p.ActorNumber() == c->LocalActorNumber();
    bool selected = false;
    // Free-for-all ignores teams. Otherwise a bot's blast compares each player with AITeam, and a
    // player's blast compares with the local team, sparing the thrower unless SelfGrenadeDamage is
    // on.
    if (freeForAll)
      selected = !local || selfDamage;
    else if (isFromBot)
      selected = zt_Extensions::GetPlayerTeam(p) != AITeam;
    else
      selected = local ? selfDamage : zt_Extensions::GetPlayerTeam(p) != localTeam;
    if (!selected) continue;
    platform::GameObject* character = FindPlayerObject(p);
    if (!character) {
      device().log().Warning("This Player " + p.NickName() + " is not found");
      continue;
    }
    const float d = glm::length(character->transform().position() - center);
    // The distance test comes first because it saves up to two raycasts.
    if (d > explosionRadius || !CanSee(*character)) continue;
    auto* health = character->GetComponent<zt_PlayerHealthManager>();
    if (!health) continue;
    DamageData record;
    record.Damage = static_cast<float>(zt_ExplosionMath::DistanceDamage(explosionDamage, explosionRadius, d));
    // Direction carries the blast's centre as a world position, not a unit vector.
    record.Direction = center;
    record.From = isFromBot ? BotName : LocalName();
    record.Cause = isFromBot ? DamageCause::Bot : DamageCause::Explosion;
    record.isHeadShot = false;
    record.GunID = WeaponID;
    record.Actor = c->LocalPlayer();
    health->GetDamage(record);
  }
}

void zt_ExplosionDamage::DamageBots() {
  const platform::Vec3 center = transform().position();
  // A player's blast replaces this with the local player's team, but only in a room; outside one
  // AITeam stays as it was set.
  Team team = AITeam;
  if (!isFromBot)
    if (auto* c = client(); c && c->InRoom()) team = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
  std::set<const platform::GameObject*> done;
  for (platform::Collider* collider : platform::PhysicsWorld::Of(device()).OverlapSphere(center, explosionRadius)) {
    platform::GameObject& part = collider->gameObject();
    if (!part.CompareTag(kBotTag)) continue;
    platform::GameObject& root = part.transform().root().gameObject();
    // A bot is many tagged colliders; it takes the blast once.
    if (!done.insert(&root).second) continue;
    // The rays aim at the root, so the answer does not depend on which collider was met, and a
    // hidden bot needs no second try.
    if (!CanSee(root)) continue;
    zt_IBotHitTarget* target = part.GetComponent<zt_IBotHitTarget>();
    if (!target) target = root.GetComponent<zt_IBotHitTarget>();
    if (!target) continue;
    // Measured to the root, so damage is the same whichever collider came first. A root beyond the
    // radius with a limb inside it gets 0.
    const float d = glm::length(root.transform().position() - center);
    target->DoDamage(zt_ExplosionMath::DistanceDamage(explosionDamage, explosionRadius, d), "Grenade", center, AIViewID, isFromBot, team, false);
  }
}

void zt_ExplosionDamage::PushBodies() {
  // The radius is a divisor in the fall-off below, so it must be positive.
  if (explosionForce <= 0.0f || explosionRadius <= 0.0f) return;
  const platform::Vec3 center = transform().position();
  std::set<platform::Rigidbody*> pushed;
  for (platform::Collider* collider :
       platform::PhysicsWorld::Of(device()).OverlapSphere(center, explosionRadius, platform::kAllLayers, platform::QueryTriggerInteraction::Ignore)) {
    platform::Rigidbody* body = collider->attachedRigidbody();
    // A body with several colliders is pushed once, by whichever comes first.
    if (!body || body->isKinematic() || !pushed.insert(body).second) continue;
    const platform::Vec3 away = body->position() - center;
    const float d = glm::length(away);
    // A body at the very centre has no direction away from it and is pushed straight up.
    const platform::Vec3 dir = d > 1e-4f ? away / d : platform::Vec3{0.0f, 1.0f, 0.0f};
    // With radius 50, a body 20 away gets 0.6 of the force, so 10 becomes 6. The floor at 0 stops
    // a body whose collider reaches in from outside being pulled toward the centre.
    const float falloff = std::max(0.0f, (explosionRadius - d) / explosionRadius);
    body->AddForce(dir * (explosionForce * falloff), platform::ForceMode::Impulse);
  }
}

void zt_ExplosionDamage::ShakeLocalCamera() {
  zt_GameManager* gm = zt_GameManager::Instance();
  platform::GameObject* local = gm ? gm->LocalPlayer.get() : nullptr;
  // Only distance counts from here on; a wall does not stop the shake.
  if (!local) return;
  if (glm::length(local->transform().position() - transform().position()) <= explosionRadius)
    zt_EventHandler::DoPlayerCameraShake(shakerPresent, "shakerKey", 1.0f);
}
