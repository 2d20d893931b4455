/*
 * Collects a device's view of the match as JSON and turns such JSON into readable text.
 * PlayerRows, BotTable and Standing read the live game, while StandingText, ShownTeam and
 * PrintScoreboard work from JSON alone. The two halves are tied by key names: what Standing writes
 * is read by both StandingText and PrintStanding, so a renamed key must change in all three. A
 * null standing means the mode is played in sides, and the printed summary then shows team scores
 * instead.
 */
#include "tools/match_runner/runner_summary.h"

#include <algorithm>
#include <iomanip>
#include <vector>

#include "bots/ai_manager.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/score_modes.h"
#include "platform/replication/network_bridge.h"
#include "tools/match_runner/device_setup.h"
#include "tools/match_runner/objective_summary.h"
#include "tools/match_runner/game_scoreboard.h"
#include "tools/match_runner/match_plan.h"

namespace runner {

// Rows keep the order of the client's player list; nothing is sorted here.
nlohmann::json PlayerRows(platform::net::NetworkClient& client) {
  nlohmann::json rows = nlohmann::json::array();
  for (const platform::net::Player& p : client.PlayerList())
    rows.push_back({{"name", p.NickName()},
                    {"team", ToString(zt_Extensions::GetPlayerTeam(p))},
                    {"kills", zt_Extensions::GetKills(p)},
                    {"deaths", zt_Extensions::GetDeaths(p)},
                    {"score", zt_Extensions::GetPlayerScore(p)}});
  return rows;
}

nlohmann::json BotTable(platform::Device& device) {
  nlohmann::json rows = nlohmann::json::array();
  // Each row is taken by value, so dropping its "bot" key changes only the copy that goes into the
  // table.
  for (nlohmann::json row : BotRows(device)) {
    row.erase("bot");
    rows.push_back(std::move(row));
  }
  return rows;
}

// Modes played in sides return null before the device is entered. For the rest the work happens
// inside device.Run, because the Instance and Current lookups must find this device's objects.
nlohmann::json Standing(platform::Device& device, GameMode mode, int goal) {
  if (PlaysInSides(mode)) return nullptr;
  return device.Run([&]() -> nlohmann::json {
    // The pointer to the best player points into this sorted list, so the list must stay alive and
    // unchanged until the result is built.
    const auto ranked = zt_SortByKills(platform::NetworkBridge::Current().client().PlayerList());
    const platform::net::Player* best = ranked.empty() ? nullptr : &ranked.front();
    // The others with as many kills as the first: the order among them is the sort's, not a rank.
    nlohmann::json tied = nlohmann::json::array();
    // Starts at the second player, as the first is the leader already. With kills 5, 5 and 3 the
    // list holds just the second name. An empty room ends the loop at once through the null check.
    for (std::size_t i = 1; best && i < ranked.size(); ++i)
      if (zt_Extensions::GetKills(ranked[i]) == zt_Extensions::GetKills(*best)) tied.push_back(ranked[i].NickName());
    if (mode == GameMode::GR) {
      const zt_GameManager* gm = zt_GameManager::Instance();
      // When the running mode logic is not a gun race the cast gives null; levels is then 0 and no
      // weapon is named.
      const auto* race = gm ? dynamic_cast<const zt_GunRace*>(gm->GameModeLogic) : nullptr;
      const zt_GameData* data = zt_GameData::Instance();
      const int levels = race ? static_cast<int>(race->GunOrderList.size()) : 0;
      const int kills = best ? zt_Extensions::GetKills(*best) : 0;
      // The weapon the leader holds: one further along the list for each kill, the last one kept.
      const int at = std::clamp(kills, 0, std::max(levels - 1, 0));
      nlohmann::json weapon = nullptr;
      if (race && levels > 0 && data && !data->AllWeapons.empty()) weapon = data->GetWeapon(race->GunOrderList[static_cast<std::size_t>(at)]).Name;
      return {{"leader", best ? nlohmann::json(best->NickName()) : nlohmann::json(nullptr)},
              {"tied", std::move(tied)},
              {"kills", kills},
              {"level", levels > 0 ? at + 1 : 0},
              {"levels", levels},
              {"weapon", weapon}};
    }
    nlohmann::json bestBot = nullptr;
    // Only a higher count replaces the best bot, so the first of several equal bots in the table
    // is kept. The null test must come first, because there is no "kills" to read before a bot has
    // been chosen.
    if (const zt_AIMananger* bots = zt_AIMananger::Instance())
      for (const BotsStats& b : bots->BotsStatistics)
        if (bestBot.is_null() || b.Kills > bestBot["kills"].get<int>()) bestBot = {{"name", b.Name}, {"kills", b.Kills}};
    // The goal is compared with the best bot alone, which is enough because no other bot has more
    // kills. With a goal of 20, a bot at 20 counts as having reached it.
    return {{"best_player", best ? nlohmann::json{{"name", best->NickName()}, {"kills", zt_Extensions::GetKills(*best)}, {"tied", std::move(tied)}}
                                 : nlohmann::json(nullptr)},
            {"best_bot", bestBot},
            {"bot_reached_goal", !bestBot.is_null() && bestBot["kills"].get<int>() >= goal}};
  });
}

namespace {

std::string Kills(int n) { return std::to_string(n) + (n == 1 ? " kill" : " kills"); }

// "Ann", "Ann and Bob", "Ann, Bob and Cy".
std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The first, then whoever `holder` says is tied with it.
std::string WithTied(const std::string& first, const nlohmann::json& holder) {
  // The holder differs by mode: in a gun race "tied" sits in the standing itself, in free for all
  // inside "best_player". The same holds for Tie, so callers must pass the matching object to
  // both.
  std::vector<std::string> names{first};
  if (holder.contains("tied"))
    for (const auto& t : holder["tied"]) names.push_back(t.get<std::string>());
  return Names(names);
}

bool Tie(const nlohmann::json& j) { return j.contains("tied") && !j["tied"].empty(); }

}  // namespace

std::string StandingText(const nlohmann::json& standing, GameMode mode) {
  if (standing.is_null()) return {};
  if (mode == GameMode::GR) {
    // At zero kills the first player is merely first in the sort, so no leader is named.
    if (standing["leader"].is_null() || standing["kills"].get<int>() == 0) return "no one ahead, everyone at weapon 1/" + std::to_string(standing["levels"].get<int>());
    // Gives, for example, "Ann and Bob share the lead at weapon 4/12", or "Ann leads at weapon
    // 4/12" without a tie.
    std::string text = WithTied(standing["leader"].get<std::string>(), standing) + (Tie(standing) ? " share the lead" : " leads") +
                       " at weapon " + std::to_string(standing["level"].get<int>()) + "/" + std::to_string(standing["levels"].get<int>());
    if (standing["weapon"].is_string()) text += " (" + standing["weapon"].get<std::string>() + ")";
    return text;
  }
  const nlohmann::json& player = standing["best_player"];
  // The null test has to precede the kill count, which a null player does not have. Zero kills
  // again means that nobody is ahead.
  std::string text = player.is_null() || player["kills"].get<int>() == 0
                         ? std::string("no player ahead")
                         : WithTied(player["name"].get<std::string>(), player) + (Tie(player) ? " share the lead with " : " leads with ") +
                               Kills(player["kills"].get<int>());
  // The bot's part is added even when no player is ahead, as bots may have scored alone.
  if (const nlohmann::json& bot = standing["best_bot"]; !bot.is_null())
    text += ", best bot " + bot["name"].get<std::string>() + " " + std::to_string(bot["kills"].get<int>());
  return text;
}

std::string ShownTeam(const nlohmann::json& summary, const std::string& key) {
  // "None" and an empty key are settled before the name table is consulted, so a table entry
  // cannot rename them.
  if (key == "None" || key.empty()) return "no one";
  if (summary.contains("team_names") && summary["team_names"].contains(key)) return summary["team_names"][key].get<std::string>();
  return key;
}

namespace {

// The standing's lines of the printed summary.
void PrintStanding(const nlohmann::json& standing, const std::string& mode, std::ostream& out) {
  if (standing.is_null()) return;
  if (mode == "GR") {
    const int levels = standing["levels"].get<int>();
    if (standing["leader"].is_null() || standing["kills"].get<int>() == 0) {
      out << "Gun race: nobody scored; everyone is at weapon 1 of " << levels << '\n';
      return;
    }
    const std::string leader = standing["leader"].get<std::string>();
    const std::string weapon = standing["weapon"].is_string() ? " (" + standing["weapon"].get<std::string>() + ")" : std::string();
    // The level alone cannot show a win, because it stops at the last weapon. With 12 weapons, 11
    // kills mean the leader holds the twelfth, and 12 kills mean it has scored with it. This test
    // therefore comes before the wording for a lead.
    if (standing["kills"].get<int>() >= levels)
      out << "Gun race: " << leader << " scored with the last of the " << levels << " weapons" << weapon << " and won the race\n";
    else if (Tie(standing))
      out << "Gun race: " << WithTied(leader, standing) << " share the lead at weapon " << standing["level"].get<int>() << " of " << levels
          << weapon << ", " << Kills(standing["kills"].get<int>()) << " each (a tie at the top has no winner)\n";
    else
      out << "Gun race: " << leader << " leads at weapon " << standing["level"].get<int>() << " of " << levels << weapon << ", "
          << Kills(standing["kills"].get<int>()) << '\n';
    return;
  }
  // Free for all: the win is a player's; bots are ranked beside the players, not for the win.
  const nlohmann::json& player = standing["best_player"];
  const nlohmann::json& bot = standing["best_bot"];
  out << "Winner among the players: "
      << (player.is_null() ? std::string("none") : player["name"].get<std::string>() + " with " + Kills(player["kills"].get<int>()));
  if (!player.is_null() && Tie(player)) out << ", tied with " << Names(player["tied"].get<std::vector<std::string>>());
  out << " (the win goes to a player, never to a bot)\n";
  if (!bot.is_null()) {
    out << "Best bot: " << bot["name"].get<std::string>() << " with " << Kills(bot["kills"].get<int>());
    if (standing["bot_reached_goal"].get<bool>()) out << ": it reached the goal, which ended the round, and so no player wins";
    out << '\n';
  }
}

// Returns a reference into the summary, so the summary must outlive its use. The fallback needs at
// least one device in the list.
const nlohmann::json& Reporter(const nlohmann::json& summary) {
  for (const auto& d : summary["devices"])
    if (d["presence"] == "in room") return d;
  return summary["devices"][0];
}

}  // namespace

void PrintScoreboard(const nlohmann::json& summary, std::ostream& out) {
  const nlohmann::json& first = Reporter(summary);
  out << "\nScoreboard (as " << first["nickname"].get<std::string>() << " sees it)\n";
  // The game's own board as that device shows it.
  const nlohmann::json names = summary.contains("team_names") ? summary["team_names"] : nlohmann::json(nullptr);
  PrintGameScoreboard(first.contains("scoreboard") ? first["scoreboard"] : nlohmann::json(nullptr), names, out);
  const std::string mode = summary["settings"]["mode"].get<std::string>();
  // Individual standings and team scores exclude each other. A free for all or gun race without a
  // standing prints neither, since it has no team result to show.
  if (first.contains("standing") && !first["standing"].is_null())
    PrintStanding(first["standing"], mode, out);
  else if (mode != "FFA" && mode != "GR")
    out << "Team scores: " << ShownTeam(summary, "Team1") << " " << first["team_scores"]["Team1"].get<int>() << ", " << ShownTeam(summary, "Team2") << " "
        << first["team_scores"]["Team2"].get<int>() << '\n';
  // These are the rounds within one match, an object on the device. The summary's own top-level
  // "rounds" is a plain number that RunMatches sets to the count of matches.
  if (first.contains("rounds") && first["rounds"].is_object()) {
    const nlohmann::json& r = first["rounds"];
    out << "Rounds played: " << r["rounds_played"].get<int>() << " (round points " << ShownTeam(summary, "Team1") << " "
        << r["round_points"]["Team1"].get<int>() << ", " << ShownTeam(summary, "Team2") << " " << r["round_points"]["Team2"].get<int>() << ")\n";
    for (const auto& one : r["results"])
      out << "  round " << one["round"].get<int>() << ": " << ShownTeam(summary, one["winner"].get<std::string>()) << " by "
          << one["end"].get<std::string>() << '\n';
  }
  if (first.contains("objectives")) PrintObjectives(first["objectives"], names, out);
  // A null winner means no end screen was shown, and its line is not read then.
  out << "End screen: " << (first["winner"].is_null() ? std::string("not shown") : first["end_screen"]["winner_line"].get<std::string>());
  if (!first["win_bonus"].is_null()) out << " (" << first["nickname"].get<std::string>() << "'s win bonus +" << first["win_bonus"].get<int>() << ")";
  out << '\n';
  for (const auto& d : summary["devices"])
    if (d["presence"] != "in room") out << d["nickname"].get<std::string>() << ": " << d["presence"].get<std::string>() << '\n';
  // Through the lobby: where each device went.
  for (const auto& d : summary["devices"]) {
    if (!d.contains("route")) continue;
    out << d["nickname"].get<std::string>() << ":";
    // The separator starts as a space and becomes an arrow after the first stage, so a route reads
    // "Ann: first -> second" with no arrow at either end.
    const char* sep = " ";
    for (const auto& stage : d["route"]) {
      out << sep << stage.get<std::string>();
      sep = " -> ";
    }
    out << (d["whole_way"].get<bool>() ? "" : " (not the whole way)") << '\n';
  }
  const double sim = summary["simulated_seconds"].get<double>();
  const double wall = summary["wall_seconds"].get<double>();
  const auto frames = summary["frames"].get<std::int64_t>();
  // Bytes are summed over the listed devices in 64 bits and later divided by their number and the
  // simulated time, which gives an average per device.
  std::uint64_t sent = 0, received = 0;
  for (const auto& d : summary["devices"]) {
    sent += d["sent"]["bytes"].get<std::uint64_t>();
    received += d["received"]["bytes"].get<std::uint64_t>();
  }
  const auto count = summary["devices"].size();
  // Traced with 300 s simulated in 2 s, 18000 frames and 4 devices: 150x real time, and 2,000,000
  // µs over 72,000 device frames is 27.8 µs. If the devices sent 6,000,000 bytes together, each
  // sent 5000 B/s. Each division is guarded, so a run with no time or no frames prints 0. The
  // fixed format and the precision stay set on the stream afterwards.
  out << std::fixed << std::setprecision(1) << sim << " s simulated in " << std::setprecision(2) << wall << " s ("
      << std::setprecision(0) << (wall > 0 ? sim / wall : 0.0) << "x real time), " << frames << " frames, "
      << std::setprecision(1) << (frames > 0 ? wall * 1e6 / static_cast<double>(frames * static_cast<std::int64_t>(count)) : 0.0)
      << " µs per device frame; each device sent " << std::setprecision(0) << (sim > 0 ? static_cast<double>(sent) / count / sim : 0.0)
      << " B/s and received " << (sim > 0 ? static_cast<double>(received) / count / sim : 0.0) << " B/s\n";
}

}  // namespace runner
