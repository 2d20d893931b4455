#pragma once
// zt_Extensions: reading and writing the room and player properties every client agrees on.
// A counter is changed by a conditional write of that one key (the value read plus the addition,
// if the room still holds the value read); the change notice reaches every client, the writer
// included, and components react to the notice.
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

// Counters (kills, deaths, scores, team scores) read and add within 0 .. kCounterLimit, whatever a
// client wrote: two of them still add up within an int.
inline constexpr int kCounterLimit = 1'000'000'000;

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
// Both team scores in one conditional write, so that no client ever sees one added without the
// other (two goals passed in two notices would end the round on the first one alone).
void SetTeamScores(const Room& r, int addTeam1, int addTeam2);
GameMode GetGameMode(const platform::net::RoomInfo& room);
GameMode GetGameMode(const Room& room);
std::optional<RoomProperties> GetRoomInfo(const platform::net::RoomInfo& room);
std::optional<RoomProperties> GetRoomInfo(const Room& room);

// Called by the callback relay with a refused conditional update of the room, or of a player.
void RetryTeamScoreAddition(const platform::net::PropertiesRefusal& refusal);
void RetryOwnCounterAddition(const platform::net::PropertiesRefusal& refusal);
// Called by the callback relay with every player property notice: the room answered a write.
void OwnCountersNoticed(const Player& p, const platform::net::Table& changes);

// The match reset: team scores to 0 and the result cleared (master client), own counters to 0 and the role tag; then the
// account's lifetime score in a second update.
void ResetMatchProperties(bool directToMap, int totalScore);

}  // namespace zt_Extensions
