// The replay: the page around the document, and what the recorder takes from a real match, checked
// against the match's own summary and events and against the map file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/replay_recorder.h"
#include "tools/match_runner/replay_writer.h"

namespace runner {
namespace {

using nlohmann::json;

// The document as the page reads it back out of its data element.
json DocumentIn(const std::string& page) {
  const std::string open = R"(<script type="application/json" id="replay-data">)";
  const std::size_t from = page.find(open);
  if (from == std::string::npos) return nullptr;
  const std::size_t at = from + open.size();
  return json::parse(page.substr(at, page.find("</script>", at) - at));
}

TEST(ReplayPageTest, TheTemplateTakesTheDocumentAtItsOneMark) {
  struct Case {
    const char* pageTemplate;
    bool accepted;
  };
  const Case cases[] = {
      {"<p>/*@REPLAY_DATA@*/</p>", true},
      {"/*@REPLAY_DATA@*/", true},
      {"<p>no mark</p>", false},
      {"/*@REPLAY_DATA@*/ and /*@REPLAY_DATA@*/", false},
      {"/*@REPLAY_DATA*/", false},
  };
  const json document = {{"frames", json::array({json::array({0.5, 30})})}};
  for (const Case& c : cases) {
    if (!c.accepted) {
      EXPECT_THROW(ReplayPage(document, c.pageTemplate), std::invalid_argument) << c.pageTemplate;
      continue;
    }
    const std::string page = ReplayPage(document, c.pageTemplate);
    const std::string t = c.pageTemplate;
    const std::size_t mark = t.find(kReplayDataMark);
    EXPECT_EQ(page.substr(0, mark), t.substr(0, mark));
    EXPECT_EQ(json::parse(page.substr(mark, page.size() - (t.size() - std::string(kReplayDataMark).size()))), document);
  }
}

TEST(ReplayPageTest, NoNameCanCloseTheDataElement) {
  const json document = {{"actors", json::array({{{"name", "</script><script>alert(1)</script>"}}, {{"name", "a<b"}}})}};
  const std::string page = ReplayPage(document);
  EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
  EXPECT_EQ(DocumentIn(page), document);
}

TEST(ReplayPageTest, TheBuiltInPageReadsItsDataAndLoadsNothingFromOutside) {
  const std::string page = ReplayPage(json::object());
  EXPECT_EQ(DocumentIn(page), json::object());
  EXPECT_NE(page.find("<canvas id=\"map\""), std::string::npos);
  for (const char* outside : {"src=", "href=", "http:", "https:", "@import", "url("}) EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

TEST(ReplayPageTest, AFileThatCannotBeWrittenIsNamed) {
  try {
    WriteReplay("/nonexistent-folder/replay.html", json::object());
    FAIL() << "wrote into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/replay.html"), std::string::npos) << e.what();
  }
}

json MapFile(const std::string& name) {
  std::ifstream in(std::string(ZT_SOURCE_DIR) + "/data/maps/" + name + ".json");
  return json::parse(in);
}

// Kills and deaths per name as the recorded kill feed counts them.
std::map<std::string, std::pair<int, int>> FeedCounts(const json& replay) {
  std::map<std::string, std::pair<int, int>> counts;
  for (const auto& k : replay["kills"]) {
    if (k[1] != k[2]) ++counts[k[1].get<std::string>()].first;
    ++counts[k[2].get<std::string>()].second;
  }
  return counts;
}

json Scoreboard(const json& device) { return {{"team_scores", device["team_scores"]}, {"players", device["players"]}, {"bots", device["bots"]}}; }

// Two phones and two bots in a short team match to three kills: the master sees its own player, the
// other phone's player and the bots.
RunnerOptions ShortMatch() {
  RunnerOptions o;
  o.players = 2;
  o.maxPlayers = 4;
  o.timeSeconds = 31;
  o.goal = 3;
  o.seed = 7;
  o.replayFile = "unused.html";  // PlayMatch records when a file is named; only RunMatch writes it
  return o;
}

TEST(ReplayRecorderTest, ARecordedMatchHoldsWhatTheMasterSawAndPlaysAsAnUnrecordedOne) {
  const RunnerOptions o = ShortMatch();
  const MatchResult result = PlayMatch(o);
  ASSERT_TRUE(result.finished);
  const json& replay = result.replay;
  ASSERT_TRUE(replay.is_object());
  EXPECT_EQ(replay["match"]["map"], "ArenaSmall");
  EXPECT_EQ(replay["match"]["seed"], 7);

  // Ten frames a second while the master is in the map, the last one when the run stops.
  const json& frames = replay["frames"];
  ASSERT_GT(frames.size(), 300u);
  for (std::size_t i = 1; i + 1 < frames.size(); ++i)
    ASSERT_NEAR(frames[i][0].get<double>() - frames[i - 1][0].get<double>(), 0.1, 0.0015) << "frame " << i;
  EXPECT_EQ(replay["end"], frames.back()[0]);
  EXPECT_NEAR(replay["end"].get<double>(), result.summary["simulated_seconds"].get<double>(), 0.002);

  // The map as its file lays it out: every box, and the spawn points with their teams.
  const json file = MapFile("ArenaSmall");
  ASSERT_EQ(replay["map"]["boxes"].size(), file["Geometry"].size());
  for (std::size_t i = 0; i < file["Geometry"].size(); ++i) {
    const json& box = file["Geometry"][i];
    const json& drawn = replay["map"]["boxes"][i];
    EXPECT_EQ(drawn["name"], box["Name"]);
    EXPECT_NEAR(drawn["top"].get<double>(), box["Center"][1].get<double>() + box["Size"][1].get<double>() / 2, 0.01);
    double x = 0, z = 0;
    for (const auto& c : drawn["corners"]) {
      x += c[0].get<double>() / 4;
      z += c[1].get<double>() / 4;
    }
    EXPECT_NEAR(x, box["Center"][0].get<double>(), 0.01) << box["Name"];
    EXPECT_NEAR(z, box["Center"][2].get<double>(), 0.01) << box["Name"];
    const auto& c = drawn["corners"];
    const double side = std::hypot(c[1][0].get<double>() - c[0][0].get<double>(), c[1][1].get<double>() - c[0][1].get<double>());
    EXPECT_NEAR(side, box["Size"][0].get<double>(), 0.02) << box["Name"];
  }
  ASSERT_EQ(replay["map"]["spawns"].size(), file["SpawnPoints"].size());
  EXPECT_EQ(replay["map"]["spawns"][2], json({2, 15.0, 15.0, 225.0}));  // Team2 facing south-west
  EXPECT_EQ(replay["map"]["kits"], json({{"Medical", 0.0, -8.0}, {"Ammo", 0.0, 8.0}}));

  // Every live actor stands on the map; the master's player and the other phone's are among them.
  std::map<int, int> framesSeen;
  for (const auto& f : frames)
    for (std::size_t i = 2; i < f.size(); i += 5) {
      ++framesSeen[f[i].get<int>()];
      EXPECT_LE(std::abs(f[i + 1].get<double>()), 20.0);
      EXPECT_LE(std::abs(f[i + 2].get<double>()), 20.0);
      const int team = f[i + 4];
      EXPECT_TRUE(team == 1 || team == 2) << f.dump();
    }
  std::map<std::string, int> idOf;
  for (std::size_t i = 0; i < replay["actors"].size(); ++i) idOf[replay["actors"][i]["name"]] = static_cast<int>(i);
  for (const char* player : {"Player1", "Player2"}) {
    ASSERT_TRUE(idOf.count(player)) << player;
    EXPECT_GT(framesSeen[idOf[player]], 100) << player;
    EXPECT_FALSE(replay["actors"][idOf[player]]["bot"].get<bool>());
  }

  // The scoreboard at the end is the summary's; each row's kills and deaths are the feed's.
  const json& master = result.summary["devices"][0];
  ASSERT_EQ(master["master"], true);
  EXPECT_EQ(replay["scores"].back()[1], Scoreboard(master));
  const auto counts = FeedCounts(replay);
  int kills = 0;
  for (const json& rows : {master["players"], master["bots"]})
    for (const auto& r : rows) {
      const auto it = counts.find(r["name"]);
      const std::pair<int, int> feed = it == counts.end() ? std::pair(0, 0) : it->second;
      EXPECT_EQ(feed, std::pair(r["kills"].get<int>(), r["deaths"].get<int>())) << r.dump();
      kills += r["kills"].get<int>();
    }
  EXPECT_GE(kills, 3);

  // A kill is placed where its victim was last seen alive, its killer where it stood.
  auto lastSeen = [&](int actor, double t) {
    json at;
    for (const auto& f : frames)
      for (std::size_t i = 2; i < f.size() && f[0].get<double>() <= t; i += 5)
        if (f[i] == actor) at = {f[i + 1], f[i + 2]};
    return at;
  };
  for (const auto& k : replay["kills"]) {
    ASSERT_FALSE(lastSeen(idOf.at(k[2]), k[0]).is_null()) << k.dump();
    EXPECT_EQ(json({k[5], k[6]}), lastSeen(idOf.at(k[2]), k[0])) << k.dump();
    EXPECT_EQ(json({k[7], k[8]}), lastSeen(idOf.at(k[1]), k[0])) << k.dump();
  }

  // Shots start where their shooter stands in that frame; the master's player, the other phone's
  // (seen through its copy's third-person guns) and the bots all fired.
  std::map<bool, int> shotsBy;
  std::set<std::string> shooters;
  for (const auto& s : replay["shots"]) {
    const auto frame = std::find_if(frames.begin(), frames.end(), [&](const json& f) { return f[0] == s[0]; });
    ASSERT_NE(frame, frames.end()) << s.dump();
    bool found = false;
    for (std::size_t i = 2; i < frame->size(); i += 5)
      if ((*frame)[i] == s[1]) {
        found = true;
        EXPECT_EQ(json({(*frame)[i + 1], (*frame)[i + 2]}), json({s[2], s[3]})) << s.dump();
      }
    EXPECT_TRUE(found) << s.dump();
    const double reach = std::hypot(s[4].get<double>() - s[2].get<double>(), s[5].get<double>() - s[3].get<double>());
    EXPECT_GT(reach, 0.0);
    EXPECT_LE(reach, 60.01);
    shooters.insert(replay["actors"][s[1].get<int>()]["name"].get<std::string>());
  }
  EXPECT_TRUE(shooters.count("Player1") && shooters.count("Player2")) << json(shooters).dump();
  EXPECT_GE(shooters.size(), 4u) << json(shooters).dump();

  // What happened to the match, in order.
  std::vector<std::string> kinds;
  for (const auto& e : replay["events"])
    if (e[1] == "state" || e[1] == "round_end") kinds.push_back(e[1].get<std::string>() + ": " + e[2].get<std::string>());
  // The round is over at once; its end, with the winner, comes with the master's decided result.
  EXPECT_EQ(kinds, (std::vector<std::string>{"state: the match is starting", "state: the round is on", "state: the round is over",
                                             "round_end: " + master["end_screen"]["winner_line"].get<std::string>()}));

  // Recording only reads: the same seed without it plays the same match.
  RunnerOptions unrecorded = o;
  unrecorded.replayFile.clear();
  const MatchResult plain = PlayMatch(unrecorded);
  EXPECT_TRUE(plain.replay.is_null());
  std::ostringstream a, b;
  result.events.WriteLines(a);
  plain.events.WriteLines(b);
  EXPECT_EQ(a.str(), b.str());
  EXPECT_EQ(plain.summary["devices"], result.summary["devices"]);
}

// The master leaves mid-round: the room hands over and the recording goes on from the new master,
// without counting the kill feed it shares with the old one twice.
TEST(ReplayRecorderTest, TheRecordingFollowsTheMasterClientWhenItLeaves) {
  RunnerOptions o = ShortMatch();
  o.goal = 5;
  o.moves = {{MoveKind::Leave, 0, 20.0}};
  const MatchResult result = PlayMatch(o);
  ASSERT_TRUE(result.finished);
  const json& replay = result.replay;
  std::vector<std::string> masters, arrivals;
  for (const auto& e : replay["events"]) {
    if (e[1] == "master") masters.push_back(e[2]);
    if (e[1] == "join" || e[1] == "leave") arrivals.push_back(e[2]);
  }
  EXPECT_EQ(masters, (std::vector<std::string>{"Player2 is the master client now"}));
  // Arrivals in the runner's one wording, with the side taken, the first roster's too.
  EXPECT_EQ(arrivals, (std::vector<std::string>{"Player1 joined Delta", "Player2 joined Reapers", "Player1 left the match"}));
  // Frames on both sides of the hand-over, with one gap at most while the room hands over.
  const json& frames = replay["frames"];
  int gaps = 0;
  for (std::size_t i = 1; i + 1 < frames.size(); ++i)
    if (frames[i][0].get<double>() - frames[i - 1][0].get<double>() > 0.1015) ++gaps;
  EXPECT_LE(gaps, 1);
  EXPECT_GT(frames.back()[0].get<double>(), 30.0);
  const json& reporter = result.summary["devices"][1];
  ASSERT_EQ(reporter["master"], true);
  EXPECT_EQ(replay["scores"].back()[1], Scoreboard(reporter));
  for (std::size_t i = 1; i < replay["kills"].size(); ++i) {
    const json& k = replay["kills"][i];
    for (std::size_t j = 0; j < i; ++j) {
      const json& earlier = replay["kills"][j];
      EXPECT_FALSE(earlier[1] == k[1] && earlier[2] == k[2] && k[0].get<double>() - earlier[0].get<double>() < 5.0)
          << "the kill " << k.dump() << " twice";
    }
  }
  // The player who left is drawn no more.
  int left = -1;
  for (std::size_t i = 0; i < replay["actors"].size(); ++i)
    if (replay["actors"][i]["name"] == "Player1") left = static_cast<int>(i);
  ASSERT_GE(left, 0);
  for (const auto& f : frames) {
    if (f[0].get<double>() <= 20.5) continue;
    for (std::size_t i = 2; i < f.size(); i += 5) EXPECT_NE(f[i], left) << f.dump();
  }
}

}  // namespace
}  // namespace runner
