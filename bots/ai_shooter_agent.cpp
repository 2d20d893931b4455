/*
 * Connects a bot's decisions to the scene, the navigation mesh, the animator, the weapon and the
 * network. Brain() puts a brain together from the agent's state, settings and Body for each use;
 * through Body it reads the world and gives its commands, and Body holds back steering, firing and
 * target messages on clients that are not master. A bot's name and team arrive in the object's
 * spawn data or in the roster's statistics events, and ApplyIdentity applies and announces them.
 * Init starts the timer that refills PlayersInRoom, from which the candidates are built index by
 * index. OnUpdate sets time and pose before the decisions run.
 */
#include "bots/ai_shooter_agent.h"

#include <algorithm>

#include "bots/ai_animation.h"
#include "bots/ai_cover_point.h"
#include "bots/ai_manager.h"
#include "bots/ai_shooter_health.h"
#include "bots/ai_shooter_weapon.h"
#include "bots/bot_messages.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "match/match_time_manager.h"
#include "match/network_callbacks.h"
#include "platform/core/device.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_world.h"
#include "platform/physics/physics_world.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"
#include "platform/replication/network_bridge.h"
#include "runtime/event_handler.h"

using platform::Vec3;

namespace {

// Death is read from the name of the root object, so the answer is the same for a character's body
// and for a child such as its aim point. A root whose name contains "(die)" anywhere counts as
// dead.
bool IsMarkedDead(platform::GameObject& object) { return object.transform().root().gameObject().name().find("(die)") != std::string::npos; }

}  // namespace

// The engine side of the brain's questions and commands.
class zt_AIShooterAgent::Body final : public AIBody {
 public:
  explicit Body(zt_AIShooterAgent& agent) : a(agent) {}

  bool IsMaster() const override { return a.IsMaster(); }
  GameMode Mode() const override { return a.m_GameMode; }
  Team BotTeam() const override { return a.AITeam; }
  // A bot without a health component reports 100, so the brain still gets a number to decide on.
  int Health() const override { return a.AIHealth ? a.AIHealth->Health : 100; }

  Vec3 Position() const override { return a.transform().position(); }
  platform::Quat Rotation() const override { return a.transform().rotation(); }
  void SetRotation(const platform::Quat& rotation) override { a.transform().SetRotation(rotation); }

  bool HasTarget() const override { return static_cast<bool>(a.target_); }
  // The zero vector stands for "no target" here and is also a valid place in the world, so
  // HasTarget has to be asked first.
  Vec3 TargetActualPosition() const override { return a.target_ ? a.target_->transform().position() : Vec3(0.0f); }
  const std::vector<AICandidate>& Candidates() const override { return a.CurrentCandidates(); }
  // The index is a place in PlayersInRoom, which CurrentCandidates mirrors one to one. A candidate
  // whose object has gone is never the target, even when the target is empty too.
  bool IsCandidateTarget(std::size_t i) const override {
    return i < a.PlayersInRoom.size() && a.PlayersInRoom[i] && a.PlayersInRoom[i] == a.target_;
  }
  // An index past the list or an entry whose object is gone leaves the present target as it was.
  // Otherwise the target is set on this client first, and the message to the others depends on
  // `announce` and on being master.
  void TakeCandidate(std::size_t i, bool announce) override {
    if (i >= a.PlayersInRoom.size() || !a.PlayersInRoom[i]) return;
    platform::GameObject& object = *a.PlayersInRoom[i];
    a.target_ = platform::Ref<platform::GameObject>(object);
    // The master runs the bot; a copy elsewhere only follows its own guess until told.
    if (!announce || !a.IsMaster()) return;
    platform::GameObject& root = object.transform().root().gameObject();
    // The view is looked up on the root because the candidate may be a child, such as a bot's aim
    // point. A view identifier of 0 cannot be found by the other clients, so the target then stays
    // known to the master alone and a log line says so.
    if (platform::NetworkView* view = zt_NetworkHelper::GetNetworkView(root); view && view->viewId() != 0) {
      if (platform::NetworkView* own = a.networkView()) own->RPC(zt_BotTargetMessage{view->viewId()}, platform::net::RpcTarget::Others);
    } else {
      a.device().log().Info("The target " + root.name() + " has no network view");
    }
  }
  // Clears the target on whichever client calls it; the others hear of it only when the master
  // asks for `toAll`. A copy can therefore drop its own guess without disturbing the rest.
  void ResetTarget(bool toAll) override {
    a.target_ = nullptr;
    if (platform::NetworkView* own = a.networkView(); own && toAll && a.IsMaster()) own->RPC(zt_BotResetTargetMessage{}, platform::net::RpcTarget::Others);
  }

