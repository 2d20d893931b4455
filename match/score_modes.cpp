/*
 * Scores three modes that have no rounds of their own: free for all, team death match and gun
 * race. Each binds itself in Initialize if the game manager accepts its mode, then follows changes
 * of replicated player or room properties and finishes the timer's round when a goal is met. The
 * winner is worked out from those same properties in DecideResult, apart from the end of the
 * round, and its name is displayed by OnMatchResult. Ranking, ties and the goal test are shared
 * helpers, so the modes treat them alike.
 */
#include "match/score_modes.h"

#include <algorithm>

#include "match/bot_link.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/match_time_manager.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_settings.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

using platform::net::Player;
using platform::net::Table;

namespace {

// Gives 0 without room settings, which zt_GoalReached takes as no goal.
int Goal() {
  auto* settings = zt_RoomSettings::Instance();
  return settings ? settings->GameGoal : 0;
}

void FinishRound() {
  if (auto* timer = zt_MatchTimeManager::Instance()) timer->FinishRound();
}

// The first of a ranking by kills wins, unless the second has as many.
zt_MatchResult FirstOf(const std::vector<Player>& ranked) {
  if (ranked.empty() || (ranked.size() > 1 && zt_Extensions::GetKills(ranked[0]) == zt_Extensions::GetKills(ranked[1])))
    return zt_MatchResult::NoWinner();
  zt_MatchResult r;
  r.winnerName = ranked[0].NickName();
  r.winnerActor = ranked[0].ActorNumber();
  return r;
}

std::vector<Player> RoomPlayers() {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  return bridge ? bridge->client().PlayerList() : std::vector<Player>{};
}

}  // namespace

// A goal of 0 or less is never reached; without that test a score of 0 would already meet a goal
// of 0.
bool zt_GoalReached(int value, int goal) { return goal > 0 && value >= goal; }

Team zt_HigherScoringTeam(const platform::net::Room& room) {
  const int s1 = zt_Extensions::GetRoomScore(room, Team::Team1);
  const int s2 = zt_Extensions::GetRoomScore(room, Team::Team2);
  if (s1 > s2) return Team::Team1;
  if (s2 > s1) return Team::Team2;
  return Team::None;
}

zt_MatchResult zt_TeamResult(Team winner) {
  if (winner == Team::None) return zt_MatchResult::NoWinner();
  zt_MatchResult r;
  r.winnerName = zt_Extensions::GetTeamName(winner);
  r.winnerTeam = winner;
  return r;
}

// Takes a copy, so the caller's list keeps its order. The sort is stable: players with equal kills
// stay in the order they came in, and the leader does not flicker between them.
std::vector<Player> zt_SortByKills(std::vector<Player> players) {
  std::stable_sort(players.begin(), players.end(), [](const Player& a, const Player& b) { return zt_Extensions::GetKills(a) > zt_Extensions::GetKills(b); });
  return players;
}

// --- free for all ---

void zt_FreeForAll::Awake() {
  zt_NetworkHelper::Awake();
  if (isConnected()) Initialize();
}

void zt_FreeForAll::Initialize() {
  auto* gm = zt_GameManager::Instance();
  if (!gm || !gm->IsGameMode(GameMode::FFA, this)) {
    UI.contentShown = false;
    return;
  }
  gm->SetGameState(MatchState::Starting);
  // Other property changes do not affect the ranking, so only a change of kills triggers the
  // check.
  sub_ = zt_NetworkCallbacks::Instance().onPlayerPropertiesUpdate.Add([this](const Player&, const Table& changed) {
    if (changed.Contains(PropertiesKeys::KillsKey)) ScoreCheck();
  });
  isSub = true;
  UI.contentShown = true;
}

void zt_FreeForAll::OnDisable() {
  zt_NetworkHelper::OnDisable();
  // sub_ is filled only when Initialize bound the mode, which isSub records.
  if (isSub) zt_NetworkCallbacks::Instance().onPlayerPropertiesUpdate.Remove(sub_);
  isSub = false;
}

void zt_FreeForAll::RebuildSort() {
  auto* c = client();
  FFAPlayerSort = zt_SortByKills(c ? c->PlayerList() : std::vector<Player>{});
}

// Answers from the last RebuildSort, so callers that need the current leader must sort first, as
// ScoreCheck does. Before any sort it falls back to the local player.
Player zt_FreeForAll::GetBestPlayer() const {
  if (FFAPlayerSort.empty()) {
    auto* c = client();
    return c ? c->LocalPlayer() : Player();
  }
  return FFAPlayerSort.front();
}

void zt_FreeForAll::ScoreCheck() {
  RebuildSort();
  const Player best = GetBestPlayer();
  UI.ScoreText = platform::Format(zt_GameTexts::PlayerStart, best.NickName());
  const int goal = Goal();
  if (zt_GoalReached(zt_Extensions::GetKills(best), goal)) {
    FinishRound();
    return;
  }
  // Bots are not in the sorted player list, so the best one is tested against the goal separately.
  if (auto bot = zt_BotLink::Best(); bot && zt_GoalReached(bot->Kills, goal)) FinishRound();
}

