#pragma once
// Volumes that hurt: a burning area (left by a fire bomb, or placed by a level designer) that
// damages whoever stands in it, once on entry or every second while inside, and an out-of-bounds
// zone that kills the local player after a countdown unless it leaves in time.
//
// Who may be hurt from this client: an area placed in the map hurts only the characters this
// client owns (every client runs its own copy of the map, so hurting copies too would count every
// hit once per client); a thrown fire area hurts every character and bot inside it, but only on the
// thrower's client — copies elsewhere only show — and the hits carry the thrower's name so the kill
// is credited to the thrower and the friendly-fire rule of the victim's health applies.
#include <map>
#include <optional>
#include <string>

#include "combat/damage_data.h"
#include "match/network_helper.h"
#include "match/ui_references.h"
#include "platform/core/object_ref.h"
#include "platform/physics/physics_types.h"

class zt_PlayerHealthManager;
class zt_IBotHitTarget;
namespace platform {
class Collider;
}

class zt_DamageArea : public zt_NetworkHelper, public platform::TriggerListener {
 public:
  enum class AreaType : int { Repeting = 0, OneTime = 1 };
  static constexpr const char* kMolotovName = "Molotov";
  static constexpr float kRepeatEvery = 1.0f;

  AreaType m_Type = AreaType::OneTime;
  int Damage = 5;
  bool isPlayerCaused = false;
  std::optional<DamageData> cacheInformation;
  bool isNetwork = false;

  // A fire area thrown by `from` (a nickname, or a bot's name for a bot's throw).
  void SetInfo(const std::string& from, bool isNetwork);

  // The player healths and bots burning in this area right now.
  std::size_t BurningPlayers() const { return AllHitted.size(); }
  std::size_t BurningBots() const { return AIHitted.size(); }

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  void FixedUpdate() override;
  void OnDisable() override;

 private:
  struct BotBurn {
    platform::Ref<platform::GameObject> root;
    int colliders = 0;
  };
  struct PlayerBurn {
    platform::Ref<zt_PlayerHealthManager> health;
    int colliders = 0;
    bool foundByScan = false;
  };

  // The character health a collider belongs to (its capsule or one of its hit boxes) when this
  // client may hurt it from this area; null otherwise.
  zt_PlayerHealthManager* HurtablePlayer(platform::Collider& other) const;
  platform::GameObject* HurtableBot(platform::Collider& other) const;
  void EnterPlayer(zt_PlayerHealthManager& health);
  void Arrive(zt_PlayerHealthManager& health, bool byScan);
  void Depart(zt_PlayerHealthManager& health, bool byScan);
  // Copies whose capsule is switched off (team-mates) are invisible to triggers; a thrown area
  // looks for them itself.
  void ScanCapsuleless();
  void BurnBot(platform::GameObject& root);
  DamageData FireRecord();
  void StopAll();

  // A character or bot is inside while any of its colliders is; keyed by identity so several hit
  // boxes start one burn.
  std::map<const void*, PlayerBurn> AllHitted;
  std::map<const void*, BotBurn> AIHitted;
};

class zt_DeathZone : public zt_NetworkHelper, public platform::TriggerListener {
 public:
  int TimeToDeath = 5;
  std::string CustomMessage = "you're in a zone prohibited \n returns to the playing area or die at \n";
  bool mOn = false;
  zt_TextWidget KillZoneUI;
  int CountDown = 5;

  // The warning text for `countDown` seconds left.
  static std::string WarningText(const std::string& message, int countDown);

  void Awake() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

 private:
  zt_PlayerHealthManager* LocalLivingCharacter(platform::Collider& other) const;
  void Step();
  void Stop();
  platform::Ref<zt_PlayerHealthManager> victim_;
};
