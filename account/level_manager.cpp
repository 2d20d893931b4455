/*
 * Turns a score into a row of the level table. The table is loaded once per device and copied, and
 * the lookups on it rely on rows in ascending ScoreNeeded, which ReadSettings checks. Scores come
 * from the signed-in account, from the current match, or from another player's room properties.
 */
#include "account/level_manager.h"

#include <limits>
#include <memory>

#include "account/user_database.h"
#include "match/extensions_properties.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace {
struct LevelManagerState {
  std::shared_ptr<zt_LevelManager> instance;
  bool loadFailed = false;
};
}  // namespace

zt_LevelManager* zt_LevelManager::Instance() {
  auto& state = platform::Device::Current().State<LevelManagerState>();
  // A failed load is remembered, so later calls return null without trying again.
  if (!state.instance && !state.loadFailed) {
    auto asset = platform::Device::Current().resources().Load<zt_LevelManager>(kResourceName);
    if (!asset) {
      state.loadFailed = true;
      return nullptr;
    }
    state.instance = std::make_shared<zt_LevelManager>(*asset);
  }
  return state.instance.get();
}

int zt_LevelManager::GetLevelID(int score) const {
  if (Levels.empty()) return 0;
  // Past this test some row needs more than the score, and the row before it is the level. With
  // requirements 0, 400 and 1000, a score of 400 stops at row 2 and gives level 1.
  if (Levels.back().ScoreNeeded <= score) return static_cast<int>(Levels.size()) - 1;
  for (std::size_t i = 0; i < Levels.size(); ++i)
    if (Levels[i].ScoreNeeded > score) return i == 0 ? 0 : static_cast<int>(i) - 1;
  return 0;
}

LevelInfo zt_LevelManager::GetLevel(int score) const {
  if (Levels.empty()) return LevelInfo{};
  return Levels[static_cast<std::size_t>(GetLevelID(score))];
}

const LevelInfo* zt_LevelManager::GetNextLevel(int score) const {
  if (Levels.empty()) return nullptr;
  // At the top level the last row is its own next level. The pointer refers into Levels, so it
  // holds only while the table is unchanged.
  if (Levels.back().ScoreNeeded <= score) return &Levels.back();
  // Below the first row's requirement the player is on level 0 all the same, and row 1 is next.
  std::size_t next = static_cast<std::size_t>(GetLevelID(score)) + 1;
  // A table with a single row needing 100 and a score of 50 would otherwise index row 1.
  if (next >= Levels.size()) next = Levels.size() - 1;
  return &Levels[next];
}

int zt_LevelManager::GetSavedScore() {
  zt_DataBase* db = zt_DataBase::Instance();
  return db && db->LocalUser ? db->LocalUser->Score : 0;
}

int zt_LevelManager::GetRuntimeLocalScore() {
  int score = GetSavedScore();
  if (auto* bridge = platform::NetworkBridge::Find(platform::Device::Current()))
    score += zt_Extensions::GetPlayerScore(bridge->client().LocalPlayer());
  return score;
}

const LevelInfo* zt_LevelManager::GetPlayerLevelInfo(const platform::net::Player& player) const {
  if (Levels.empty()) return nullptr;
  int score = 0;
  // A null player, or a total that is absent or not an integer, counts as 0 points.
  if (player) {
    const auto* total = player.CustomProperties().Find(PropertiesKeys::TotalScore);
    if (total && total->IsInt()) score = total->AsInt();
    if (UpdateLevelsInMidGame) score += zt_Extensions::GetPlayerScore(player);
  }
  return &Levels[static_cast<std::size_t>(GetLevelID(score))];
}

void zt_LevelManager::ReadSettings(platform::SettingsReader& r, zt_LevelManager& d) {
  r.List("Levels", d.Levels, [](platform::SettingsReader& row, LevelInfo& info) {
    row.Optional("Name", info.Name);
    row.InRange("ScoreNeeded", info.ScoreNeeded, decltype(info.ScoreNeeded){0}, std::numeric_limits<decltype(info.ScoreNeeded)>::max(), true);
    row.Optional("Icon", info.Icon);
  });
  r.Optional("UpdateLevelsInMidGame", d.UpdateLevelsInMidGame);
  // Equal neighbours pass, but 0, 500, 300 fails at row 2, because GetLevelID stops at the first
  // row above the score.
  for (std::size_t i = 1; i < d.Levels.size(); ++i)
    if (d.Levels[i].ScoreNeeded < d.Levels[i - 1].ScoreNeeded)
      r.Fail("Levels", "row " + std::to_string(i) + " needs " + std::to_string(d.Levels[i].ScoreNeeded) +
                           ", less than row " + std::to_string(i - 1) + " (" + std::to_string(d.Levels[i - 1].ScoreNeeded) +
                           "): the rows must be in ascending ScoreNeeded");
}
