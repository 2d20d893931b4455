#pragma once
// The blast left by a frag grenade (or the landing of an air-dropped kit): on the client whose
// explosion is real (the thrower's, or the master client's for bots) it hurts every player and bot
// in the radius that it can see, less with distance, pushes loose rigid bodies away, shakes the
// local camera when it is close, and removes itself a moment later. Network copies only show.
#include <string>

#include "match/match_enums.h"
#include "match/network_helper.h"
#include "platform/core/math.h"
#include "runtime/event_records.h"

namespace platform {
class GameObject;
}

namespace zt_ExplosionMath {
// Linear fall-off: full damage at the centre, none at the edge or beyond, cut toward zero to a
// whole number. A radius that is not positive hurts nobody.
int DistanceDamage(float explosionDamage, float explosionRadius, float distance);
}  // namespace zt_ExplosionMath

class zt_ExplosionDamage : public zt_NetworkHelper {
 public:
  enum class ExplosionType : int { Normal = 0, Shake = 1 };

  ExplosionType m_Type = ExplosionType::Normal;
  float explosionDamage = 50.0f;
  float explosionRadius = 50.0f;
  // Impulse given at the centre to a dynamic rigid body in the radius, falling off like the damage.
  float explosionForce = 10.0f;
  float DisappearIn = 3.0f;
  ShakerPresent shakerPresent;
  int WeaponID = 0;
  bool isNetwork = false;
  bool isFromBot = false;
  int AIViewID = 0;
  std::string BotName;
  Team AITeam = Team::None;

  void AISetUp(int viewID, Team team, const std::string& botName);

  // Whether a ray from the explosion (raised by `offset`) toward the target (raised alike) first
  // meets something whose root object is the target.
  bool ExplosionCanHitTarget(const platform::GameObject& target, float offset) const;

  void Start() override;

 private:
  bool CanSee(const platform::GameObject& target) const;
  void DamagePlayers();
  void DamageBots();
  void PushBodies();
  void ShakeLocalCamera();
};
