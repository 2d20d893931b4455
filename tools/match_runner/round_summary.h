#pragma once
// The round modes in the runner's summary: every round's result as a device knows it, and how long
// a match of rounds may take.
#include <nlohmann/json.hpp>

#include "platform/core/device.h"
#include "tools/match_runner/runner_options.h"

namespace runner {

bool IsRoundMode(GameMode mode);

// {"rounds_played", "rounds_left", "round_points" {Team1, Team2}, "results" [{round, winner, end}]}
// for a device whose map plays a round mode; null otherwise.
nlohmann::json RoundResults(platform::Device& device);

// The simulated seconds a whole match may take: a round mode plays `goal` rounds, each of up to the
// round time, with the pause between rounds.
double MatchTimeLimit(const RunnerOptions& options, int goal);

}  // namespace runner
