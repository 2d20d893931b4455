/*
 * Runs a match of numbered rounds between two teams: the master client decides when a round starts
 * and how it ends, and each device applies those decisions. On the master, Tick leads to
 * TryStartNextRound or MasterFinish, which only send; the round state itself changes in
 * ApplyStart, ApplyDeath and ApplyFinish. CurrentRound, roundOpen_ and the two living sets are the
 * shared state, and the round number carried by each message lets stale or repeated ones be
 * dropped. startSent_ and finishSent_ cover the gap between sending an announcement and applying
 * it. FillSync and ApplySync hand the same state to a newcomer.
 */
#include "match/round_mode.h"

#include <algorithm>

#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "match/match_time_manager.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/score_modes_ui.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"

using platform::net::IntArray;
using platform::net::Player;
using platform::net::Table;
using platform::net::Value;

namespace {

// How often every device looks at its round: the countdown text, and on the master the round's end
// by time and the next start.
constexpr double kTickSeconds = 0.1;
// The first round starts this long after the match stops waiting, as the clock's "STARTING MATCH"
// does, so that the players who pick their teams together all play it.
constexpr double kFirstRoundDelay = 3.0;

bool InTeamOf(const Player& p, Team t) { return zt_Extensions::GetPlayerTeam(p) == t; }

}  // namespace

std::string ToString(zt_RoundEnd end) {
  switch (end) {
    case zt_RoundEnd::Wipe: return "wipe";
    case zt_RoundEnd::Time: return "time";
    case zt_RoundEnd::Detonation: return "detonation";
    case zt_RoundEnd::Defuse: return "defuse";
  }
  // ApplySync casts received integers to zt_RoundEnd, so a value outside the cases above can get
  // here.
  return "unknown";
}

// The pointer leads into cacheHolders, so it holds only until the list is rebuilt by RebuildFaces,
// ApplySync or a restart. It is null when nobody matches.
zt_RoundFace* zt_RoundModeUI::FindFace(int actor) {
  auto it = std::find_if(cacheHolders.begin(), cacheHolders.end(), [&](const zt_RoundFace& f) { return f.actor == actor; });
  return it == cacheHolders.end() ? nullptr : &*it;
}

zt_RoundFace* zt_RoundModeUI::FindFace(const std::string& name) {
  auto it = std::find_if(cacheHolders.begin(), cacheHolders.end(), [&](const zt_RoundFace& f) { return f.name == name; });
  return it == cacheHolders.end() ? nullptr : &*it;
}

// --- binding ---

void zt_RoundMode::Awake() {
  zt_NetworkHelper::Awake();
  if (isRoomReady()) Initialize();
}

// Binds this object to the match only if the game manager accepts its mode. Otherwise bound_ stays
// false, which makes OnDisable, the death report, the sync and the restart do nothing here.
void zt_RoundMode::Initialize() {
  auto* gm = zt_GameManager::Instance();
  if (!gm || !gm->IsGameMode(Mode(), this)) {
    ui().ScoreUI = false;
    return;
  }
  bound_ = true;
  RegisterMessages();
  allIn_ = gm->onAllPlayersRequiredIn.Add([this] { StartRound(); });
  if (auto* menu = zt_RoomMenu::Instance()) waitUntil_ = menu->onWaitUntilRoundFinish.Add([this](Team t) { SetSpectatorCamera(t); });
  auto* c = client();
  int goal = 0;
  c->CurrentRoom().CustomProperties().Get(PropertiesKeys::RoomGoal).TryGetInt(goal);
  // A goal of 0 becomes 1, so there is at least one round. MasterFinish overwrites this room
  // property with the rounds left: a device that joins a three-round match after its first result
  // reads 2 here, until ApplySync brings the real goal of 3.
  RoundsGoal = std::clamp(goal, 1, kMaxRounds);
  NumberOfRounds = RoundsGoal;
  const GameModesEnabled* info = zt_Extensions::GetModeInfo(Mode());
  gm->WaitForPlayers(info ? info->RequiredPlayersToStart : 2);
  ui().RoundStateShown = false;
  ui().ScoreUI = gm->GameMatchState == MatchState::Playing;
  if (ui().ScoreUI) RefreshScores();
  if (auto* refs = zt_UIReferences::Instance()) refs->killLimitShown = false;
  OnBound();
  InvokeRepeating("RoundTick", [this] { Tick(); }, kTickSeconds, kTickSeconds);
}

