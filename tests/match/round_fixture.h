#pragma once
// Round modes on the simulation harness: the Outpost map, teams picked by hand, and the look of
// every device's rounds (their results, counters and living sets) for comparing devices.
#include <string>
#include <vector>

#include "match/elimination.h"
#include "tests/match/match_fixture.h"

namespace match_test {

class RoundFixture : public MatchFixture {
 protected:
  // The round mode bound on device i.
  zt_RoundMode* Mode(int i) { return On(i, [] { return dynamic_cast<zt_RoundMode*>(zt_GameManager::Instance()->GameModeLogic); }); }

  // `teams` players in the given teams (1 or 2) play `goal` rounds of `mode`; returns once every
  // device has started round 1.
  void Play(const std::string& mode, const std::vector<int>& teams, int goal, int seconds = 300, RoundStyle style = RoundStyle::OneMacht,
            MatchOptions options = {.countdown = false}) {
    StartMatch(static_cast<int>(teams.size()), MatchRoom(mode, seconds, goal, style, "Outpost"), options);
    JoinTeams(teams);
    ASSERT_TRUE(RunUntilRound(1));
  }

  // Every device present has begun round `round` (or a later one).
  bool RunUntilRound(int round, double limit = 30.0) {
    return sim.RunUntil([&] {
      for (std::size_t i = 0; i < devices.size(); ++i) {
        if (!client(static_cast<int>(i)).InRoom()) continue;
        zt_RoundMode* m = Mode(static_cast<int>(i));
        if (!m || m->CurrentRound < round || (m->CurrentRound == round && !m->RoundOpen())) return false;
      }
      return true;
    }, limit);
  }
  // Every device present knows the results of `rounds` rounds.
  bool RunUntilResults(std::size_t rounds, double limit = 30.0) {
    return sim.RunUntil([&] {
      for (std::size_t i = 0; i < devices.size(); ++i)
        if (client(static_cast<int>(i)).InRoom() && Mode(static_cast<int>(i))->Results.size() < rounds) return false;
      return true;
    }, limit);
  }

  // Device i's player dies as the damage model reports it: the local death event.
  void Die(int i) {
    On(i, [] { zt_EventHandler::PlayerLocalDeathEvent(); });
  }

  std::vector<int> AliveActors(int i, Team t) {
    std::vector<int> out;
    zt_RoundMode* m = Mode(i);
    for (const auto& [actor, p] : t == Team::Team1 ? m->Team1AlivePlayers : m->Team2AlivePlayers) out.push_back(actor);
    return out;
  }
  int RoomScore(int i, Team t) {
    return On(i, [&] { return zt_Extensions::GetRoomScore(platform::NetworkBridge::Current().client().CurrentRoom(), t); });
  }
  bool Winner(int i) { return On(i, [] { return zt_GameManager::Instance()->isLocalPlayerWinner(); }); }

  // Every device in the room holds the results device 0 holds.
  void ExpectSameResults(std::size_t rounds) {
    const std::vector<zt_RoundRecord> reference = Mode(FirstInRoom())->Results;
    EXPECT_EQ(reference.size(), rounds);
    for (std::size_t i = 0; i < devices.size(); ++i)
      if (client(static_cast<int>(i)).InRoom()) {
        EXPECT_EQ(Mode(static_cast<int>(i))->Results, reference) << "device " << i;
      }
  }
  int FirstInRoom() {
    for (std::size_t i = 0; i < devices.size(); ++i)
      if (client(static_cast<int>(i)).InRoom()) return static_cast<int>(i);
    return 0;
  }
};

}  // namespace match_test
