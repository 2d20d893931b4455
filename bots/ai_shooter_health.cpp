#include "bots/ai_shooter_health.h"

#include <algorithm>

#include "bots/ai_animation.h"
#include "bots/ai_manager.h"
#include "bots/ai_shooter_agent.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/kill_feed_message.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "runtime/event_handler.h"
#include "runtime/object_pooling.h"

using platform::Vec3;

namespace {

std::string WithoutDeathMark(std::string name) {
  for (const char* mark : {" (die)", "(die)"})
    if (auto at = name.find(mark); at != std::string::npos) name.erase(at, std::char_traits<char>::length(mark));
  return name;
}

bool HasPool(const std::string& name) {
  zt_ObjectPooling* pool = zt_ObjectPooling::Instance();
  return pool && std::any_of(pool->PoolObjectList.begin(), pool->PoolObjectList.end(), [&](const PoolObject& p) { return p.Name == name; });
}

}  // namespace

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

void zt_AIShooterHealth::BindRpcs() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc(*this, "RpcDoDamage", [this](const platform::net::ValueList& args, const platform::RpcInfo& info) {
    int damage = 0, viewID = 0;
    std::string weaponName;
    Vec3 direction(0.0f);
    bool fromBot = false, ishead = false;
    if (args.size() < 6 || !args[0].TryGetInt(damage) || !args[1].TryGetString(weaponName) || !args[2].TryGetVec3(direction) ||
        !args[3].TryGetInt(viewID) || !args[4].TryGetBool(fromBot) || !args[5].TryGetBool(ishead)) {
      device().log().Warning("RpcDoDamage on '" + gameObject().name() + "' is malformed and was ignored");
      return;
    }
    // Bots are run by the master client: only it can hurt anything in a bot's name.
    if (fromBot) {
      auto* c = client();
      if (c && c->InRoom() && c->MasterClient().ActorNumber() != info.senderActor) {
        device().log().Warning("RpcDoDamage from a bot can only come from the master client, not from actor " + std::to_string(info.senderActor));
        return;
      }
    }
    ApplyDamage(damage, weaponName, direction, viewID, fromBot, ishead);
  });
  view->RegisterRpc(*this, "RpcSync", [this](const platform::net::ValueList& args, const platform::RpcInfo&) {
    int health = 0;
    if (!args.empty() && args[0].TryGetInt(health)) Health = health;
  });
}

void zt_AIShooterHealth::SendHealthTo(const platform::net::Player& player) {
  if (platform::NetworkView* view = networkView()) view->RPC("RpcSync", player, {Health});
}

void zt_AIShooterHealth::DoDamage(int damage, const std::string& wn, const Vec3& direction, int vi, bool fromBot, Team team, bool ishead) {
  if (!agent_ || agent_->death()) return;
  if (agent_->m_GameMode == GameMode::TDM && team == agent_->AITeam) return;
  platform::NetworkView* view = networkView();
  if (view && client() && client()->InRoom())
    view->RPC("RpcDoDamage", platform::net::RpcTarget::All, {damage, wn, direction, vi, fromBot, ishead});
  else
    ApplyDamage(damage, wn, direction, vi, fromBot, ishead);
}

void zt_AIShooterHealth::ApplyDamage(int damage, const std::string& weaponName, const Vec3& direction, int viewID, bool fromBot, bool ishead) {
  zt_AIShooterAgent* agent = agent_.get();
  if (!agent || agent->death()) return;
  Health -= damage;
  if (LastActorEnemy != viewID) agent->state.personal = false;
  LastActorEnemy = viewID;
  if (IsMaster()) agent->OnGetHit(direction);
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
          if (toAttacker < toCurrent && toCurrent - toAttacker > 7.0f) {
            agent->state.personal = true;
            agent->SetTarget(attacker);
          }
        }
      }
    if (animation_) animation_->OnGetHit();
    return;
  }
  Death(weaponName, direction, viewID, fromBot, ishead);
}

