#pragma once
// The record of one hit, passed by reference from whatever hurts a player (bullet, knife, explosion,
// damage area, fall, the suicide command) to the victim's health, and its encoding as the arguments
// of the remote call "SyncDamage" that every copy of the victim applies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "combat/damage_cause.h"
#include "platform/core/math.h"
#include "platform/net/room_view.h"
#include "platform/net/value.h"

struct DamageData {
  float Damage = 10.0f;
  // Nickname of the player (or name of the bot) that caused the damage; it is what the kill feed
  // shows. Credit for a kill goes to the client that sent the hit, never to whoever owns this name.
  std::string From;
  DamageCause Cause = DamageCause::Player;
  // World position the damage came from: the damage indicator points at it, a ragdoll is pushed
  // from it.
  platform::Vec3 Direction{0.0f};
  bool isHeadShot = false;
  int GunID = 0;
  // The attacking networking player, when the caller knows it (bots); the player path sends the
  // local player instead.
  platform::net::Player Actor;
};

// True for the integers DamageCause defines (2 is a gap, not a cause).
bool zt_IsDamageCause(std::int32_t value);
// "Player", "Bot", "Explosion", "FallDamage", "Self", "Map", "Fire"; other values as their number.
std::string zt_DamageCauseName(DamageCause cause);

// "SyncDamage" as it travels: damage float, killer string, cause int, direction vector, head shot
// bool, weapon id int, sender networking player.
struct zt_SyncDamageMessage {
  static constexpr std::string_view kMethod = "SyncDamage";

  float damage = 0.0f;
  std::string killer;
  DamageCause cause = DamageCause::Player;
  platform::Vec3 direction{0.0f};
  bool isHeatShot = false;
  int weaponID = 0;
  int senderActor = 0;  // as the sender wrote it; receivers trust only the service's stamp

  static zt_SyncDamageMessage From(const DamageData& data, int senderActor);
  platform::net::ValueList Encode() const;
  // Empty, with the reason in error (naming the argument), when the arguments are not a well-formed
  // "SyncDamage": wrong count or types, an unknown cause, or a damage that is not a finite number
  // of at least zero.
  static std::optional<zt_SyncDamageMessage> Decode(const platform::net::ValueList& args, std::string& error);
};
