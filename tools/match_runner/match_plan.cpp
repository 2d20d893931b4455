#include "tools/match_runner/match_plan.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "match/properties_keys.h"

namespace runner {

using platform::net::Table;
using platform::net::Value;

std::filesystem::path DataDir() {
  if (const char* env = std::getenv("ZT_DATA_DIR"); env && *env) return env;
  if (std::filesystem::exists("data/GameData.json")) return "data";
  return ZT_DEFAULT_DATA_DIR;
}

namespace {

// Whether the map file of a scene lists the mode among those it carries.
bool MapCarries(const std::string& sceneName, GameMode mode) {
  std::ifstream file(DataDir() / "maps" / (sceneName + ".json"));
  if (!file) return false;
  const nlohmann::json map = nlohmann::json::parse(file, nullptr, false);
  if (map.is_discarded() || !map.contains("Modes") || !map["Modes"].is_array()) return false;
  for (const auto& m : map["Modes"])
    if (m.is_string() && m.get<std::string>() == ToString(mode)) return true;
  return false;
}

}  // namespace

MatchPlan Resolve(const RunnerOptions& o, const zt_GameData& data) {
  MatchPlan plan;
  if (data.AllScenes.empty()) throw std::runtime_error("GameData.json lists no maps");
  const SceneInfo* scene = nullptr;
  // Without a map asked for: the first that carries the mode's content, else the first of all.
  if (o.map.empty()) {
    for (const SceneInfo& s : data.AllScenes)
      if (!scene && MapCarries(s.RealSceneName, o.mode)) scene = &s;
    if (!scene) scene = &data.AllScenes.front();
  }
  std::string valid;
  for (const SceneInfo& s : data.AllScenes) {
    valid += (valid.empty() ? "" : ", ") + s.RealSceneName;
    if (!scene && (s.RealSceneName == o.map || s.ShowName == o.map)) scene = &s;
  }
  if (!scene) throw std::invalid_argument("--map: \"" + o.map + "\" is not a map of the settings; use one of " + valid);
  plan.sceneName = scene->RealSceneName;
  plan.showName = scene->ShowName;
  const GameModesEnabled* mode = nullptr;
  for (const GameModesEnabled& m : data.gameModes)
    if (m.gameMode == o.mode) {
      mode = &m;
      break;
    }
  if (o.goal)
    plan.goal = *o.goal;
  else
    plan.goal = mode && !mode->GameGoalsOptions.empty() ? mode->GameGoalsOptions.front() : 50;
  plan.autoTeams = mode && mode->AutoTeamSelection;
  plan.withBots = o.bots && (o.mode == GameMode::TDM || o.mode == GameMode::FFA);
  return plan;
}

platform::net::RoomOptions RoomFor(const RunnerOptions& o, const MatchPlan& plan) {
  using namespace PropertiesKeys;
  platform::net::RoomOptions room;
  room.maxPlayers = o.maxPlayers;
  room.customProperties = Table{{TimeRoomKey, Value(o.timeSeconds)},
                                {GameModeKey, Value(ToString(o.mode))},
                                {SceneNameKey, Value(plan.sceneName)},
                                {RoomRoundKey, Value(static_cast<int>(o.roundStyle))},
                                {TeamSelectionKey, Value(plan.autoTeams)},
                                {CustomSceneName, Value(plan.showName)},
                                {RoomGoal, Value(plan.goal)},
                                {RoomFriendlyFire, Value(false)},
                                {MaxPing, Value(1000)},
                                {RoomPassword, Value("")},
                                {WithBotsKey, Value(plan.withBots)}};
  for (const char* key : LobbyVisible) room.lobbyProperties.emplace_back(key);
  room.publishUserId = true;
  return room;
}

}  // namespace runner
