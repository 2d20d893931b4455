/*
 * Answers mode and team questions from the loaded zt_GameData, fetched afresh on each call. When
 * it is missing, mode lookups yield null or a placeholder name, while team names and colours come
 * from a default-built object.
 */
#include "match/extensions_modes.h"

namespace zt_Extensions {
namespace {

// A new settings object's team names and colours, for when none could be loaded.
const zt_GameData& Defaults() {
  static const zt_GameData kDefaults{};
  return kDefaults;
}

const zt_GameData& SettingsOrDefaults() {
  const zt_GameData* data = zt_GameData::Instance();
  return data ? *data : Defaults();
}

}  // namespace

const GameModesEnabled* GetModeInfo(GameMode mode) {
  const zt_GameData* data = zt_GameData::Instance();
  if (!data) return nullptr;
  for (const auto& entry : data->gameModes)
    if (entry.gameMode == mode) return &entry;
  return nullptr;
}

const GameModesEnabled* GetGameModeInfo(GameMode mode) { return GetModeInfo(mode); }

std::string GetName(GameMode mode) {
  if (const GameModesEnabled* entry = GetModeInfo(mode)) return entry->ModeName;
  return "Not define: " + ToString(mode);
}

std::string GetTeamName(Team t) {
  const zt_GameData& data = SettingsOrDefaults();
  switch (t) {
    case Team::Team1: return data.Team1Name;
    case Team::Team2: return data.Team2Name;
    default: return "Solo";
  }
}

Color GetTeamColor(Team t, float alpha) {
  const zt_GameData& data = SettingsOrDefaults();
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  if (t == Team::Team1) color = data.Team1Color;
  else if (t == Team::Team2) color = data.Team2Color;
  // Full transparency cannot be asked for here: 0.5 gives alpha 0.5, but 0 keeps the stored one,
  // or 1 for the white of other teams.
  if (alpha > 0.0f) color.a = alpha;
  return color;
}

Team OppsositeTeam(Team team) {
  switch (team) {
    case Team::Team1: return Team::Team2;
    case Team::Team2: return Team::Team1;
    // Not reversible: None gives All, and All gives All again.
    default: return Team::All;
  }
}

}  // namespace zt_Extensions
