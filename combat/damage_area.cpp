/*
 * Turns trigger contacts into burns and countdowns. In zt_DamageArea an entering collider is
 * resolved to a character or a bot and counted per victim; the first one starts the burn and the
 * last exit ends it. Repeating damage to players runs in their health component and is only
 * started and cancelled from here, while bots are burnt by the area's own timers. A thrown area
 * needs SetInfo before contacts arrive, or it acts as one placed in the map. zt_DeathZone follows
 * one victim at a time and ticks once a second until exit or suicide.
 */
#include "combat/damage_area.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "combat/body_part.h"
#include "combat/player_health_manager.h"
#include "combat/weapon_seams.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"

namespace {
constexpr const char* kPlayerTag = "Player";
constexpr const char* kBotTag = "AI";

zt_PlayerHealthManager* CharacterHealth(platform::Collider& other) {
  platform::GameObject& o = other.gameObject();
  if (o.CompareTag(kPlayerTag)) return o.GetComponent<zt_PlayerHealthManager>();
  // A team-mate's copy has its capsule switched off; its hit boxes still stand in the fire.
  if (auto* part = o.GetComponent<zt_BodyPart>()) return part->HealtScript.get();
  return nullptr;
}
}  // namespace

// --- zt_DamageArea ---

void zt_DamageArea::SetInfo(const std::string& from, bool network) {
  // OnDisable drops the record but leaves isPlayerCaused set, so an area that is enabled again
  // needs a new SetInfo to name its thrower.
  isPlayerCaused = true;
  isNetwork = network;
  DamageData info;
  if (auto* c = client(); c && c->InRoom()) info.Actor = c->LocalPlayer();
  info.Cause = DamageCause::Player;
  info.From = from;
  cacheInformation = info;
}

zt_PlayerHealthManager* zt_DamageArea::HurtablePlayer(platform::Collider& other) const {
  zt_PlayerHealthManager* health = CharacterHealth(other);
  if (!health) return nullptr;
  if (isPlayerCaused) return isNetwork ? nullptr : health;
  return health->isOwner() ? health : nullptr;
}

platform::GameObject* zt_DamageArea::HurtableBot(platform::Collider& other) const {
  // Areas placed in the map leave bots alone. The root stands for the bot, so all its colliders
  // share one entry in AIHitted.
  if (!isPlayerCaused || isNetwork || !other.gameObject().CompareTag(kBotTag)) return nullptr;
  platform::GameObject& root = other.transform().root().gameObject();
  return root.GetComponent<zt_IBotHitTarget>() ? &root : nullptr;
}

DamageData zt_DamageArea::FireRecord() {
  DamageData record = cacheInformation.value_or(DamageData{});
  record.Direction = transform().position();
  if (const zt_GameData* data = zt_GameData::Instance()) {
    const int id = data->GetWeaponID(kMolotovName);
    if (id >= 1) record.GunID = id;
  }
  record.Damage = static_cast<float>(Damage);
  return record;
}

void zt_DamageArea::OnTriggerEnter(platform::Collider& other) {
  if (zt_PlayerHealthManager* health = HurtablePlayer(other)) {
    Arrive(*health, false);
    return;
  }
  if (platform::GameObject* root = HurtableBot(other)) {
    BotBurn& burn = AIHitted[root];
    // A bot destroyed inside may never have sent its exits; the old count would keep a new bot at
    // the same address from reaching 1 and burning.
    if (!burn.root) burn.colliders = 0;
    if (++burn.colliders == 1) {
      burn.root = platform::Ref<platform::GameObject>(*root);
      BurnBot(*root);
      // The address in the name gives each bot its own timer to cancel. The callback looks the bot
      // up again and checks the reference, so a tick after its destruction does nothing. The first
      // hit is dealt above; the next comes a second later.
      InvokeRepeating("BotBurn" + std::to_string(reinterpret_cast<std::uintptr_t>(root)), [this, key = static_cast<const void*>(root)] {
        auto it = AIHitted.find(key);
        if (it != AIHitted.end() && it->second.root) BurnBot(*it->second.root);
      }, kRepeatEvery, kRepeatEvery);
    }
  }
}

