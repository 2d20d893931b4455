#include "tools/match_runner/runner_summary.h"

#include <iomanip>

#include "match/extensions_properties.h"
#include "tools/match_runner/device_setup.h"
#include "tools/match_runner/objective_summary.h"
#include "tools/match_runner/game_scoreboard.h"

namespace runner {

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
  for (nlohmann::json row : BotRows(device)) {
    row.erase("bot");
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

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
  PrintGameScoreboard(first.contains("scoreboard") ? first["scoreboard"] : nlohmann::json(nullptr), out);
  if (summary["settings"]["mode"] != "FFA")
    out << "Team scores: Team1 " << first["team_scores"]["Team1"].get<int>() << ", Team2 " << first["team_scores"]["Team2"].get<int>() << '\n';
  if (first.contains("rounds") && first["rounds"].is_object()) {
    const nlohmann::json& r = first["rounds"];
    out << "Rounds played: " << r["rounds_played"].get<int>() << " (round points Team1 " << r["round_points"]["Team1"].get<int>() << ", Team2 "
        << r["round_points"]["Team2"].get<int>() << ")\n";
    for (const auto& one : r["results"])
      out << "  round " << one["round"].get<int>() << ": " << one["winner"].get<std::string>() << " by " << one["end"].get<std::string>() << '\n';
  }
  if (first.contains("objectives")) PrintObjectives(first["objectives"], out);
  out << "End screen: " << (first["winner"].is_null() ? std::string("not shown") : first["end_screen"]["winner_line"].get<std::string>());
  if (!first["win_bonus"].is_null()) out << " (win bonus +" << first["win_bonus"].get<int>() << ")";
  out << '\n';
  for (const auto& d : summary["devices"])
    if (d["presence"] != "in room") out << d["nickname"].get<std::string>() << ": " << d["presence"].get<std::string>() << '\n';
  // Through the lobby: where each device went.
  for (const auto& d : summary["devices"]) {
    if (!d.contains("route")) continue;
    out << d["nickname"].get<std::string>() << ":";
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
  std::uint64_t sent = 0, received = 0;
  for (const auto& d : summary["devices"]) {
    sent += d["sent"]["bytes"].get<std::uint64_t>();
    received += d["received"]["bytes"].get<std::uint64_t>();
  }
  const auto count = summary["devices"].size();
  out << std::fixed << std::setprecision(1) << sim << " s simulated in " << std::setprecision(2) << wall << " s ("
      << std::setprecision(0) << (wall > 0 ? sim / wall : 0.0) << "x real time), " << frames << " frames, "
      << std::setprecision(1) << (frames > 0 ? wall * 1e6 / static_cast<double>(frames * static_cast<std::int64_t>(count)) : 0.0)
      << " µs per device frame; each device sent " << std::setprecision(0) << (sim > 0 ? static_cast<double>(sent) / count / sim : 0.0)
      << " B/s and received " << (sim > 0 ? static_cast<double>(received) / count / sim : 0.0) << " B/s\n";
}

}  // namespace runner