void zt_RoundMode::OnDisable() {
  zt_NetworkHelper::OnDisable();
  // Without a binding there are no subscriptions and no repeating tick to take back.
  if (!bound_) return;
  if (auto* gm = zt_GameManager::Instance()) gm->onAllPlayersRequiredIn.Remove(allIn_);
  if (auto* menu = zt_RoomMenu::Instance()) menu->onWaitUntilRoundFinish.Remove(waitUntil_);
  CancelInvoke("RoundTick");
  UnregisterMessages();
  bound_ = false;
}

bool zt_RoundMode::IsMaster() const {
  auto* c = client();
  return c && c->InRoom() && c->IsMasterClient();
}

double zt_RoundMode::RoundSecondsLeft() const {
  auto* timer = zt_MatchTimeManager::Instance();
  auto* c = client();
  if (!timer || !c) return 0.0;
  // The end is computed on the server's clock, not the device's, so a change of master does not
  // move it. With a reference of 100, a duration of 120 and a server time of 190, 30 seconds are
  // left.
  return timer->m_Reference + timer->RoundDuration - c->ServerTime();
}

// --- the master runs the rounds ---

void zt_RoundMode::StartRound() {
  device().log().Info("Elim started");
  if (IsMaster() && CurrentRound == 0 && !firstStartPlanned_) {
    firstStartPlanned_ = true;
    nextStartAt_ = device().time().time + kFirstRoundDelay;
  }
}

void zt_RoundMode::Tick() {
  if (ui().RoundStateShown) {
    const double left = std::max(0.0, nextStartAt_ - device().time().time);
    // The cast drops the fraction, so 5.9 seconds left reads as 5, and the max above keeps a late
    // start from showing a negative number.
    ui().RoundStateText = platform::Format("NEXT ROUND IN: {0}", static_cast<int>(left));
  }
  if (IsMaster()) MasterTick();
}

void zt_RoundMode::MasterTick() {
  if (finalized) return;
  if (roundOpen_) {
    // The wipe is checked before the clock, so a team that is gone in the same tick as the
    // time-out decides the round. Each later step tests roundOpen_ again because the step before
    // it may have closed the round.
    CheckWipe();
    // The round clock only counts down in these modes; running out ends the round, not the match.
    if (roundOpen_ && finishSent_ != CurrentRound && RoundSecondsLeft() <= 0.0 && !HoldsTimeOut()) MasterFinish(Team::None, zt_RoundEnd::Time);
    if (roundOpen_) OnMasterTick();
    return;
  }
  auto* timer = zt_MatchTimeManager::Instance();
  if (!timer || !timer->Initialized || timer->isFinish) return;
  // StartRound sets the flag only on a master, so a device that becomes master before round 1 has
  // no start planned yet and plans it here.
  if (CurrentRound == 0 && !firstStartPlanned_) StartRound();
  if (device().time().time >= nextStartAt_) TryStartNextRound();
}

void zt_RoundMode::TryStartNextRound() {
  // startSent_ runs ahead of CurrentRound while an announcement is on its way. After round 2 is
  // sent from round 1, 2 > 1 stops further ticks from sending it again, until ApplyStart raises
  // CurrentRound to 2.
  if (finalized || roundOpen_ || startSent_ > CurrentRound) return;
  auto* c = client();
  IntArray team1, team2;
  for (const Player& p : c->PlayerList()) {
    if (InTeamOf(p, Team::Team1)) team1.push_back(p.ActorNumber());
    if (InTeamOf(p, Team::Team2)) team2.push_back(p.ActorNumber());
  }
  if (team1.empty() || team2.empty()) {
    // Nobody to play against: back to waiting until both teams have someone.
    if (!waitingForTeams_) {
      waitingForTeams_ = true;
      if (auto* gm = zt_GameManager::Instance(); gm && CurrentRound > 0) gm->SetGameState(MatchState::Waiting);
      if (auto* refs = zt_UIReferences::Instance()) refs->SetWaitingText("Waiting for balance team players");
    }
    return;
  }
  waitingForTeams_ = false;
  // Must be set before sending, since it is what blocks a second announcement of the same round.
  startSent_ = CurrentRound + 1;
  // The state goes first: a character made while the match still waits holds its weapons.
  if (auto* gm = zt_GameManager::Instance()) gm->SetGameState(MatchState::Playing);
  SendStart(startSent_, team1, team2);
}

