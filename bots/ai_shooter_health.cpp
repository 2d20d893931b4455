/*
 * Takes hits on a bot, from a bone's hit box or a burn timer, down to the kill credit. DoDamage
 * filters a hit on the hitter's client and sends it to the room, or applies it directly when there
 * is no room. The handler set up in BindRpcs works out the attacker and calls ApplyDamage, which
 * lowers Health and either turns the bot on its attacker or calls Death. Credit in Death is split:
 * the client whose player dealt the hit scores it, while the master scores bot kills and does the
 * roster work. Awake must run first, since it finds the agent and registers the handlers.
 */
#include "bots/ai_shooter_health.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "bots/ai_animation.h"
#include "bots/ai_manager.h"
#include "bots/ai_shooter_agent.h"
#include "bots/bot_messages.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/kill_feed_message.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "runtime/event_handler.h"
#include "runtime/object_pooling.h"

using platform::Vec3;

namespace zt_BotHealthMath {

// The subtraction runs in 64 bits because a very low health minus a large damage would overflow an
// int. With health 30, a damage of 45 gives -15 and a damage of -10 leaves 30. There is no upper
// clamp: the amount subtracted is at least zero, so the result can't exceed the old health.
int AfterHit(int health, int damage) {
  const std::int64_t left = static_cast<std::int64_t>(health) - std::max<std::int64_t>(damage, 0);
  return static_cast<int>(std::max<std::int64_t>(left, std::numeric_limits<int>::min()));
}

}  // namespace zt_BotHealthMath

namespace {

std::string WithoutDeathMark(std::string name) {
  // The mark with its leading space is tried first, so "Bot 3 (die)" becomes "Bot 3". The other
  // order would leave a trailing space and the name would no longer match.
  for (const char* mark : {" (die)", "(die)"})
    if (auto at = name.find(mark); at != std::string::npos) name.erase(at, std::char_traits<char>::length(mark));
  return name;
}

// Also false when the scene has no pool at all, so a true result lets the caller use Instance()
// without its own null check.
bool HasPool(const std::string& name) {
  zt_ObjectPooling* pool = zt_ObjectPooling::Instance();
  return pool && std::any_of(pool->PoolObjectList.begin(), pool->PoolObjectList.end(), [&](const PoolObject& p) { return p.Name == name; });
}

}  // namespace

// Offline, or connected but outside a room, this copy counts as the master, so a lone game still
// runs the brain and roster steps.
bool zt_AIShooterHealth::IsMaster() const {
  auto* c = client();
  return !c || !c->InRoom() || c->IsMasterClient();
}

Team zt_AIShooterHealth::MemberTeam() const { return agent_ ? agent_->AITeam : Team::None; }

void zt_AIShooterHealth::Awake() {
  zt_NetworkHelper::Awake();
  agent_ = platform::Ref<zt_AIShooterAgent>(GetComponent<zt_AIShooterAgent>());
  animation_ = platform::Ref<zt_AIAnimation>(gameObject().GetComponentInChildren<zt_AIAnimation>(true));
  BindRpcs();
}

// Without a network view nothing is registered, and hits can then arrive only through the direct
// branch of DoDamage.
void zt_AIShooterHealth::BindRpcs() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_BotDamageMessage>(*this, [this, view](const zt_BotDamageMessage& hit, const platform::RpcInfo& info) {
    Attacker from;
    from.fromBot = hit.fromBot;
    if (hit.fromBot) {
      // Bots are run by the master client: only it can hurt anything in a bot's name.
      if (!info.senderWasMaster) return view->Refuse(zt_BotDamageMessage::kName, info, "only the master client may hurt in a bot's name");
      from.viewID = hit.attackerView;
    } else {
      // A player's hit is the sender's own, whichever view it names.
      from.viewID = PlayerViewOf(info.senderActor, hit.attackerView);
      auto* c = client();
      from.byLocalPlayer = c && info.senderActor == c->LocalActorNumber();
    }
    ApplyDamage(hit.damage, hit.weapon, hit.direction, from, hit.headshot);
  });
  // Sets the number and nothing else: a health of 0 arriving here does not run Death.
  view->RegisterRpc<zt_BotHealthMessage>(*this, [this](const zt_BotHealthMessage& sync, const platform::RpcInfo&) { Health = sync.health; });
}

int zt_AIShooterHealth::PlayerViewOf(int actor, int namedView) const {
  // The sign test comes first, so -1 or 0, which name no view, go straight to the lookup by actor.
  if (namedView > 0 && platform::net::ActorOfViewBlock(namedView) == actor) return namedView;
  zt_GameManager* gm = zt_GameManager::Instance();
  auto* c = client();
  platform::Transform* body = gm && c ? gm->FindActor(c->GetPlayer(actor)) : nullptr;
  platform::NetworkView* view = body ? zt_NetworkHelper::GetNetworkView(body->gameObject()) : nullptr;
  return view ? view->viewId() : -1;
}

