/*
 * Reads how a match of rounds stands on one device and works out how long a match may run, with
 * IsRoundMode deciding which time formula applies.
 */
#include "tools/match_runner/round_summary.h"

#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "match/round_mode.h"
#include "platform/replication/network_bridge.h"

namespace runner {

// The other modes, CTF and CP among them, are timed as one stretch of play.
bool IsRoundMode(GameMode mode) { return mode == GameMode::ELIM || mode == GameMode::DM; }

nlohmann::json RoundResults(platform::Device& device) {
  return device.Run([]() -> nlohmann::json {
    auto* gm = zt_GameManager::Instance();
    auto* mode = gm ? dynamic_cast<zt_RoundMode*>(gm->GameModeLogic) : nullptr;
    if (!mode) return nullptr;
    const auto room = platform::NetworkBridge::Current().client().CurrentRoom();
    // Made an array up front so that a match with no finished round reports [] and not null.
    nlohmann::json results = nlohmann::json::array();
    for (const zt_RoundRecord& r : mode->Results) results.push_back({{"round", r.round}, {"winner", ToString(r.winner)}, {"end", ToString(r.end)}});
    return {{"rounds_played", mode->Results.size()},
            {"rounds_left", mode->NumberOfRounds},
            {"round_points", {{"Team1", zt_Extensions::GetRoomScore(room, Team::Team1)}, {"Team2", zt_Extensions::GetRoomScore(room, Team::Team2)}}},
            {"results", results}};
  });
}

// With 180 s, a mode without rounds gets 300 s. Five rounds of 180 s get 5 * (185 +
// kFinishRoundWait) + 120, so the pause and 5 s of slack count once per round and the last 120 s
// once per match.
double MatchTimeLimit(const RunnerOptions& options, int goal) {
  if (!IsRoundMode(options.mode)) return options.timeSeconds + 120.0;
  return goal * (options.timeSeconds + kFinishRoundWait + 5.0) + 120.0;
}

}  // namespace runner
