/*
 * Keeps the copies of a character's health in step by sending hits, healing and spawn protection
 * as buffered calls. GetDamage, GetFallDamage and Suicide change no health themselves: the hit
 * they send is applied in SyncDamage, which checks the sender, subtracts the damage and calls Die
 * once less than 1 is left. The owner's copy also drives the screen, regenerates and reports its
 * own death, while a player's kill is credited on the killer's client through AddKill. Protection
 * is judged by server time, so the copies agree on which hits count.
 */
#include "combat/player_health_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "combat/kill_cam.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/kill_feed_message.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/physics/character_controller.h"
#include "platform/presentation/audio_source.h"
#include "platform/replication/network_bridge.h"
#include "runtime/event_handler.h"
#include "runtime/object_pooling.h"

namespace {

std::string WholeOrDecimal(float value) {
  // Whole values print as integers, so 100 gives 100. Others start with six decimals and lose the
  // trailing zeros: 0.25 goes from 0.250000 to 0.25.
  if (std::floor(value) == value) return std::to_string(static_cast<long long>(value));
  std::string s = std::to_string(value);
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// Without a game manager the match counts as running, so damage is not held back.
bool MatchWaits() {
  auto* gm = zt_GameManager::Instance();
  return gm && gm->GameMatchState == MatchState::Waiting;
}

}  // namespace

// Looks for the first key at or after t and blends from the one before it, so the keys must be
// sorted by time. Outside their range the nearest end colour holds.
Color zt_HealthGradient::Evaluate(float t) const {
  if (keys.empty()) return Color(1.0f);
  if (t <= keys.front().time) return keys.front().color;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      // For keys at 0.2 and 0.6, t = 0.3 gives a span of 0.4 and u = 0.25, a quarter of the way to
      // the later colour.
      const float u = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
      return keys[i - 1].color + (keys[i].color - keys[i - 1].color) * u;
    }
  }
  return keys.back().color;
}

bool zt_PlayerHealthManager::isOwner() const {
  platform::NetworkView* view = networkView();
  return view && view->isMine();
}

// The owner's nickname comes first; the object's name serves when there is no network view or no
// owner.
std::string zt_PlayerHealthManager::VictimName() const {
  platform::NetworkView* view = networkView();
  if (view)
    if (const auto owner = view->Owner()) return owner.NickName();
  return gameObject().name();
}

// --- lifecycle ---

void zt_PlayerHealthManager::Awake() {
  zt_NetworkHelper::Awake();
  if (!BodyManager) BodyManager = platform::Ref<zt_BodyPartManager>(gameObject().GetComponentInChildren<zt_BodyPartManager>(true));
  if (zt_GameData* data = zt_GameData::Instance()) HealthRegeneration = data->HealthRegeneration;
  protecTime = SpawnProtectedTime;
  TimeToRegenerate = StartRegenerateIn;
  // Buffered hits can reach a newcomer's copy in the frame it is made, before it starts: the full
  // health has to be in place before any of them is applied.
  health = maxHealth;
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_SyncDamageMessage>(*this, [this](const auto& m, const platform::RpcInfo& i) { SyncDamage(m, i); });
  view->RegisterRpc<zt_PickUpHealthMessage>(*this, [this](const auto& m, const platform::RpcInfo&) { PickUpHealth(m); });
  view->RegisterRpc<zt_SyncHealthMessage>(*this, [this](const auto& m, const platform::RpcInfo&) { RpcSyncHealth(m); });
  view->RegisterRpc<zt_SpawnProtectionMessage>(*this, [this](const auto& m, const platform::RpcInfo& i) { RpcSpawnProtection(m, i); });
  // Sent in the frame the character is made, right behind its creation in the room's order, so no
  // hit can be ordered between the two.
  if (view->isMine()) view->RPC(zt_SpawnProtectionMessage{SpawnProtectedTime}, platform::net::RpcTarget::AllBuffered);
}