void zt_RoundMode::CheckWipe() {
  if (!IsMaster() || !roundOpen_ || finishSent_ == CurrentRound) return;
  if (Team1AlivePlayers.empty() || Team2AlivePlayers.empty()) MasterFinish(GetWinner(), zt_RoundEnd::Wipe);
}

// Declares the result but leaves the round open here; ApplyFinish closes it. Until then
// finishSent_ keeps a wipe and a time-out in the same round from both being declared.
void zt_RoundMode::MasterFinish(Team winner, zt_RoundEnd end) {
  if (!IsMaster() || !roundOpen_ || finishSent_ == CurrentRound || finalized) return;
  finishSent_ = CurrentRound;
  // Counts this round as played: in a three-round match the results carry 2, 1 and 0. The room
  // closes to newcomers with the second of them, when one round remains, and ApplyFinish ends the
  // match on the 0.
  const int left = std::max(0, NumberOfRounds - 1);
  auto* c = client();
  const auto room = c->CurrentRoom();
  c->SetRoomProperties(Table{{PropertiesKeys::RoomGoal, Value(left)}});
  // A round that ended without a winner leaves both scores alone.
  if (winner == Team::Team1 || winner == Team::Team2) zt_Extensions::SetTeamScore(room, winner, 1);
  if (left <= 1) {
    c->SetRoomOpen(false);
    c->SetRoomVisible(false);
  }
  SendFinish(zt_RoundRecord{CurrentRound, winner, end}, left);
}

// --- what every device applies ---

void zt_RoundMode::ApplyStart(int round, const IntArray& team1, const IntArray& team2) {
  // A repeated start would revive the dead and respawn everyone. A number not above CurrentRound
  // is therefore refused if a round is open or that round already has a result.
  if (round <= CurrentRound && (roundOpen_ || std::any_of(Results.begin(), Results.end(), [&](const zt_RoundRecord& r) { return r.round == round; }))) {
    device().log().Info("Ignored the start of round " + std::to_string(round) + ": it has begun here already.");
    return;
  }
  auto* c = client();
  auto* gm = zt_GameManager::Instance();
  CurrentRound = round;
  // Keeps the counter level on devices that did not send the start, so any of them can carry on as
  // master with the next number.
  startSent_ = std::max(startSent_, round);
  roundOpen_ = true;
  InitializatedRound = true;
  waitingForTeams_ = false;
  if (gm) gm->SetGameState(MatchState::Playing);
  if (LocalKillCamera) device().scene().Destroy(*LocalKillCamera);
  LocalKillCamera = nullptr;
  SpectatedActor = 0;
  ui().WaitingForRoundUI = false;
  ui().RoundStateShown = false;
  Team1AlivePlayers.clear();
  Team2AlivePlayers.clear();
  // An actor who left while the message was under way has no player here and is not added, so the
  // set does not wait for a death that cannot come.
  for (int actor : team1)
    if (Player p = c->GetPlayer(actor)) Team1AlivePlayers[actor] = p;
  for (int actor : team2)
    if (Player p = c->GetPlayer(actor)) Team2AlivePlayers[actor] = p;
  if (auto* refs = zt_UIReferences::Instance()) refs->HideWaitingText();
  RebuildFaces();
  // Runs after the sets and faces are filled, so a mode's override can rely on them.
  OnRoundStarted();
  // Only the players in the round play it; the others wait for the next one.
  const Team mine = AliveTeam(c->LocalActorNumber());
  if (gm) {
    if (mine != Team::None) {
      // Lifted for this one spawn and set again below. ApplyStart and the match restart are the
      // places here that lift it.
      gm->spawnInQueque = false;
      gm->SpawnPlayer(mine);
    } else if (gm->LocalPlayer) {
      gm->DestroyPlayer(true);
    }
    // No other spawn request (the clock's, a team choice) may bring a player into a running round.
    gm->spawnInQueque = true;
  }
  if (auto* timer = zt_MatchTimeManager::Instance()) {
    timer->RestartTime();
    // ApplyFinish paused the clock for the break between rounds.
    timer->Pause = false;
  }
  ui().SpectatorCamera = false;
  // The master may have missed a death or a departure while the round was being announced.
  CheckWipe();
}

