#pragma once
// A bot's health on every client. Whoever's bullet, knife, explosion or fire touches the bot sends
// one "RpcDoDamage" that every client applies in the order received, so every copy dies on the
// same call; the death credits the kill, feeds the kill feed and the statistics, and hands the bot
// to the roster for respawn and to the brain for removal.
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
  void BindRpcs();
  void ApplyDamage(int damage, const std::string& weaponName, const platform::Vec3& direction, int viewID, bool fromBot, bool ishead);
  void Death(const std::string& weaponName, const platform::Vec3& direction, int viewID, bool fromBot, bool ishead);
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
