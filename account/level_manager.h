#pragma once
// Levels: a player's level is looked up from the designer's table ("LevelManager" in data/) by
// score, never stored. The account's lifetime score is the base; in a match the score earned so
// far is added.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/settings_reader.h"
#include "platform/net/room_view.h"

struct LevelInfo {
  std::string Name = "Level";
  int ScoreNeeded = 0;
  std::string Icon;
};

class zt_LevelManager {
 public:
  static constexpr std::string_view kResourceType = "LevelManager";
  static constexpr const char* kResourceName = "LevelManager";

  std::vector<LevelInfo> Levels;  // ascending ScoreNeeded
  bool UpdateLevelsInMidGame = true;
  // Run-time, for as long as the device runs.
  bool isNewLevel = false;
  int LastLevel = 0;

  // The running device's table; null when the asset is missing or invalid (the log says why).
  static zt_LevelManager* Instance();

  int GetLevelID(int score) const;
  // The row at that index; a neutral row for an empty table.
  LevelInfo GetLevel(int score) const;
  // Null for an empty table.
  const LevelInfo* GetNextLevel(int score) const;

  // The signed-in account's score, 0 without the user-data service.
  static int GetSavedScore();
  int GetLevelID() const { return GetLevelID(GetSavedScore()); }
  LevelInfo GetLevel() const { return GetLevel(GetSavedScore()); }
  // Saved score plus the local player's "Score" in the current match.
  static int GetRuntimeLocalScore();
  int GetRuntimeLevelID() const { return GetLevelID(GetRuntimeLocalScore()); }
  // Null for an empty table.
  const LevelInfo* GetPlayerLevelInfo(const platform::net::Player& player) const;

  void GetInfo() { LastLevel = GetLevelID(); }
  void Check(int score) {
    if (GetLevelID(score) > LastLevel) isNewLevel = true;
  }
  void Refresh() { isNewLevel = false; }

  static void ReadSettings(platform::SettingsReader& reader, zt_LevelManager& data);
};
