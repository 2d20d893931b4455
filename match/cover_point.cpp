/*
 * Turns the players standing in each control point into an owner, a taking in progress and team
 * tickets. A point's OnUpdate notices the local character crossing its edge and calls Report; the
 * message reaches all devices, whose handler edits the occupant lists and lets Recompute apply
 * zt_RecomputePoint. The resulting fillingTeam makes takingProgress grow frame by frame, and when
 * it reaches 1 on the master, Take changes the owner and Tell sends the outcome to the others. The
 * records in objetivePoints are the shared state, and a point reaches its own by PointID.
 * Initialize has to bind the mode first, because reports, tickets and the master's taking do
 * nothing until bound_ is set.
 */
#include "match/cover_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "match/character_health.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/kill_feed_message.h"
#include "match/map_objects.h"
#include "match/match_time_manager.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_settings.h"
#include "match/score_modes.h"
#include "match/score_modes_ui.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/text/format_text.h"

using platform::net::Player;
using platform::net::Table;

namespace {

// Kept as device state instead of a global, so that each device finds its own mode object.
struct CoverPointState {
  platform::Ref<zt_CoverPoint> instance;
};

CoverPointState& ModeState() { return platform::Device::Current().State<CoverPointState>(); }

bool Contains(const std::vector<int>& list, int actor) { return std::find(list.begin(), list.end(), actor) != list.end(); }

// Tells whether the actor was there, which lets callers skip a recompute when nothing changed. It
// erases one entry, which is enough because AddPlayerInPoint never leaves an actor listed twice.
bool Remove(std::vector<int>& list, int actor) {
  const auto it = std::find(list.begin(), list.end(), actor);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Six hex digits for a rich text colour tag; alpha is dropped. The clamp keeps each channel at two
// digits, so the text and its terminator fit the buffer: 0.5 gives 127.5, rounds to 128 and prints
// as 80.
std::string Hex(const Color& c) {
  char text[8];
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  std::snprintf(text, sizeof text, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

Color WithAlpha(Color c, float a) {
  c.a = a;
  return c;
}

Color OwnerColour(Team owner) { return owner == Team::None ? Color(1.0f) : zt_Extensions::GetTeamColor(owner); }

}  // namespace

// A pure function of its arguments, so devices holding the same lists and progress reach the same
// step. Fields left untouched keep their defaults, meaning no filling team and progress 0, and
// that is how a branch drops a taking.
zt_PointStep zt_RecomputePoint(int a, int b, Team owner, Team filling, float progress) {
  zt_PointStep step;
  if (a == 0 && b == 0) {
    step.status = owner == Team::None ? CovertPointStatus::Untaked : CovertPointStatus::Taked;
    return step;
  }
  // Equal, non-zero counts keep the progress but name no filling team. At 0.6 with one player on
  // each side the point stays at 0.6 until the balance changes.
  if (a == b) {
    step.status = CovertPointStatus::Contested;
    step.progress = progress;
    return step;
  }
  const Team majority = a > b ? Team::Team1 : Team::Team2;
  // Progress stays at its default of 0 here, so an owner who regains the majority wipes out the
  // whole attempt at once.
  if (majority == owner) {
    step.status = CovertPointStatus::Taked;
    return step;
  }
  (void)filling;
  // With 2 against 1 on an unowned point at progress 0.4, Team1 becomes the filling team and goes
  // on from 0.4. The size of the majority does not matter, only which side has it.
  step.status = CovertPointStatus::Taking;
  step.filling = majority;
  step.progress = progress;
  return step;
}

// --- a point's record ---

void zt_CPBaseInfo::AddPlayerInPoint(int actor, Team team) {
  // Leaving both lists first makes a repeated report harmless and moves a player who changed team,
  // so nobody is counted twice.
  RemovePlayerFromPoint(actor);
  (team == Team::Team1 ? team1ActorsIn : team2ActorsIn).push_back(actor);
}

bool zt_CPBaseInfo::RemovePlayerFromPoint(int actor) {
  // Both removals run before the results are combined; joining the calls with || directly would
  // skip the second list after a hit in the first.
  const bool a = Remove(team1ActorsIn, actor);
  const bool b = Remove(team2ActorsIn, actor);
  return a || b;
}

// A strict majority is needed, so equal numbers give false for either team.
bool zt_CPBaseInfo::CanTakePoint(Team team) const {
  const std::size_t mine = team == Team::Team1 ? team1ActorsIn.size() : team2ActorsIn.size();
  const std::size_t theirs = team == Team::Team1 ? team2ActorsIn.size() : team1ActorsIn.size();
  return mine > theirs;
}

bool zt_CPBaseInfo::OwnerTeamContainPlayer(int actorNumber) const {
  if (TeamOwner == Team::Team1) return Contains(team1ActorsIn, actorNumber);
  if (TeamOwner == Team::Team2) return Contains(team2ActorsIn, actorNumber);
  return false;
}

// Leaves fillingTeam and the taking progress alone; callers that end a taking clear those
// themselves.
void zt_CPBaseInfo::SetStatus(CovertPointStatus status, Team team) {
  pointStatus = status;
  TeamOwner = team;
}

// --- the display ---

void zt_CovertPointUI::SetUp() {
  Team1UI = zt_Extensions::GetTeamColor(Team::Team1);
  Team2UI = zt_Extensions::GetTeamColor(Team::Team2);
  auto upper = [](std::string s) {
    // The character goes through unsigned char because toupper is undefined for negative values,
    // which bytes outside ASCII can have where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
  };
  Team1NameText = upper(zt_Extensions::GetTeamName(Team::Team1));
  Team2NameText = upper(zt_Extensions::GetTeamName(Team::Team2));
  Team1Bar = Team2Bar = 0.0f;
  auto* settings = zt_RoomSettings::Instance();
  maxGoal = settings ? settings->GameGoal : 0;
  TimeTextUsed = true;
}

// The caller passes whole seconds remaining, rounded down, and the text adds one, so the countdown
// ends on 1 and not on 0.
void zt_CovertPointUI::ShowBar(bool show, float percent, int time) {
  BarImage = percent;
  BarText = platform::Format(zt_GameTexts::CoverPointTime, time + 1);
  CoverBarShown = show;
}

// Scores past the goal are shown as the goal: with a goal of 100, a score of 120 reads 100 and
// fills the bar to 1. The bars are computed only for a positive goal, which avoids a division by
// zero.
void zt_CovertPointUI::UpdateScore(int team1, int team2) {
  const int top = std::max(maxGoal, 0);
  Team1ScoreText = std::to_string(std::clamp(team1, 0, top));
  Team2ScoreText = std::to_string(std::clamp(team2, 0, top));
  if (top > 0) {
    if (team1 > 0) Team1Bar = std::min(1.0f, static_cast<float>(team1) / static_cast<float>(top));
    if (team2 > 0) Team2Bar = std::min(1.0f, static_cast<float>(team2) / static_cast<float>(top));
  }
}

// --- a point in the map ---

void zt_CoverPointBase::Awake() {
  zt_NetworkHelper::Awake();
  // At least 1, because OnUpdate divides by this value.
  if (auto* mode = zt_CoverPoint::Instance()) cacheDomineIn = std::max(1, mode->TimeToDominatePoint);
  if (auto* placed = gameObject().GetComponent<zt_MapControlPoint>()) Radius = placed->data.Radius;
}

// Looked up on each call and null when there is no mode or no such PointID. The pointer leads into
// the mode's vector, so it must not be kept across a change of that vector's size.
zt_CPBaseInfo* zt_CoverPointBase::info() const {
  auto* mode = zt_CoverPoint::Instance();
  return mode ? mode->Point(PointID) : nullptr;
}

// A fallen or missing character is never inside, so dying counts as leaving. Distance is measured
// on the ground alone, with height checked apart: offsets of 3 and 4 give 5, which is still inside
// a radius of 5.
bool zt_CoverPointBase::LocalInside() const {
  auto* gm = zt_GameManager::Instance();
  const platform::GameObject* me = gm ? gm->LocalPlayer.get() : nullptr;
  if (!me || !zt_GameManager::statics().isLocalAlive || !zt_CharacterAlive(*me)) return false;
  const platform::Vec3 p = me->transform().position();
  const platform::Vec3 c = transform().position();
  const float dy = p.y - c.y;
  return glm::length(glm::vec2(p.x - c.x, p.z - c.z)) <= Radius && dy >= -kBelow && dy <= kAbove;
}

// The isLocalIn check makes repeated calls harmless: a death and the next OnUpdate may both get
// here, but one Eviction is sent.
void zt_CoverPointBase::LeaveLocally() {
  if (!isLocalIn) return;
  isLocalIn = false;
  if (auto* mode = zt_CoverPoint::Instance()) {
    mode->Report(PointID, CovertPointStatus::Eviction);
    mode->UI.ShowBar(false, 0.0f, 0);
  }
}

void zt_CoverPointBase::OnUpdate() {
  auto* mode = zt_CoverPoint::Instance();
  if (!mode || !client() || !client()->InRoom()) return;
  const bool inside = LocalInside();
  // Only a crossing of the edge is reported, not each frame spent inside. Clearing isLocalIn from
  // elsewhere therefore makes a character that is still inside report itself again on the next
  // update.
  if (inside && !isLocalIn) {
    isLocalIn = true;
    mode->Report(PointID, CovertPointStatus::Taking);
  } else if (!inside && isLocalIn) {
    LeaveLocally();
  }
  zt_CPBaseInfo* record = info();
  if (!record || record->fillingTeam == Team::None) return;
  // The master takes the point; the others show the taking advance until it says so.
  const bool master = client()->IsMasterClient();
  // A full taking lasts cacheDomineIn seconds whatever the frame rate: with 7, a frame of 0.07 s
  // adds 0.01.
  const float step = device().time().deltaTime / static_cast<float>(cacheDomineIn);
  // Copies that are not the master stop at 0.999, so their display never looks finished before the
  // master has announced the taking.
  takingProgress = master ? std::min(1.0f, takingProgress + step) : std::min(0.999f, takingProgress + step);
  BaseIconFill = 1.0f - takingProgress;
  Tint(takingProgress, record->fillingTeam);
  if (isLocalIn) {
    const float T = static_cast<float>(cacheDomineIn);
    // Seconds left, rounded down. With 7 seconds and progress 0.5 this is floor(3.5) = 3, which
    // ShowBar displays as 4.
    mode->UI.ShowBar(true, takingProgress, static_cast<int>(std::floor(T - takingProgress * T)));
  }
}

// Blends from the present owner's colour, white for an unowned point, to the taking team's. The
// fixed alpha of 0.2 is set after the blend, so the team colours' own alpha has no effect.
void zt_CoverPointBase::Tint(float progress, Team toward) {
  zt_CPBaseInfo* record = info();
  const Color from = OwnerColour(record ? record->TeamOwner : Team::None);
  const Color to = OwnerColour(toward);
  BaseTint = WithAlpha(from + (to - from) * std::clamp(progress, 0.0f, 1.0f), 0.2f);
}

void zt_CoverPointBase::StartTakingThisPoint(Team team) {
  if (zt_CPBaseInfo* record = info()) record->fillingTeam = team;
}

// Freezes the taking on this device's record and keeps its progress; CancelTaking also discards
// the progress. Neither sends a message.
void zt_CoverPointBase::StopTaking() {
  if (zt_CPBaseInfo* record = info()) record->fillingTeam = Team::None;
}

void zt_CoverPointBase::CancelTaking() {
  StopTaking();
  takingProgress = 0.0f;
  RefreshInfo();
}

// Shows the point at rest in its owner's colour. It replaces the partial tint, so Recompute and
// RpcPointStatus call it only when no taking is under way and no progress is held.
void zt_CoverPointBase::RefreshInfo() {
  zt_CPBaseInfo* record = info();
  const Color owner = WithAlpha(OwnerColour(record ? record->TeamOwner : Team::None), 0.2f);
  BaseIconFill = 1.0f;
  BackgroundImg = owner;
  BaseTint = owner;
}

// Runs through Take on the master and on the copies alike. Clearing the filling team and the
// progress together ends the taking; otherwise the master would find the point full again on its
// next update.
void zt_CoverPointBase::OnDomine(Team team) {
  zt_CPBaseInfo* record = info();
  if (!record) return;
  BaseIconFill = 1.0f;
  if (isLocalIn)
    if (auto* mode = zt_CoverPoint::Instance()) mode->UI.ShowBar(false, 0.0f, 0);
  record->SetStatus(CovertPointStatus::Taked, team);
  record->fillingTeam = Team::None;
  takingProgress = 0.0f;
  BackgroundImg = WithAlpha(zt_Extensions::GetTeamColor(team), 0.2f);
  BaseTint = BackgroundImg;
  ++takenSounds;
}

// --- the mode ---

zt_CoverPoint* zt_CoverPoint::Instance() {
  auto& state = ModeState();
  // Searches the scene only while the reference is empty; normally Awake has already filled it.
  if (!state.instance) state.instance = platform::Ref<zt_CoverPoint>(platform::Device::Current().scene().FindObjectOfType<zt_CoverPoint>(true));
  return state.instance.get();
}

void zt_CoverPoint::Awake() {
  zt_NetworkHelper::Awake();
  ModeState().instance = platform::Ref<zt_CoverPoint>(this);
  if (platform::NetworkView* view = networkView()) {
    view->RegisterRpc<zt_ChangePointStateMessage>(*this, [this](const zt_ChangePointStateMessage& m, const platform::RpcInfo& info) { RpcChangePointState(m, info); });
    view->RegisterRpc<zt_PointStatusMessage>(*this, [this](const zt_PointStatusMessage& m, const platform::RpcInfo&) { RpcPointStatus(m); });
    view->RegisterRpc<zt_SyncCoverPointMessage>(*this, [this](const zt_SyncCoverPointMessage& m, const platform::RpcInfo&) { SyncCoverPointGame(m); });
  }
  // Comes after the handlers are registered, so they are in place before the mode starts working.
  if (isConnected()) Initialize();
}

void zt_CoverPoint::OnEnable() {
  zt_NetworkHelper::OnEnable();
  auto& relay = zt_NetworkCallbacks::Instance();
  master_ = relay.onMasterClientSwitched.Add([this](const Player& p) { OnMasterClientSwitched(p); });
  playerProps_ = relay.onPlayerPropertiesUpdate.Add([this](const Player& p, const Table& changed) {
    // Other property changes must not disturb the occupant lists.
    if (!changed.Contains(PropertiesKeys::TeamKey)) return;
    // A player who changed team is counted out where it stood; its own client says again where it
    // stands, for its new team.
    RemoveEverywhere(p.ActorNumber());
    if (p.IsLocal())
      for (zt_CPBaseInfo& point : objetivePoints)
        if (point.pointBase) point.pointBase->isLocalIn = false;
  });
}

void zt_CoverPoint::OnDisable() {
  zt_NetworkHelper::OnDisable();
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onMasterClientSwitched.Remove(master_);
  relay.onPlayerPropertiesUpdate.Remove(playerProps_);
  // Stops the repeating ticket call, which ScheduleTickets would otherwise leave running on a
  // disabled mode.
  CancelInvoke("ManageTickets");
}

void zt_CoverPoint::Initialize() {
  auto* gm = zt_GameManager::Instance();
  // False when the room plays another mode; the objects then stay hidden and no tickets are
  // scheduled.
  bound_ = gm && gm->IsGameMode(GameMode::CP, this);
  CPObjectsShown = bound_;
  if (!bound_) return;
  gm->SetGameState(MatchState::Starting);
  // Must precede UpdateScore, which scales by the goal read here, while SetUp also resets both
  // bars.
  UI.SetUp();
  auto* c = client();
  const auto room = c->CurrentRoom();
  UI.UpdateScore(zt_Extensions::GetRoomScore(room, Team::Team1), zt_Extensions::GetRoomScore(room, Team::Team2));
  ScheduleTickets();
}

bool zt_CoverPoint::IsMaster() const {
  auto* c = client();
  return c && c->InRoom() && c->IsMasterClient();
}

void zt_CoverPoint::ScheduleTickets() {
  if (!bound_ || !IsMaster()) return;
  // The schedule may be set up more than once, at the start and after a change of master, so the
  // earlier one is removed to keep tickets from being paid twice per interval.
  CancelInvoke("ManageTickets");
  const double every = std::max(1, TicketsEachSeconds);
  InvokeRepeating("ManageTickets", [this] { ManageTickets(); }, every, every);
}

void zt_CoverPoint::OnMasterClientSwitched(const Player&) {
  // Recompute starts from the progress this device was showing, so a taking displayed at 0.6 goes
  // on from 0.6 under the new master.
  if (!bound_ || !IsMaster()) return;
  ScheduleTickets();
  // The new master goes on from the points as it last heard them, and says so.
  for (std::size_t i = 0; i < objetivePoints.size(); ++i) Recompute(static_cast<int>(i), true);
}

// Ids also arrive in network messages, so one out of range gives null and callers have to check
// for it.
zt_CPBaseInfo* zt_CoverPoint::Point(int id) {
  if (id < 0 || id >= static_cast<int>(objetivePoints.size())) return nullptr;
  return &objetivePoints[static_cast<std::size_t>(id)];
}

bool zt_CoverPoint::Playing() const {
  auto* timer = zt_MatchTimeManager::Instance();
  return timer && timer->Initialized && timer->TimeState == RoomTimeState::Started && !timer->isFinish;
}

// Returns tickets, not a number of bases: two owned points at 5 tickets each give 10.
int zt_CoverPoint::GetTeamBases(Team team) const {
  int owned = 0;
  for (const zt_CPBaseInfo& p : objetivePoints)
    if (p.TeamOwner == team) ++owned;
  return owned * TicketsPerBase;
}

void zt_CoverPoint::ManageTickets() {
  // Checked on each tick, since the repeating call can outlive this device's time as master or the
  // running round.
  if (!IsMaster() || !Playing()) return;
  auto* c = client();
  zt_Extensions::SetTeamScores(c->CurrentRoom(), GetTeamBases(Team::Team1), GetTeamBases(Team::Team2));
}

// Not restricted to the master: each device that handles a score change compares both totals with
// the goal and ends its own round.
void zt_CoverPoint::CheckScore() {
  auto* settings = zt_RoomSettings::Instance();
  const int goal = settings ? settings->GameGoal : 0;
  const auto room = client()->CurrentRoom();
  if (zt_GoalReached(zt_Extensions::GetRoomScore(room, Team::Team1), goal) || zt_GoalReached(zt_Extensions::GetRoomScore(room, Team::Team2), goal))
    if (auto* timer = zt_MatchTimeManager::Instance()) timer->FinishRound();
}

void zt_CoverPoint::Report(int point, CovertPointStatus state) {
  if (!bound_) return;
  // The target includes the sender, so the local player's own entry goes through the same handler
  // as everybody else's.
  if (platform::NetworkView* view = networkView()) view->RPC(zt_ChangePointStateMessage{point, state}, platform::net::RpcTarget::All);
}

void zt_CoverPoint::RpcChangePointState(const zt_ChangePointStateMessage& m, const platform::RpcInfo& info) {
  zt_CPBaseInfo* point = Point(m.point);
  const Team team = zt_Extensions::GetPlayerTeam(info.sender);
  if (!point || !info.sender) return;
  // The team comes from the sender's player record, not from the message. Any state but Taking,
  // and any player without one of the two teams, counts as leaving.
  if (m.state == CovertPointStatus::Taking && (team == Team::Team1 || team == Team::Team2))
    point->AddPlayerInPoint(info.senderActor, team);
  else
    point->RemovePlayerFromPoint(info.senderActor);
  // All devices recompute, so their displays react at once, but only the master passes the result
  // on.
  Recompute(m.point, IsMaster());
}

void zt_CoverPoint::Recompute(int id, bool tellEveryone) {
  zt_CPBaseInfo* point = Point(id);
  if (!point) return;
  zt_CoverPointBase* base = point->pointBase.get();
  const float progress = base ? base->takingProgress : 0.0f;
  const zt_PointStep step = zt_RecomputePoint(static_cast<int>(point->team1ActorsIn.size()), static_cast<int>(point->team2ActorsIn.size()),
                                              point->TeamOwner, point->fillingTeam, progress);
  point->pointStatus = step.status;
  point->fillingTeam = step.filling;
  if (base) {
    // Written back because the step may have reset the progress to 0, and the point's OnUpdate
    // continues from this field.
    base->takingProgress = step.progress;
    // A contested point with progress above 0 keeps its partial tint; only a point fully at rest
    // is redrawn.
    if (step.filling == Team::None && step.progress == 0.0f) base->RefreshInfo();
  }
  // Every change of the occupants is told, so that every copy holds the master's lists.
  if (tellEveryone) Tell(id, false);
}

// The taken flag separates the announcement of a new owner, which receivers count and reward, from
// a plain status they merely copy.
void zt_CoverPoint::Tell(int id, bool taken) {
  zt_CPBaseInfo* point = Point(id);
  platform::NetworkView* view = networkView();
  if (!point || !view || !IsMaster()) return;
  zt_PointStatusMessage m;
  m.point = id;
  m.status = point->pointStatus;
  m.owner = point->TeamOwner;
  m.filling = point->fillingTeam;
  m.progress = point->pointBase ? std::clamp(point->pointBase->takingProgress, 0.0f, 1.0f) : 0.0f;
  m.team1.assign(point->team1ActorsIn.begin(), point->team1ActorsIn.end());
  m.team2.assign(point->team2ActorsIn.begin(), point->team2ActorsIn.end());
  m.taken = taken;
  view->RPC(m, platform::net::RpcTarget::Others);
}

void zt_CoverPoint::Take(int id, Team team, const std::vector<int>& team1, const std::vector<int>& team2) {
  zt_CPBaseInfo* point = Point(id);
  if (!point) return;
  // On the master the arguments are this record's own lists, and assigning a vector to itself
  // leaves it unchanged. Elsewhere they are the lists from the message, so all devices credit the
  // same takers.
  point->team1ActorsIn = team1;
  point->team2ActorsIn = team2;
  if (point->pointBase) point->pointBase->OnDomine(team);
  else point->SetStatus(CovertPointStatus::Taked, team);
  auto* c = client();
  const std::vector<int>& takers = team == Team::Team1 ? team1 : team2;
  ++takesByTeam[team];
  for (int actor : takers) ++takesByActor[actor];
  // Sent by the master alone, so one taking produces one line in the feed and not one per device.
  if (IsMaster())
    zt_KillFeedMessage::SendMessageEvent(
        platform::Format("<color=#{0}>{1}</color> has taken {2} point", Hex(zt_Extensions::GetTeamColor(team)), zt_Extensions::GetTeamName(team), point->Name),
        false);
  // Each taker posts its own points from its own device, so a player inside is rewarded once.
  if (c && Contains(takers, c->LocalActorNumber())) zt_Extensions::PostScore(c->LocalPlayer(), PlayerScorePerCapture);
}

void zt_CoverPoint::OnUpdate() {
  if (!bound_ || !IsMaster()) return;
  // The master's own taking reached its end: the point is taken, here and then everywhere.
  for (std::size_t i = 0; i < objetivePoints.size(); ++i) {
    zt_CPBaseInfo& point = objetivePoints[i];
    if (point.fillingTeam == Team::None || !point.pointBase || point.pointBase->takingProgress < 1.0f) continue;
    // A taking that completes outside a running round waits at 1 and is settled on the first
    // update in which Playing is true.
    if (!Playing()) continue;
    const Team team = point.fillingTeam;
    Take(static_cast<int>(i), team, point.team1ActorsIn, point.team2ActorsIn);
    // Evaluates the point again under its new owner: takers still in the majority now hold it, so
    // the status is Taked and nothing is filling. It stays silent because the Tell that follows
    // carries the same state along with the announcement.
    Recompute(static_cast<int>(i), false);
    Tell(static_cast<int>(i), true);
  }
}

void zt_CoverPoint::RpcPointStatus(const zt_PointStatusMessage& m) {
  zt_CPBaseInfo* point = Point(m.point);
  if (!point) return;
  const std::vector<int> team1(m.team1.begin(), m.team1.end());
  const std::vector<int> team2(m.team2.begin(), m.team2.end());
  // Comes before the plain copying so that the counters, the reward and the look of the taking are
  // handled first; the fields below then settle the record exactly as the master described it.
  if (m.taken) Take(m.point, m.owner, team1, team2);
  point->team1ActorsIn = team1;
  point->team2ActorsIn = team2;
  point->pointStatus = m.status;
  point->TeamOwner = m.owner;
  point->fillingTeam = m.filling;
  if (zt_CoverPointBase* base = point->pointBase.get()) {
    base->takingProgress = m.progress;
    if (m.filling == Team::None && m.progress == 0.0f) base->RefreshInfo();
  }
}

void zt_CoverPoint::RemoveEverywhere(int actor) {
  for (std::size_t i = 0; i < objetivePoints.size(); ++i)
    if (objetivePoints[i].RemovePlayerFromPoint(actor)) Recompute(static_cast<int>(i), IsMaster());
}

// Points the player was not in ignore the call, so it can go to all of them.
void zt_CoverPoint::OnLocalPlayerDeath() {
  for (zt_CPBaseInfo& point : objetivePoints)
    if (point.pointBase) point.pointBase->LeaveLocally();
}

void zt_CoverPoint::OnOtherPlayerEnter(const Player& newPlayer) {
  if (!bound_ || !IsMaster()) return;
  // Goes to the newcomer alone; players already in the room have followed the single messages.
  if (platform::NetworkView* view = networkView()) view->RPC(zt_SyncCoverPointMessage{SyncText()}, newPlayer);
}

void zt_CoverPoint::OnOtherPlayerLeave(const Player& otherPlayer) { RemoveEverywhere(otherPlayer.ActorNumber()); }

// Lines follow the order of objetivePoints, since a point is identified by its position. The
// filling team is left out because ApplySync derives it from the two lists.
std::string zt_CoverPoint::SyncText() const {
  std::vector<zt_CoverPointSyncLine> lines;
  for (const zt_CPBaseInfo& p : objetivePoints) {
    zt_CoverPointSyncLine line;
    line.status = p.pointStatus;
    line.owner = p.TeamOwner;
    line.team1.assign(p.team1ActorsIn.begin(), p.team1ActorsIn.end());
    line.team2.assign(p.team2ActorsIn.begin(), p.team2ActorsIn.end());
    line.progress = p.pointBase ? std::clamp(p.pointBase->takingProgress, 0.0f, 1.0f) : 0.0f;
    lines.push_back(std::move(line));
  }
  return zt_FormatCoverPointSync(lines);
}

void zt_CoverPoint::ApplySync(const std::vector<zt_CoverPointSyncLine>& lines) {
  for (std::size_t i = 0; i < lines.size() && i < objetivePoints.size(); ++i) {
    const zt_CoverPointSyncLine& line = lines[i];
    zt_CPBaseInfo& point = objetivePoints[i];
    point.pointStatus = line.status;
    point.TeamOwner = line.owner;
    point.team1ActorsIn.assign(line.team1.begin(), line.team1.end());
    point.team2ActorsIn.assign(line.team2.begin(), line.team2.end());
    // Only the filling team is taken from this step; status and progress stay as received. An
    // unowned point sent with 2 against 1 at 0.4 gets Team1 as its filling team and continues from
    // 0.4.
    const zt_PointStep step = zt_RecomputePoint(static_cast<int>(point.team1ActorsIn.size()), static_cast<int>(point.team2ActorsIn.size()),
                                                point.TeamOwner, Team::None, line.progress);
    point.fillingTeam = step.filling;
    if (point.pointBase) {
      point.pointBase->takingProgress = line.progress;
      point.pointBase->RefreshInfo();
    }
  }
}

void zt_CoverPoint::SyncCoverPointGame(const zt_SyncCoverPointMessage& m) {
  device().log().Info("Sync Data: " + m.data);
  std::string why;
  const auto lines = zt_ParseCoverPointSync(m.data, why);  // checked on arrival already; parsed once more to use
  if (!lines) return;
  // Lines are matched to points by position, so a different count cannot be applied and the
  // present state is kept.
  if (lines->size() != objetivePoints.size()) {
    device().log().Warning("Ignored a cover point sync of " + std::to_string(lines->size()) + " points for a map of " +
                           std::to_string(objetivePoints.size()));
    return;
  }
  ApplySync(*lines);
}

void zt_CoverPoint::ResetPoints() {
  for (zt_CPBaseInfo& point : objetivePoints) {
    point.SetStatus(CovertPointStatus::Untaked, Team::None);
    point.team1ActorsIn.clear();
    point.team2ActorsIn.clear();
    point.fillingTeam = Team::None;
    if (point.pointBase) {
      point.pointBase->takingProgress = 0.0f;
      // Lets a character still standing in the point report itself again, which it must do because
      // the occupant lists were just emptied.
      point.pointBase->isLocalIn = false;
      point.pointBase->RefreshInfo();
    }
  }
  takesByActor.clear();
  takesByTeam.clear();
}

void zt_CoverPoint::OnRoomPropertiesUpdate(const Table& changed) {
  // The result was cleared for the next match: it starts with no point owned by anybody.
  if (const auto* result = changed.Find(PropertiesKeys::MatchResult); result && result->IsNull()) ResetPoints();
  if (!changed.Contains(PropertiesKeys::Team1Score) && !changed.Contains(PropertiesKeys::Team2Score)) return;
  // Both totals are read from the room, since the change may carry only one of them.
  const auto room = client()->CurrentRoom();
  UI.UpdateScore(zt_Extensions::GetRoomScore(room, Team::Team1), zt_Extensions::GetRoomScore(room, Team::Team2));
  CheckScore();
}

Team zt_CoverPoint::GetWinnerTeam() const {
  auto* c = client();
  return zt_HigherScoringTeam(c ? c->CurrentRoom() : platform::net::Room());
}

bool zt_CoverPoint::isLocalPlayerWinner() const {
  auto* c = client();
  return c && DecideResult().IsWinner(c->LocalPlayer());
}

zt_MatchResult zt_CoverPoint::DecideResult() const { return zt_TeamResult(GetWinnerTeam()); }

// Opens the end display without a winner's name; OnMatchResult calls the same function with the
// name from the result.
void zt_CoverPoint::OnFinishTime(bool) { zt_ShowScoreModeEnd({}); }

void zt_CoverPoint::OnMatchResult(const zt_MatchResult& result) { zt_ShowScoreModeEnd(result.winnerName); }
