#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/runner_options.h"

namespace runner {
namespace {

std::optional<RunnerOptions> Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zt-match");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(RunnerOptionsTest, BadValuesNameTheOptionAndTheValidOnes) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;
  };
  const Case cases[] = {
      {{"--mode", "CTF"}, "--mode: \"CTF\" is not a playable mode; use one of TDM, FFA, GR"},
      {{"--players", "0"}, "--players: 0 is outside 1..32"},
      {{"--players", "4", "--max-players", "3"}, "--max-players: 3 must be between --players (4) and 32"},
      {{"--goal", "0"}, "--goal: 0 must be at least 1"},
      {{"--time", "10"}, "--time: 10 is outside 31..3600"},
      {{"--loss", "1"}, "--loss: 1.000000 must be at least 0 and below 1"},
      {{"--rounds", "--one-match"}, "--rounds and --one-match exclude each other"},
      {{"--bots", "--no-bots"}, "--bots and --no-bots exclude each other"},
      {{"--players", "many"}, "--players"},
      {{"--colour", "red"}, "--colour"},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.args);
      ADD_FAILURE() << "accepted: " << c.args.front();
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(RunnerOptionsTest, DefaultsAndChoices) {
  auto o = Parse({});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->mode, GameMode::TDM);
  EXPECT_EQ(o->players, 2);
  EXPECT_TRUE(o->bots);
  EXPECT_EQ(o->roundStyle, RoundStyle::OneMacht);
  o = Parse({"--mode", "GR", "--no-bots", "--rounds", "--goal", "3", "--seed", "99"});
  EXPECT_EQ(o->mode, GameMode::GR);
  EXPECT_FALSE(o->bots);
  EXPECT_EQ(o->roundStyle, RoundStyle::Rounds);
  EXPECT_EQ(o->goal, 3);
  EXPECT_EQ(o->seed, 99u);
}

nlohmann::json WithoutWallClock(nlohmann::json summary) {
  summary.erase("wall_seconds");
  return summary;
}

TEST(MatchRunnerTest, AMatchEndsOnEveryDeviceAlikeAndTheSameSeedReplaysIt) {
  RunnerOptions o;
  o.timeSeconds = 35;
  o.players = 2;
  o.maxPlayers = 6;
  o.seed = 5;
  o.jitterMs = 20;
  o.loss = 0.05;
  const MatchResult first = PlayMatch(o);
  ASSERT_TRUE(first.finished);
  const auto& devices = first.summary["devices"];
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]["master"], true);
  int bots = 0;
  for (const auto& a : devices[0]["actors"]) bots += a["bot"].get<bool>();
  EXPECT_EQ(bots, 4);  // the room's empty slots
  for (const auto& d : devices) {
    EXPECT_EQ(d["state"], "Finishing");
    EXPECT_EQ(d["winner"], devices[0]["winner"]);
    EXPECT_EQ(d["team_scores"], devices[0]["team_scores"]);
    EXPECT_EQ(d["actors"].size(), 6u);
    EXPECT_GT(d["sent"]["bytes"].get<int>(), 0);
  }
  int matchEnds = 0;
  for (const auto& e : first.events.All()) matchEnds += e.type == "match_end";
  EXPECT_EQ(matchEnds, 2);

  const MatchResult again = PlayMatch(o);
  std::ostringstream a, b;
  first.events.WriteLines(a);
  again.events.WriteLines(b);
  EXPECT_EQ(a.str(), b.str());
  EXPECT_EQ(WithoutWallClock(first.summary), WithoutWallClock(again.summary));
}

// Two phones, nobody else: each person's autopilot walks, turns and fires only through injected
// touches, so the first kill comes from the touch road through the guns and the damage model of the
// other device's copy.
TEST(MatchRunnerTest, TouchDrivenPlayersFightAFreeForAllToItsGoal) {
  RunnerOptions o;
  o.mode = GameMode::FFA;
  o.players = 2;
  o.maxPlayers = 2;
  o.bots = false;
  o.goal = 1;
  o.timeSeconds = 120;
  o.seed = 2;
  const MatchResult result = PlayMatch(o);
  ASSERT_TRUE(result.finished);
  const auto& devices = result.summary["devices"];
  const std::string winner = devices[0]["winner"];
  EXPECT_TRUE(winner == "Player1" || winner == "Player2") << winner;
  for (const auto& d : devices) {
    EXPECT_EQ(d["winner"], winner);
    for (const auto& a : d["actors"]) {
      if (a["name"] == winner) {
        EXPECT_EQ(a["kills"], 1);
      }
    }
  }
  EXPECT_LT(result.summary["simulated_seconds"].get<double>(), 120.0 + 30.0);  // ended by the goal, not the clock
}

TEST(MatchRunnerTest, UnknownMapIsRefusedWithTheValidOnes) {
  RunnerOptions o;
  o.map = "Atlantis";
  try {
    PlayMatch(o);
    FAIL() << "played an unknown map";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("use one of ArenaSmall, Outpost"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace runner
