#pragma once
// zt_Extensions: reading and writing the room and player properties every client agrees on.
// A counter is changed by reading the local copy, adding and writing that one key back; the change
// notice reaches every client, the writer included, and components react to the notice.
#include <vector>

#include "match/match_enums.h"
#include "match/room_properties.h"
#include "platform/net/room_view.h"
#include "platform/net/types.h"

namespace zt_Extensions {

using platform::net::Player;
using platform::net::Room;

Team GetPlayerTeam(const Player& p);
void SetPlayerTeam(const Player& player, Team team);
bool isTeamMate(const Player& p);
std::vector<Player> GetPlayersInTeam(const std::vector<Player>& players, Team team);

int GetKills(const Player& p);
int GetDeaths(const Player& p);
int GetPlayerScore(const Player& p);
void PostKill(const Player& p, int kills);
void PostDeaths(const Player& p, int deaths);
void PostScore(const Player& player, int ScoreToAdd);

std::string NickNameAndRole(const Player& p);

int GetRoomScore(const Room& room, Team team);
// Two clients adding at the same moment must not lose one addition: the write is conditioned on
// the score it was computed from, and a refused one is added again to the score the room holds.
void SetTeamScore(const Room& r, Team t, int scoreToAdd);
GameMode GetGameMode(const platform::net::RoomInfo& room);
GameMode GetGameMode(const Room& room);
std::optional<RoomProperties> GetRoomInfo(const platform::net::RoomInfo& room);
std::optional<RoomProperties> GetRoomInfo(const Room& room);

// Called by the callback relay with a refused conditional room update.
void RetryTeamScoreAddition(const platform::net::PropertiesRefusal& refusal);

// The match reset: team scores to 0 (master client), own counters to 0 and the role tag; then the
// account's lifetime score in a second update.
void ResetMatchProperties(bool directToMap, int totalScore);

}  // namespace zt_Extensions