// The scan counts as one more collider: a character touched by two hit boxes and also found by the
// scan stands at 3 and burns until all three are gone. Only the step to 1 starts the damage.
void zt_DamageArea::Arrive(zt_PlayerHealthManager& health, bool byScan) {
  PlayerBurn& burn = AllHitted[&health];
  if (!burn.health) burn = PlayerBurn{};  // a character destroyed inside never left
  if (byScan) burn.foundByScan = true;
  if (++burn.colliders > 1) return;
  burn.health = platform::Ref<zt_PlayerHealthManager>(health);
  EnterPlayer(health);
}

void zt_DamageArea::Depart(zt_PlayerHealthManager& health, bool byScan) {
  auto it = AllHitted.find(&health);
  // Exits also arrive for characters that were never let in, such as one this client may not hurt,
  // so a missing entry is normal.
  if (it == AllHitted.end()) return;
  if (byScan) it->second.foundByScan = false;
  if (--it->second.colliders > 0) return;
  AllHitted.erase(it);
  if (m_Type == AreaType::Repeting) health.CancelRepetingDamage();
}

void zt_DamageArea::FixedUpdate() {
  if (isPlayerCaused && !isNetwork) ScanCapsuleless();
}

void zt_DamageArea::ScanCapsuleless() {
  auto* trigger = GetComponent<platform::Collider>();
  if (!trigger || !trigger->isInWorld()) return;
  // A character counts as inside when its position lies in the trigger's axis-aligned box, edges
  // included, whatever the trigger's own shape.
  const platform::Bounds box = trigger->bounds();
  for (zt_PlayerHealthManager* health : device().scene().FindObjectsOfType<zt_PlayerHealthManager>()) {
    auto* capsule = health->GetComponent<platform::CharacterController>();
    auto it = AllHitted.find(health);
    const bool scanned = it != AllHitted.end() && it->second.health && it->second.foundByScan;
    if (capsule && capsule->isInWorld()) {
      if (scanned) Depart(*health, true);  // the capsule speaks for it again
      continue;
    }
    const platform::Vec3 p = health->transform().position();
    const bool inside = !health->isDestroyPending() && glm::all(glm::greaterThanEqual(p, box.min)) && glm::all(glm::lessThanEqual(p, box.max));
    if (inside && !scanned)
      Arrive(*health, true);
    else if (!inside && scanned)
      Depart(*health, true);
  }
}

void zt_DamageArea::EnterPlayer(zt_PlayerHealthManager& health) {
  if (m_Type == AreaType::OneTime) {
    // A thrown one-time area keeps the thrower's name so the burn is still the thrower's kill.
    DamageData record = isPlayerCaused ? FireRecord() : DamageData{};
    // A map area begins with a default record whose Damage is 10, so amount and position are
    // filled in for both kinds; the cause becomes Fire in place of the Player that SetInfo stored.
    record.Damage = static_cast<float>(Damage);
    record.Direction = transform().position();
    record.Cause = DamageCause::Fire;
    health.GetDamage(record);
    return;
  }
  if (isPlayerCaused)
    health.DoRepetingDamage(Damage, kRepeatEvery, FireRecord());
  else
    health.DoRepetingDamage(Damage, kRepeatEvery, std::nullopt);
}

void zt_DamageArea::BurnBot(platform::GameObject& root) {
  zt_IBotHitTarget* bot = root.GetComponent<zt_IBotHitTarget>();
  if (!bot) return;
  Team team = Team::None;
  if (auto* c = client(); c && c->InRoom()) team = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
  bot->DoDamage(Damage, kMolotovName, transform().position(), zt_GameManager::statics().LocalPlayerViewID, false, team, false);
}

