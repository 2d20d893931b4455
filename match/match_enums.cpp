/*
 * Converts the match enumerations to and from text. Each ToString overload and its TryParse
 * partner use the same name table from the header, so the text of a listed value parses back to
 * that value. A new enumeration needs a table and one function of each kind. The logic itself
 * lives in zt_NameOf and zt_ParseByName.
 */
#include "match/match_enums.h"

std::string ToString(GameMode value) { return zt_NameOf(kGameModeNames, value); }
// The result also goes into scene object names and error messages of maps: Team::Team1 names a
// flag "Flag Team1".
std::string ToString(Team value) { return zt_NameOf(kTeamNames, value); }
std::string ToString(MatchState value) { return zt_NameOf(kMatchStateNames, value); }
// The text comes from the table as it stands, so RoundStyle::OneMacht gives "OneMacht".
std::string ToString(RoundStyle value) { return zt_NameOf(kRoundStyleNames, value); }
std::string ToString(RoomTimeState value) { return zt_NameOf(kRoomTimeStateNames, value); }
std::string ToString(PlayerState value) { return zt_NameOf(kPlayerStateNames, value); }
std::string ToString(PlayerClass value) { return zt_NameOf(kPlayerClassNames, value); }
std::string ToString(LobbyJoinMethod value) { return zt_NameOf(kLobbyJoinMethodNames, value); }
std::string ToString(AmmunitionType value) { return zt_NameOf(kAmmunitionTypeNames, value); }
std::string ToString(KillFeedWeaponShowMode value) { return zt_NameOf(kKillFeedWeaponShowModeNames, value); }
std::string ToString(OnRoundStartedSpawn value) { return zt_NameOf(kOnRoundStartedSpawnNames, value); }
std::string ToString(OnPlayerDie value) { return zt_NameOf(kOnPlayerDieNames, value); }
std::string ToString(Role value) { return zt_NameOf(kRoleNames, value); }

// ReadSettings uses this for the Modes list of a map and reports an empty result together with the
// allowed names.
std::optional<GameMode> TryParseGameMode(std::string_view text) { return zt_ParseByName(kGameModeNames, text); }
std::optional<Team> TryParseTeam(std::string_view text) { return zt_ParseByName(kTeamNames, text); }
std::optional<MatchState> TryParseMatchState(std::string_view text) { return zt_ParseByName(kMatchStateNames, text); }
// "OneMatch" gives no value; the table knows only the spelling "OneMacht".
std::optional<RoundStyle> TryParseRoundStyle(std::string_view text) { return zt_ParseByName(kRoundStyleNames, text); }
std::optional<RoomTimeState> TryParseRoomTimeState(std::string_view text) { return zt_ParseByName(kRoomTimeStateNames, text); }
std::optional<PlayerState> TryParsePlayerState(std::string_view text) { return zt_ParseByName(kPlayerStateNames, text); }
std::optional<PlayerClass> TryParsePlayerClass(std::string_view text) { return zt_ParseByName(kPlayerClassNames, text); }
std::optional<LobbyJoinMethod> TryParseLobbyJoinMethod(std::string_view text) { return zt_ParseByName(kLobbyJoinMethodNames, text); }
std::optional<AmmunitionType> TryParseAmmunitionType(std::string_view text) { return zt_ParseByName(kAmmunitionTypeNames, text); }
std::optional<KillFeedWeaponShowMode> TryParseKillFeedWeaponShowMode(std::string_view text) { return zt_ParseByName(kKillFeedWeaponShowModeNames, text); }
std::optional<OnRoundStartedSpawn> TryParseOnRoundStartedSpawn(std::string_view text) { return zt_ParseByName(kOnRoundStartedSpawnNames, text); }
std::optional<OnPlayerDie> TryParseOnPlayerDie(std::string_view text) { return zt_ParseByName(kOnPlayerDieNames, text); }
std::optional<Role> TryParseRole(std::string_view text) { return zt_ParseByName(kRoleNames, text); }