  // FollowNavigationControl enables the navigation agent only on the master's living bot; asking
  // for the master as well covers the moment between a change of master and the next frame's
  // check.
  bool Steering() const { return a.nav_ && a.nav_->enabled() && a.IsMaster(); }
  void SetDestination(const Vec3& position, float stop) override {
    if (!Steering()) return;
    a.nav_->SetStoppingDistance(stop);
    a.nav_->SetDestination(position);
  }
  void SetStoppingDistance(float stop) override {
    if (a.nav_) a.nav_->SetStoppingDistance(stop);
  }
  void SetNavSpeed(float speed) override {
    if (a.nav_) a.nav_->SetSpeed(speed);
  }
  bool NavHasPath() const override { return a.nav_ && a.nav_->hasPath(); }
  // Without a navigation agent the path counts as complete although NavHasPath says there is none,
  // so a missing agent does not look like a blocked route.
  bool NavPathComplete() const override { return !a.nav_ || a.nav_->pathStatus() == platform::NavPathStatus::PathComplete; }
  float NavRemainingDistance() const override { return a.nav_ ? a.nav_->remainingDistance() : 0.0f; }
  // Uses `vel` and not the navigation agent, whose component is disabled on the copies: the master
  // fills `vel` from the agent, the copies from the stream.
  float NavSpeedOfMovement() const override { return glm::length(a.vel); }
  std::optional<Vec3> SampleNavMesh(const Vec3& point, float radius) override {
    const auto hit = platform::NavigationWorld::Of(a.device()).SamplePosition(point, radius);
    return hit ? std::optional<Vec3>(hit->position) : std::nullopt;
  }

  // A cover's identifier is its index in AllCovers, and NearestCover turns it back into a point
  // the same way. The identifiers a brain remembers hold only while that list keeps its order. No
  // point, or one that is not in the list, gives a default AICover.
  static AICover Describe(const zt_AICovertPointManager& registry, const zt_AICoverPoint* point) {
    if (!point) return {};
    for (std::size_t i = 0; i < registry.AllCovers.size(); ++i)
      if (registry.AllCovers[i].get() == point) return AICover{static_cast<int>(i), point->transform().position(), point->Crouch};
    return {};
  }
  AICover NearestCover(const Vec3& reference, int exceptId, bool unlimited) override {
    const zt_AICovertPointManager* registry = zt_AICovertPointManager::Instance();
    if (!registry) return {};
    // A negative identifier, or one past the end of the list, excludes nothing.
    const zt_AICoverPoint* except =
        exceptId >= 0 && static_cast<std::size_t>(exceptId) < registry->AllCovers.size() ? registry->AllCovers[static_cast<std::size_t>(exceptId)].get() : nullptr;
    return Describe(*registry, registry->GetCloseCover(reference, except, unlimited));
  }
  AICover CoverOnRadius(const Vec3& center, float radius) override {
    const zt_AICovertPointManager* registry = zt_AICovertPointManager::Instance();
    return registry ? Describe(*registry, registry->GetCoverOnRadius(center, radius, a.device().random())) : AICover{};
  }

  static const platform::AnimatorParameter& Crouch() {
    // Built on the first call and shared by all bots, so reading or setting the animation does not
    // build the parameter from its text again.
    static const platform::AnimatorParameter kCrouch("Crouch");
    return kCrouch;
  }
  bool CrouchAnimation() const override { return a.animator_ && a.animator_->GetBool(Crouch()); }
  void SetCrouchAnimation(bool crouch) override {
    if (a.animator_) a.animator_->SetBool(Crouch(), crouch);
  }
  void SetUpperState(int upper) override {
    static const platform::AnimatorParameter kUpperState("UpperState");
    if (a.animator_) a.animator_->SetInteger(kUpperState, upper);
  }