void zt_AIShooterHealth::SendHealthTo(const platform::net::Player& player) {
  // A dead bot's health may lie below zero; the newcomer learns of the death from the buffered call.
  if (platform::NetworkView* view = networkView()) view->RPC(zt_BotHealthMessage{std::clamp(Health, 0, zt_BotLimits::kMaxHealth)}, player);
}

// The hit is judged here before it is sent. The message carries no team, so the friendly-fire test
// has to happen on this side; it applies in TDM alone, and other modes let teammates hurt the bot.
void zt_AIShooterHealth::DoDamage(int damage, const std::string& wn, const Vec3& direction, int vi, bool fromBot, Team team, bool ishead) {
  if (!agent_ || agent_->death()) return;
  if (agent_->m_GameMode == GameMode::TDM && team == agent_->AITeam) return;
  platform::NetworkView* view = networkView();
  if (view && client() && client()->InRoom()) {
    // The target includes the sender, so this client applies its own hit through the handler as
    // well. Calling ApplyDamage here too would count it twice locally.
    view->RPC(zt_BotDamageMessage{damage, wn, direction, vi, fromBot, ishead}, platform::net::RpcTarget::All);
  } else {
    // Offline no room stamps a sender: a player's hit that names the local body is the local player's.
    ApplyDamage(damage, wn, direction, Attacker{vi, fromBot, !fromBot && vi == zt_GameManager::statics().LocalPlayerViewID}, ishead);
  }
}

// Runs on each client that receives the hit. The death test is repeated because several hits can
// be under way at once: those that arrive after the fatal one stop here and can't credit a second
// kill.
void zt_AIShooterHealth::ApplyDamage(int damage, const std::string& weaponName, const Vec3& direction, const Attacker& from, bool ishead) {
  zt_AIShooterAgent* agent = agent_.get();
  if (!agent || agent->death()) return;
  Health = zt_BotHealthMath::AfterHit(Health, damage);
  const int viewID = from.viewID;
  // Compared before LastActorEnemy is overwritten. A different attacker ends the personal grudge,
  // which the target choice below may set again.
  if (LastActorEnemy != viewID) agent->state.personal = false;
  LastActorEnemy = viewID;
  if (IsMaster()) agent->OnGetHit(direction);
  // Health is whole, so 1 is the lowest living value; 0 and below fall through to Death.
  if (Health >= 1) {
    if (zt_GameManager* gm = zt_GameManager::Instance())
      if (platform::Transform* attacker = gm->FindActor(viewID)) {
        platform::Transform* current = agent->Target();
        const Vec3 me = transform().position();
        if (!current) {
          agent->state.personal = true;
          agent->SetTarget(attacker);
        } else if (current != attacker) {
          const float toAttacker = platform::Distance(attacker->position(), me);
          const float toCurrent = platform::Distance(current->position(), me);
          // The bot changes target only when the attacker is more than 7 units nearer, which keeps
          // it from flipping between two enemies at similar range. With the current target at 20,
          // an attacker at 12 takes over (8 nearer) and one at 14 does not (6 nearer).
          if (toAttacker < toCurrent && toCurrent - toAttacker > 7.0f) {
            agent->state.personal = true;
            agent->SetTarget(attacker);
          }
        }
      }
    if (animation_) animation_->OnGetHit();
    return;
  }
  Death(weaponName, direction, from, ishead);
}

