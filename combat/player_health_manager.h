#pragma once
// A human player's health, on every copy of the player's character. The client that sees a hit
// sends one buffered "SyncDamage" to every copy; each copy applies it in the room's one order, so
// every copy reaches zero on the same call and runs the death; the victim's client counts the death
// and the client that sent the killing hit counts the kill.
//
// What keeps the copies equal to the owner:
// - Who hit is the sender the service stamps on "SyncDamage". A hit naming a player other than its
//   sender (or a bot, from anyone but the master client, which runs the bots) is refused on every
//   copy; the kill goes to the sending client, whatever the names on the wire.
// - Spawn protection is measured from the spawn's network time ("RpcSpawnProtection", sent by the
//   owner when the character appears, buffered) against each hit's network send time, so every copy,
//   a late joiner's included, decides alike.
// - Health changes only when a message is applied, in the room's order, on the owner too:
//   regeneration and pick-ups travel as "PickUpHealth" carrying the amount added (after the new
//   health the sender expects), so a hit that crosses a regeneration step is never lost on one copy
//   and kept on another.
#include <optional>
#include <string>
#include <vector>

#include "combat/body_part_manager.h"
#include "combat/damage_data.h"
#include "combat/health_readout.h"
#include "combat/player_messages.h"
#include "combat/weapon_seams.h"
#include "match/color.h"
#include "match/network_helper.h"
#include "match/ui_references.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "runtime/event_records.h"


// The bot roster, which lives in a subsystem built on top of this one: a bot's kill, credited by
// the victim's client. Whoever assembles the device binds it (device.Bind<zt_IBotKillCredit>).
class zt_IBotKillCredit {
 public:
  virtual ~zt_IBotKillCredit() = default;
  virtual void SetBotKill(const std::string& botName) = 0;
};

// Colour by health fraction, interpolated between keys sorted by time.
struct zt_HealthGradient {
  struct Key {
    float time = 0.0f;
    Color color{1.0f};
  };
  std::vector<Key> keys{{0.0f, Color(1.0f, 0.0f, 0.0f, 1.0f)}, {0.5f, Color(1.0f, 0.92f, 0.016f, 1.0f)}, {1.0f, Color(0.0f, 1.0f, 0.0f, 1.0f)}};
  Color Evaluate(float t) const;
};

class zt_PlayerHealthManager : public zt_NetworkHelper, public zt_ManagedUpdate, public zt_HealthReadout {
 public:
  static constexpr int kFallWeaponID = 103;
  static constexpr float kSuicideDamage = 500.0f;

  // --- designer set-up ---
  bool DamageEnabled = true;
  float health = 100.0f;
  float maxHealth = 100.0f;
  float StartRegenerateIn = 4.0f;
  float RegenerationSpeed = 3.0f;
  int SpawnProtectedTime = 3;
  float DeathIconShowTime = 5.0f;
  std::string DeathIcon = "deathicon";
  zt_HealthGradient HealthColorGradient;
  ShakerPresent damageShakerPresent;
  std::vector<std::string> HitsSound{"hit"};
  std::vector<std::string> InjuredSounds{"injured"};
  platform::Ref<zt_BodyPartManager> BodyManager;
  // The third-person weapon the replication component shows; it stays in the ragdoll's hand.
  platform::Ref<platform::GameObject> ThirdPersonWeaponRoot;

  // --- run time ---
  bool dead = false;
  std::string lastDamageGiverActor;
  int lastDamageGiverActorNumber = 0;  // the stamped sender of the last damage applied
  bool HealthRegeneration = true;
  float TimeToRegenerate = 4.0f;
  int protecTime = 3;
  int m_RepetingDamage = 1;
  std::optional<DamageData> RepetingDamageInfo;
  float damageAlphaValue = 0.0f;
  double nextHealthSend = 0.0;
  bool isSuscribed = false;
  Color CurColor{0.0f, 0.0f, 0.0f, 1.0f};

  // --- what the owner's screen and the copies show ---
  zt_TextWidget HealthTextUI;
  float HealthBarFill = 1.0f;
  Color HealthBarColor{1.0f};
  float damageOverlayAlpha = 0.0f;
  zt_TextWidget SpawnProtectionCounter;
  platform::Vec3 DamageIndicatorTarget{0.0f};
  int hitReactions = 0;      // the hit reaction animation played on this copy
  int hitMarkers = 0;        // the crosshair hit marker shown for this copy
  bool deathIconShown = false;
  // Regeneration earned on the owner and not yet sent.
  float pendingRegeneration = 0.0f;

  // --- entry points ---
  void GetDamage(const DamageData& damageData);
  void GetFallDamage(float damage);
  void DoRepetingDamage(int damage, float each, std::optional<DamageData> info);
  void CancelRepetingDamage();
  void Suicide();
  void OnPickUp(int amount);
  bool isProtectionEnable() const;
  // The spawn's network time is known on this copy (until then every hit counts as protected).
  bool spawnTimeKnown() const { return spawnTimeKnown_; }
  double spawnServerTime() const { return spawnServerTime_; }

  bool isOwner() const;
  float CurrentHealth() const override { return health; }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Resolution; }
  void OnUpdate() override;

 private:
  void SyncDamage(const zt_SyncDamageMessage& m, const platform::RpcInfo& info);
  void PickUpHealth(const zt_PickUpHealthMessage& m);
  void RpcSyncHealth(const zt_SyncHealthMessage& m);
  void RpcSpawnProtection(const zt_SpawnProtectionMessage& m, const platform::RpcInfo& info);
  // Why a "SyncDamage" must be refused on every copy; empty when it may be applied.
  std::string RefusalOf(const zt_SyncDamageMessage& m, const platform::RpcInfo& info) const;
  bool ProtectedAt(double serverTime) const;
  void SendDamage(const DamageData& data);
  void Die(const zt_SyncDamageMessage& m, int senderActor);
  void AddKill(bool isHeadshot, const std::string& weaponName, int gunID, const std::string& victimName);
  void UpdateHealthDisplay();
  void DamageOverlay();
  void Regenerate();
  void RefreshDamageEnabled();
  void ProtectionTick();
  void PlayHitReaction() { ++hitReactions; }
  void DestroyDeadPlayer();
  std::string VictimName() const;

  bool spawnTimeKnown_ = false;
  double spawnServerTime_ = 0.0;
  bool roundEnded_ = false;
  platform::Subscription pickUp_, roundEnd_, damage_, entered_;
};