  void Fire(FireReason reason) override {
    // Only the master's weapon fires from a decision; the copies run the same frame decisions, and
    // without this check each client would fire a shot of its own.
    if (a.AIWeapon && a.IsMaster()) a.AIWeapon->Fire(reason);
  }
  bool WeaponFiring() const override { return a.AIWeapon && a.AIWeapon->isFiring; }
  void ClearWeaponFiring() override {
    if (a.AIWeapon) a.AIWeapon->isFiring = false;
  }
  Vec3 MuzzlePosition() const override { return a.AIWeapon ? a.AIWeapon->FirePoint().position() : a.transform().position(); }
  bool LineOfFireBlocked(const Vec3& from, const Vec3& to) override {
    // Triggers do not stop a shot. A hit whose root carries the "Player" tag does not count as an
    // obstacle either, even if its collider lies on the obstacle layer.
    const auto hit = platform::PhysicsWorld::Of(a.device()).Linecast(from, to, a.ObstaclesLayer, platform::QueryTriggerInteraction::Ignore);
    return hit && !hit->root().gameObject().CompareTag("Player");
  }

  int RandomRange(int minInclusive, int maxExclusive) override { return a.device().random().Range(minInclusive, maxExclusive); }
  Vec3 RandomInsideUnitSphere() override { return a.device().random().InsideUnitSphere(); }

  void ScheduleResetStrafing(double delay) override {
    // The call captures the agent and asks for a new brain when it fires, because the brain that
    // requested the delay is a temporary object and is gone by then.
    a.Invoke("ResetStrafing", [agent = &a] { agent->Brain().ResetStrafing(); }, delay);
  }
  void PlayFootstep() override {
    if (!a.FootStepSource || a.FootSteps.empty()) return;
    // The upper bound is exclusive: with four clips the draw gives 0 to 3. The empty list was
    // turned away above, since it has no valid index.
    const auto& clip = a.FootSteps[static_cast<std::size_t>(a.device().random().Range(0, static_cast<int>(a.FootSteps.size())))];
    a.FootStepSource->PlayOneShot(clip);
  }
  void Log(const std::string& line) override { a.device().log().Info(line); }

 private:
  zt_AIShooterAgent& a;
};

// Body keeps only a reference to the agent, so it may be built while the agent is still under
// construction, and it cannot outlive the agent that owns it.
zt_AIShooterAgent::zt_AIShooterAgent() : body_(std::make_unique<Body>(*this)) {}
// Defined here and not in the header because the unique_ptr needs the complete Body type to delete
// it.
zt_AIShooterAgent::~zt_AIShooterAgent() = default;

// The brain is made anew for each call, so whatever must last from one decision to the next
// belongs in `state`.
zt_AIBrain zt_AIShooterAgent::Brain() { return zt_AIBrain(state, settings, *body_); }

// Without a network bridge, or outside a room, this client counts as master, so bots also run
// offline.
bool zt_AIShooterAgent::IsMaster() const {
  auto* bridge = platform::NetworkBridge::Find(device());
  return !bridge || !bridge->client().InRoom() || bridge->client().IsMasterClient();
}

int zt_AIShooterAgent::ViewID() const {
  platform::NetworkView* view = networkView();
  return view ? view->viewId() : 0;
}

// Writing the object's name also replaces a death mark on it, and IsMarkedDead would then read the
// character as alive if this object is the root.
void zt_AIShooterAgent::SetAIName(const std::string& name) {
  aiName_ = name;
  gameObject().SetName(name);
}

platform::Transform* zt_AIShooterAgent::Target() const { return target_ ? &target_->transform() : nullptr; }
// Changes this client's target only; no message goes out, unlike TakeCandidate with `announce`.
void zt_AIShooterAgent::SetTarget(platform::Transform* target) { target_ = target ? platform::Ref<platform::GameObject>(target->gameObject()) : nullptr; }

Vec3 zt_AIShooterAgent::TargetPosition() {
  // Callers come from outside the ticks, when the candidates may date from an earlier pass.
  MarkCandidatesStale();
  return Brain().TargetPosition();
}

float zt_AIShooterAgent::TargetDistance() {
  MarkCandidatesStale();
  return Brain().TargetDistance();
}

// --- lifecycle ---

