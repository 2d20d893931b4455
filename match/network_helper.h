#pragma once
// The base of the game's networked components (match controller, mode logic, spawn points, bot
// manager...): the room's mode, teams and players as the game reads them, and the object's network
// identity.
#include <optional>
#include <string>
#include <vector>

#include "match/match_enums.h"
#include "platform/net/client.h"
#include "platform/net/room_view.h"
#include "platform/replication/network_view.h"
#include "runtime/managed_behaviour.h"

class zt_NetworkHelper : public zt_ManagedBehaviour {
 public:
  using Player = platform::net::Player;

  GameMode mGameMode = GameMode::FFA;
  bool GameModeDownloaded = false;
  std::vector<Player> PlayerList;

  // The room's mode, read once and then kept; FFA when not in a room or while "rGm" names no mode.
  GameMode GetGameMode();
  // The same lookup, read afresh every time (the waiting room changes the mode).
  GameMode GetGameModeUpdated() const;
  bool isOneTeamMode() { return GetGameMode() == GameMode::FFA; }
  bool isOneTeamModeUpdate() const { return GetGameModeUpdated() == GameMode::FFA; }

  // The raw "Team" text; none without a player or a connection.
  std::optional<std::string> GetTeam(const Player& p) const;
  // Unlike zt_Extensions::GetPlayerTeam, anything but a real team reads as All.
  Team GetTeamEnum(const Player& p) const;
  std::string myTeam() const;
  std::vector<Player>& GetPlayersInTeam(const std::string& team);
  std::string LocalName() const;
  bool isRoomReady() const;
  bool isConnected() const;

  platform::NetworkView* FindPlayerView(int viewId) const;
  platform::GameObject* FindPlayerRoot(int viewId) const;
  platform::GameObject* FindPlayerObject(const Player& p) const;
  static platform::NetworkView* GetNetworkView(platform::GameObject& go);

  bool isMine() const;
  platform::GameObject& Root() const { return transform().root().gameObject(); }
  platform::Transform* Parent() const { return transform().parent(); }

 protected:
  platform::net::NetworkClient* client() const;
};
