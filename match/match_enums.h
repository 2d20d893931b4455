/*
 * Defines the enumerations a match uses, a name table for each, and the functions that convert
 * between value and text. The tables link the two directions: ToString looks a value up in them
 * and TryParse looks a name up. An enumerator therefore has to be added in two places, the enum
 * and its table, and the table's size raised with it. Numbers are written out so that reordering
 * the enumerators cannot change them.
 */
#pragma once
// The match vocabulary. Values are part of the wire format (most enumerations travel as integers,
// the room's mode and a player's team as their names), so neither values nor spellings may change;
// `OneMacht` is spelt as the data has always spelt it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "match/enum_names.h"

// Map files name their modes with these identifiers. CTF, CP, DM and GR oblige a map to bring
// flags, control points, bomb sites or a gun order, and any mode but FFA needs spawn points of
// both teams.
enum class GameMode : std::int32_t { TDM = 0, FFA = 1, CTF = 2, SND = 3, CP = 4, GR = 5, LSM = 6, ELIM = 7, DM = 8 };
// All is a value of its own, not a combination of Team1 and Team2, so comparing with == does not
// make an All spawn point match either team.
enum class Team : std::int32_t { None = 0, Team1 = 1, Team2 = 2, All = 3 };
// Waiting is 2 here but 3 in RoomTimeState, so an integer of one must not be read as the other.
enum class MatchState : std::int32_t { Starting = 0, Playing = 1, Waiting = 2, Finishing = 3 };
enum class RoundStyle : std::int32_t { Rounds = 0, OneMacht = 1 };
enum class RoomTimeState : std::int32_t { None = 0, Started = 1, Countdown = 2, Waiting = 3 };
// Idle is 0, so a value-initialised PlayerState reads as Idle.
enum class PlayerState : std::int32_t { Idle = 0, Walking = 1, Running = 2, Crouching = 3, Jumping = 4, Climbing = 5 };
enum class PlayerClass : std::int32_t { Assault = 0, Recon = 1, Support = 2, Engineer = 3 };
// There is deliberately no value 0.
enum class LobbyJoinMethod : std::int32_t { DirectToMap = 1, WaitingRoom = 2 };
// Clips is a named value with the number 0, so 0 cannot stand for "not set"; the same holds for
// the enumerations below.
enum class AmmunitionType : std::int32_t { Clips = 0, Bullets = 1 };
enum class KillFeedWeaponShowMode : std::int32_t { WeaponName = 0, WeaponIcon = 1 };
// Per game-mode entry: what a player does who picks a team while a round runs, and after a death.
enum class OnRoundStartedSpawn : std::int32_t { SpawnAfterSelectTeam = 0, WaitUntilRoundFinish = 1 };
enum class OnPlayerDie : std::int32_t { SpawnAfterDelay = 0, SpawnAfterRoundFinish = 1 };
// The rank of a staff entry.
enum class Role : std::int32_t { Admin = 0, Moderator = 1 };

// Tables in declaration order: a mode name read from a room is matched in this order.
inline constexpr std::array<zt_EnumEntry<GameMode>, 9> kGameModeNames{{{"TDM", GameMode::TDM},
                                                                       {"FFA", GameMode::FFA},
                                                                       {"CTF", GameMode::CTF},
                                                                       {"SND", GameMode::SND},
                                                                       {"CP", GameMode::CP},
                                                                       {"GR", GameMode::GR},
                                                                       {"LSM", GameMode::LSM},
                                                                       {"ELIM", GameMode::ELIM},
                                                                       {"DM", GameMode::DM}}};
// The array size must match the number of enumerators. One entry too many does not compile, but
// one too few compiles and leaves a value-initialised entry at the end. This table includes None,
// unlike the one used for reading map files.
inline constexpr std::array<zt_EnumEntry<Team>, 4> kTeamNames{
    {{"None", Team::None}, {"Team1", Team::Team1}, {"Team2", Team::Team2}, {"All", Team::All}}};
inline constexpr std::array<zt_EnumEntry<MatchState>, 4> kMatchStateNames{{{"Starting", MatchState::Starting},
                                                                           {"Playing", MatchState::Playing},
                                                                           {"Waiting", MatchState::Waiting},
                                                                           {"Finishing", MatchState::Finishing}}};
// The text repeats the enumerator's spelling; correcting one of them would break the match with
// existing data.
inline constexpr std::array<zt_EnumEntry<RoundStyle>, 2> kRoundStyleNames{
    {{"Rounds", RoundStyle::Rounds}, {"OneMacht", RoundStyle::OneMacht}}};
inline constexpr std::array<zt_EnumEntry<RoomTimeState>, 4> kRoomTimeStateNames{{{"None", RoomTimeState::None},
                                                                                 {"Started", RoomTimeState::Started},
                                                                                 {"Countdown", RoomTimeState::Countdown},
                                                                                 {"Waiting", RoomTimeState::Waiting}}};