void zt_PlayerHealthManager::OnEnable() {
  zt_NetworkHelper::OnEnable();
  // Each copy listens for the end of the round, not just the owner's. roundEnded_ is kept besides
  // DamageEnabled because RefreshDamageEnabled recomputes the latter on other players' copies and
  // would switch damage on again.
  roundEnd_ = zt_EventHandler::OnRoundEnd().Add([this] {
    roundEnded_ = true;
    DamageEnabled = false;
  });
  // The remaining subscriptions belong to the owner alone. If other copies made them too, one
  // pick-up or damage event would be handled once for each character in the scene.
  if (!isOwner()) return;
  if (platform::NetworkView* view = networkView()) zt_GameManager::statics().LocalPlayerViewID = view->viewId();
  pickUp_ = zt_EventHandler::onPickUpItem().Add([this](int amount) { OnPickUp(amount); });
  damage_ = zt_EventHandler::OnDamage().Add([this](const DamageData& d) { GetDamage(d); });
  entered_ = zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Add([this](const platform::net::Player& p) {
    if (platform::NetworkView* view = networkView()) view->RPC(zt_SyncHealthMessage{health}, p);
  });
  isSuscribed = true;
}

void zt_PlayerHealthManager::OnDisable() {
  zt_NetworkHelper::OnDisable();
  zt_EventHandler::OnRoundEnd().Remove(roundEnd_);
  // Tests what OnEnable actually subscribed rather than asking isOwner again, so the removals
  // match the additions even if the view is already gone.
  if (!isSuscribed) return;
  zt_EventHandler::onPickUpItem().Remove(pickUp_);
  zt_EventHandler::OnDamage().Remove(damage_);
  zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Remove(entered_);
  isSuscribed = false;
}

void zt_PlayerHealthManager::Start() {
  if (isConnected() && isOwner()) {
    zt_GameManager::statics().isLocalAlive = true;
    gameObject().SetName(LocalName());
    UpdateHealthDisplay();
  }
  if (protecTime >= 1) InvokeRepeating("ProtectionTick", [this] { ProtectionTick(); }, 1.0, 1.0);
}

// Once the spawn time is known, the counter follows the server clock, rounded up: spawned at 100
// with 5 seconds, at 102.3 there are 2.7 left and it shows 3. Before that it just drops by one per
// tick. Whether a hit counts is decided by ProtectedAt, which does not read protecTime.
void zt_PlayerHealthManager::ProtectionTick() {
  auto* c = client();
  if (spawnTimeKnown_ && c) {
    const double left = spawnServerTime_ + SpawnProtectedTime - c->ServerTime();
    protecTime = left > 0.0 ? static_cast<int>(std::ceil(left)) : 0;
  } else {
    protecTime = std::max(protecTime - 1, 0);
  }
  if (isOwner()) {
    SpawnProtectionCounter.shown = protecTime > 0;
    SpawnProtectionCounter.text = std::to_string(protecTime);
  }
  if (protecTime <= 0) CancelInvoke("ProtectionTick");
}

// Until the spawn message has arrived the character counts as protected, unless its protection
// time is zero. The end is exclusive: spawned at 100 with 5 seconds, a hit at 104.9 is ignored and
// one at 105 counts.
bool zt_PlayerHealthManager::ProtectedAt(double serverTime) const {
  if (SpawnProtectedTime <= 0) return false;
  return !spawnTimeKnown_ || serverTime < spawnServerTime_ + SpawnProtectedTime;
}

bool zt_PlayerHealthManager::isProtectionEnable() const {
  auto* c = client();
  return ProtectedAt(c ? c->ServerTime() : 0.0);
}

void zt_PlayerHealthManager::OnUpdate() {
  if (isOwner()) {
    DamageOverlay();
    if (HealthRegeneration) Regenerate();
  } else {
    // On another player's copy DamageEnabled answers whether the local player may hurt this
    // character, so it is refreshed each update to follow changes of team or room settings.
    RefreshDamageEnabled();
  }
}

void zt_PlayerHealthManager::RefreshDamageEnabled() {
  if (roundEnded_) {
    DamageEnabled = false;
    return;
  }
  auto* c = client();
  platform::NetworkView* view = networkView();
  // Outside a room, or without a view, the last value stays in force.
  if (!c || !c->InRoom() || !view) return;
  if (isOneTeamModeUpdate()) {
    DamageEnabled = true;
    return;
  }
  const Team mine = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
  const Team theirs = zt_Extensions::GetPlayerTeam(view->Owner());
  bool friendlyFire = false;
  c->CurrentRoom().CustomProperties().Get(PropertiesKeys::RoomFriendlyFire).TryGetBool(friendlyFire);
  DamageEnabled = mine != theirs || friendlyFire;
}

