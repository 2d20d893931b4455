#pragma once
// A pad in the map that throws a player who steps on it into the air.
#include <string>

#include "match/map_data.h"
#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

class zt_JumpPlatform : public platform::Component, public platform::TriggerListener {
 public:
  static constexpr const char* kPlayerTag = "Player";

  float JumpForce = 12.f;  // vertical speed given to the player
  std::string JumpSound;   // played at the pad; none when empty

  void OnTriggerEnter(platform::Collider& other) override;

  // Gives a placed jump-platform object its trigger and the component.
  static zt_JumpPlatform& Equip(platform::GameObject& pad, const MapJumpPlatform& record);
};