void zt_AIShooterHealth::Death(const std::string& weaponName, const Vec3& direction, int viewID, bool fromBot, bool ishead) {
  zt_AIShooterAgent& agent = *agent_;
  agent.Die();
  CancelRepetingDamage();
  gameObject().SetName(gameObject().name() + " (die)");
  const std::string victim = agent.AIName().empty() ? WithoutDeathMark(gameObject().name()) : agent.AIName();

  zt_GameData* data = zt_GameData::Instance();
  zt_GameManager* gm = zt_GameManager::Instance();
  zt_AIMananger* manager = zt_AIMananger::Instance();
  auto* c = client();
  const bool master = IsMaster();
  const int localView = zt_GameManager::statics().LocalPlayerViewID;
  const int scorePerKill = data ? data->ScoreReward.ScorePerKill : 50;

  if (viewID == localView && !fromBot && c) {
    const auto local = c->LocalPlayer();
    const Team localTeam = zt_Extensions::GetPlayerTeam(local);
    const int gun = data ? data->GetWeaponID(weaponName) : -1;
    zt_KillFeedMessage::SendKillMessageEvent(c->Nickname(), victim, gun, localTeam, ishead);
    zt_Extensions::PostKill(local, 1);
    int score = scorePerKill;
    if (ishead) {
      if (gm) ++gm->Headshots;
      score += data ? data->ScoreReward.ScorePerHeadShot : 25;
    }
    zt_Extensions::PostScore(local, score);
    zt_EventHandler::FireLocalKillEvent(KillInfo{c->Nickname(), victim, weaponName, ishead});
    if (gm) gm->SetPoint(1, GameMode::TDM, localTeam);
  } else if (fromBot && master) {
    auto* bridge = platform::NetworkBridge::Find(device());
    platform::NetworkView* killerView = bridge ? bridge->FindView(viewID) : nullptr;
    const int gun = data ? data->GetWeaponID(weaponName) : -1;
    if (killerView) {
      auto* killer = killerView->gameObject().GetComponent<zt_AIShooterAgent>();
      const std::string killerName = killer && !killer->AIName().empty() ? killer->AIName() : WithoutDeathMark(killerView->gameObject().name());
      if (manager) manager->SetBotKill(killerName);
      zt_KillFeedMessage::SendKillMessageEvent(killerName, victim, gun, killer ? killer->AITeam : Team::None, ishead);
      if (killer) killer->KillTheTarget(&transform());
    } else {
      // The killer's object is gone (it died in the same moment): the kill is reported but nobody
      // is credited.
      zt_KillFeedMessage::SendKillMessageEvent("Unknown", victim, gun, Team::None, ishead);
      device().log().Info("Bot can't be found");
    }
  }

  if (!master) return;
  if (manager) manager->SetBotDeath(victim);
  if (agent.m_GameMode != GameMode::FFA && c && agent.AITeam == zt_Extensions::GetPlayerTeam(c->LocalPlayer()) && HasPool("deathicon"))
    zt_ObjectPooling::Instance()->Instantiate("deathicon", transform().position(), transform().rotation());
  if (manager) manager->OnBotDeath(agent);
  if (platform::NetworkView* view = networkView(); view && c && c->InRoom()) view->RPC("DestroyRpc", platform::net::RpcTarget::AllBuffered, {direction});
}

void zt_AIShooterHealth::DoRepetingDamage(int damage, int each, const std::optional<DamageData>& info) {
  m_RepetingDamage = damage;
  RepetingDamageInfo = info;
  CancelInvoke("RepeatedHit");
  InvokeRepeating("RepeatedHit", [this] { RepeatedHit(); }, 0.0, std::max(each, 1));
}

void zt_AIShooterHealth::CancelRepetingDamage() { CancelInvoke("RepeatedHit"); }

void zt_AIShooterHealth::RepeatedHit() {
  DamageData record;
  record.Damage = static_cast<float>(m_RepetingDamage);
  if (RepetingDamageInfo) {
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

void zt_AIHitBox::DoDamage(int damage, const std::string& wn, const Vec3& direction, int viewID, bool fromBot, Team team, bool) {
  if (!AI) return;
  AI->DoDamage(isHead ? 100 : damage, wn, direction, viewID, fromBot, team, isHead);
}
