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

// Names given on the command line match whatever their case.
bool SameLetters(const std::string& a, const std::string& b);

// The processors this process may use, at least one.
int DefaultThreads();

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
  std::string logFile;
  // Threads that step the devices; never changes the result.
  int threads = DefaultThreads();
  bool quiet = false;
  // The final scoreboard is printed; a device process of --relay auto whose progress the user
  // watches leaves it to the process that merges every device's summary.
  bool printScoreboard = true;
  // Create and join the room directly and enter the map at once, instead of going through the
  // lobby and its waiting room (and back to the lobby at the end).
  bool direct = false;
  // A private room: the others join it through the lobby's password dialog.
  std::string password;
  // Runs a kick vote during the match (every voter says no, so the match goes on).
  bool kickVote = false;
  // The progress line is rewritten in place (the output is a terminal) instead of printed anew.
  bool progressInPlace = false;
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
