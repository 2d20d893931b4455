#pragma once
// The record of one hit, passed by reference from whatever hurts a player (bullet, knife, explosion,
// damage area, fall, the suicide command) to the victim's health.
#include <cstdint>
#include <string>

#include "combat/damage_cause.h"
#include "platform/core/math.h"
#include "platform/net/room_view.h"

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
