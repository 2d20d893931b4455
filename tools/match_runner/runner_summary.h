#pragma once
// The tables of a device's summary as that device knows them, and the scoreboard printed from a
// summary document.
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/core/device.h"
#include "platform/net/client.h"

namespace runner {

// One row per player in the room: name, team, kills, deaths, score.
nlohmann::json PlayerRows(platform::net::NetworkClient& client);

// One row per bot of the device's statistics table: name, team, kills, deaths, score.
nlohmann::json BotTable(platform::Device& device);

// The scoreboard of the first device still in the room (else of device 0), with its end screen.
void PrintScoreboard(const nlohmann::json& summary, std::ostream& out);

}  // namespace runner
