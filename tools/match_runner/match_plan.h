#pragma once
// The room and map a run plays, resolved against the shipped settings, and the room the first
// device creates for it.
#include <filesystem>
#include <string>

#include "match/game_data.h"
#include "platform/net/types.h"
#include "tools/match_runner/runner_options.h"

namespace runner {

// The settings assets: $ZT_DATA_DIR, else ./data, else the data folder of the source tree the
// program was built from.
std::filesystem::path DataDir();

struct MatchPlan {
  std::string sceneName;
  std::string showName;
  std::string modeName;  // as the menus show it
  int goal = 0;
  int raceWeapons = 0;  // the map's gun race list: a race is won with a kill by its last weapon
  bool autoTeams = false;
  bool withBots = false;
};

// Free for all and gun race have no sides: everyone plays for themselves, whatever team the waiting
// room gave.
inline bool PlaysInSides(GameMode mode) { return mode != GameMode::FFA && mode != GameMode::GR; }

// Throws std::invalid_argument for a map the settings do not have.
MatchPlan Resolve(const RunnerOptions& o, const zt_GameData& data);

// One line with what is played: mode and map as shown, goal, time, players, bots, seed and weather.
std::string StartLine(const RunnerOptions& o, const MatchPlan& plan);

// The room properties the lobby writes when it creates a room, in their declared order.
platform::net::RoomOptions RoomFor(const RunnerOptions& o, const MatchPlan& plan);

}  // namespace runner
