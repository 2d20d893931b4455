#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/runner_options.h"
#include "tools/match_runner/runner_summary.h"

namespace runner {
namespace {

// On Outpost the simulated players walk to the rifles lying by their spawns and take them with the
// key; the summary's scoreboard is the game's own board, whose rows say what the room's players and
// the bots' table say, each panel ordered by score, and the printed scoreboard is that board.
TEST(RunnerScoreboardTest, PlayersTakeWeaponsWithTheKeyAndTheScoreboardIsTheGamesOwn) {
  RunnerOptions o;
  o.map = "Outpost";
  o.timeSeconds = 40;
  o.players = 2;
  o.maxPlayers = 4;
  o.seed = 7;
  const MatchResult result = PlayMatch(o);
  ASSERT_TRUE(result.finished);
  int weapons = 0;
  for (const auto& d : result.summary["devices"]) {
    const auto& board = d["scoreboard"];
    ASSERT_TRUE(board.is_object()) << d["nickname"];
    weapons += board["taken"]["weapons"].get<int>();
    std::map<std::string, nlohmann::json> known;
    for (const auto& p : d["players"]) known[p["name"].get<std::string>()] = p;
    for (const auto& b : d["bots"]) known[b["name"].get<std::string>()] = b;
    std::size_t rows = 0;
    for (const auto& panel : board["panels"]) {
      int previous = std::numeric_limits<int>::max();
      for (const auto& row : panel["rows"]) {
        std::string name = row["name"].get<std::string>();
        // A player's name carries its role markup.
        if (const auto at = name.rfind(' '); at != std::string::npos && !row["bot"].get<bool>()) name = name.substr(at + 1);
        ASSERT_TRUE(known.contains(name)) << name;
        const auto& expected = known[name];
        EXPECT_EQ(row["kills"], std::to_string(expected["kills"].get<int>())) << name;
        EXPECT_EQ(row["deaths"], std::to_string(expected["deaths"].get<int>())) << name;
        EXPECT_EQ(row["score"], std::to_string(expected["score"].get<int>())) << name;
        EXPECT_EQ(panel["panel"], expected["team"]) << name;
        const int score = std::stoi(row["score"].get<std::string>());
        EXPECT_LE(score, previous) << name;
        previous = score;
        ++rows;
      }
    }
    EXPECT_EQ(rows, known.size()) << d["nickname"];
  }
  EXPECT_GE(weapons, 1);
  std::ostringstream printed;
  PrintScoreboard(result.summary, printed);
  EXPECT_NE(printed.str().find("TEAM DEATH MATCH - 2 VS 2\n" + result.summary["team_names"]["Team1"].get<std::string>() + "\n"), std::string::npos)
      << printed.str();
}

}  // namespace
}  // namespace runner