bool zt_FreeForAll::isLocalPlayerWinner() const {
  auto* c = client();
  return c && DecideResult().IsWinner(c->LocalPlayer());
}

void zt_FreeForAll::OnFinishTime(bool) {
  RebuildSort();
  zt_ShowScoreModeEnd({});
}

zt_MatchResult zt_FreeForAll::DecideResult() const {
  // Sorts afresh instead of using FFAPlayerSort, so the result does not depend on when ScoreCheck
  // last ran.
  zt_MatchResult r = FirstOf(zt_SortByKills(RoomPlayers()));
  // A bot at the goal ended the round: the best player is still named, but no player won.
  if (auto bot = zt_BotLink::Best(); bot && zt_GoalReached(bot->Kills, Goal())) r.winnerActor = 0;
  return r;
}

void zt_FreeForAll::OnMatchResult(const zt_MatchResult& result) { zt_ShowScoreModeEnd(result.winnerName); }

// --- team death match ---

void zt_TeamDeathMatch::Awake() {
  zt_NetworkHelper::Awake();
  if (isConnected()) Initialize();
}

void zt_TeamDeathMatch::Initialize() {
  auto* gm = zt_GameManager::Instance();
  if (!gm || !gm->IsGameMode(GameMode::TDM, this)) {
    UI.contentShown = false;
    return;
  }
  gm->SetGameState(MatchState::Starting);
  UI.contentShown = true;
  UI.Team1UI = zt_Extensions::GetTeamColor(Team::Team1);
  UI.Team2UI = zt_Extensions::GetTeamColor(Team::Team2);
  // A player who joins a running match sees the scores as they stand, not blanks.
  RefreshScores();
}

// Copies the room's scores both to the display and to the room settings, so the two show the same
// numbers.
void zt_TeamDeathMatch::RefreshScores() {
  auto* c = client();
  const auto room = c ? c->CurrentRoom() : platform::net::Room();
  const int s1 = zt_Extensions::GetRoomScore(room, Team::Team1);
  const int s2 = zt_Extensions::GetRoomScore(room, Team::Team2);
  UI.Team1ScoreText = std::to_string(s1);
  UI.Team2ScoreText = std::to_string(s2);
  if (auto* settings = zt_RoomSettings::Instance()) {
    settings->Team_1_Score = s1;
    settings->Team_2_Score = s2;
  }
}

// Only writes the score to the room; the text and the goal check follow in OnRoomPropertiesUpdate.
void zt_TeamDeathMatch::OnLocalPlayerKill() {
  auto* c = client();
  if (!c) return;
  const Team team = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
  if (team != Team::None) zt_Extensions::SetTeamScore(c->CurrentRoom(), team, 1);
}

void zt_TeamDeathMatch::OnLocalPoint(int, Team teamToAddPoint) {
  auto* c = client();
  if (c && teamToAddPoint != Team::None) zt_Extensions::SetTeamScore(c->CurrentRoom(), teamToAddPoint, 1);
}

void zt_TeamDeathMatch::OnRoomPropertiesUpdate(const Table& changed) {
  // Room properties also change for other reasons, and those need neither new texts nor a goal
  // check.
  if (!changed.Contains(PropertiesKeys::Team1Score) && !changed.Contains(PropertiesKeys::Team2Score)) return;
  RefreshScores();
  auto* c = client();
  const auto room = c->CurrentRoom();
  const int goal = Goal();
  if (zt_GoalReached(zt_Extensions::GetRoomScore(room, Team::Team1), goal) || zt_GoalReached(zt_Extensions::GetRoomScore(room, Team::Team2), goal))
    FinishRound();
}

Team zt_TeamDeathMatch::GetWinnerTeam() const {
  auto* c = client();
  return zt_HigherScoringTeam(c ? c->CurrentRoom() : platform::net::Room());
}

bool zt_TeamDeathMatch::isLocalPlayerWinner() const {
  // A tie has no winner, not even a player who never took a team.
  auto* c = client();
  return c && DecideResult().IsWinner(c->LocalPlayer());
}

void zt_TeamDeathMatch::OnFinishTime(bool) { zt_ShowScoreModeEnd({}); }

zt_MatchResult zt_TeamDeathMatch::DecideResult() const { return zt_TeamResult(GetWinnerTeam()); }

void zt_TeamDeathMatch::OnMatchResult(const zt_MatchResult& result) { zt_ShowScoreModeEnd(result.winnerName); }

// --- gun race ---

void zt_GunRace::Awake() {
  zt_NetworkHelper::Awake();
  if (isRoomReady()) Initialize();
}

