#pragma once
// The three modes whose whole logic is a score race: free for all, team death match and gun race.
// Every client runs the same checks on the same shared properties and ends its own round when a
// goal is reached; the winner is the master client's decision (DecideResult), which every end
// screen shows.
#include <vector>

#include "match/game_mode.h"
#include "match/gun_info.h"
#include "match/network_helper.h"
#include "match/score_modes_ui.h"
#include "platform/core/multicast.h"

// A goal of 0 or less means the mode has no limit (the room was made without one).
bool zt_GoalReached(int value, int goal);
// Players ordered by kills, most first; a player without "Kills" counts 0. Equal kills keep room
// order, so every client ranks the same way.
std::vector<platform::net::Player> zt_SortByKills(std::vector<platform::net::Player> players);
// The team with the higher score in the room's team scores; None on a tie or outside a room.
Team zt_HigherScoringTeam(const platform::net::Room& room);
// The result naming `winner`, or no winner for None: the team modes' decision.
zt_MatchResult zt_TeamResult(Team winner);

class zt_FreeForAll : public zt_NetworkHelper, public IGameMode {
 public:
  bool isSub = false;
  std::vector<platform::net::Player> FFAPlayerSort;
  zt_FreeForAllUI UI;

  platform::net::Player GetBestPlayer() const;
  void ScoreCheck();

  void Initialize() override;
  void OnFinishTime(bool gameOver) override;
  void OnLocalPoint(int, Team) override {}
  void OnLocalPlayerKill() override {}
  void OnLocalPlayerDeath() override {}
  void OnOtherPlayerEnter(const platform::net::Player&) override {}
  void OnOtherPlayerLeave(const platform::net::Player&) override {}
  void OnRoomPropertiesUpdate(const platform::net::Table&) override {}
  bool isLocalPlayerWinner() const override;
  // The player with the most kills; a tie at the top has no winner, nor has a round a bot won.
  zt_MatchResult DecideResult() const override;
  void OnMatchResult(const zt_MatchResult& result) override;

  void Awake() override;
  void OnDisable() override;

 private:
  void RebuildSort();
  platform::Subscription sub_;
};

class zt_TeamDeathMatch : public zt_NetworkHelper, public IGameMode {
 public:
  zt_TeamDeathMatchUI UI;

  Team GetWinnerTeam() const;
  void RefreshScores();

  void Initialize() override;
  void OnFinishTime(bool gameOver) override;
  void OnLocalPoint(int points, Team teamToAddPoint) override;
  void OnLocalPlayerKill() override;
  void OnLocalPlayerDeath() override {}
  void OnOtherPlayerEnter(const platform::net::Player&) override {}
  void OnOtherPlayerLeave(const platform::net::Player&) override {}
  void OnRoomPropertiesUpdate(const platform::net::Table& propertiesThatChanged) override;
  bool isLocalPlayerWinner() const override;
  // The team with the higher score; equal scores have no winner.
  zt_MatchResult DecideResult() const override;
  void OnMatchResult(const zt_MatchResult& result) override;

  void Awake() override;
};

// The local player's arsenal, as gun race drives it: switch at once to the weapon with this gun ID.
// The arsenal lives in a subsystem built on top of this one; whoever assembles the device binds it
// (device.Bind<zt_IGunSwitcher>).
class zt_IGunSwitcher {
 public:
  virtual ~zt_IGunSwitcher() = default;
  virtual void SwitchToGunID(int gunID) = 0;
};

class zt_GunRace : public zt_NetworkHelper, public IGameMode {
 public:
  std::vector<int> GunOrderList;
  int CurrentLocalGun = 0;
  zt_GunRaceUI UI;

  platform::net::Player GetWinnerPlayer() const;
  int GetCurrentGun() const;
  int GetNextGun();
  // The first gun of `guns` whose ID is the current gun ID (its index in the table), or null.
  const zt_GunInfo* GetGunInfo(const std::vector<zt_GunInfo>& guns) const;
  void RefreshScoreText();

  void Initialize() override;
  void OnFinishTime(bool gameOver) override;
  void OnLocalPoint(int, Team) override {}
  // Each kill moves the local player to the next weapon of the list.
  void OnLocalPlayerKill() override;
  void OnLocalPlayerDeath() override {}
  void OnOtherPlayerEnter(const platform::net::Player&) override {}
  void OnOtherPlayerLeave(const platform::net::Player&) override {}
  void OnRoomPropertiesUpdate(const platform::net::Table&) override {}
  bool isLocalPlayerWinner() const override;
  // The player furthest along the list; a tie at the top has no winner.
  zt_MatchResult DecideResult() const override;
  void OnMatchResult(const zt_MatchResult& result) override;

  void Awake() override;
  void OnDisable() override;

 private:
  void OnKillsChanged(const platform::net::Player& p, const platform::net::Table& changed);
  platform::Subscription sub_;
  bool bound_ = false;
};