void zt_AIShooterAgent::Awake() {
  zt_NetworkHelper::Awake();
  nav_ = platform::Ref<platform::NavMeshAgent>(GetComponent<platform::NavMeshAgent>());
  animator_ = platform::Ref<platform::Animator>(gameObject().GetComponentInChildren<platform::Animator>(true));
  animation_ = platform::Ref<zt_AIAnimation>(gameObject().GetComponentInChildren<zt_AIAnimation>(true));
  AIWeapon = GetComponent<zt_AIShooterWeapon>();
  AIHealth = GetComponent<zt_AIShooterHealth>();
  state.defaultSpeed = nav_ ? nav_->speed() : 3.5f;
  state.ObstacleBetweenTarget = false;
  m_GameMode = GetGameMode();
  // The glide target starts at the spawn pose. Left at its default, a copy would slide toward the
  // origin until the first streamed pose arrived.
  correctPlayerPos = transform().localPosition();
  correctPlayerRot = transform().localRotation();
  BindRpcs();
  if (platform::NetworkView* view = networkView()) view->AddObserved(*this);
  // Subscribed once per object. OnDisable removes this and the next subscription, and OnEnable
  // does not renew them, unlike the three it makes itself.
  statUpdate_ = zt_AIMananger::OnBotStatUpdate().Add([this](const BotsStats& stat) {
    if (stat.ViewID == ViewID()) ApplyIdentity(stat);
  });
  entered_ = zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Add([this](const platform::net::Player& p) { OnPlayerEntered(p); });
  FollowNavigationControl(IsMaster());
  // Comes last because it may announce the bot: listeners then find its components, game mode and
  // message handlers already in place.
  ApplySpawnData();
}

void zt_AIShooterAgent::OnEnable() {
  zt_NetworkHelper::OnEnable();
  localSpawn_ = zt_EventHandler::onLocalPlayerSpawn().Add([this] {
    auto* c = client();
    if (c && m_GameMode != GameMode::FFA && AITeam == zt_Extensions::GetPlayerTeam(c->LocalPlayer())) NamePlateShown = true;
  });
  matchStart_ = zt_EventHandler::onMatchStart().Add([this] { state.isGameStarted = true; });
  statsReceived_ = zt_AIMananger::OnMaterStatsReceived().Add([this](const std::vector<BotsStats>& table) {
    const int id = ViewID();
    // Matched by view identifier and not by name, because a copy may not have its name yet when
    // the table arrives.
    auto it = std::find_if(table.begin(), table.end(), [id](const BotsStats& s) { return s.ViewID == id; });
    if (it == table.end()) return;
    BotsStats copy = *it;
    ApplyIdentity(copy);
    // Must follow ApplyIdentity, which copies the entry's team into both BotStat and AITeam.
    BotStat.Team = Team::None;  // the brain keeps its team in AITeam
  });
}

void zt_AIShooterAgent::OnDisable() {
  zt_NetworkHelper::OnDisable();
  zt_EventHandler::onLocalPlayerSpawn().Remove(localSpawn_);
  zt_EventHandler::onMatchStart().Remove(matchStart_);
  zt_AIMananger::OnMaterStatsReceived().Remove(statsReceived_);
  zt_AIMananger::OnBotStatUpdate().Remove(statUpdate_);
  zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Remove(entered_);
}

void zt_AIShooterAgent::OnDestroy() {
  zt_NetworkHelper::OnDestroy();
  // Repeated from OnDisable for an object that is destroyed without having been disabled; the
  // handlers capture `this` and must not outlast it.
  zt_AIMananger::OnBotStatUpdate().Remove(statUpdate_);
  zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Remove(entered_);
  // A bot whose identity was never applied was never announced, so there is no departure to
  // report.
  if (!announced_) return;
  // A respawned bot has already taken the registry's entry of its name: its old body must not mark
  // the new one dead.
  if (zt_GameManager* gm = zt_GameManager::Instance())
    if (const SceneActors* entry = gm->FindActor(aiName_); entry && entry->Actor && entry->Actor.get() != &gameObject()) return;
  // The registry knows the bot by its name, not by the death mark its object carries by now.
  if (!aiName_.empty()) gameObject().SetName(aiName_);
  zt_EventHandler::OnRemoteActorChange(&transform(), false, false);
}

