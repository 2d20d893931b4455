#pragma once
// Where a player's bullet or knife stroke becomes damage: one road for the local character's
// enemies, for every remote copy and for bots, decided by the tag of the collider hit ("BodyPart"
// hit boxes on the "Player" layer, "AI" bots), never by which client owns the target.
#include <optional>
#include <string>

#include "match/match_enums.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics_types.h"

namespace zt_WeaponHits {

// Who is shooting, as the damage model and bots need to hear it.
struct Attacker {
  std::string name;         // the local nickname, or the bot's name
  int viewID = -1;          // the local player's view, or the bot's
  Team team = Team::None;   // the local player's team, or the bot's
  bool fromBot = false;
};

// Whether a player's shot stops at this hit. The shooter's own colliders never stop it, and a
// character's movement capsule (tagged "Player") is looked through: it wraps the hit boxes, which are
// what a player's shot must reach, on every copy alike.
bool StopsPlayerShot(const platform::RaycastHit& hit, const platform::GameObject* shooter);

// The local player as an attacker (nickname, view, team of the running device).
Attacker LocalAttacker();
bool IsFreeForAll();

// A "BodyPart" hit box: its body part hands the hit to the character's health. False when the
// collider carries no body part.
bool HitBodyPart(platform::GameObject& hitObject, float damage, const std::string& from, const platform::Vec3& direction, int gunID);
// A bot's bullet on a character's "Player" collider: the character's health takes the hit as the
// bot's. False when the character has no health.
bool HitPlayerFromBot(platform::GameObject& hitObject, float damage, const std::string& botName, const platform::Vec3& direction, int gunID);
// An "AI" collider: the bot's health or, failing that, its hit box. False when it has neither.
bool HitBot(platform::GameObject& hitObject, int damage, const std::string& weaponName, const platform::Vec3& direction, const Attacker& attacker);
// The team of whatever `hitObject` belongs to: a zt_ITeamMember on its root, else the owner of the
// root's network view; nullopt when it cannot be told.
std::optional<Team> TeamOf(platform::GameObject& hitObject);

}  // namespace zt_WeaponHits
