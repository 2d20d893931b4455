#pragma once
// The settings of a room as the lobby and the match read them from its properties.
#include <optional>
#include <string>

#include "match/match_enums.h"
#include "platform/net/room_view.h"
#include "platform/net/types.h"

struct RoomProperties {
  std::string mapName;    // "rCsn"
  std::string sceneName;  // "rLn"
  std::string password;   // "rPsw"
  GameMode gameMode = GameMode::FFA;
  int goal = 0;     // "rG"
  int time = 0;     // "rTr"
  int maxPing = 0;  // "rMp"
  std::string room;  // the room's name
  int maxPlayers = 0;
  bool friendlyFire = false;
  bool withBots = false;
  bool autoTeamSelection = false;

  bool isPrivate() const { return !password.empty(); }

  // The integer and boolean keys must be present with their types. A room that lacks one (made by
  // another version, or half-written) is refused with a log line naming the room and the key,
  // rather than read as zeros or brought down.
  static std::optional<RoomProperties> Decode(const std::string& roomName, int maxPlayers, const platform::net::Table& properties);
};
