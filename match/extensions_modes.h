#pragma once
// zt_Extensions: the game's helper functions. This file holds those that turn modes and teams into
// settings entries, names and colours; the room and player property helpers join the same namespace
// from their own files.
#include <string>

#include "match/color.h"
#include "match/game_data.h"
#include "match/match_enums.h"

namespace zt_Extensions {

// The first entry of the settings' mode list that configures `mode`; null when none does or the
// settings could not be loaded. The pointer lives as long as the loaded settings.
const GameModesEnabled* GetModeInfo(GameMode mode);
const GameModesEnabled* GetGameModeInfo(GameMode mode);

// The menu name of the mode; "Not define: SND" for a mode without an entry.
std::string GetName(GameMode mode);

// Without loaded settings the names and colours of a new settings object are used, so a name plate
// or a score bar still has something sensible to show.
std::string GetTeamName(Team t);
// `alpha` > 0 replaces the stored alpha; 0 (or less) keeps it.
Color GetTeamColor(Team t, float alpha = 0.0f);

// The team to fight: no team and the free-for-all pseudo-team have everyone else as opponents.
Team OppsositeTeam(Team team);

}  // namespace zt_Extensions
