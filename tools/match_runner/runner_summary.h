#pragma once
// The tables of a device's summary as that device knows them, and the scoreboard printed from a
// summary document.
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "match/match_enums.h"
#include "platform/core/device.h"
#include "platform/net/client.h"

namespace runner {

// One row per player in the room: name, team, kills, deaths, score.
nlohmann::json PlayerRows(platform::net::NetworkClient& client);

// One row per bot of the device's statistics table: name, team, kills, deaths, score.
nlohmann::json BotTable(platform::Device& device);

// Who leads where the result is no team's, as the device knows it; null in the team modes.
// Free for all: {"best_player": {"name", "kills"}, "best_bot": {"name", "kills"} or null,
// "bot_reached_goal"}: the win goes to a player, a bot at the goal only ends the round.
// Gun race: {"leader", "kills", "level", "levels", "weapon"}: each kill moves a player one weapon on.
nlohmann::json Standing(platform::Device& device, GameMode mode, int goal);
// The standing in a few words, for the line that shows the match running.
std::string StandingText(const nlohmann::json& standing, GameMode mode);

// A team's name as the settings show it to a person ("Team1" -> "Delta"), from the summary's
// "team_names"; the key itself when the summary has none; "no one" for no team.
std::string ShownTeam(const nlohmann::json& summary, const std::string& key);

// The scoreboard of the first device still in the room (else of device 0), with its end screen.
void PrintScoreboard(const nlohmann::json& summary, std::ostream& out);

}  // namespace runner
