#pragma once
// The game's own scoreboard as a device shows it (the in-match board's panels, header and
// spectator count), for the runner's summary and its printed table.
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/core/device.h"

namespace runner {

// {"panels": [{"panel", "rows": [{"name", "kills", "deaths", "score", "level", "bot", "kick"}]}],
// "spectators", "room", "mode", "sides", "taken": {"weapons", "kits", "calls_left"}}; null on a
// device without the board. `taken` counts what the room gave this device's player from the ground.
nlohmann::json GameScoreboard(platform::Device& device);

// Prints the board: a heading per panel and its rows, top first; a team's panel is headed by its
// shown name from `teamNames` ({"Team1": "Delta", ...}), when given.
void PrintGameScoreboard(const nlohmann::json& board, const nlohmann::json& teamNames, std::ostream& out);

}  // namespace runner