// --- sending ---

void zt_PlayerHealthManager::GetDamage(const DamageData& damageData) {
  // This is the check on the sending side. The reaction still plays on another player's copy
  // although nothing is sent. A hit that passes can still be dropped by SyncDamage, which tests
  // protection again with the time of sending.
  if (!DamageEnabled || isProtectionEnable() || MatchWaits()) {
    if (!isOwner()) PlayHitReaction();
    return;
  }
  SendDamage(damageData);
}

void zt_PlayerHealthManager::SendDamage(const DamageData& data) {
  platform::NetworkView* view = networkView();
  auto* c = client();
  if (!view || !c) return;
  // Nothing is subtracted here: the sender's own copy also waits for the call to come back through
  // SyncDamage, so hits are applied in the order in which they arrive.
  view->RPC(zt_SyncDamageMessage::From(data, c->LocalActorNumber()), platform::net::RpcTarget::AllBuffered);
}

void zt_PlayerHealthManager::GetFallDamage(float damage) {
  if (!isOwner() || isProtectionEnable() || MatchWaits()) return;
  DamageData data;
  data.Damage = damage;
  // The owner's own name marks the fall as self-inflicted; Die relies on it to tell such a death
  // from a map hazard.
  data.From = LocalName();
  data.Cause = DamageCause::FallDamage;
  // Direction holds a point in the world, which Die hands to the ragdoll as the hit position. An
  // unrotated character at (10, 0, 10) gets (10, -5, 9), below and behind it.
  data.Direction = transform().position() - transform().TransformDirection(platform::Vec3(0.0f, 5.0f, 1.0f));
  data.isHeadShot = false;
  data.GunID = kFallWeaponID;
  SendDamage(data);
}

void zt_PlayerHealthManager::DoRepetingDamage(int damage, float each, std::optional<DamageData> info) {
  // Written as a negation so that NaN is refused along with zero and negative intervals.
  if (!(each > 0.0f)) {
    device().log().Warning("DoRepetingDamage: the interval must be more than 0 seconds, got " + WholeOrDecimal(each));
    return;
  }
  m_RepetingDamage = damage;
  RepetingDamageInfo = std::move(info);
  // A second call replaces the damage and the interval instead of running beside the first timer.
  CancelInvoke("MakeDamageRepeting");
  // The first hit falls due without delay. Each one goes through GetDamage, so spawn protection or
  // a waiting match drops single hits without ending the repetition; that takes
  // CancelRepetingDamage.
  InvokeRepeating("MakeDamageRepeting", [this] {
    DamageData record;
    record.Damage = static_cast<float>(m_RepetingDamage);
    if (RepetingDamageInfo) {
      RepetingDamageInfo->Damage = static_cast<float>(m_RepetingDamage);
      record = *RepetingDamageInfo;
    } else {
      record.Cause = DamageCause::Map;
      record.Direction = platform::Vec3(0.0f);
    }
    GetDamage(record);
  }, 0.0, each);
}

void zt_PlayerHealthManager::CancelRepetingDamage() { CancelInvoke("MakeDamageRepeting"); }

// Goes through GetDamage like any other hit, so it has no effect under spawn protection or while
// the match waits.
void zt_PlayerHealthManager::Suicide() {
  if (!isOwner() || !zt_GameManager::statics().isLocalAlive) return;
  DamageData data;
  data.Damage = kSuicideDamage;
  data.From = LocalName();
  data.Direction = transform().position();
  data.Cause = DamageCause::Player;
  data.GunID = 0;
  data.isHeadShot = false;
  GetDamage(data);
}

