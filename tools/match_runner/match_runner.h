#pragma once
// Plays one match headless: a simulation of one device per simulated person on the networking
// stand-in; the first device creates the room as the lobby would and enters the map directly, the
// others join; every device's autopilot plays through the same controls a person uses.
#include <iosfwd>
#include <memory>

#include "tools/match_runner/match_events.h"
#include "tools/match_runner/runner_options.h"

namespace runner {

// Returns the process exit code: 0 when the match ended, 1 when it did not within its time.
int RunMatch(const RunnerOptions& options, std::ostream& out, std::ostream& err);

// The run's results without printing, for tests: the events and the summary document.
struct MatchResult {
  bool finished = false;
  MatchEvents events;
  nlohmann::json summary;
  nlohmann::json replay;  // the replay document when one was asked for, else null
};
// With `events`, every event is written there as it happens instead of being kept in the result;
// with `log`, every device's log line is written there, one per line: device, simulated time, level
// and text, separated by tabs.
MatchResult PlayMatch(const RunnerOptions& options, std::ostream* progress = nullptr, std::ostream* events = nullptr,
                      std::ostream* log = nullptr);

}  // namespace runner
