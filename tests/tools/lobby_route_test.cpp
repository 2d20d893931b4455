// The runner's default way: every device through the lobby, the waiting room, the match and back to
// the lobby; a private room joined through the password dialog; a vote during the match.
#include <gtest/gtest.h>

#include <vector>

#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/runner_options.h"

namespace runner {
namespace {

// argv[0] is the program's name by convention, so one is put in front; the vector is a copy, and
// the caller's arguments stay as they are.
std::optional<RunnerOptions> Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zt-match");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(LobbyRouteOptionsTest, TheLobbyIsTheDefaultAndItsOptionsAreChecked) {
  auto o = Parse({});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->direct);
  EXPECT_TRUE(o->password.empty());
  o = Parse({"--direct"});
  EXPECT_TRUE(o->direct);
  o = Parse({"--password", "pw", "--kick-vote", "--players", "3"});
  EXPECT_EQ(o->password, "pw");
  EXPECT_TRUE(o->kickVote);
  struct Case {
    std::vector<const char*> args;
    const char* expected;
  };
  // The third case names no number of players, so it is the default of 2 that falls short of 3.
  const Case cases[] = {
      {{"--direct", "--password", "pw"}, "--password: a private room is joined through the lobby, which --direct skips"},
      {{"--direct", "--kick-vote", "--players", "3"}, "--kick-vote: the vote belongs to the lobby's devices"},
      {{"--kick-vote"}, "--kick-vote: a vote needs at least 3 players, --players is 2"},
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

// Three devices head for a private room; the first two go through the waiting room, and the third
// joins 6 seconds in, so its route has no waiting room. Three players are also the fewest that
// allow the vote.
TEST(LobbyRouteTest, EveryDeviceGoesLobbyWaitingRoomMatchAndBackToTheLobby) {
  RunnerOptions o;
  o.players = 3;
  o.maxPlayers = 4;
  o.timeSeconds = 35;
  o.seed = 4;
  o.password = "open sesame";
  o.kickVote = true;
  o.moves = {{MoveKind::Join, 2, 6.0}};
  const MatchResult result = PlayMatch(o);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.summary["settings"]["through_lobby"], true);
  EXPECT_EQ(result.summary["settings"]["private"], true);
  const auto& devices = result.summary["devices"];
  ASSERT_EQ(devices.size(), 3u);
  // The lobby stands at both ends, so a device that never came back would be one entry short.
  const nlohmann::json whole = {"lobby", "waiting room", "match", "lobby"};
  EXPECT_EQ(devices[0]["route"], whole);
  EXPECT_EQ(devices[1]["route"], whole);
  EXPECT_EQ(devices[2]["route"], (nlohmann::json{"lobby", "match", "lobby"})) << "a late joiner goes straight to the map";
  for (const auto& d : devices) {
    EXPECT_TRUE(d["whole_way"]) << d["nickname"];
    EXPECT_TRUE(d["back_in_lobby"]) << d["nickname"];
    EXPECT_EQ(d["presence"], "in room") << d["nickname"] << ": the vote kicks nobody and the password let everyone in";
    EXPECT_EQ(d["state"], "Finishing");
    EXPECT_EQ(d["end_screen"]["saved"]["matches"], 1) << d["nickname"] << ": saved once";
  }
  int votes = 0;
  // Each comparison adds 0 or 1; the vote is to be logged once for the match, not once per device.
  for (const auto& e : result.events.All()) votes += e.type == "kick_vote";
  EXPECT_EQ(votes, 1);
}

}  // namespace
}  // namespace runner
