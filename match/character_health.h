#pragma once
// The health of a character, as the objective modes need it: the master drops a flag whose carrier
// has fallen, and a player who has fallen stands in no point. Health lives in a subsystem built on
// top of this one; whoever assembles the device binds it (device.Bind<zt_ICharacterHealth>).
#include <optional>

namespace platform {
class GameObject;
}

class zt_ICharacterHealth {
 public:
  virtual ~zt_ICharacterHealth() = default;
  // Nothing when the character carries no health.
  virtual std::optional<float> HealthOf(const platform::GameObject& character) const = 0;
};

// Whether the character stands: without a bound health, or one on the character, it does.
bool zt_CharacterAlive(const platform::GameObject& character);
