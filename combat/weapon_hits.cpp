/*
 * Turns a collider that was hit into a call on whatever takes its damage, and answers the
 * questions around a shot: does it stop here, who fired, and whose side is the target on. The
 * three Hit functions return false when they find no receiver, leaving the caller to decide what
 * the hit means. No state is kept here; the attacker and the game mode are read afresh from the
 * current device, its network bridge and the game manager.
 */
#include "combat/weapon_hits.h"

#include "combat/body_part.h"
#include "combat/player_health_manager.h"
#include "combat/weapon_seams.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace zt_WeaponHits {

bool StopsPlayerShot(const platform::RaycastHit& hit, const platform::GameObject* shooter) {
  if (!hit.gameObject) return false;
  // The comparison is with the hit's root, so `shooter` has to be the root object; passing a child
  // would let the shooter's own colliders stop the shot.
  if (shooter && &hit.root().gameObject() == shooter) return false;
  return !hit.gameObject->CompareTag("Player");
}

Attacker LocalAttacker() {
  Attacker a;
  platform::Device& device = platform::Device::Current();
  if (auto* bridge = platform::NetworkBridge::Find(device)) a.name = bridge->client().Nickname();
  // The device's name stands in when there is no bridge or the nickname is empty.
  if (a.name.empty()) a.name = device.name();
  a.viewID = zt_GameManager::statics().LocalPlayerViewID;
  if (zt_GameManager* gm = zt_GameManager::Instance()) a.team = gm->LocalPlayerTeam;
  return a;
}

bool IsFreeForAll() {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  // Outside a room there are no sides, so everyone counts as a foe.
  if (!bridge || !bridge->client().InRoom()) return true;
  return zt_Extensions::GetGameMode(bridge->client().CurrentRoom()) == GameMode::FFA;
}

bool HitBodyPart(platform::GameObject& hitObject, float damage, const std::string& from, const platform::Vec3& direction, int gunID) {
  auto* part = hitObject.GetComponent<zt_BodyPart>();
  if (!part) return false;
  part->GetDamage(damage, from, DamageCause::Player, direction, gunID);
  return true;
}

bool HitPlayerFromBot(platform::GameObject& hitObject, float damage, const std::string& botName, const platform::Vec3& direction, int gunID) {
  // The collider's own object is asked first, then its root, so the health may sit on either.
  auto* health = hitObject.GetComponent<zt_PlayerHealthManager>();
  if (!health) health = hitObject.transform().root().gameObject().GetComponent<zt_PlayerHealthManager>();
  if (!health) return false;
  DamageData record;
  record.Damage = damage;
  record.Direction = direction;
  record.Cause = DamageCause::Bot;
  record.From = botName;
  record.GunID = gunID;
  health->GetDamage(record);
  return true;
}

bool HitBot(platform::GameObject& hitObject, int damage, const std::string& weaponName, const platform::Vec3& direction, const Attacker& attacker) {
  // The bot's health sits on its root; a hit box on the collider answers when there is none.
  platform::GameObject& root = hitObject.transform().root().gameObject();
  zt_IBotHitTarget* target = root.GetComponent<zt_IBotHitTarget>();
  if (!target) target = hitObject.GetComponent<zt_IBotHitTarget>();
  if (!target) return false;
  // The final false is the head flag: this path reports no head shots.
  target->DoDamage(damage, weaponName, direction, attacker.viewID, attacker.fromBot, attacker.team, false);
  return true;
}

std::optional<Team> TeamOf(platform::GameObject& hitObject) {
  platform::GameObject& root = hitObject.transform().root().gameObject();
  if (auto* member = root.GetComponent<zt_ITeamMember>()) return member->MemberTeam();
  if (auto* view = root.GetComponent<platform::NetworkView>())
    if (const auto owner = view->Owner()) return zt_Extensions::GetPlayerTeam(owner);
  return std::nullopt;
}

}  // namespace zt_WeaponHits