// Harmless for an actor in neither set, so a player who dies and then leaves can pass through
// twice. The face stays in the list and only turns red.
void zt_RoundMode::RemoveFromSets(int actor) {
  Team1AlivePlayers.erase(actor);
  Team2AlivePlayers.erase(actor);
  if (zt_RoundFace* face = ui().FindFace(actor)) face->color = zt_RoundModeUI::kDead;
}

void zt_RoundMode::ApplyDeath(int round, int actor) {
  // A death from round 1 that arrives after round 2 has begun would otherwise remove a player who
  // is alive again.
  if (!InitializatedRound || round != CurrentRound || !roundOpen_) {
    device().log().Info("Ignored the death of actor " + std::to_string(actor) + " in round " + std::to_string(round) + ": this device plays round " +
                        std::to_string(CurrentRound) + (roundOpen_ ? "." : ", which is over."));
    return;
  }
  RemoveFromSets(actor);
  CheckWipe();
}

// Closes the round from the master's message. A result for a later round than CurrentRound is
// accepted, which brings a device that missed the start back in step.
void zt_RoundMode::ApplyFinish(const zt_RoundRecord& record, int left) {
  const bool known = std::any_of(Results.begin(), Results.end(), [&](const zt_RoundRecord& r) { return r.round == record.round; });
  // Adding a result twice would also shift the round numbers, which ApplySync derives from
  // positions in the history.
  if (known || record.round < CurrentRound || finalized) {
    device().log().Info("Ignored a second result of round " + std::to_string(record.round) + ".");
    return;
  }
  CurrentRound = record.round;
  finishSent_ = std::max(finishSent_, record.round);
  Results.push_back(record);
  // Closed before the event and the hook below, so whatever they call already sees the round as
  // over.
  roundOpen_ = false;
  NumberOfRounds = left;
  zt_EventHandler::OnRoundEndEvent();
  OnRoundFinished(record);
  ++ui().roundFinishSounds;
  auto* timer = zt_MatchTimeManager::Instance();
  // No rounds left: finalized stops the master from starting another, and finishing the timer ends
  // the match instead of pausing it.
  if (left <= 0) {
    finalized = true;
    if (timer) timer->FinishRound();
    return;
  }
  if (timer) timer->Pause = true;
  StartNextRoundCountdown();
}

void zt_RoundMode::StartNextRoundCountdown() {
  // Taken from the local clock when the result is applied, on non-masters too. They need it for
  // the text, and one that becomes master during the break starts the next round by it.
  nextStartAt_ = device().time().time + FinishRoundWait;
  ui().RoundStateShown = true;
  ui().RoundStateText = platform::Format("NEXT ROUND IN: {0}", FinishRoundWait);
}

// Meaningful once a set is empty; while both teams have someone alive it returns None.
Team zt_RoundMode::GetWinner() const {
  if (Team1AlivePlayers.empty()) return Team::Team2;
  if (Team2AlivePlayers.empty()) return Team::Team1;
  return Team::None;
}

Team zt_RoundMode::AliveTeam(int actor) const {
  if (Team1AlivePlayers.count(actor)) return Team::Team1;
  if (Team2AlivePlayers.count(actor)) return Team::Team2;
  return Team::None;
}

// --- happenings ---

void zt_RoundMode::OnLocalPlayerDeath() {
  auto* c = client();
  // The player must still be in a living set, so spectators report nothing, and neither does a
  // player whose death has already been applied.
  if (!bound_ || !roundOpen_ || !c || AliveTeam(c->LocalActorNumber()) == Team::None) return;
  SendDeath(CurrentRound);
}

