// What a person reads of a match: the lines printed while it runs, the events file and the printed
// summary.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "match/game_texts.h"
#include "match/kill_feed_message.h"
#include "tools/match_runner/device_setup.h"
#include "tools/match_runner/match_plan.h"
#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/runner_options.h"
#include "tools/match_runner/runner_summary.h"

namespace runner {
namespace {

// Splits on newlines with std::getline, so a closing newline adds no empty last line, while a
// blank line in the middle is kept as an empty string. Empty text gives an empty vector.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Parses one JSON value per line. nlohmann's parse throws on malformed text, a blank line
// included, so a half-written or stray line in the events output fails the calling test at once.
std::vector<nlohmann::json> EventsOf(const std::string& text) {
  std::vector<nlohmann::json> events;
  for (const std::string& line : LinesOf(text)) events.push_back(nlohmann::json::parse(line));
  return events;
}

// Checks the shape only, three numbers and no range. The size test has to come before the
// indexing, because reading past the end of a const json array is not allowed; a null or a shorter
// array is answered with false there.
bool IsPosition(const nlohmann::json& j) { return j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number(); }

// However a player comes in (through the lobby with the others, straight into the room, late), the
// printed lines say so once and in one wording; a bot whose slot a joining player takes is named.
// The events hold every death once, with both places for a kill, and no advert's want of fill is
// logged as an error.
TEST(RunnerReadingTest, JoinsAreSaidOnceInOneWordingAndEveryDeathIsRecordedOnce) {
  struct Case {
    const char* name;
    GameMode mode;
    bool direct;
  };
  // Only the two team death match rows expect bots to be displaced. The other two modes share all
  // the remaining checks, and what each row should show is worked out from mode and direct further
  // down.
  const Case cases[] = {
      {"team death match through the lobby, one late", GameMode::TDM, false},
      {"team death match straight into the room, one late", GameMode::TDM, true},
      {"free for all through the lobby, one late", GameMode::FFA, false},
      {"gun race through the lobby, whose waiting room hands out sides, one late", GameMode::GR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerOptions o;
    o.mode = c.mode;
    o.direct = c.direct;
    // Three players in six places leave three for bots in team death match, which is the total
    // checked further down.
    o.players = 3;
    o.maxPlayers = 6;
    o.timeSeconds = 45;
    o.seed = 4;
    // The index counts from zero, so 2 is Player3, who comes in nine seconds into the match;
    // Player1 and Player2 are there from the start.
    o.moves = {{MoveKind::Join, 2, 9.0}};
    std::ostringstream progress, eventLines, logLines;
    // The streams are, in order, the lines printed for a person, the events as JSON lines and the
    // device log. The checks below hold all three against the one summary this run returns.
    const MatchResult result = PlayMatch(o, &progress, &eventLines, &logLines);
    ASSERT_TRUE(result.finished);
    const std::string printed = progress.str();
    // The summary keeps teams under the keys Team1 and Team2, and the printed lines must use the
    // names these map to. The loop below therefore rejects any line in which a bare key appears.
    const std::string delta = result.summary["team_names"]["Team1"], reapers = result.summary["team_names"]["Team2"];

    // One join line for each player, naming the team it plays in.
    std::map<std::string, std::vector<std::string>> joins;
    for (const std::string& line : LinesOf(printed)) {
      EXPECT_EQ(line.find("Join in"), std::string::npos) << line;
      EXPECT_EQ(line.find("Joined in the match"), std::string::npos) << line;
      EXPECT_EQ(line.find("Team1"), std::string::npos) << line;
      EXPECT_EQ(line.find("Team2"), std::string::npos) << line;
      EXPECT_EQ(line.find(" moved to "), std::string::npos) << "nobody changes sides here: " << line;
      // A printed line has two characters before the name, and " joined " is eight long. In "
      // Player3 joined Delta" the match is at 9, so the name is the 7 characters from 2 and the
      // place is what follows from 17. Anything added after the place becomes part of it and fails
      // the comparison below.
      if (const auto at = line.find(" joined "); at != std::string::npos) joins[line.substr(2, at - 2)].push_back(line.substr(at + 8));
    }
    const auto& master = result.summary["devices"][0];
    for (const auto& p : master["players"]) {
      const std::string name = p["name"];
      const std::string team = p["team"];
      // Gun race goes with free for all here: sides are handed out in the waiting room, yet the
      // line must say "the match" and name no team.
      const std::string where = c.mode == GameMode::FFA || c.mode == GameMode::GR ? "the match" : team == "Team1" ? delta : reapers;
      // Comparing with a list of one catches a missing line as well as a repeated one. A name that
      // was never printed gets an empty list from the map's operator[], so it shows up as a failed
      // comparison.
      EXPECT_EQ(joins[name], std::vector<std::string>{where}) << name;
    }

    const std::vector<nlohmann::json> events = EventsOf(eventLines.str());
    // A player who takes a team's slot puts its bot out, and says so; free for all has no slots.
    std::set<std::string> displacing;
    for (const auto& e : events) {
      if (e["type"] != "bot_displaced") continue;
      const std::string bot = e["bot"], player = e["player"];
      displacing.insert(player);
      EXPECT_NE(printed.find(player + " takes the place of " + bot + " (bot)"), std::string::npos) << printed;
      // The master's roster is the one at the end of the run, so the bot must still be gone by
      // then and not merely at the moment of the event.
      for (const auto& b : master["bots"]) EXPECT_NE(b["name"], bot) << "a displaced bot leaves the roster";
    }
    // Through the lobby the first players bring their sides from the waiting room and hold their
    // places from the bots' start: only the late one puts a bot out. Every place is taken once.
    if (c.mode != GameMode::TDM) {
      EXPECT_TRUE(displacing.empty());
    } else {
      // Going straight into the room, all three players find bots in the slots and put one out
      // each. The set only tells who displaced someone; a player putting out two bots would show
      // in the total below, which would drop from 6 to 5.
      const std::set<std::string> expected = c.direct ? std::set<std::string>{"Player1", "Player2", "Player3"} : std::set<std::string>{"Player3"};
      EXPECT_EQ(displacing, expected);
      EXPECT_EQ(master["bots"].size() + master["players"].size(), 6u) << master["bots"].dump();
    }

    // Every death of a player or a bot in the roster is recorded once, a kill with both places.
    std::set<std::string> players;
    // Names of the human players, used to check the bot flags: a victim or killer must be flagged
    // as a bot exactly when its name is not in this set. Nobody leaves in these cases, so the
    // final roster holds all of them.
    for (const auto& p : master["players"]) players.insert(p["name"].get<std::string>());
    std::map<std::string, int> deaths;
    int kills = 0;
    for (const auto& e : events) {
      if (e["type"] != "kill" && e["type"] != "death") continue;
      EXPECT_TRUE(e["time"].is_number());
      const std::string victim = e["victim"];
      // Kills and deaths without a killer both count for the victim, since the scoreboard's deaths
      // column compared below covers both.
      ++deaths[victim];
      EXPECT_EQ(e["victim_bot"], !players.contains(victim)) << victim;
      EXPECT_TRUE(IsPosition(e["victim_position"])) << e;
      // A plain death has a cause in place of a killer and weapon, so the checks after this block
      // apply to kills only.
      if (e["type"] == "death") {
        EXPECT_FALSE(e["cause"].get<std::string>().empty()) << e;
        continue;
      }
      ++kills;
      const std::string killer = e["killer"];
      EXPECT_EQ(e["killer_bot"], !players.contains(killer)) << killer;
      EXPECT_FALSE(e["weapon"].get<std::string>().empty()) << e;
      EXPECT_TRUE(e["headshot"].is_boolean()) << e;
      // A kill may carry the killer name "Unknown", and then no place is asked of it. The checks
      // above still apply: it needs a weapon, and as the name is no player's, the bot flag must be
      // true.
      if (killer != "Unknown") {
        EXPECT_TRUE(IsPosition(e["killer_position"])) << e;
      }
    }
    // Gun race is not required to produce a kill in this short run; the death counts below are
    // still compared for it.
    if (c.mode != GameMode::GR) {
      EXPECT_GT(kills, 0);
    }
    // Looking up a name that never died adds it with 0, which is what its row should then say.
    // Bots displaced during the match have no row any more, so their deaths are recorded but not
    // compared.
    for (const auto& row : master["players"]) EXPECT_EQ(deaths[row["name"]], row["deaths"].get<int>()) << row;
    for (const auto& row : master["bots"]) EXPECT_EQ(deaths[row["name"]], row["deaths"].get<int>()) << row;

    // An advert network without an advert to give is no error of a device.
    int errors = 0;
    for (const std::string& line : LinesOf(logLines.str())) {
      // The log level stands between two tabs, so the word "error" inside a message does not make
      // a line count.
      if (line.find("\terror\t") == std::string::npos) continue;
      ++errors;
      EXPECT_EQ(line.find("No fill"), std::string::npos) << line;
    }
    // The log stream is shared by the devices, so the error counts in their summaries must add up
    // to the error lines found in it. An error that is logged but not counted, or the reverse,
    // fails here.
    int counted = 0;
    for (const auto& d : result.summary["devices"]) counted += d["log"]["errors"].get<int>();
    EXPECT_EQ(counted, errors);
  }
}

// A small summary of the shape the runner writes, for the printed lines of each kind of result.
nlohmann::json Summary(const std::string& mode, nlohmann::json standing) {
  // One device, with Player1 in Team2 and the bot Grace in Team1. The scoreboard rows hold kills,
  // deaths and score as text, as a screen shows them, whereas the standing passed in holds its
  // kills as numbers.
  nlohmann::json device = {{"nickname", "Player1"},
                           {"presence", "in room"},
                           {"team_scores", {{"Team1", 13}, {"Team2", 12}}},
                           {"winner", "DELTA"},
                           {"win_bonus", 100},
                           {"end_screen", {{"winner_line", "DELTA WON THIS ROUND!"}}},
                           {"scoreboard",
                            {{"room", "ZT-MATCH"},
                             {"mode", "MODE"},
                             {"sides", "1 VS 1"},
                             {"spectators", 0},
                             {"panels",
                              {{{"panel", "Team1"}, {"rows", {{{"name", "Grace"}, {"kills", "3"}, {"deaths", "1"}, {"score", "150"}, {"level", -1}, {"bot", true}}}}},
                               {{"panel", "Team2"}, {"rows", {{{"name", "Player1"}, {"kills", "1"}, {"deaths", "3"}, {"score", "50"}, {"level", 0}, {"bot", false}}}}}}}}},
                           {"rounds", nullptr},
                           {"standing", std::move(standing)},
                           {"sent", {{"bytes", 1000}}},
                           {"received", {{"bytes", 2000}}}};
  // Only elimination has rounds; for the other modes the field stays null. The second round has
  // the winner "None", which the printed summary must turn into "no one".
  if (mode == "ELIM")
    device["rounds"] = {{"rounds_played", 2},
                        {"round_points", {{"Team1", 1}, {"Team2", 1}}},
                        {"results", {{{"round", 1}, {"winner", "Team2"}, {"end", "Elimination"}}, {{"round", 2}, {"winner", "None"}, {"end", "Time"}}}}};
  return {{"settings", {{"mode", mode}}},
          {"team_names", {{"Team1", "Delta"}, {"Team2", "Reapers"}}},
          {"simulated_seconds", 100.0},
          {"wall_seconds", 1.0},
          {"frames", 6000},
          {"devices", {device}}};
}

// Feeds hand-made summaries to PrintScoreboard, so no match is run. Texts are looked for anywhere
// in the output, which means that their order is not checked.
TEST(RunnerReadingTest, ThePrintedSummarySaysWhatEachKindOfResultMeans) {
  // The best bot has more kills than the best player, 9 against 7, and the player must still be
  // printed as the winner.
  const nlohmann::json ffa = {{"best_player", {{"name", "Player2"}, {"kills", 7}}}, {"best_bot", {{"name", "Grace"}, {"kills", 9}}}, {"bot_reached_goal", false}};
  nlohmann::json ffaBotAtGoal = ffa;
  ffaBotAtGoal["best_bot"]["kills"] = 20;
  ffaBotAtGoal["bot_reached_goal"] = true;
  const nlohmann::json ffaNoBots = {{"best_player", {{"name", "Player2"}, {"kills", 1}}}, {"best_bot", nullptr}, {"bot_reached_goal", false}};
  const nlohmann::json race = {{"leader", "Player2"}, {"kills", 3}, {"level", 4}, {"levels", 10}, {"weapon", "M4"}};
  // The level stops at the number of weapons, so level 10 of 10 is also where a player with nine
  // kills stands. The tenth kill, making kills equal to levels, is what sets a won race apart.
  const nlohmann::json raceWon = {{"leader", "Player2"}, {"kills", 10}, {"level", 10}, {"levels", 10}, {"weapon", "Knife"}};
  // The tied list holds the others only, without the leader, so one entry makes a tie of two. Four
  // kills put them at weapon 5.
  const nlohmann::json raceTied = {{"leader", "Player2"}, {"tied", {"Player4"}}, {"kills", 4}, {"level", 5}, {"levels", 6}, {"weapon", "Pistol"}};
  nlohmann::json ffaTied = ffa;
  // In free for all the tied names sit inside best_player, while in gun race they are next to the
  // leader.
  ffaTied["best_player"]["tied"] = {"Player1", "Player3"};
  // A leader is named even at zero kills, so the printed text has to go by the kills and not by
  // whether a leader is present.
  const nlohmann::json raceUnscored = {{"leader", "Player1"}, {"kills", 0}, {"level", 1}, {"levels", 10}, {"weapon", "Glock"}};
  struct Case {
    const char* name;
    nlohmann::json summary;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  };
  // Line breaks around a team name ask for it on a line of its own, as a heading. The space after
  // "1 kill " matters too: it keeps "1 kills" from matching.
  const Case cases[] = {
      {"team death match", Summary("TDM", nullptr), {"\nDelta\n", "\nReapers\n", "Team scores: Delta 13, Reapers 12\n"}, {"Team1", "Team2"}},
      {"elimination rounds",
       Summary("ELIM", nullptr),
       {"Rounds played: 2 (round points Delta 1, Reapers 1)\n", "round 1: Reapers by Elimination\n", "round 2: no one by Time\n"},
       {"Team1", "Team2"}},
      {"free for all",
       Summary("FFA", ffa),
       {"Winner among the players: Player2 with 7 kills (the win goes to a player, never to a bot)\n", "Best bot: Grace with 9 kills\n"},
       {"Team scores", "reached the goal"}},
      {"free for all won by a bot's goal",
       Summary("FFA", ffaBotAtGoal),
       {"Best bot: Grace with 20 kills: it reached the goal, which ended the round, and so no player wins\n"},
       {"Team scores"}},
      {"free for all without bots", Summary("FFA", ffaNoBots), {"Winner among the players: Player2 with 1 kill "}, {"Best bot", "Team scores"}},
      {"gun race", Summary("GR", race), {"Gun race: Player2 leads at weapon 4 of 10 (M4), 3 kills\n"}, {"Team scores"}},
      {"gun race to the last weapon", Summary("GR", raceWon), {"Gun race: Player2 scored with the last of the 10 weapons (Knife) and won the race\n"}, {"Team scores"}},
      {"gun race tied at the top",
       Summary("GR", raceTied),
       {"Gun race: Player2 and Player4 share the lead at weapon 5 of 6 (Pistol), 4 kills each (a tie at the top has no winner)\n"},
       {"Player2 leads"}},
      {"free for all tied at the top", Summary("FFA", ffaTied), {"Winner among the players: Player2 with 7 kills, tied with Player1 and Player3 (the win"}, {}},
      {"gun race without a kill", Summary("GR", raceUnscored), {"Gun race: nobody scored; everyone is at weapon 1 of 10\n"}, {"Team scores", "Player1 leads"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    PrintScoreboard(c.summary, out);
    for (const std::string& text : c.shown) EXPECT_NE(out.str().find(text), std::string::npos) << text << "\nin:\n" << out.str();
    for (const std::string& text : c.notShown) EXPECT_EQ(out.str().find(text), std::string::npos) << text << "\nin:\n" << out.str();
  }
}

TEST(RunnerReadingTest, TheRunningLineNamesTheLeaderAndWhatItLeadsWith) {
  struct Case {
    const char* name;
    GameMode mode;
    nlohmann::json standing;
    std::string expected;
  };
  // These standings leave out bot_reached_goal, which the running line has to do without. The
  // whole text is compared, so the joining of names is fixed as well: "Ann and Bob" for two, "Ann,
  // Bob and Cy" for three.
  const Case cases[] = {
      {"free for all", GameMode::FFA, {{"best_player", {{"name", "Ann"}, {"kills", 1}}}, {"best_bot", {{"name", "Tim"}, {"kills", 4}}}}, "Ann leads with 1 kill, best bot Tim 4"},
      {"free for all before a kill", GameMode::FFA, {{"best_player", {{"name", "Ann"}, {"kills", 0}}}, {"best_bot", nullptr}}, "no player ahead"},
      {"gun race", GameMode::GR, {{"leader", "Ann"}, {"kills", 2}, {"level", 3}, {"levels", 8}, {"weapon", "MP5"}}, "Ann leads at weapon 3/8 (MP5)"},
      {"gun race tied", GameMode::GR, {{"leader", "Ann"}, {"tied", {"Bob", "Cy"}}, {"kills", 2}, {"level", 3}, {"levels", 8}, {"weapon", "MP5"}},
       "Ann, Bob and Cy share the lead at weapon 3/8 (MP5)"},
      {"free for all tied", GameMode::FFA, {{"best_player", {{"name", "Ann"}, {"kills", 2}, {"tied", {"Bob"}}}}, {"best_bot", nullptr}}, "Ann and Bob share the lead with 2 kills"},
      {"gun race before a kill", GameMode::GR, {{"leader", "Ann"}, {"kills", 0}, {"level", 1}, {"levels", 8}, {"weapon", "MP5"}}, "no one ahead, everyone at weapon 1/8"},
  };
  for (const Case& c : cases) EXPECT_EQ(StandingText(c.standing, c.mode), c.expected) << c.name;
}

// The game's notices of arrivals, which the runner says in its own words, told from its other lines.
TEST(RunnerReadingTest, TheGamesArrivalAndDepartureNoticesAreKnown) {
  using namespace zt_KillFeedMessage;
  // Made into std::string first so that the cases can put further text on either side with +.
  const std::string joinIn(zt_GameTexts::JoinIn), joined(zt_GameTexts::JoinedInMatch), left(zt_GameTexts::LeftOfMatch);
  struct Case {
    const char* name;
    zt_KillFeedEvent event;
    bool join;
    std::optional<std::string> leaver;
  };
  // The departure uses a name with a space, so the leaver must be everything before the notice and
  // not just the first word. The line ending in "twice" shows that a joining notice counts only
  // when nothing follows it.
  const Case cases[] = {
      {"a team taken", TeamHighlight("Ann", joinIn + "Delta", Team::Team1), true, std::nullopt},
      {"a team taken by its key", TeamHighlight("Ann", joinIn + "Team2", Team::Team2), true, std::nullopt},
      {"a place taken", Line("Ann " + joined), true, std::nullopt},
      {"a departure", Line("Ann Lee " + left), false, "Ann Lee"},
      {"a bomb planted", TeamHighlight("Ann", "has planted the bomb in <b>A</b>", Team::Team1), false, std::nullopt},
      {"a line that only mentions joining", Line("Ann " + joined + " twice"), false, std::nullopt},
      {"a kill", Kill("Ann", "Bob", 0, Team::Team1, false), false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each event goes through the same conversion to a feed line before it is judged, and both
    // questions are put to every line: a join must not also yield a leaver, nor a departure pass
    // for a join.
    const KillFeed line = ToKillFeed(c.event);
    EXPECT_EQ(IsJoinNotice(line), c.join) << c.name;
    EXPECT_EQ(LeaverOf(line), c.leaver) << c.name;
  }
}

// The start line says what the goal counts in each mode.
TEST(RunnerReadingTest, TheStartLineSaysWhatTheGoalCounts) {
  struct Case {
    GameMode mode;
    int goal;
    std::string expected;
  };
  // The first row gives the line on to its places, the others stop after the part about the goal.
  // A goal of 1 must give the singular, and gun race ignores its goal of 50 and names the plan's 9
  // weapons.
  const Case cases[] = {
      {GameMode::TDM, 50, "Mode on Outpost: goal 50 kills, 180 s, 2 players, bots fill 8 places"},
      {GameMode::FFA, 1, "Mode on Outpost: goal 1 kill, "},
      {GameMode::GR, 50, "Mode on Outpost: a race through 9 weapons, "},
      {GameMode::ELIM, 3, "Mode on Outpost: 3 rounds, "},
      {GameMode::DM, 1, "Mode on Outpost: 1 round, "},
      {GameMode::CTF, 2, "Mode on Outpost: goal 2 captures, "},
      {GameMode::CP, 100, "Mode on Outpost: goal 100 points, "},
  };
  // Only the mode is set in the options, so the 180 s, 2 players and 8 places of the first row
  // rest on default values; changing those defaults means changing that row.
  for (const Case& c : cases) {
    RunnerOptions o;
    o.mode = c.mode;
    const MatchPlan plan{.sceneName = "Outpost", .showName = "Outpost", .modeName = "Mode", .goal = c.goal, .raceWeapons = 9, .withBots = c.mode == GameMode::TDM};
    const std::string line = StartLine(o, plan);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the line begins with the expected text.
    EXPECT_EQ(line.rfind(c.expected, 0), 0u) << line;
  }
}

// In gun race the standing follows the room: the leader is the player with the most kills and holds
// the weapon of the map's list that those kills reach.
TEST(RunnerReadingTest, AGunRaceStandingIsTheLeadersPlaceInTheWeaponList) {
  RunnerOptions o;
  o.mode = GameMode::GR;
  o.players = 3;
  o.maxPlayers = 3;
  o.bots = false;
  o.timeSeconds = 40;
  o.seed = 6;
  o.direct = true;
  std::ostringstream progress;
  const MatchResult result = PlayMatch(o, &progress, nullptr, nullptr);
  ASSERT_TRUE(result.finished);
  // Each device's standing is checked against the player list of that same device, so the test
  // does not depend on the devices agreeing with one another.
  for (const auto& d : result.summary["devices"]) {
    const auto& standing = d["standing"];
    ASSERT_TRUE(standing.is_object()) << d["nickname"];
    int most = 0;
    for (const auto& p : d["players"]) most = std::max(most, p["kills"].get<int>());
    EXPECT_EQ(standing["kills"], most);
    const int levels = standing["levels"].get<int>();
    ASSERT_GT(levels, 0);
    // Zero kills is weapon 1, and each kill moves one further until the list ends: with 10
    // weapons, 2 kills give 3, while 9 and 10 kills both give 10. The check above keeps an empty
    // list from passing as level 0.
    EXPECT_EQ(standing["level"], std::min(most + 1, levels));
    EXPECT_TRUE(standing["weapon"].is_string());
  }
  // Searches all the lines printed during the run, not just the last, for the separator that would
  // stand between two team scores.
  EXPECT_EQ(progress.str().find(" : "), std::string::npos) << "no team scores in gun race:\n" << progress.str();
}

}  // namespace
}  // namespace runner
