#pragma once
// A bot's health on every client. Whoever's bullet, knife, explosion or fire touches the bot sends
// one hit (zt_BotDamageMessage) that every client applies in the order received, so every copy dies
// on the same call; the death credits the kill to the hit's sender, feeds the kill feed and the
// statistics, and hands the bot to the roster for respawn and to the brain for removal.
#include <optional>
#include <string>

#include "combat/damage_data.h"
#include "combat/health_readout.h"
#include "combat/weapon_seams.h"
#include "match/network_helper.h"
#include "platform/core/object_ref.h"

class zt_AIShooterAgent;
class zt_AIMananger;
class zt_AIAnimation;

namespace zt_BotHealthMath {
// The health left after a hit. A negative hit heals nobody, and the sum saturates instead of
// wrapping around however far past the bounds either number lies.
int AfterHit(int health, int damage);
}  // namespace zt_BotHealthMath

class zt_AIShooterHealth : public zt_NetworkHelper, public zt_IBotHitTarget, public zt_HealthReadout, public zt_ITeamMember {
 public:
  int Health = 100;
  std::string DeathIcon;
  int LastActorEnemy = -1;
  int m_RepetingDamage = 1;
  std::optional<DamageData> RepetingDamageInfo;

  void DoDamage(int damage, const std::string& wn, const platform::Vec3& direction, int vi, bool fromBot, Team team, bool ishead) override;
  void DoRepetingDamage(int damage, int each, const std::optional<DamageData>& info);
  void CancelRepetingDamage();
  void SendHealthTo(const platform::net::Player& player);

  float CurrentHealth() const override { return static_cast<float>(Health); }
  Team MemberTeam() const override;

  void Awake() override;

 private:
  // Who dealt a hit, as this client sees it.
  struct Attacker {
    int viewID = -1;  // the shooting bot's view, or the hitting player's body; -1: none known
    bool fromBot = false;
    bool byLocalPlayer = false;  // this client's own player dealt it: the kill is credited here
  };

  void BindRpcs();
  // The body of the player behind a hit: the view the call names when it is one of that player's
  // own, otherwise that player's body in the scene (-1 when there is none).
  int PlayerViewOf(int actor, int namedView) const;
  void ApplyDamage(int damage, const std::string& weaponName, const platform::Vec3& direction, const Attacker& from, bool ishead);
  void Death(const std::string& weaponName, const platform::Vec3& direction, const Attacker& from, bool ishead);
  void RepeatedHit();
  bool IsMaster() const;

  platform::Ref<zt_AIShooterAgent> agent_;
  platform::Ref<zt_AIAnimation> animation_;
};

// The collider on one bone of a bot's ragdoll: a hit on it is a hit on the bot, a head hit always
// takes 100.
class zt_AIHitBox : public platform::Component, public zt_IBotHitTarget {
 public:
  platform::Ref<zt_AIShooterHealth> AI;
  platform::Ref<platform::Component> m_Collider;
  bool isHead = false;

  void DoDamage(int damage, const std::string& wn, const platform::Vec3& direction, int viewID, bool fromBot, Team team, bool head = false) override;
};
