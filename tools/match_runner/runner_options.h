#pragma once
// What a user asks of one headless match.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/match_enums.h"
#include "tools/match_runner/runner_script.h"

namespace runner {

struct RunnerOptions {
  GameMode mode = GameMode::TDM;
  std::string map;  // a map's scene or shown name; empty: the first map of the settings
  int players = 2;  // simulated people, one device each
  bool bots = true;
  int maxPlayers = 8;
  std::optional<int> goal;  // empty: the mode's first goal option
  int timeSeconds = 180;
  RoundStyle roundStyle = RoundStyle::OneMacht;
  std::uint64_t seed = 7;
  double latencyMs = 30.0;
  double jitterMs = 0.0;
  double loss = 0.0;
  // Late joiners and leavers, checked against `players` (see RunnerScript).
  std::vector<ScriptedMove> moves;
  std::string eventsFile;
  std::string summaryFile;
  std::string replayFile;
  bool quiet = false;
  double frameTime = 1.0 / 60.0;
  // Matches played in a row (--rounds N); the players buy weapons between them.
  int matches = 1;
  // Per device (by index): stored ints its phone has before it joins, such as its class loadout.
  std::vector<std::map<std::string, int>> devicePrefs;
  // Over a real network: "HOST:PORT" of a relay, "auto" for a relay and processes of the runner's
  // own, empty for the in-process stand-in.
  std::string relay;
  // The devices this process runs (from 0, both included); all when lastDevice < 0.
  int firstDevice = 0;
  int lastDevice = -1;
  // With --relay auto: how many processes share the devices.
  int processes = 0;
  // The command line as given, for the processes of --relay auto.
  std::vector<std::string> arguments;

  bool RunsDevice(int index) const { return index >= firstDevice && (lastDevice < 0 || index <= lastDevice); }
};

// Parses the command line; throws std::invalid_argument with a message that names the option, the
// bad value and the valid ones. `--help` returns nothing after printing the help text.
std::optional<RunnerOptions> ParseCommandLine(int argc, const char* const* argv);

}  // namespace runner