void zt_DamageArea::OnTriggerExit(platform::Collider& other) {
  if (zt_PlayerHealthManager* health = CharacterHealth(other)) {
    Depart(*health, false);
    return;
  }
  if (!other.gameObject().CompareTag(kBotTag)) return;
  platform::GameObject* root = &other.transform().root().gameObject();
  auto it = AIHitted.find(root);
  if (it == AIHitted.end() || --it->second.colliders > 0) return;
  AIHitted.erase(it);
  CancelInvoke("BotBurn" + std::to_string(reinterpret_cast<std::uintptr_t>(root)));
}

void zt_DamageArea::StopAll() {
  for (auto& [key, burn] : AllHitted)
    if (burn.health && m_Type == AreaType::Repeting) burn.health->CancelRepetingDamage();
  AllHitted.clear();
  for (auto& [key, burn] : AIHitted) CancelInvoke("BotBurn" + std::to_string(reinterpret_cast<std::uintptr_t>(key)));
  AIHitted.clear();
}

void zt_DamageArea::OnDisable() {
  zt_NetworkHelper::OnDisable();
  // The players' repeating damage is not a timer of this area, so it has to be cancelled
  // explicitly when the fire goes away.
  StopAll();
  cacheInformation.reset();
}

// --- zt_DeathZone ---

std::string zt_DeathZone::WarningText(const std::string& message, int countDown) {
  char digits[16];
  // Pads to two digits, so 5 becomes 05. Sixteen bytes hold the longest 32-bit value, 11
  // characters and the terminator.
  std::snprintf(digits, sizeof digits, "%02d", countDown);
  return message + "<color=red><size=25>" + digits + "</size>s</color>";
}

void zt_DeathZone::Awake() {
  zt_NetworkHelper::Awake();
  CountDown = TimeToDeath;
  auto* collider = GetComponent<platform::Collider>();
  if (!collider) {
    device().log().Warning("This Go " + gameObject().name() + " need have a collider");
    device().scene().Destroy(*this);
    return;
  }
  collider->SetIsTrigger(true);
}

// Checks tag and ownership only; OnTriggerEnter tests the health itself, so a character that died
// inside can still stop the countdown on its way out.
zt_PlayerHealthManager* zt_DeathZone::LocalLivingCharacter(platform::Collider& other) const {
  if (!other.gameObject().CompareTag(kPlayerTag)) return nullptr;
  auto* health = other.gameObject().GetComponent<zt_PlayerHealthManager>();
  return health && health->isOwner() ? health : nullptr;
}

void zt_DeathZone::OnTriggerEnter(platform::Collider& other) {
  zt_PlayerHealthManager* health = LocalLivingCharacter(other);
  if (!health || health->health <= 0.0f || mOn) return;
  victim_ = platform::Ref<zt_PlayerHealthManager>(*health);
  CountDown = TimeToDeath;
  KillZoneUI.shown = true;
  KillZoneUI.text = WarningText(CustomMessage, CountDown);
  mOn = true;
  // With TimeToDeath 5 the text shows 05 at once, 04 after one second and 00 after five, when Step
  // kills the victim.
  InvokeRepeating("CountDownStep", [this] { Step(); }, 1.0, 1.0);
}

void zt_DeathZone::Step() {
  CountDown -= 1;
  KillZoneUI.text = WarningText(CustomMessage, CountDown);
  if (CountDown > 0) return;
  if (victim_) victim_->Suicide();
  Stop();
}

void zt_DeathZone::Stop() {
  CancelInvoke("CountDownStep");
  CountDown = TimeToDeath;
  KillZoneUI.shown = false;
  mOn = false;
  victim_ = {};
}

void zt_DeathZone::OnTriggerExit(platform::Collider& other) {
  if (LocalLivingCharacter(other) && mOn) Stop();
}
