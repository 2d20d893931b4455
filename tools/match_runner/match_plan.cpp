/*
 * Settles what a run plays from its options and the game settings, then expresses it as a start
 * line and as room properties. Resolve comes first and fills the MatchPlan; StartLine and RoomFor
 * only read that plan, next to the same options it was made from. Resolve loads map data through
 * the current device, so it belongs inside a device's scope.
 */
#include "tools/match_runner/match_plan.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "match/map_data.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"

namespace runner {
using platform::net::Table;
using platform::net::Value;

std::filesystem::path DataDir() {
  // An empty variable counts as unset. A path given here is returned without a check that it
  // exists.
  if (const char* env = std::getenv("ZT_DATA_DIR"); env && *env) return env;
  // The file is looked for, not just the folder, so a ./data directory without the settings is
  // passed over.
  if (std::filesystem::exists("data/GameData.json")) return "data";
  return ZT_DEFAULT_DATA_DIR;
}

MatchPlan Resolve(const RunnerOptions& o, const zt_GameData& data) {
  MatchPlan plan;
  if (data.AllScenes.empty()) throw std::runtime_error("GameData.json lists no maps");
  // Without --map: the first map that carries the mode (only some carry the round modes' sites).
  auto carries = [&](const SceneInfo& s) {
    // A map whose data does not load counts as not carrying the mode.
    auto loaded = platform::Device::Current().resources().TryLoad<zt_MapData>(MapResourceName(s.RealSceneName));
    return loaded.value && loaded.value->HasMode(o.mode);
  };
  // Points into data.AllScenes. The names are copied into the plan, which therefore doesn't depend
  // on `data` afterwards.
  const SceneInfo* scene = nullptr;
  std::string valid;
  // The loop runs through all scenes to collect every name for the error text. Testing !scene
  // first keeps the earliest match and spares loading further maps once one is found.
  for (const SceneInfo& s : data.AllScenes) {
    valid += (valid.empty() ? "" : ", ") + s.RealSceneName;
    if (!scene && (o.map.empty() ? carries(s) : (SameLetters(s.RealSceneName, o.map) || SameLetters(s.ShowName, o.map)))) scene = &s;
  }
  // Without --map, a mode that no map carries still gets the first map of the list. A --map that
  // matches nothing has no such fallback and throws.
  if (!scene && o.map.empty()) scene = &data.AllScenes.front();
  if (!scene) throw std::invalid_argument("--map: \"" + o.map + "\" is not a map of the settings; use one of " + valid);
  plan.sceneName = scene->RealSceneName;
  plan.showName = scene->ShowName;
  // raceWeapons stays 0 when no device is current or the map's data does not load.
  if (platform::Device* device = platform::Device::TryCurrent())
    if (auto map = device->resources().TryLoad<zt_MapData>(MapResourceName(plan.sceneName)); map.value)
      plan.raceWeapons = static_cast<int>(map.value->GunOrderList.size());
  const GameModesEnabled* mode = nullptr;
  for (const GameModesEnabled& m : data.gameModes)
    if (m.gameMode == o.mode) {
      mode = &m;
      break;
    }
  // A given goal wins even if the mode doesn't list it. Otherwise the mode's first option is
  // taken, or 50 when the settings lack the mode or its options.
  if (o.goal)
    plan.goal = *o.goal;
  else
    plan.goal = mode && !mode->GameGoalsOptions.empty() ? mode->GameGoalsOptions.front() : 50;
  plan.autoTeams = mode && mode->AutoTeamSelection;
  plan.modeName = mode && !mode->ModeName.empty() ? mode->ModeName : ToString(o.mode);
  // Asking for bots has an effect only in TDM and FFA; in other modes the plan says false and the
  // start line reads "no bots".
  plan.withBots = o.bots && (o.mode == GameMode::TDM || o.mode == GameMode::FFA);
  return plan;
}

std::string StartLine(const RunnerOptions& o, const MatchPlan& plan) {
  std::ostringstream line;
  line << plan.modeName << " on " << plan.showName << ": ";
  // What the goal counts differs by mode; a gun race has none but its weapon list.
  const std::string goal = std::to_string(plan.goal);
  switch (o.mode) {
    case GameMode::GR: line << "a race through " << plan.raceWeapons << " weapons"; break;
    case GameMode::ELIM:
    case GameMode::DM: line << goal << (plan.goal == 1 ? " round" : " rounds"); break;
    case GameMode::CTF: line << "goal " << goal << (plan.goal == 1 ? " capture" : " captures"); break;
    case GameMode::CP: line << "goal " << goal << (plan.goal == 1 ? " point" : " points"); break;
    default: line << "goal " << goal << (plan.goal == 1 ? " kill" : " kills"); break;
  }
  line << ", " << o.timeSeconds << " s, " << o.players << (o.players == 1 ? " player" : " players");
  line << (plan.withBots ? ", bots fill " + std::to_string(o.maxPlayers) + " places" : ", no bots");
  line << ", seed " << o.seed << ", latency " << o.latencyMs << " ms";
  if (o.jitterMs > 0) line << " + up to " << o.jitterMs << " ms";
  // Loss is a fraction, so 0.02 prints as "2 % lost".
  if (o.loss > 0) line << ", " << o.loss * 100.0 << " % lost";
  return line.str();
}

platform::net::RoomOptions RoomFor(const RunnerOptions& o, const MatchPlan& plan) {
  using namespace PropertiesKeys;
  platform::net::RoomOptions room;
  room.maxPlayers = o.maxPlayers;
  // A direct run creates its room from this table, while LobbyRoute::Create makes the same choices
  // through the lobby's pickers. A changed rule, such as the ping limit of 1000, has to change in
  // both. The mode is stored as text but the round style as an int.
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
