#include "combat/damage_data.h"

#include <cmath>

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
  m.senderActor = senderActor;
  return m;
}

platform::net::ValueList zt_SyncDamageMessage::Encode() const {
  using platform::net::Value;
  return {Value(damage),    Value(killer),   Value(static_cast<std::int32_t>(cause)), Value(direction),
          Value(isHeatShot), Value(weaponID), Value::Player(senderActor)};
}

std::optional<zt_SyncDamageMessage> zt_SyncDamageMessage::Decode(const platform::net::ValueList& args, std::string& error) {
  if (args.size() != 7) {
    error = "SyncDamage: expected 7 arguments, got " + std::to_string(args.size());
    return std::nullopt;
  }
  zt_SyncDamageMessage m;
  std::int32_t cause = 0;
  platform::net::PlayerRef sender;
  if (!args[0].TryGetFloat(m.damage)) {
    error = "SyncDamage: 'damage' must be a float, got " + args[0].ToString();
    return std::nullopt;
  }
  if (!std::isfinite(m.damage) || m.damage < 0.0f) {
    error = "SyncDamage: 'damage' must be a finite number of at least 0, got " + args[0].ToString();
    return std::nullopt;
  }
  if (!args[1].TryGetString(m.killer)) {
    error = "SyncDamage: 'killer' must be a string, got " + args[1].ToString();
    return std::nullopt;
  }
  if (!args[2].TryGetInt(cause) || !zt_IsDamageCause(cause)) {
    error = "SyncDamage: 'cause' must be a known damage cause, got " + args[2].ToString();
    return std::nullopt;
  }
  m.cause = static_cast<DamageCause>(cause);
  if (!args[3].TryGetVec3(m.direction)) {
    error = "SyncDamage: 'm_direction' must be a vector, got " + args[3].ToString();
    return std::nullopt;
  }
  if (!args[4].TryGetBool(m.isHeatShot)) {
    error = "SyncDamage: 'isHeatShot' must be a bool, got " + args[4].ToString();
    return std::nullopt;
  }
  if (!args[5].TryGetInt(m.weaponID)) {
    error = "SyncDamage: 'weaponID' must be an int, got " + args[5].ToString();
    return std::nullopt;
  }
  if (!args[6].TryGetPlayer(sender)) {
    error = "SyncDamage: 'm_sender' must be a player, got " + args[6].ToString();
    return std::nullopt;
  }
  m.senderActor = sender.actorNumber;
  return m;
}