// The identity travels with the object, so that every client present when a bot appears knows
// its name and team; a newcomer gets the full table from the master on top.
void zt_AIShooterAgent::ApplySpawnData() {
  platform::NetworkView* view = networkView();
  if (!view || !view->instantiationData().IsTable()) return;
  const auto& data = view->instantiationData().AsTable();
  std::string name;
  int team = 0;
  // The order of the tests matters: the team is compared only once it has been read, and it is
  // cast to the enum below only after it is known to lie between None and All.
  if (!data.Get("Name").TryGetString(name) || !data.Get("Team").TryGetInt(team) || !zt_BotsStatsText::IsValidName(name) ||
      team < static_cast<int>(Team::None) || team > static_cast<int>(Team::All)) {
    device().log().Warning("The bot object " + std::to_string(view->viewId()) + " carries no valid name and team: " + view->instantiationData().ToString());
    return;
  }
  BotsStats stat;
  stat.Name = name;
  stat.Team = static_cast<Team>(team);
  stat.ViewID = view->viewId();
  if (zt_AIMananger* manager = zt_AIMananger::Instance()) {
    // The roster is told first, so that the entry read next already carries this object's view.
    // Taking that entry in place of the fresh one lets a respawned bot keep the statistics stored
    // under its name.
    manager->NoteSpawnedBot(name, stat.Team, stat.ViewID);
    if (const BotsStats* known = manager->FindStat(name)) stat = *known;
  }
  ApplyIdentity(stat);
}

// Can run several times for one bot: from the spawn data, from a statistics update and from the
// full table. Each run raises the actor event again, so its listeners must accept a bot they
// already know. The names are set before the event because the actor registry finds a bot by its
// object's name.
void zt_AIShooterAgent::ApplyIdentity(const BotsStats& stat) {
  BotStat = stat;
  AITeam = stat.Team;
  SetAIName(stat.Name);
  if (AimTarget) AimTarget->SetName(stat.Name);
  announced_ = true;
  zt_EventHandler::OnRemoteActorChange(&transform(), true, false);
}

void zt_AIShooterAgent::Init() {
  zt_MatchTimeManager* timer = zt_MatchTimeManager::Instance();
  // Covers a bot started in the middle of a match, which has missed the match start event; one
  // started earlier gets the flag from that event.
  state.isGameStarted = timer && timer->TimeState == RoomTimeState::Started;
  // Keeps a single timer running when Init is called again, for example on a bot that is taken
  // over.
  CancelInvoke("UpdateList");
  InvokeRepeating("UpdateList", [this] { UpdateList(); }, 0.0, UpdatePlayerEach);
  RefreshNamePlate();
}

void zt_AIShooterAgent::RefreshNamePlate() {
  zt_GameManager* gm = zt_GameManager::Instance();
  auto* c = client();
  // The plate shows only for living teammates of a local player who is already in the scene, and
  // never in FFA, where there are no teammates.
  NamePlateShown = m_GameMode != GameMode::FFA && gm && gm->LocalPlayer && c && !state.death && zt_Extensions::GetPlayerTeam(c->LocalPlayer()) == AITeam;
}

// Navigation belongs to whoever runs the bot: the master steers, the other copies follow the stream.
// Checked every frame, so a client that becomes master takes the wheel where the bot stands.
void zt_AIShooterAgent::FollowNavigationControl(bool master) {
  if (!nav_) return;
  const bool steer = master && !state.death;
  // Nothing happens while control is unchanged, so the call costs little in each frame and the
  // warp below happens only at a handover.
  if (steer == nav_->enabled()) return;
  nav_->SetEnabled(steer);
  // While the agent was disabled the stream moved the transform, so the agent is set down where
  // the bot now stands before it steers.
  if (steer) nav_->Warp(transform().position());
}

// --- candidates ---

