/*
 * Checks the timed join and leave moves at three levels, mostly with tables of cases. ParseMove
 * turns one DEVICE@SECONDS text into a ScriptedMove, RunnerScript checks a whole list of moves
 * against the player count and hands them out as time passes, and ParseCommandLine feeds both from
 * the options. Refusals arrive as std::invalid_argument, and the tests look for a piece of the
 * message. The small builders J and L stand for a join and a leave in the lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/match_runner/runner_options.h"
#include "tools/match_runner/runner_script.h"

namespace runner {
namespace {

TEST(RunnerScriptTest, GoodSpecsNameADeviceByIndexOrNickname) {
  struct Case {
    MoveKind kind;
    const char* text;
    int device;
    double seconds;
  };
  // With three devices, an index counts from 0 and a nickname from 1, so "Player3" and "2" both
  // mean device 2. Nicknames match in any letter case, "02" is read as 2, and the seconds may use
  // an exponent: "1e2" gives 100.
  const Case cases[] = {
      {MoveKind::Join, "2@30", 2, 30.0},   {MoveKind::Leave, "0@60", 0, 60.0},      {MoveKind::Join, "Player3@12.5", 2, 12.5},
      {MoveKind::Leave, "pLaYeR1@0", 0, 0.0}, {MoveKind::Join, "1@1e2", 1, 100.0}, {MoveKind::Leave, "02@7", 2, 7.0},
  };
  for (const auto& c : cases) {
    const ScriptedMove m = ParseMove(c.kind, c.text, 3);
    EXPECT_EQ(m, (ScriptedMove{c.kind, c.device, c.seconds})) << c.text;
  }
}

TEST(RunnerScriptTest, BadSpecsNameTheOptionTheValueAndWhatIsWrong) {
  struct Case {
    MoveKind kind;
    const char* text;
    const char* expected;
  };
  // The text is split at the first @, so "2@30@40" complains about "30@40" as a whole. The time
  // must be used up to its last character and may not begin with a space. "inf" and "nan" do count
  // as numbers and are refused by the later finite check, which is why their message differs.
  const Case cases[] = {
      {MoveKind::Join, "2", "--join \"2\": expected DEVICE@SECONDS"},
      {MoveKind::Join, "", "--join \"\": expected DEVICE@SECONDS"},
      {MoveKind::Leave, "@30", "--leave \"@30\": expected DEVICE@SECONDS"},
      {MoveKind::Leave, "1@", "--leave \"1@\": expected DEVICE@SECONDS"},
      {MoveKind::Join, "3@30", "--join \"3@30\": device 3 is not one of the 3 devices (0..2 or Player1..Player3)"},
      {MoveKind::Join, "-1@30", "--join \"-1@30\": device -1 is not one of the 3 devices"},
      {MoveKind::Leave, "Bob@30", "--leave \"Bob@30\": \"Bob\" names no device (0..2 or Player1..Player3)"},
      {MoveKind::Leave, "Player4@30", "\"Player4\" names no device"},
      {MoveKind::Leave, "Player@30", "\"Player\" names no device"},
      {MoveKind::Join, "2@soon", "--join \"2@soon\": \"soon\" is not a number of seconds"},
      {MoveKind::Join, "2@30s", "\"30s\" is not a number of seconds"},
      {MoveKind::Join, "2@ 30", "\" 30\" is not a number of seconds"},
      {MoveKind::Join, "2@30@40", "\"30@40\" is not a number of seconds"},
      {MoveKind::Join, "2@-1", "--join \"2@-1\": the time must be a finite number of seconds, at least 0"},
      {MoveKind::Leave, "2@inf", "--leave \"2@inf\": the time must be a finite number"},
      {MoveKind::Leave, "2@nan", "--leave \"2@nan\": the time must be a finite number"},
  };
  for (const auto& c : cases) {
    try {
      ParseMove(c.kind, c.text, 3);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::invalid_argument& e) {
      // A substring match lets rows quote only the part that matters, while a full message may
      // carry more, such as the list of valid devices.
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

ScriptedMove J(int device, double at) { return {MoveKind::Join, device, at}; }
ScriptedMove L(int device, double at) { return {MoveKind::Leave, device, at}; }

TEST(RunnerScriptTest, EachDeviceAlternatesAndOneStartsInTheRoom) {
  struct Case {
    std::vector<ScriptedMove> moves;
    int players;
    const char* expected;  // empty: accepted
  };
  // Rules are applied in time order, not list order: of J(2, 40) and J(2, 30), the move at 40 is
  // blamed although it was given first. A device whose first move is a join starts outside, so
  // J(0, 5) is fine with two players, because Player2 is there from the start, but fails with one.
  const Case cases[] = {
      {{}, 1, ""},
      {{J(2, 30), L(2, 60), J(2, 90)}, 3, ""},
      {{L(0, 60), J(0, 70), L(0, 80)}, 2, ""},
      {{J(0, 5)}, 2, ""},
      {{J(2, 40), J(2, 30)}, 3, "--join 2@40: Player3 is already in the room (--join 2@30)"},
      {{L(0, 10), L(0, 20)}, 2, "--leave 0@20: Player1 has already left (--leave 0@10)"},
      {{L(1, 10), J(1, 10)}, 2, "Player2 already has a move at 10 s"},
      {{J(0, 1), J(1, 2)}, 2, "--join: every device joins late, but one must be in the room from the start"},
      {{J(0, 1)}, 1, "--join: every device joins late"},
      {{L(5, 1)}, 2, "--leave 5@1: no such device"},
  };
  for (const auto& c : cases) {
    try {
      RunnerScript(c.moves, c.players);
      EXPECT_STREQ(c.expected, "") << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      // Needed for the rows that must be accepted: find("") succeeds at position 0, so the check
      // above would pass for an unexpected throw.
      EXPECT_STRNE(c.expected, "") << e.what();
    }
  }
}

TEST(RunnerScriptTest, TheCreatorIsTheFirstDeviceInTheRoomFromTheStart) {
  // Devices 0 and 1 both begin with a join, so the first one present is device 2, which has no
  // moves at all.
  const RunnerScript script({J(0, 5), J(1, 9)}, 3);
  EXPECT_FALSE(script.StartsInRoom(0));
  EXPECT_FALSE(script.StartsInRoom(1));
  EXPECT_TRUE(script.StartsInRoom(2));
  EXPECT_EQ(script.Creator(), 2);
  // A first move that is a leave means the device was present from the start, so device 0 still
  // creates the room.
  EXPECT_EQ(RunnerScript({L(0, 5)}, 2).Creator(), 0);
}

TEST(RunnerScriptTest, MovesFallDueInTimeOrderOnce) {
  // Given out of time order on purpose. TakeDue keeps state: it removes what it returns, and a
  // move at exactly the asked time is due, so the order of the calls below matters.
  RunnerScript script({J(2, 5), L(0, 5), L(1, 3), J(0, 8)}, 3);
  EXPECT_TRUE(script.TakeDue(2.9).empty());
  EXPECT_EQ(script.TakeDue(4.0), (std::vector<ScriptedMove>{L(1, 3)}));
  EXPECT_TRUE(script.TakeDue(4.0).empty());
  EXPECT_EQ(script.TakeDue(5.0), (std::vector<ScriptedMove>{L(0, 5), J(2, 5)}));  // same time: by device
  EXPECT_TRUE(script.Pending());
  EXPECT_EQ(script.TakeDue(100.0), (std::vector<ScriptedMove>{J(0, 8)}));
  EXPECT_FALSE(script.Pending());
}

// The parser expects the program name in front, as in main's argv; the list is a copy, so the
// insertion leaves the caller's case untouched.
std::optional<RunnerOptions> Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zt-match");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(RunnerScriptTest, TheCommandLineCollectsEveryMoveWhateverTheOrderOfOptions) {
  // "2@30" comes before "--players 3", yet device 2 is outside the default of two players, so
  // moves can be checked only after all options are read.
  const auto o = Parse({"--join", "2@30", "--leave", "0@60", "--players", "3", "--join", "Player1@70"});
  ASSERT_TRUE(o);
  EXPECT_EQ(RunnerScript(o->moves, 3).Moves(), (std::vector<ScriptedMove>{J(2, 30), L(0, 60), J(0, 70)}));
  EXPECT_TRUE(Parse({})->moves.empty());
}

TEST(RunnerScriptTest, TheCommandLineRefusesBadMovesByOptionAndValue) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;
  };
  // The second row fails inside ParseCommandLine itself, which shows that the rules for the whole
  // list are applied there too, not just those for a single move.
  const Case cases[] = {
      {{"--join", "2@30"}, "--join \"2@30\": device 2 is not one of the 2 devices"},
      {{"--players", "3", "--join", "2@30", "--join", "2@40"}, "--join 2@40: Player3 is already in the room (--join 2@30)"},
      {{"--leave", "0@x"}, "--leave \"0@x\": \"x\" is not a number of seconds"},
      {{"--join", "1@3", "1@5"}, "1@5"},  // one move per option
      {{"--leave"}, "--leave"},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.args);
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace runner
