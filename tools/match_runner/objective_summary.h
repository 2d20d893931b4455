#pragma once
// The objective modes' part of a device's summary: captures (capture the flag) or points taken
// (cover point) per player and per team, as that device saw them; null in the other modes.
#include <ostream>

#include <nlohmann/json.hpp>

#include "match/match_enums.h"
#include "platform/core/device.h"

namespace runner {

nlohmann::json ObjectiveSummary(platform::Device& device, GameMode mode);
// The lines the scoreboard prints for it, teams by their names in `teamNames` ({"Team1": "Delta",
// ...}); nothing for null.
void PrintObjectives(const nlohmann::json& objectives, const nlohmann::json& teamNames, std::ostream& out);

}  // namespace runner
