#pragma once
// What a simulated player does about things lying on the ground, through the keys a person uses:
// when hurt it heads for the nearest health kit, otherwise for a weapon lying close by that it does
// not carry; standing at a weapon with the prompt up it presses E; badly hurt with calls left it
// throws a call for an air drop (J). Runs in the device's scope.
#include <optional>

#include "platform/core/device.h"
#include "platform/core/math.h"
#include "platform/input/key_code.h"

namespace runner {

// Where to walk instead of toward the enemy while no enemy is in sight; nothing when there is no
// such kit or weapon.
std::optional<platform::Vec3> PickUpGoal(platform::GameObject& me);

class PickUpKeys {
 public:
  // Called every frame: presses a key for one frame and lets it go the next.
  void Act(platform::Device& device, platform::GameObject* me);

 private:
  platform::KeyCode down_ = platform::KeyCode::None;
};

}  // namespace runner
