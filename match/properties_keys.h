#pragma once
// Keys of the room and player custom properties and the raised-event codes: wire format, spelled
// exactly as every client of every version spells them.
#include <cstdint>

namespace PropertiesKeys {

// Room properties.
inline constexpr const char* GameModeKey = "rGm";
inline constexpr const char* SceneNameKey = "rLn";
inline constexpr const char* CustomSceneName = "rCsn";
inline constexpr const char* TimeRoomKey = "rTr";
inline constexpr const char* RoomGoal = "rG";
inline constexpr const char* RoomRoundKey = "rGpr";
inline constexpr const char* TeamSelectionKey = "rAt";
inline constexpr const char* RoomFriendlyFire = "rFf";
inline constexpr const char* MaxPing = "rMp";
inline constexpr const char* RoomPassword = "rPsw";
inline constexpr const char* WithBotsKey = "rWb";
inline constexpr const char* Team1Score = "rTs1";
inline constexpr const char* Team2Score = "rTs2";
inline constexpr const char* TimeState = "rTs";
inline constexpr const char* WaitingState = "WaitingState";
// The round clock's start time; the match timer owns it.
inline constexpr const char* RoomTime = "RoomTime";
// The result of the round that ended, as the master client decided it (cleared for the next one).
inline constexpr const char* MatchResult = "rRes";

// Player properties.
inline constexpr const char* TeamKey = "Team";
inline constexpr const char* KillsKey = "Kills";
inline constexpr const char* DeathsKey = "Deaths";
inline constexpr const char* ScoreKey = "Score";
inline constexpr const char* UserRole = "UserRole";
inline constexpr const char* TotalScore = "TotalScore";

// Local preference and payload keys.
inline constexpr const char* KickKey = "Kick";
inline constexpr const char* PlayerID = "playerID";

// Raised-event codes.
inline constexpr std::uint8_t KickPlayerEvent = 101;
inline constexpr std::uint8_t WaitingPlayerReadyEvent = 102;
inline constexpr std::uint8_t WaitingInitialSyncEvent = 103;
inline constexpr std::uint8_t WaitingStartGame = 104;
inline constexpr std::uint8_t ChatEvent = 105;
inline constexpr std::uint8_t KillFeedEvent = 106;
inline constexpr std::uint8_t DemolitionEvent = 107;
inline constexpr std::uint8_t DMBombEvent = 108;

// The room keys browsers in the lobby see, in the order the room declares them.
inline constexpr const char* LobbyVisible[] = {TimeRoomKey, GameModeKey, SceneNameKey, RoomRoundKey, TeamSelectionKey, CustomSceneName,
                                               RoomGoal,    RoomFriendlyFire, MaxPing,   RoomPassword, WithBotsKey};

}  // namespace PropertiesKeys