void zt_RoundMode::OnLocalDeath(platform::GameObject* killCamera) {
  LocalKillCamera = platform::Ref<platform::GameObject>(killCamera);
  auto* c = client();
  // The player's own death may not have been applied yet, so it can still be in this set. The loop
  // below leaves it out, or it could be picked to watch itself.
  const AliveSet& mates = zt_Extensions::GetPlayerTeam(c->LocalPlayer()) == Team::Team1 ? Team1AlivePlayers : Team2AlivePlayers;
  std::vector<int> candidates;
  for (const auto& [actor, p] : mates)
    if (actor != c->LocalActorNumber()) candidates.push_back(actor);
  if (candidates.empty()) {
    SpectatedActor = 0;
    device().log().Info("Any friend available to spectate");
    return;
  }
  SpectatedActor = candidates[static_cast<std::size_t>(device().random().Range(0, static_cast<int>(candidates.size())))];
}

void zt_RoundMode::OnOtherPlayerEnter(const Player& newPlayer) {
  // One answer is enough, and it comes from the master because its counters are the ones that
  // count.
  if (bound_ && IsMaster()) SendSync(newPlayer);
}

void zt_RoundMode::OnOtherPlayerLeave(const Player& otherPlayer) {
  if (!bound_) return;
  // A player who left plays no more: the round goes on without it, and ends if its team is gone.
  RemoveFromSets(otherPlayer.ActorNumber());
  CheckWipe();
}

void zt_RoundMode::OnRoomPropertiesUpdate(const Table& changed) {
  if (changed.Contains(PropertiesKeys::Team1Score) || changed.Contains(PropertiesKeys::Team2Score)) RefreshScores();
}

void zt_RoundMode::RefreshScores() {
  auto* c = client();
  const auto room = c ? c->CurrentRoom() : platform::net::Room();
  ui().Team1ScoreText = std::to_string(zt_Extensions::GetRoomScore(room, Team::Team1));
  ui().Team2ScoreText = std::to_string(zt_Extensions::GetRoomScore(room, Team::Team2));
}

// Lists Team1 before Team2, each by ascending actor number, as the map orders them. The local
// player's grey is set last, over the default colour.
void zt_RoundMode::RebuildFaces() {
  auto* c = client();
  ui().cacheHolders.clear();
  for (Team t : {Team::Team1, Team::Team2}) {
    const AliveSet& set = t == Team::Team1 ? Team1AlivePlayers : Team2AlivePlayers;
    for (const auto& [actor, p] : set) ui().cacheHolders.push_back(zt_RoundFace{actor, FaceName(p), t, Color{1.0f}});
  }
  if (zt_RoundFace* own = ui().FindFace(c->LocalActorNumber())) own->color = zt_RoundModeUI::kSelf;
  ui().ScoreUI = true;
  RefreshScores();
}

void zt_RoundMode::SetSpectatorCamera(Team) {
  ui().WaitingForRoundUI = true;
  ui().SpectatorCamera = true;
  if (auto* gm = zt_GameManager::Instance(); gm && gm->m_RoomCamera) gm->m_RoomCamera->SetActive(false);
}

void zt_RoundMode::WaitForRoundFinish() { ui().WaitingForRoundUI = true; }

// --- newcomers ---

void zt_RoundMode::FillSync(int& round, int& goal, int& left, bool& open, IntArray& alive, int& team1Count, IntArray& history) const {
  round = CurrentRound;
  goal = RoundsGoal;
  left = NumberOfRounds;
  open = roundOpen_;
  alive.clear();
  for (const auto& [actor, p] : Team1AlivePlayers) alive.push_back(actor);
  team1Count = static_cast<int>(alive.size());
  for (const auto& [actor, p] : Team2AlivePlayers) alive.push_back(actor);
  history.clear();
  for (const zt_RoundRecord& r : Results) {
    history.push_back(static_cast<int>(r.winner));
    history.push_back(static_cast<int>(r.end));
  }
}

