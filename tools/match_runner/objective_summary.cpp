/*
 * Reads the live state of the flag or cover point mode into JSON inside one device's scope, and
 * prints such JSON as one scoreboard line. The counts go through Tally, which turns actor numbers
 * into names with the help of the current network bridge, so that part has to run inside
 * device.Run. Printing needs no device: it works from the JSON alone and tells the modes apart by
 * the key "captures".
 */
#include "tools/match_runner/objective_summary.h"

#include <map>

#include "match/capture_of_flag.h"
#include "match/cover_point.h"
#include "platform/replication/network_bridge.h"

namespace runner {
namespace {

std::string NameOf(int actor) {
  const auto player = platform::NetworkBridge::Current().client().CurrentRoom().GetPlayer(actor);
  return player ? player.NickName() : "actor " + std::to_string(actor);
}

// Both teams start at 0 so that PrintObjectives can read them without a check. Counts for other
// Team values are left out.
nlohmann::json Tally(const std::map<int, int>& byActor, const std::map<Team, int>& byTeam) {
  nlohmann::json players = nlohmann::json::object();
  for (const auto& [actor, n] : byActor) players[NameOf(actor)] = n;
  nlohmann::json teams = {{"Team1", 0}, {"Team2", 0}};
  for (const auto& [team, n] : byTeam)
    if (team == Team::Team1 || team == Team::Team2) teams[ToString(team)] = n;
  return {{"players", players}, {"teams", teams}};
}

}  // namespace

nlohmann::json ObjectiveSummary(platform::Device& device, GameMode mode) {
  return device.Run([&]() -> nlohmann::json {
    if (mode == GameMode::CTF) {
      zt_CaptureOfFlag* ctf = zt_CaptureOfFlag::Instance();
      if (!ctf) return nullptr;
      std::map<int, int> byActor;
      std::map<Team, int> byTeam;
      // There is one pair per capture: (3, Team1), (3, Team1), (5, Team2) gives actor 3 two and
      // actor 5 one, Team1 two and Team2 one.
      for (const auto& [actor, team] : ctf->Captures()) {
        ++byActor[actor];
        ++byTeam[team];
      }
      nlohmann::json flags = nlohmann::json::object();
      // A carrier decides the text before the state is looked at; without one, a state other than
      // Dropped reads as "home".
      for (Team t : {Team::Team1, Team::Team2})
        if (zt_FlagPoint* f = ctf->GetFlag(t)) flags[ToString(t)] = f->m_CarryingActor ? "carried by " + NameOf(f->m_CarryingActor) : f->State == FlagState::Dropped ? "dropped" : "home";
      return {{"captures", Tally(byActor, byTeam)}, {"flags", flags}};
    }
    if (mode == GameMode::CP) {
      zt_CoverPoint* cp = zt_CoverPoint::Instance();
      if (!cp) return nullptr;
      nlohmann::json owners = nlohmann::json::object();
      for (const zt_CPBaseInfo& p : cp->objetivePoints) owners[p.Name] = ToString(p.TeamOwner);
      return {{"points_taken", Tally(cp->takesByActor, cp->takesByTeam)}, {"owners", owners}};
    }
    return nullptr;
  });
}

void PrintObjectives(const nlohmann::json& objectives, const nlohmann::json& teamNames, std::ostream& out) {
  if (objectives.is_null()) return;
  auto shown = [&](const char* key) { return teamNames.is_object() && teamNames.contains(key) ? teamNames[key].get<std::string>() : std::string(key); };
  const bool flags = objectives.contains("captures");
  const nlohmann::json& tally = flags ? objectives["captures"] : objectives["points_taken"];
  out << (flags ? "Captures" : "Points taken") << ": " << shown("Team1") << " " << tally["teams"]["Team1"].get<int>() << ", " << shown("Team2") << " "
      << tally["teams"]["Team2"].get<int>();
  for (const auto& [name, n] : tally["players"].items()) out << "; " << name << " " << n.get<int>();
  out << '\n';
}

}  // namespace runner