void zt_GunRace::Initialize() {
  auto* gm = zt_GameManager::Instance();
  bound_ = gm && gm->IsGameMode(GameMode::GR, this);
  UI.contentShown = bound_;
  if (!bound_) return;
  gm->SetGameState(MatchState::Starting);
  sub_ = zt_NetworkCallbacks::Instance().onPlayerPropertiesUpdate.Add([this](const Player& p, const Table& changed) { OnKillsChanged(p, changed); });
  RefreshScoreText();
}

void zt_GunRace::OnDisable() {
  zt_NetworkHelper::OnDisable();
  // bound_ is cleared below, so disabling twice removes the subscription once.
  if (bound_) zt_NetworkCallbacks::Instance().onPlayerPropertiesUpdate.Remove(sub_);
  bound_ = false;
}

// Names the leader for the display even in a tie; the match result uses DecideResult, where a tie
// has no winner.
Player zt_GunRace::GetWinnerPlayer() const {
  auto* c = client();
  const auto sorted = zt_SortByKills(c ? c->PlayerList() : std::vector<Player>{});
  return sorted.empty() ? Player() : sorted.front();
}

void zt_GunRace::RefreshScoreText() {
  const Player leader = GetWinnerPlayer();
  const int steps = static_cast<int>(GunOrderList.size());
  // Shows the leader's weapon counted from 1. With three weapons, 1 kill gives 2, and 3 kills give
  // min(4, 3) = 3, so it never reads 4 of 3. The inner max keeps it at 1 when the list is empty.
  const int weapon = std::min(zt_Extensions::GetKills(leader) + 1, std::max(steps, 1));
  UI.ScoreText = platform::Format(zt_GameTexts::GRPlayerWinning, leader.NickName(), weapon, steps);
}

// Runs for any player's kills, so each device sees the winning kill, while only the local player's
// reset touches CurrentLocalGun.
void zt_GunRace::OnKillsChanged(const Player& p, const Table& changed) {
  if (!changed.Contains(PropertiesKeys::KillsKey)) return;
  const int value = zt_Extensions::GetKills(p);
  // The match reset sets the counter back to 0: a new match starts with the first weapon.
  if (p.IsLocal() && value == 0) CurrentLocalGun = 0;
  RefreshScoreText();
  // The kill made with the last weapon of the list wins the race.
  if (!GunOrderList.empty() && value >= static_cast<int>(GunOrderList.size())) FinishRound();
}

int zt_GunRace::GetCurrentGun() const {
  if (GunOrderList.empty()) return 0;
  // CurrentLocalGun is a position in the list, while the returned value is the gun's id. The clamp
  // keeps the position valid if the list is shorter than expected.
  return GunOrderList[static_cast<std::size_t>(std::clamp(CurrentLocalGun, 0, static_cast<int>(GunOrderList.size()) - 1))];
}

// Steps through the list and wraps: with three weapons 0, 1, 2, then 0. Wrapping to 0 returns
// before the sound, the effect and the weapon switch. The return value is the position, not the
// gun's id.
int zt_GunRace::GetNextGun() {
  if (GunOrderList.empty()) return 0;
  CurrentLocalGun = (CurrentLocalGun + 1) % static_cast<int>(GunOrderList.size());
  if (CurrentLocalGun == 0) return CurrentLocalGun;
  ++UI.pointAudioPlays;
  auto* gm = zt_GameManager::Instance();
  if (gm && gm->LocalPlayer) ++UI.effectsSpawned;
  if (zt_IGunSwitcher* guns = platform::Bound<zt_IGunSwitcher>()) guns->SwitchToGunID(GetCurrentGun());
  return CurrentLocalGun;
}

const zt_GunInfo* zt_GunRace::GetGunInfo(const std::vector<zt_GunInfo>& guns) const {
  const int id = GetCurrentGun();
  // The id comes from GunOrderList and need not fit the caller's list, so a caller must be ready
  // for null.
  if (id < 0 || id >= static_cast<int>(guns.size())) return nullptr;
  return &guns[static_cast<std::size_t>(id)];
}

// With three weapons and CurrentLocalGun at 2, 3 < 3 fails and the weapon stays; the third kill
// then reaches the goal in OnKillsChanged.
void zt_GunRace::OnLocalPlayerKill() {
  // Past the last weapon there is nothing to advance to: that kill ends the race instead.
  if (CurrentLocalGun + 1 < static_cast<int>(GunOrderList.size())) GetNextGun();
}

bool zt_GunRace::isLocalPlayerWinner() const {
  auto* c = client();
  return c && DecideResult().IsWinner(c->LocalPlayer());
}

void zt_GunRace::OnFinishTime(bool) {
  FinishRound();
  zt_ShowScoreModeEnd({});
}

// If time runs out first, the most kills win, and equal kills at the top give no winner.
zt_MatchResult zt_GunRace::DecideResult() const { return FirstOf(zt_SortByKills(RoomPlayers())); }

void zt_GunRace::OnMatchResult(const zt_MatchResult& result) { zt_ShowScoreModeEnd(result.winnerName); }