inline constexpr std::array<zt_EnumEntry<PlayerState>, 6> kPlayerStateNames{{{"Idle", PlayerState::Idle},
                                                                             {"Walking", PlayerState::Walking},
                                                                             {"Running", PlayerState::Running},
                                                                             {"Crouching", PlayerState::Crouching},
                                                                             {"Jumping", PlayerState::Jumping},
                                                                             {"Climbing", PlayerState::Climbing}}};
inline constexpr std::array<zt_EnumEntry<PlayerClass>, 4> kPlayerClassNames{{{"Assault", PlayerClass::Assault},
                                                                             {"Recon", PlayerClass::Recon},
                                                                             {"Support", PlayerClass::Support},
                                                                             {"Engineer", PlayerClass::Engineer}}};
// An entry's position is not its value: DirectToMap is 1 but sits at index 0. The table has to be
// searched, not indexed by the number.
inline constexpr std::array<zt_EnumEntry<LobbyJoinMethod>, 2> kLobbyJoinMethodNames{
    {{"DirectToMap", LobbyJoinMethod::DirectToMap}, {"WaitingRoom", LobbyJoinMethod::WaitingRoom}}};
inline constexpr std::array<zt_EnumEntry<AmmunitionType>, 2> kAmmunitionTypeNames{
    {{"Clips", AmmunitionType::Clips}, {"Bullets", AmmunitionType::Bullets}}};
inline constexpr std::array<zt_EnumEntry<KillFeedWeaponShowMode>, 2> kKillFeedWeaponShowModeNames{
    {{"WeaponName", KillFeedWeaponShowMode::WeaponName}, {"WeaponIcon", KillFeedWeaponShowMode::WeaponIcon}}};
inline constexpr std::array<zt_EnumEntry<OnRoundStartedSpawn>, 2> kOnRoundStartedSpawnNames{
    {{"SpawnAfterSelectTeam", OnRoundStartedSpawn::SpawnAfterSelectTeam},
     {"WaitUntilRoundFinish", OnRoundStartedSpawn::WaitUntilRoundFinish}}};
inline constexpr std::array<zt_EnumEntry<OnPlayerDie>, 2> kOnPlayerDieNames{
    {{"SpawnAfterDelay", OnPlayerDie::SpawnAfterDelay}, {"SpawnAfterRoundFinish", OnPlayerDie::SpawnAfterRoundFinish}}};
// As inline constexpr variables, the tables can stay in the header and are still one object across
// all files that include it.
inline constexpr std::array<zt_EnumEntry<Role>, 2> kRoleNames{{{"Admin", Role::Admin}, {"Moderator", Role::Moderator}}};

// The identifier as text; a value outside the enumeration gives its number.
std::string ToString(GameMode value);
// A number that is no enumerator still gives text: static_cast<Team>(7) becomes "7", which
// TryParseTeam does not accept back.
std::string ToString(Team value);
std::string ToString(MatchState value);
std::string ToString(RoundStyle value);
std::string ToString(RoomTimeState value);
std::string ToString(PlayerState value);
std::string ToString(PlayerClass value);
// As 0 is no enumerator, a value-initialised LobbyJoinMethod gives "0" rather than a name.
std::string ToString(LobbyJoinMethod value);
std::string ToString(AmmunitionType value);
std::string ToString(KillFeedWeaponShowMode value);
std::string ToString(OnRoundStartedSpawn value);
std::string ToString(OnPlayerDie value);
std::string ToString(Role value);

// Exact, case-sensitive identifiers only: "team1" or "1" is not a team. A name is what the wire
// carries, and accepting near-misses would let two clients disagree about the same text.
std::optional<GameMode> TryParseGameMode(std::string_view text);
// "None" is a valid name and gives a filled optional holding Team::None, while unknown text gives
// an empty one. Callers must test the optional, not compare its value with None.
std::optional<Team> TryParseTeam(std::string_view text);
std::optional<MatchState> TryParseMatchState(std::string_view text);
std::optional<RoundStyle> TryParseRoundStyle(std::string_view text);
// "Waiting" is accepted here and by TryParseMatchState, with different numbers, so the text alone
// does not tell which enumeration it belongs to.
std::optional<RoomTimeState> TryParseRoomTimeState(std::string_view text);
std::optional<PlayerState> TryParsePlayerState(std::string_view text);
std::optional<PlayerClass> TryParsePlayerClass(std::string_view text);
std::optional<LobbyJoinMethod> TryParseLobbyJoinMethod(std::string_view text);
std::optional<AmmunitionType> TryParseAmmunitionType(std::string_view text);
std::optional<KillFeedWeaponShowMode> TryParseKillFeedWeaponShowMode(std::string_view text);
std::optional<OnRoundStartedSpawn> TryParseOnRoundStartedSpawn(std::string_view text);
std::optional<OnPlayerDie> TryParseOnPlayerDie(std::string_view text);
// An empty result must be handled as "no rank": Admin is 0, so falling back to Role{} would turn
// unknown text into Admin.
std::optional<Role> TryParseRole(std::string_view text);