// Replaces this device's round state with the master's.
void zt_RoundMode::ApplySync(int round, int goal, int left, bool open, const IntArray& alive, int team1Count, const IntArray& history) {
  auto* c = client();
  CurrentRound = round;
  startSent_ = std::max(startSent_, round);
  // For an open round 3 this gives 2, so that if the newcomer becomes master it can still declare
  // round 3. For a closed round it gives 3, as that result already exists.
  finishSent_ = open ? round - 1 : round;
  RoundsGoal = std::max(goal, 1);
  NumberOfRounds = left;
  roundOpen_ = open;
  InitializatedRound = round > 0;
  Team1AlivePlayers.clear();
  Team2AlivePlayers.clear();
  // The split goes by position in the array, not by how many players were found, so an actor who
  // has left does not push a Team2 player into Team1.
  for (std::size_t i = 0; i < alive.size(); ++i)
    if (Player p = c->GetPlayer(alive[i])) (static_cast<int>(i) < team1Count ? Team1AlivePlayers : Team2AlivePlayers)[alive[i]] = p;
  // Round numbers come from the position: the pair at index 2 is round 2. This needs a history
  // that starts with round 1 and has no gaps.
  Results.clear();
  for (std::size_t i = 0; i + 1 < history.size(); i += 2)
    Results.push_back(zt_RoundRecord{static_cast<int>(i / 2) + 1, static_cast<Team>(history[i]), static_cast<zt_RoundEnd>(history[i + 1])});
  // The faces of every player in the room: the dead ones red, this player's own grey.
  ui().cacheHolders.clear();
  for (const Player& p : c->PlayerList()) {
    const Team t = zt_Extensions::GetPlayerTeam(p);
    if (t != Team::Team1 && t != Team::Team2) continue;
    const bool living = AliveTeam(p.ActorNumber()) != Team::None;
    ui().cacheHolders.push_back(zt_RoundFace{p.ActorNumber(), FaceName(p), t, living ? Color{1.0f} : zt_RoundModeUI::kDead});
  }
  if (zt_RoundFace* own = ui().FindFace(c->LocalActorNumber())) own->color = zt_RoundModeUI::kSelf;
  ui().ScoreUI = true;
  RefreshScores();
  // A round has been played or is running, so the newcomer may not spawn by itself; the next
  // ApplyStart brings it in.
  if (auto* gm = zt_GameManager::Instance(); gm && round > 0) gm->spawnInQueque = true;
  // The sync carries no start time, so the countdown begins at the full FinishRoundWait. The
  // master's start message hides it whatever it shows.
  if (round > 0 && !open && left > 0) StartNextRoundCountdown();
}

// --- the end of the match ---

zt_MatchResult zt_RoundMode::DecideResult() const {
  auto* c = client();
  const auto room = c ? c->CurrentRoom() : platform::net::Room();
  const int s1 = zt_Extensions::GetRoomScore(room, Team::Team1);
  const int s2 = zt_Extensions::GetRoomScore(room, Team::Team2);
  if (s1 == s2) return zt_MatchResult::NoWinner();
  zt_MatchResult r;
  r.winnerTeam = s1 > s2 ? Team::Team1 : Team::Team2;
  r.winnerName = zt_Extensions::GetTeamName(r.winnerTeam);
  return r;
}

bool zt_RoundMode::isLocalPlayerWinner() const {
  auto* c = client();
  return c && DecideResult().IsWinner(c->LocalPlayer());
}

void zt_RoundMode::OnFinishTime(bool) {
  // Stops MasterTick, so no further round starts once the match is over.
  finalized = true;
  roundOpen_ = false;
  zt_ShowScoreModeEnd({});
}

void zt_RoundMode::OnMatchResult(const zt_MatchResult& result) { zt_ShowScoreModeEnd(result.winnerName); }

// Returns to the state before round 1. The counters must go back to 0 together: an old startSent_
// would block the new first start, and old Results would make ApplyStart refuse round 1.
void zt_RoundMode::OnMatchRestart() {
  if (!bound_) return;
  CurrentRound = 0;
  startSent_ = finishSent_ = 0;
  roundOpen_ = false;
  finalized = false;
  InitializatedRound = false;
  Results.clear();
  Team1AlivePlayers.clear();
  Team2AlivePlayers.clear();
  ui().cacheHolders.clear();
  NumberOfRounds = RoundsGoal;
  if (auto* gm = zt_GameManager::Instance()) gm->spawnInQueque = false;
  // MasterFinish counted this property down during the match, so the full goal is written back.
  if (IsMaster()) client()->SetRoomProperties(Table{{PropertiesKeys::RoomGoal, Value(RoundsGoal)}});
  // Give everyone the time to pick a team again before the first round.
  firstStartPlanned_ = true;
  // With the flag set, MasterTick and StartRound leave this time alone; otherwise they would
  // replace it with the shorter first-round delay.
  nextStartAt_ = device().time().time + FinishRoundWait;
}