void zt_PlayerHealthManager::OnPickUp(int amount) {
  if (!isOwner() || dead || amount <= 0) return;
  // Only what fits under the maximum is sent: at 80 of 100, a kit of 50 adds 20. At full health
  // nothing is sent.
  const float added = std::min(health + static_cast<float>(amount), maxHealth) - health;
  if (added <= 0.0f) return;
  if (platform::NetworkView* view = networkView())
    view->RPC(zt_PickUpHealthMessage{health + added, added}, platform::net::RpcTarget::AllBuffered);
}

// --- receiving ---

std::string zt_PlayerHealthManager::RefusalOf(const zt_SyncDamageMessage& m, const platform::RpcInfo& info) const {
  // An empty result accepts the hit. The actor written in the message has to equal the one that
  // the network reports as sender.
  if (m.sender.actorNumber != info.senderActor)
    return "it claims to come from actor " + std::to_string(m.sender.actorNumber) + " but was sent by actor " + std::to_string(info.senderActor);
  auto* c = client();
  const platform::net::Player sender = c ? c->GetPlayer(info.senderActor) : platform::net::Player();
  if (!sender) return "its sender (actor " + std::to_string(info.senderActor) + ") is not in the room";
  // A bot has no client of its own, so its hits are accepted from the master client only, and the
  // killer's name is not compared with the sender's nickname.
  if (m.cause == DamageCause::Bot) {
    if (!info.senderWasMaster)
      return "a bot's hit can only come from the master client, not from actor " + std::to_string(info.senderActor);
    return {};
  }
  // An empty name passes because map hazards carry none.
  if (!m.killer.empty() && m.killer != sender.NickName())
    return "it names '" + m.killer + "' but was sent by '" + sender.NickName() + "' (actor " + std::to_string(info.senderActor) + ")";
  return {};
}

void zt_PlayerHealthManager::SyncDamage(const zt_SyncDamageMessage& message, const platform::RpcInfo& info) {
  const zt_SyncDamageMessage* m = &message;
  if (const std::string why = RefusalOf(message, info); !why.empty()) {
    if (platform::NetworkView* view = networkView()) view->Refuse(zt_SyncDamageMessage::kName, info, why);
    return;
  }
  // Protection is judged by when the hit was sent, not when it arrives. A newcomer who replays
  // buffered hits long afterwards thus ignores the same ones as the clients that saw them live.
  if (dead || ProtectedAt(info.sentServerTime)) return;
  const bool owner = isOwner();
  // DamageEnabled gates only the feedback in this block. On other players' copies it depends on
  // the viewer's own team, so the subtraction below must not depend on it: a teammate watching the
  // victim still has to see the same health.
  if (DamageEnabled && health >= 0.0f) {
    if (owner) {
      // Health is still the value before this hit. With 60 of 100 left, a frame of 0.02 s and 25
      // damage, this adds (40 * 0.02 * 3.14 + 25) * 0.2, about 5.5.
      damageAlphaValue += ((maxHealth - health) * device().time().deltaTime * std::numbers::pi_v<float> + m->damage) * 0.2f;
      zt_EventHandler::DoPlayerCameraShake(damageShakerPresent, "damage", 1.0f);
      DamageIndicatorTarget = m->direction;
      // Each hit on the owner restarts the wait before Regenerate begins to heal.
      TimeToRegenerate = StartRegenerateIn;
    } else if (auto* c = client(); c && info.senderActor == c->LocalActorNumber()) {
      ++hitMarkers;
      if (auto* cross = device().scene().FindObjectOfType<zt_IGunCrosshair>(true)) cross->OnHit();
    }
    const auto& clips = (m->cause == DamageCause::FallDamage || m->cause == DamageCause::Fire) ? InjuredSounds : HitsSound;
    if (!clips.empty()) {
      const int pick = device().random().Range(0, static_cast<int>(clips.size()));
      platform::PlayClipAtPoint(device(), clips[static_cast<std::size_t>(pick)], transform().position(), 1.0f);
    }
  }
  if (health > 0.0f) {
    health -= m->damage;
    lastDamageGiverActor = m->killer;
    // Kept from the network's sender, not from the message; Die uses it to decide whose client
    // credits the kill.
    lastDamageGiverActorNumber = info.senderActor;
    if (owner)
      UpdateHealthDisplay();
    else
      PlayHitReaction();
  }
  // Anything below 1 is death, which fits the rounded-down display: a remainder of 0.6 would read
  // as 0.
  if (health < 1.0f) {
    health = 0.0f;
    if (owner) {
      // Cleared before the event, so a handler that reads the flag already finds the player dead.
      zt_GameManager::statics().isLocalAlive = false;
      zt_EventHandler::PlayerLocalDeathEvent();
    }
    Die(*m, lastDamageGiverActorNumber);
  }
}

