/*
 * Checks and names damage causes, and packs a DamageData into the message that describes a hit.
 */
#include "combat/damage_data.h"

#include "combat/player_messages.h"

bool zt_IsDamageCause(std::int32_t value) {
  switch (static_cast<DamageCause>(value)) {
    case DamageCause::Player:
    case DamageCause::Bot:
    case DamageCause::Explosion:
    case DamageCause::FallDamage:
    case DamageCause::Self:
    case DamageCause::Map:
    case DamageCause::Fire: return true;
  }
  // The switch has no default, so 2 and every other unlisted integer end up here; the cast is well
  // defined because the enum has a fixed underlying type.
  return false;
}

std::string zt_DamageCauseName(DamageCause cause) {
  switch (cause) {
    case DamageCause::Player: return "Player";
    case DamageCause::Bot: return "Bot";
    case DamageCause::Explosion: return "Explosion";
    case DamageCause::FallDamage: return "FallDamage";
    case DamageCause::Self: return "Self";
    case DamageCause::Map: return "Map";
    case DamageCause::Fire: return "Fire";
  }
  return std::to_string(static_cast<std::int32_t>(cause));
}

zt_SyncDamageMessage zt_SyncDamageMessage::From(const DamageData& data, int senderActor) {
  zt_SyncDamageMessage m;
  m.damage = data.Damage;
  m.killer = data.From;
  m.cause = data.Cause;
  m.direction = data.Direction;
  m.isHeatShot = data.isHeadShot;
  m.weaponID = data.GunID;
  // The sender comes from the argument; data.Actor is not carried over.
  m.sender = platform::net::PlayerRef{senderActor};
  return m;
}
