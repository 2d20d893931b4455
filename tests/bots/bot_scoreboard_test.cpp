/*
 * Compares the scoreboard's bot rows with the names in the roster at three moments: with the host
 * alone, after a second player has joined, and after that player has left. Both sides are read
 * from the same device as sets, so order does not matter. At the end the team of each bot row is
 * checked against the panel that holds it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "movement/scoreboard.h"
#include "tests/bots/bots_fixture.h"

namespace bots_test {
namespace {

class BotScoreboardTest : public BotsFixture {
 protected:
  std::set<std::string> BotRows(int i) {
    return On(i, [&] {
      zt_UIScoreboard* board = zt_UIScoreboard::Instance();
      // Runs a pass now, so the rows read below belong to this moment and not to an earlier pass.
      board->UpdateScoreboard();
      std::set<std::string> names;
      for (const auto& row : board->cachePlayerScoreboard())
        if (row.isBot()) names.insert(row.BotName);
      return names;
    });
  }
  std::set<std::string> Roster(int i) {
    const auto names = Names(roster(i)->BotsStatistics);
    return {names.begin(), names.end()};
  }
};

// Every pass of the board makes rows for bots that came since and drops those of bots that went,
// under their team's panel.
TEST_F(BotScoreboardTest, BotRowsFollowTheRosterAsBotsComeAndGo) {
  match_test::MatchOptions options = BotOptions();
  options.parts.hud = true;
  AddPlayer("p0", options);
  AddPlayer("p1", options);
  Host(0, BotRoom("TDM"));
  sim.RunFor(0.5);
  EXPECT_EQ(BotRows(0), Roster(0));
  // Two empty sets would also be equal, so this makes sure there are bots to compare.
  ASSERT_FALSE(Roster(0).empty());
  Join(1);
  JoinTeams({1, 2});
  sim.RunFor(2.0);
  EXPECT_EQ(BotRows(0), Roster(0));
  client(1).LeaveRoom();
  sim.RunFor(3.0);
  const std::set<std::string> after = Roster(0);
  EXPECT_EQ(BotRows(0), after);
  zt_UIScoreboard* board = On(0, [] { return zt_UIScoreboard::Instance(); });
  for (const auto* row : board->Team1Panel())
    if (row->isBot()) {
      EXPECT_EQ(row->GetTeam(), Team::Team1) << row->BotName;
    }
  for (const auto* row : board->Team2Panel())
    if (row->isBot()) {
      EXPECT_EQ(row->GetTeam(), Team::Team2) << row->BotName;
    }
}

}  // namespace
}  // namespace bots_test
