/*
 * Plays whole simulated matches inside the test process and compares what the devices report at
 * the end, beside tests of the command line, the map lookup and the refusals that come before
 * play. Options are parsed from arguments or filled in by hand and go to PlayMatch, which returns
 * a JSON summary and the events, or to RunMatch, which also deals with the output files. Two runs
 * can be compared because the seed fixes the match and the wall time is taken out first. The
 * settings test redirects ZT_DATA_DIR for a while, which affects the whole process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "tools/match_runner/match_plan.h"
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
  // Only part of the message is compared, so the expected text can be cut short.
  // 18446744073709551615 is the largest 64-bit seed; one more and a number far beyond it must both
  // be called too large rather than wrap round to a valid seed. The lower limit of --max-players
  // is the value of --players, so the message quotes it.
  const Case cases[] = {
      {{"--mode", "SND"}, "--mode: \"SND\" is not a playable mode; use one of TDM, FFA, GR, ELIM, DM, CTF, CP"},
      {{"--players", "0"}, "--players: 0 is outside 1..32"},
      {{"--players", "4", "--max-players", "3"}, "--max-players: 3 must be between --players (4) and 32"},
      {{"--goal", "0"}, "--goal: 0 must be at least 1"},
      {{"--time", "10"}, "--time: 10 is outside 31..3600"},
      {{"--loss", "1"}, "--loss: 1.000000 must be at least 0 and below 1"},
      {{"--rounds", "--one-match"}, "--rounds and --one-match exclude each other"},
      {{"--bots", "--no-bots"}, "--bots and --no-bots exclude each other"},
      {{"--players", "many"}, "--players"},
      {{"--colour", "red"}, "--colour"},
      {{"--seed", "-1"}, "--seed: \"-1\" is not a whole number from 0 to 18446744073709551615 (seeds are never negative)"},
      {{"--seed", "18446744073709551616"}, "--seed: \"18446744073709551616\" is above the largest seed"},
      {{"--seed", "99999999999999999999999"}, "is above the largest seed"},
      {{"--seed", "7x"}, "--seed: \"7x\" is not a whole number"},
      {{"--seed", ""}, "--seed: \"\" is empty"},
      {{"--threads", "0"}, "--threads: 0 is outside 1..256"},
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
  // The two ends of the seed's range; a detour through double would not keep the larger one exact.
  EXPECT_EQ(Parse({"--seed", "18446744073709551615"})->seed, 18446744073709551615u);
  EXPECT_EQ(Parse({"--seed", "0"})->seed, 0u);
  // Modes in any case.
  EXPECT_EQ(Parse({"--mode", "tdm"})->mode, GameMode::TDM);
  EXPECT_EQ(Parse({"--mode", "Ffa"})->mode, GameMode::FFA);
  EXPECT_EQ(Parse({"--threads", "3"})->threads, 3);
  // The objective modes have no bots: six people unless told otherwise.
  for (const char* mode : {"CTF", "CP"}) {
    o = Parse({"--mode", mode});
    EXPECT_EQ(o->players, 6) << mode;
    o = Parse({"--mode", mode, "--players", "3"});
    EXPECT_EQ(o->players, 3) << mode;
  }
}

// The time a run took differs from one to the next even with the same seed, and is the one thing
// the comparisons leave out. The summary is taken by value, so the original keeps it.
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
  // Jitter and loss are chance as well, so the replay at the end also shows that they follow from
  // the seed.
  o.jitterMs = 20;
  o.loss = 0.05;
  const MatchResult first = PlayMatch(o);
  ASSERT_TRUE(first.finished);
  const auto& devices = first.summary["devices"];
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]["master"], true);
  EXPECT_EQ(devices[0]["bots"].size(), 4u);  // the room's empty slots
  // Each device holds its own copy of the match; comparing them with the first shows that the
  // copies agree in spite of jitter and loss.
  for (const auto& d : devices) {
    EXPECT_EQ(d["presence"], "in room");
    EXPECT_EQ(d["state"], "Finishing");
    EXPECT_TRUE(d["end_screen"]["shown"]);
    EXPECT_EQ(d["winner"], devices[0]["winner"]);
    EXPECT_EQ(d["team_scores"], devices[0]["team_scores"]);
    EXPECT_EQ(d["players"].size(), 2u);
    EXPECT_EQ(d["bots"], devices[0]["bots"]);
    EXPECT_GT(d["sent"]["bytes"].get<int>(), 0);
  }
  int matchEnds = 0;
  for (const auto& e : first.events.All()) matchEnds += e.type == "match_end";
  EXPECT_EQ(matchEnds, 2);

  // The same options carry the same seed, so the run must match down to the text of every event
  // line.
  const MatchResult again = PlayMatch(o);
  std::ostringstream a, b;
  first.events.WriteLines(a);
  again.events.WriteLines(b);
  EXPECT_EQ(a.str(), b.str());
  EXPECT_EQ(WithoutWallClock(first.summary), WithoutWallClock(again.summary));
}

// Devices stepped on several threads give the very match of one thread: the same summary, every
// event in the same order, the same log lines.
TEST(MatchRunnerTest, AnyNumberOfThreadsPlaysTheSameMatch) {
  RunnerOptions o;
  o.timeSeconds = 35;
  o.players = 4;
  o.maxPlayers = 8;
  o.seed = 11;
  o.jitterMs = 30;
  o.loss = 0.05;
  o.moves = {ScriptedMove{MoveKind::Leave, 0, 20.0}};  // the master leaves: the room hands over mid-match
  std::string events[3], logs[3];
  nlohmann::json summaries[3];
  // The run on one thread comes first and is the reference for the other two.
  const int threads[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    o.threads = threads[i];
    std::ostringstream eventLines, logLines;
    const MatchResult r = PlayMatch(o, nullptr, &eventLines, &logLines);
    ASSERT_TRUE(r.finished) << threads[i] << " threads";
    events[i] = eventLines.str();
    logs[i] = logLines.str();
    summaries[i] = WithoutWallClock(r.summary);
  }
  // Without this, three runs that wrote no events would count as equal.
  EXPECT_NE(events[0], "");
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(std::to_string(threads[i]) + " threads");
    EXPECT_EQ(summaries[i], summaries[0]);
    EXPECT_EQ(events[i], events[0]);
    EXPECT_EQ(logs[i], logs[0]);
  }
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
  // The first kill ends the round, so the winner has exactly one kill on both devices.
  o.goal = 1;
  o.timeSeconds = 120;
  o.seed = 2;
  const MatchResult result = PlayMatch(o);
  ASSERT_TRUE(result.finished);
  const auto& devices = result.summary["devices"];
  // The end screen names the winner in capitals.
  const std::string winner = devices[0]["winner"];
  EXPECT_TRUE(winner == "PLAYER1" || winner == "PLAYER2") << winner;
  const std::string nickname = winner == "PLAYER1" ? "Player1" : "Player2";
  for (const auto& d : devices) {
    EXPECT_EQ(d["winner"], winner);
    EXPECT_EQ(d["end_screen"]["winner_line"], winner + " WON THIS ROUND!");
    for (const auto& a : d["players"])
      if (a["name"] == nickname) {
        EXPECT_EQ(a["kills"], 1);
      }
    // Only the winner's screen pays the win bonus, and what the screen reckons is what is saved.
    const bool won = d["nickname"] == nickname;
    EXPECT_EQ(d["win_bonus"], won ? 100 : 0) << d["nickname"];
    EXPECT_EQ(d["end_screen"]["saved"]["matches"], 1);
    EXPECT_EQ(d["end_screen"]["saved"]["score"], d["end_screen"]["reward"]["total"]);
  }
  EXPECT_LT(result.summary["simulated_seconds"].get<double>(), 120.0 + 30.0);  // ended by the goal, not the clock
}

// A late joiner, the master leaving and coming back, the next master leaving for good and then
// failing to come back into the closed room: the summary says what became of each move, and the
// devices still in the room are compared as usual.
TEST(MatchRunnerTest, ScriptedJoinsAndLeavesIncludingTheMasters) {
  RunnerOptions o;
  o.players = 3;
  o.maxPlayers = 4;
  o.timeSeconds = 45;  // the room closes 15 s into the round, about 22 s into the run
  o.seed = 3;
  // Device 2 joins at 9 s. Device 0, the master, leaves at 12 s and hands over to device 1, then
  // returns at 15 s while the room is still open. Device 1 leaves at 30 s, which makes device 2
  // the master, and its return at 40 s fails because the room closed at about 22 s.
  o.moves = {{MoveKind::Join, 2, 9.0}, {MoveKind::Leave, 0, 12.0}, {MoveKind::Join, 0, 15.0}, {MoveKind::Leave, 1, 30.0}, {MoveKind::Join, 1, 40.0}};
  const MatchResult result = PlayMatch(o);
  ASSERT_TRUE(result.finished);
  const auto& d = result.summary["devices"];
  ASSERT_EQ(d.size(), 3u);
  auto results = [&](int i) {
    std::vector<std::string> r;
    for (const auto& m : d[i]["moves"]) r.push_back(m["move"].get<std::string>() + " " + m["result"].get<std::string>());
    return r;
  };
  EXPECT_EQ(results(0), (std::vector<std::string>{"leave done", "join done"}));
  EXPECT_EQ(results(1), (std::vector<std::string>{"leave done", "join failed: room 'zt-match' is closed"}));
  EXPECT_EQ(results(2), (std::vector<std::string>{"join done"}));
  EXPECT_EQ(d[0]["moves"][0]["was_master"], true);
  EXPECT_EQ(d[1]["moves"][0]["was_master"], true);  // the room handed over to it
  EXPECT_EQ(d[0]["presence"], "in room");
  EXPECT_EQ(d[1]["presence"], "left");
  EXPECT_EQ(d[2]["presence"], "in room");
  EXPECT_TRUE(d[1]["state"].is_null());  // back in the lobby
  EXPECT_TRUE(d[1]["players"].empty());
  // By 30 s device 2 has been in the room since 9 s and device 0 only since 15 s, as its first
  // stay does not count.
  EXPECT_EQ(d[2]["master"], true);  // the oldest member of the room
  EXPECT_EQ(d[0]["master"], false);
  for (int i : {0, 2}) {
    EXPECT_EQ(d[i]["state"], "Finishing");
    EXPECT_TRUE(d[i]["end_screen"]["shown"]);
    EXPECT_FALSE(d[i]["finished_at"].is_null());
    std::vector<std::string> names;
    for (const auto& p : d[i]["players"]) names.push_back(p["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Player3", "Player1"})) << "in order of arrival";
  }
  EXPECT_EQ(d[0]["winner"], d[2]["winner"]);
  EXPECT_EQ(d[0]["team_scores"], d[2]["team_scores"]);
  EXPECT_EQ(d[0]["bots"], d[2]["bots"]);
  // Device 2 sees both handovers: to Player2 when device 0 leaves at 12 s, and to Player3, itself,
  // at 30 s.
  std::vector<std::string> masters;
  for (const auto& e : result.events.All())
    if (e.device == 2 && e.type == "master_change") masters.push_back(e.details["master"]);
  EXPECT_EQ(masters, (std::vector<std::string>{"Player2", "Player3"}));
}

// The map may be given by scene name or shown name, but the plan carries the scene name: arena
// finds the map shown as Arena and yields ArenaSmall. arenasmal is one letter short, and a partial
// name is refused rather than completed.
TEST(MatchPlanTest, MapsAreFoundByTheirSceneOrShownNameInAnyCase) {
  zt_GameData data;
  data.AllScenes.push_back(SceneInfo{});
  data.AllScenes.back().RealSceneName = "ArenaSmall";
  data.AllScenes.back().ShowName = "Arena";
  data.AllScenes.push_back(SceneInfo{});
  data.AllScenes.back().RealSceneName = "Outpost";
  data.AllScenes.back().ShowName = "Outpost";
  for (const char* name : {"outpost", "OUTPOST", "Outpost"}) {
    RunnerOptions o;
    o.map = name;
    EXPECT_EQ(Resolve(o, data).sceneName, "Outpost") << name;
  }
  RunnerOptions o;
  o.map = "arena";
  EXPECT_EQ(Resolve(o, data).sceneName, "ArenaSmall");
  o.map = "arenasmal";
  EXPECT_THROW(Resolve(o, data), std::invalid_argument);
}

// An output that cannot be written stops the run before anything is played, with the reason.
TEST(MatchRunnerTest, UnwritableOutputsAreRefusedBeforePlayingWithTheReason) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zt-unwritable-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::string RunnerOptions::*field;
    std::string path;
    const char* expected;
    const char* reason;
  };
  // The folder called missing is not created, so opening a file in it fails; dir itself exists as
  // a folder, so it cannot be opened as a file to write.
  const Case cases[] = {
      {"summary in a missing folder", &RunnerOptions::summaryFile, (dir / "missing" / "s.json").string(),
       "cannot write the summary file \"", "No such file or directory"},
      {"events that are a folder", &RunnerOptions::eventsFile, dir.string(), "cannot write the events file", "Is a directory"},
      {"replay in a missing folder", &RunnerOptions::replayFile, (dir / "missing" / "r.html").string(),
       "cannot write the replay file", "No such file or directory"},
      {"log in a missing folder", &RunnerOptions::logFile, (dir / "missing" / "l.txt").string(), "cannot write the log file",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerOptions o;
    o.timeSeconds = 35;
    o.*c.field = c.path;
    std::ostringstream out, err;
    try {
      RunMatch(o, out, err);
      ADD_FAILURE() << "played with an unwritable output";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // An output opened only after the match could raise the same error, so the empty stream is
    // what shows that the refusal came first.
    EXPECT_EQ(out.str(), "") << "nothing was played";
  }
  std::filesystem::remove_all(dir);
}

// A copy of the shipped settings with one file changed; the runner reads it for as long as it lives.
class ScratchSettings {
 public:
  // Clears what an earlier run may have left, then copies the settings before the variable is
  // changed; afterwards DataDir() could answer with the copy itself. The folder is named by
  // process id and the variable belongs to the process, so two of these must not exist at once.
  ScratchSettings() : dir_(std::filesystem::temp_directory_path() / ("zt-settings-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::copy(DataDir(), dir_, std::filesystem::copy_options::recursive);
    // Copied into a string, because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("ZT_DATA_DIR")) previous_ = old;
    ::setenv("ZT_DATA_DIR", dir_.c_str(), 1);
  }
  // An unset variable and an empty one are not the same, so it is removed again if it was not
  // there before.
  ~ScratchSettings() {
    if (previous_) ::setenv("ZT_DATA_DIR", previous_->c_str(), 1);
    else ::unsetenv("ZT_DATA_DIR");
    // The folder goes last, when the variable no longer points to it.
    std::filesystem::remove_all(dir_);
  }
  // The reading stream is closed when the parse statement ends, before the same file is opened for
  // writing and truncated. A field can be changed or added, but the result is still valid JSON.
  void Edit(const std::string& file, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(dir_ / file));
    edit(doc);
    std::ofstream(dir_ / file) << doc.dump(2);
  }
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir_ / file) << text; }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> previous_;
};

TEST(MatchRunnerTest, BrokenSettingsFilesStopTheRunNamingFileFieldAndValue) {
  struct Case {
    const char* name;
    std::function<void(ScratchSettings&)> breakIt;
    const char* expected;
  };
  // The misspelt key carries a value that would be in range, so it is the name alone that is
  // refused. Fields that hold fractions are quoted as such, -1 as -1.0, while ScoreNeeded is a
  // whole number without an upper limit, hence its open range.
  const Case cases[] = {
      {"kill notices shown for a negative time",
       [](ScratchSettings& s) { s.Edit("KillNotifierData.json", [](nlohmann::json& d) { d["TimeToShow"] = -1; }); },
       "KillNotifierData.json: TimeToShow: -1.0 is outside 0.0..60.0"},
      {"kill notices with a misspelt key",
       [](ScratchSettings& s) { s.Edit("KillNotifierData.json", [](nlohmann::json& d) { d["TimeToShoww"] = 3; }); },
       "KillNotifierData.json: TimeToShoww: is not a known setting"},
      {"a level below nothing",
       [](ScratchSettings& s) { s.Edit("LevelManager.json", [](nlohmann::json& d) { d["Levels"][0]["ScoreNeeded"] = -3; }); },
       "LevelManager.json: Levels[0].ScoreNeeded: -3 is outside 0.."},
      {"a map cut short", [](ScratchSettings& s) { s.Write("maps/ArenaSmall.json", "{\"Name\": \"ArenaSmall\","); },
       "maps/ArenaSmall.json: syntax error"},
      {"respawn before death",
       [](ScratchSettings& s) { s.Edit("GameData.json", [](nlohmann::json& d) { d["PlayerRespawnTime"] = -5; }); },
       "GameData.json: PlayerRespawnTime: -5.0 is outside 0.0..600.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so the faults do not add up; the old settings are back at the
    // end of the round, whether or not the run threw.
    ScratchSettings settings;
    c.breakIt(settings);
    RunnerOptions o;
    o.map = "ArenaSmall";
    o.timeSeconds = 35;
    try {
      PlayMatch(o);
      ADD_FAILURE() << "played with broken settings";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// A wrong map name is a wrong option and so an invalid_argument, whereas a broken settings file
// raises a runtime_error; the message lists the maps that would do.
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