// Called from ApplyDamage alone, which has already checked that agent_ is set. The agent is marked
// dead and the burn timer stopped before any credit is given, so no further burn tick is sent from
// here.
void zt_AIShooterHealth::Death(const std::string& weaponName, const Vec3& direction, const Attacker& from, bool ishead) {
  zt_AIShooterAgent& agent = *agent_;
  agent.Die();
  CancelRepetingDamage();
  gameObject().SetName(gameObject().name() + " (die)");
  // The object was renamed just above, so the fallback has to strip the mark again to get the name
  // the bot had while alive.
  const std::string victim = agent.AIName().empty() ? WithoutDeathMark(gameObject().name()) : agent.AIName();

  zt_GameData* data = zt_GameData::Instance();
  zt_GameManager* gm = zt_GameManager::Instance();
  zt_AIMananger* manager = zt_AIMananger::Instance();
  auto* c = client();
  const bool master = IsMaster();
  const int scorePerKill = data ? data->ScoreReward.ScorePerKill : 50;

  // True on one client at most, the one whose player sent the hit, so the kill is posted once
  // although Death runs everywhere. Without game data the defaults apply: 50 for the kill, or 50 +
  // 25 = 75 with a headshot.
  if (from.byLocalPlayer && !from.fromBot && c) {
    const auto local = c->LocalPlayer();
    const Team localTeam = zt_Extensions::GetPlayerTeam(local);
    const int gun = data ? data->GetWeaponID(weaponName) : -1;
    zt_KillFeedMessage::SendKillMessageEvent(c->Nickname(), victim, gun, localTeam, ishead, transform().position());
    zt_Extensions::PostKill(local, 1);
    int score = scorePerKill;
    if (ishead) {
      if (gm) ++gm->Headshots;
      score += data ? data->ScoreReward.ScorePerHeadShot : 25;
    }
    zt_Extensions::PostScore(local, score);
    zt_EventHandler::FireLocalKillEvent(KillInfo{c->Nickname(), victim, weaponName, ishead});
    if (gm) gm->SetPoint(1, GameMode::TDM, localTeam);
  } else if (from.fromBot && master) {
    auto* bridge = platform::NetworkBridge::Find(device());
    platform::NetworkView* killerView = bridge ? bridge->FindView(from.viewID) : nullptr;
    const int gun = data ? data->GetWeaponID(weaponName) : -1;
    if (killerView) {
      auto* killer = killerView->gameObject().GetComponent<zt_AIShooterAgent>();
      const std::string killerName = killer && !killer->AIName().empty() ? killer->AIName() : WithoutDeathMark(killerView->gameObject().name());
      if (manager) manager->SetBotKill(killerName);
      zt_KillFeedMessage::SendKillMessageEvent(killerName, victim, gun, killer ? killer->AITeam : Team::None, ishead, transform().position());
      if (killer) killer->KillTheTarget(&transform());
    } else {
      // The killer's object is gone (it died in the same moment): the kill is reported but nobody
      // is credited.
      zt_KillFeedMessage::SendKillMessageEvent("Unknown", victim, gun, Team::None, ishead, transform().position());
      device().log().Info("Bot can't be found");
    }
  }

  if (!master) return;
  if (manager) manager->SetBotDeath(victim);
  // The icon marks a fallen teammate of the master's own player; in FFA there are no teammates to
  // mark.
  if (agent.m_GameMode != GameMode::FFA && c && agent.AITeam == zt_Extensions::GetPlayerTeam(c->LocalPlayer()) && HasPool("deathicon"))
    zt_ObjectPooling::Instance()->Instantiate("deathicon", transform().position(), transform().rotation());
  if (manager) manager->OnBotDeath(agent);
  // Sent last, because the steps above still read the agent and its transform.
  if (platform::NetworkView* view = networkView(); view && c && c->InRoom()) view->RPC(zt_BotDestroyMessage{direction}, platform::net::RpcTarget::AllBuffered);
}

// The old timer is cancelled first, so a second call replaces the burn instead of stacking on it.
// The first hit comes without delay, and an interval below 1 is raised to 1.
void zt_AIShooterHealth::DoRepetingDamage(int damage, int each, const std::optional<DamageData>& info) {
  m_RepetingDamage = damage;
  RepetingDamageInfo = info;
  CancelInvoke("RepeatedHit");
  InvokeRepeating("RepeatedHit", [this] { RepeatedHit(); }, 0.0, std::max(each, 1));
}

void zt_AIShooterHealth::CancelRepetingDamage() { CancelInvoke("RepeatedHit"); }

// One tick of the burn, dealt as a hit by this client's own player with that player's view and
// team. It goes through DoDamage like a bullet, so in TDM a burn on a teammate has no effect.
void zt_AIShooterHealth::RepeatedHit() {
  DamageData record;
  record.Damage = static_cast<float>(m_RepetingDamage);
  if (RepetingDamageInfo) {
    // m_RepetingDamage wins over the damage stored in the record, so changing that field alters
    // the following ticks.
    RepetingDamageInfo->Damage = static_cast<float>(m_RepetingDamage);
    record = *RepetingDamageInfo;
  } else {
    record.Cause = DamageCause::Map;
    record.Direction = Vec3(0.0f);
  }
  auto* c = client();
  const Team team = c ? zt_Extensions::GetPlayerTeam(c->LocalPlayer()) : Team::None;
  DoDamage(static_cast<int>(record.Damage), "[Burn]", record.Direction, zt_GameManager::statics().LocalPlayerViewID, false, team, false);
}

// The last argument is ignored: the box's own isHead decides both the damage and the headshot flag
// passed on. A box not linked to a bot swallows the hit.
void zt_AIHitBox::DoDamage(int damage, const std::string& wn, const Vec3& direction, int viewID, bool fromBot, Team team, bool) {
  if (!AI) return;
  AI->DoDamage(isHead ? 100 : damage, wn, direction, viewID, fromBot, team, isHead);
}