std::vector<platform::Ref<platform::GameObject>> zt_AIShooterAgent::AllPlayers() {
  // Gathers possible opponents. In team modes, players without a team and those of the bot's own
  // team are left out; a player whose character is not in the actor registry is skipped in every
  // mode.
  std::vector<platform::Ref<platform::GameObject>> out;
  zt_GameManager* gm = zt_GameManager::Instance();
  auto* c = client();
  if (gm && c && c->InRoom()) {
    for (const auto& player : c->PlayerList()) {
      if (m_GameMode != GameMode::FFA) {
        const Team team = zt_Extensions::GetPlayerTeam(player);
        if (team == Team::None || team == AITeam) continue;
      }
      if (const SceneActors* actor = gm->FindActor(player.NickName()); actor && actor->Actor) out.emplace_back(actor->Actor.get());
    }
  }
  if (zt_AIMananger* manager = zt_AIMananger::Instance())
    for (platform::Transform* bot : manager->GetOtherBots(AimTarget ? &AimTarget->transform() : &transform(), AITeam))
      out.emplace_back(&bot->gameObject());
  return out;
}

void zt_AIShooterAgent::UpdateList() {
  // Replacing the list shifts the indices. The ticks, OnGetHit and the target queries mark the
  // candidates stale before they ask the brain, so both lists match again when it looks.
  PlayersInRoom = AllPlayers();
  if (AimTarget) AimTarget->SetName(aiName_);
}

void zt_AIShooterAgent::MarkCandidatesStale() { candidatesStale_ = true; }

// Most decision passes never look at the candidates, so they are read on first use. Nothing a pass
// does before that moves, marks or removes another character, so they read as they would have at
// the start of the pass.
const std::vector<AICandidate>& zt_AIShooterAgent::CurrentCandidates() {
  if (!candidatesStale_) return candidates_;
  candidatesStale_ = false;
  candidates_.resize(PlayersInRoom.size());
  for (std::size_t i = 0; i < PlayersInRoom.size(); ++i) {
    AICandidate& c = candidates_[i];
    platform::GameObject* object = PlayersInRoom[i].get();
    // The storage is reused between passes; without the reset, a slot that held a bot before would
    // keep `isBot` and its team for the player now in it.
    c = AICandidate{};
    // An object already due for destruction counts as absent, though its reference still works.
    c.present = object != nullptr && !object->isDestroyPending();
    if (!c.present) continue;
    c.position = object->transform().position();
    c.dead = IsMarkedDead(*object);
    // The agent sits on the root while the listed object may be a child. A character without one
    // there is treated as a player.
    if (auto* other = object->transform().root().gameObject().GetComponent<zt_AIShooterAgent>()) {
      c.isBot = true;
      c.botTeam = other->AITeam;
    }
  }
  return candidates_;
}

void zt_AIShooterAgent::CheckTargets() {
  if (target_ && IsMarkedDead(*target_)) body_->ResetTarget(true);
}

// The argument is ignored: the current target is dropped, whichever one was passed.
void zt_AIShooterAgent::KillTheTarget(platform::Transform* /*target*/) { body_->ResetTarget(true); }

void zt_AIShooterAgent::OnGetHit(const Vec3& direction) {
  MarkCandidatesStale();
  Brain().OnGetHit(direction);
}

void zt_AIShooterAgent::Die() {
  // Set first, since FollowNavigationControl and RefreshNamePlate both read it; it keeps the
  // navigation agent from being enabled again for a dead bot.
  state.death = true;
  NamePlateShown = false;
  if (nav_) {
    nav_->Stop();
    nav_->SetEnabled(false);
  }
  SetEnabled(false);
}

// --- ticks ---

// The registry's answer, kept while it lives: the registry looks again only once it is gone.
zt_MatchTimeManager* zt_AIShooterAgent::Timer() {
  if (!timer_) timer_ = platform::Ref<zt_MatchTimeManager>(zt_MatchTimeManager::Instance());
  return timer_.get();
}

void zt_AIShooterAgent::OnUpdate() {
  // The brain takes its time from `state`, so both values are written before any decision of this
  // frame.
  state.time = device().time().time;
  state.delta = device().time().deltaTime;
  if (state.death) return;
  const bool master = IsMaster();
  FollowNavigationControl(master);
  zt_MatchTimeManager* timer = Timer();
  const bool finished = timer && timer->isFinish;
  if (master) {
    if (nav_) {
      vel = nav_->velocity();
      if (finished) {
        // After the match the master's bot halts and makes no more frame decisions.
        nav_->Stop();
        return;
      }
      // Undoes an earlier stop once the match is no longer finished.
      if (nav_->isStopped()) nav_->Resume();
    }
  } else {
    // Covers a share of the remaining way in each frame: at 0.02 s the share is 0.14, so 1 unit of
    // distance shrinks to 0.86. From about 0.143 s on, the clamp holds it at 1, and a slow frame
    // lands on the streamed pose without overshooting.
    const float t = platform::Clamp01(state.delta * 7.0f);
    transform().SetLocalPosition(platform::Lerp(transform().localPosition(), correctPlayerPos, t));
    transform().SetLocalRotation(platform::Slerp(transform().localRotation(), correctPlayerRot, t));
  }
  // Comes after the movement above, so the candidates are read afresh for this frame's decisions.
  MarkCandidatesStale();
  Brain().FrameDecisions();
}