void zt_PlayerHealthManager::PickUpHealth(const zt_PickUpHealthMessage& m) {
  if (dead || health <= 0.0f) return;
  // Adds the amount instead of taking the sender's total, so a hit ordered in between is not
  // undone. If the sender had 80 and sent 20, but a hit of 30 is applied first, the result is 70
  // and not 100.
  health = std::min(health + m.added, maxHealth);
  if (isOwner()) UpdateHealthDisplay();
}

void zt_PlayerHealthManager::RpcSyncHealth(const zt_SyncHealthMessage& m) {
  if (dead) return;
  // Sets the value outright, unlike PickUpHealth: the owner sends its current health to a player
  // who has just entered.
  health = std::min(m.health, maxHealth);
}

void zt_PlayerHealthManager::RpcSpawnProtection(const zt_SpawnProtectionMessage& m, const platform::RpcInfo& info) {
  // The first message wins; a later one would start the protection again. The duration comes from
  // the message too, so the copies compute the same end.
  if (spawnTimeKnown_) return;
  SpawnProtectedTime = m.seconds;
  spawnServerTime_ = info.sentServerTime;
  spawnTimeKnown_ = true;
}

// --- death ---

namespace {

// What ended a life that is nobody's kill, in a word: a fall, the suicide command, one's own weapon,
// or the map's hazard by its kind.
std::string DeathCause(DamageCause cause, bool selfKill, const std::string& weaponName) {
  // The fall is tested first because it is also sent under the victim's own name and would
  // otherwise be reported as a weapon of its own.
  if (cause == DamageCause::FallDamage) return "fall";
  if (selfKill && cause == DamageCause::Player) return "suicide";
  if (selfKill) return "own " + weaponName;
  std::string name = zt_DamageCauseName(cause);
  // tolower needs a value in the range of unsigned char; a negative char would be undefined
  // behaviour.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

}  // namespace

void zt_PlayerHealthManager::Die(const zt_SyncDamageMessage& m, int senderActor) {
  // Set before anything else: SyncDamage and the healing calls test it, so a later hit cannot run
  // the death a second time.
  dead = true;
  auto* controller = gameObject().GetComponent<platform::CharacterController>();
  if (controller) controller->SetEnabled(false);
  zt_GameData* data = zt_GameData::Instance();
  const bool owner = isOwner();
  const platform::Vec3 hitPos = m.direction;
  if (BodyManager) {
    if (owner) {
      // When the gun is dropped on death, the ragdoll gets no weapon, because the dropper further
      // down throws it as a pick-up.
      platform::GameObject* weaponRoot = data && data->DropGunOnDeath ? nullptr : ThirdPersonWeaponRoot.get();
      BodyManager->SetLocalRagdoll(hitPos, weaponRoot, controller ? controller->velocity() : platform::Vec3(0.0f));
    } else {
      BodyManager->Ragdolled(hitPos, true);
    }
  }
  // Walks a copy of the child list, so that a change to the list while objects are switched off
  // cannot invalidate the loop.
  for (platform::Transform* child : std::vector<platform::Transform*>(transform().children())) child->gameObject().SetActive(false);

  const bool weaponCause = m.cause == DamageCause::Player || m.cause == DamageCause::Bot || m.cause == DamageCause::Explosion;
  const std::string weaponName = weaponCause && data ? data->GetWeapon(m.weaponID).Name : zt_DamageCauseName(m.cause);
  const std::string victim = VictimName();
  auto* c = client();
  // Without a client only the ragdoll part happens; scores, the feed and the kill camera all need
  // the room.
  if (!c) return;
  const platform::net::Player local = c->LocalPlayer();
  const Team localTeam = zt_Extensions::GetPlayerTeam(local);
  // A hit sent by the victim's own client under its own name: a fall, the suicide command, its own
  // grenade. Map hazards carry no name and are nobody's kill.
  const bool selfKill = senderActor == c->LocalActorNumber() && !m.killer.empty() && m.cause != DamageCause::Bot;

  if (owner) {
    zt_Extensions::PostDeaths(local, 1);
    if (BodyManager) BodyManager->gameObject().SetName("YOU");
    // The camera is an object of its own because it has to outlive this character, which is
    // destroyed 0.15 seconds later.
    platform::GameObject& cam = device().scene().CreateObject("KillCamera");
    cam.transform().SetPosition(transform().position());
    cam.transform().SetRotation(transform().rotation());
    auto& killCam = cam.AddComponent<zt_KillCam>();
    killCam.SetTarget(c->GetPlayer(senderActor), m.cause, lastDamageGiverActor, BodyManager ? BodyManager->PelvisBone.get() : nullptr);
    zt_KillCamUI::Show(lastDamageGiverActor, m.weaponID);
    if (BodyManager) BodyManager->KillCameraCache = platform::Ref<platform::GameObject>(cam);
    const GameMode mode = GetGameMode();
    if (mode == GameMode::ELIM || mode == GameMode::DM)
      if (auto* gm = zt_GameManager::Instance())
        if (auto* listener = dynamic_cast<zt_ILocalDeathWithCamera*>(gm->GameModeLogic)) listener->OnLocalDeath(&cam);
    if (selfKill)
      zt_KillFeedMessage::SendTeamHighlightMessage(
          LocalName(), std::string(m.cause == DamageCause::FallDamage ? zt_GameTexts::DeathByFall : zt_GameTexts::CommittedSuicide), localTeam);
    if (data && data->DropGunOnDeath)
      for (auto* dropper : gameObject().GetComponentsInChildren<zt_IDeathWeaponDrop>(true)) {
        dropper->ThrwoCurrent(true);
        // Only the first dropper found throws its weapon.
        break;
      }
    // A player's kill is reported by the killer's own device; anything else by this one.
    const bool killedByPlayer = m.cause != DamageCause::Bot && senderActor != c->LocalActorNumber() && !lastDamageGiverActor.empty();
    // Bot kills are left out here because the block below sends a kill message for them; otherwise
    // the death would appear twice in the feed.
    if (!killedByPlayer && m.cause != DamageCause::Bot) zt_KillFeedMessage::ReportDeath(victim, DeathCause(m.cause, selfKill, weaponName), transform().position());
    if (m.cause == DamageCause::Bot) {
      zt_KillFeedMessage::SendKillMessageEvent(lastDamageGiverActor, victim, m.weaponID, localTeam, m.isHeatShot, transform().position());
      if (auto* bots = platform::Bound<zt_IBotKillCredit>()) bots->SetBotKill(lastDamageGiverActor);
    }
    Invoke("DestroyPlayer", [this] { DestroyDeadPlayer(); }, 0.15);
    return;
  }

  platform::NetworkView* view = networkView();
  const int victimActor = view ? view->ownerActor() : 0;
  // Runs on the copies of the other clients, and only the one that sent the fatal hit takes the
  // credit, so the kill is counted once.
  if (senderActor == c->LocalActorNumber() && senderActor != victimActor && !lastDamageGiverActor.empty() && m.cause != DamageCause::Bot)
    AddKill(m.isHeatShot, weaponName, m.weaponID, victim);
  if (!isOneTeamMode() && view && zt_Extensions::GetPlayerTeam(view->Owner()) == localTeam) {
    if (auto* pool = zt_ObjectPooling::Instance()) {
      // The pool is asked for the ring only when its list holds that entry; deathIconShown is set
      // for a teammate either way.
      const bool hasRing = std::any_of(pool->PoolObjectList.begin(), pool->PoolObjectList.end(),
                                       [](const PoolObject& p) { return p.Name == "deathicon"; });
      if (hasRing) pool->Instantiate("deathicon", transform().position(), transform().rotation());
    }
    deathIconShown = true;
  }
}

// Runs on the killer's client, on the victim's copy: the position in the feed message is the
// victim's, while the kill and the score go to the local player.
void zt_PlayerHealthManager::AddKill(bool isHeadshot, const std::string& weaponName, int gunID, const std::string& victimName) {
  auto* c = client();
  zt_GameData* data = zt_GameData::Instance();
  if (!c || !data) return;
  const platform::net::Player local = c->LocalPlayer();
  zt_KillFeedMessage::SendKillMessageEvent(LocalName(), victimName, gunID, zt_Extensions::GetPlayerTeam(local), isHeadshot, transform().position());
  zt_Extensions::PostKill(local, 1);
  int score = data->ScoreReward.ScorePerKill;
  auto* gm = zt_GameManager::Instance();
  if (isHeadshot) {
    // The head-shot reward comes on top of the kill's: 100 and 50 would post 150.
    score += data->ScoreReward.ScorePerHeadShot;
    if (gm) ++gm->Headshots;
  }
  zt_EventHandler::FireLocalKillEvent(KillInfo{lastDamageGiverActor, victimName, weaponName, isHeadshot});
  zt_Extensions::PostScore(local, score);
  if (gm) gm->OnLocalPlayerKill();
}

void zt_PlayerHealthManager::DestroyDeadPlayer() {
  auto* bridge = platform::NetworkBridge::Find(device());
  if (bridge) bridge->Destroy(gameObject());
  // Runs even without a bridge, so the body also goes away when there is no network.
  device().scene().Destroy(gameObject());
}

// --- the owner's screen ---

void zt_PlayerHealthManager::UpdateHealthDisplay() {
  // The bar and the gradient share one value, health in hundredths: 75 gives 0.75, and negative
  // health gives 0.
  const float f = health >= 0.0f ? std::min(health, 900.0f) * 0.01f : 0.0f;
  CurColor = HealthColorGradient.Evaluate(f);
  HealthTextUI.shown = true;
  HealthTextUI.text = std::to_string(static_cast<long long>(std::floor(health))) + "<size=12>/" + WholeOrDecimal(maxHealth) + "</size>";
  HealthBarFill = f;
  HealthBarColor = CurColor;
}

void zt_PlayerHealthManager::DamageOverlay() {
  const float dt = device().time().deltaTime;
  if (damageAlphaValue > 0.0f) {
    // Moves a share of the gap each frame, a tenth at 60 frames per second. The cap at 1 keeps a
    // long frame from overshooting. The target itself falls by 1 per second, so the overlay fades
    // after the last hit.
    damageOverlayAlpha += (damageAlphaValue - damageOverlayAlpha) * std::min(dt * 6.0f, 1.0f);
    damageAlphaValue -= dt;
  } else {
    damageOverlayAlpha = 0.0f;
  }
}

// Healing gathers in pendingRegeneration and goes out at most about once a second instead of every
// frame. Health itself rises only when PickUpHealth receives the call.
void zt_PlayerHealthManager::Regenerate() {
  if (dead) return;
  const float dt = device().time().deltaTime;
  // The pending part counts towards the limit: at 95 of 100 with 5 pending, nothing more is added.
  if (health + pendingRegeneration < maxHealth) {
    // The wait runs down at 1.15 per second, so a StartRegenerateIn of 4 lasts about 3.5 seconds.
    if (TimeToRegenerate > 0.0f)
      TimeToRegenerate -= 1.15f * dt;
    else
      pendingRegeneration = std::min(pendingRegeneration + RegenerationSpeed * dt, maxHealth - health);
  }
  const double now = device().time().time;
  if (now - nextHealthSend > 1.0) {
    nextHealthSend = now + 1.0;
    if (pendingRegeneration > 0.0f) {
      if (platform::NetworkView* view = networkView())
        // Buffered like the hits, so that a newcomer's copy replays the healing between them and
        // does not die of hits the player survived.
        view->RPC(zt_PickUpHealthMessage{health + pendingRegeneration, pendingRegeneration}, platform::net::RpcTarget::AllBuffered);
      // Emptied once sent, because the same amount comes back as health; keeping it would heal
      // twice.
      pendingRegeneration = 0.0f;
    }
  }
  UpdateHealthDisplay();
}