void zt_AIShooterAgent::OnSlowUpdate() {
  // Runs on copies as well; what a decision there may do is limited by Body's checks for the
  // master.
  zt_MatchTimeManager* timer = Timer();
  MarkCandidatesStale();
  Brain().SlowTick(timer && timer->isFinish);
}

void zt_AIShooterAgent::OnSerializeView(platform::NetworkStream& stream, const platform::StreamInfo&) {
  if (stream.IsWriting()) {
    // Position, rotation, velocity: the reading side below takes the values in this order, so a
    // change on one side needs the same change on the other.
    stream.SendNext(transform().localPosition());
    stream.SendNext(transform().localRotation());
    stream.SendNext(nav_ && nav_->enabled() ? nav_->velocity() : vel);
    return;
  }
  // A copy keeps its last good pose when a value does not read as what it should be.
  platform::Vec3 position;
  platform::Quat rotation;
  platform::Vec3 velocity;
  // Each value is taken from the stream even when it cannot be used, so a bad position does not
  // push the rotation and velocity out of place.
  if (stream.ReceiveNext().TryGetVec3(position)) correctPlayerPos = position;
  if (stream.ReceiveNext().TryGetQuat(rotation)) correctPlayerRot = rotation;
  if (stream.ReceiveNext().TryGetVec3(velocity)) vel = velocity;
}

// --- network ---

void zt_AIShooterAgent::BindRpcs() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_BotTargetMessage>(*this, [this](const zt_BotTargetMessage& m, const platform::RpcInfo&) {
    auto* bridge = platform::NetworkBridge::Find(device());
    platform::NetworkView* targetView = bridge ? bridge->FindView(m.target) : nullptr;
    // A view this client does not know clears the target, so the copy does not go on aiming at the
    // previous one.
    target_ = targetView ? platform::Ref<platform::GameObject>(targetView->gameObject()) : nullptr;
  });
  view->RegisterRpc<zt_BotResetTargetMessage>(*this, [this](const zt_BotResetTargetMessage&, const platform::RpcInfo&) { target_ = nullptr; });
  view->RegisterRpc<zt_BotDestroyMessage>(*this, [this](const zt_BotDestroyMessage& m, const platform::RpcInfo& info) {
    StartSequence(DestroySequence(m.direction, info.sentServerTime));
  });
}

// The parameters are values because a coroutine can outlive the message whose handler started it.
platform::Sequence zt_AIShooterAgent::DestroySequence(Vec3 position, double sentTime) {
  auto* bridge = platform::NetworkBridge::Find(device());
  // Without a bridge the age comes out as 0 and the call is treated as live. A call 1.5 s old
  // still plays the ragdoll; one 30 s old removes the body at once.
  const double now = bridge ? bridge->client().ServerTime() : sentTime;
  // A buffered call replayed to a player who entered later: the body is long gone elsewhere.
  if (now - sentTime > 2.2) {
    device().scene().Destroy(gameObject());
    co_return;
  }
  if (animation_) animation_->Ragdolled(position);
  co_await platform::WaitSeconds{5.0};
  // The role is read after the wait, not before it, so a client that became master during the five
  // seconds does not remove the body here.
  if (!IsMaster()) device().scene().Destroy(gameObject());
}

void zt_AIShooterAgent::OnPlayerEntered(const platform::net::Player& player) {
  // The event reaches every client, and only the master answers, so the newcomer gets one set of
  // health and weapon messages per bot.
  if (!IsMaster() || player.IsLocal()) return;
  if (AIHealth) AIHealth->SendHealthTo(player);
  if (AIWeapon) AIWeapon->SendWeaponTo(player);
}
