#pragma once
// The lobby scene ("MainMenu"): the player's name on the networking service, the connection in a
// chosen region, the room list, creating a room with the chosen options, joining a listed room
// (through its password when it is private) or a random one, and the move into the room's map.
// zt_Lobby does the work; zt_LobbyUI (lobby_ui.h) is what the screen shows.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/game_data.h"
#include "match/network_helper.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/net/types.h"

class zt_LobbyChat;
class zt_LobbyUI;

enum class LobbyState : int { PlayerName = 0, MainMenu = 1, Host = 2, Join = 3, Settings = 4, ChangeServer = 5, Quit = 6 };

// The names are the networking service's region codes.
enum class SeverRegionCode : int { eu = 0, us = 1, asia = 2, jp = 3, none = 4, au = 5, usw = 6, sa = 7, cae = 8, kr = 9, in = 10, ru = 11, rue = 12 };

namespace zt_Regions {
inline constexpr int kCodeCount = 13;
// The region picker lists every region but `none`, in code order.
inline constexpr int kPickerCount = kCodeCount - 1;
SeverRegionCode PickerToCode(int index);
int CodeToPicker(SeverRegionCode code);
const char* Name(SeverRegionCode code);
std::optional<SeverRegionCode> FromName(const std::string& name);
}  // namespace zt_Regions

// Stored keys of the lobby.
namespace LobbyKeys {
inline constexpr const char* Region = "quor.lobby.region";
inline constexpr const char* UserName = "quor.game.username";
inline constexpr const char* RememberMe = "quor.game.rememberme";
}  // namespace LobbyKeys

// Asked before the lobby does anything else; bound by whoever assembles a device with the account
// client. False when the player was sent elsewhere first (a player who skipped the sign-in scene,
// when the settings force it): the lobby then stays idle until its scene goes.
class zt_ILobbyEntry {
 public:
  virtual ~zt_ILobbyEntry() = default;
  virtual bool MayEnter() = 0;
};

class zt_Lobby : public zt_NetworkHelper {
 public:
  static constexpr double kSeekDelay = 3.0;
  static constexpr double kRegionChangeDelay = 0.2;
  static constexpr double kLoadingHideDelay = 2.0;
  // A create refused for a taken name is tried again with a fresh name this many times.
  static constexpr int kCreateRetries = 3;

  static zt_Lobby* Instance();

  std::string playerName;
  std::string hostName;
  std::string RoomNamePrefix = "TessalyRoom {0}";
  std::string PlayerNamePrefix = "Guest {0}";
  SeverRegionCode DefaultServer = SeverRegionCode::usw;
  std::vector<int> maxPlayers{6, 2, 4, 8};
  int players = 0;
  std::vector<int> RoomTime{600, 300, 900, 1200};
  int r_Time = 0;
  int CurrentGameGoal = 0;
  std::vector<int> MaxPing{100, 200, 500, 1000};
  int CurrentMaxPing = 0;
  std::vector<GameModesEnabled> GameModes;
  int CurrentGameMode = 0;
  int CurrentScene = 0;
  bool GamePerRounds = false;
  bool AutoTeamSelection = false;
  bool FriendlyFire = false;
  bool WithBots = true;
  bool rememberMe = false;
  // The lobby chat on the same object.
  platform::Ref<zt_LobbyChat> Chat;
  std::string CachePlayerName;
  // The room whose password is being asked.
  std::optional<platform::net::RoomInfo> checkingRoom;
  int PendingRegion = -1;
  bool FirstConnectionMade = false;
  bool AppQuit = false;
  bool isSeekingMatch = false;
  std::string justCreatedRoomName;
  bool serverchangeRequested = false;
  // The rooms the lobby knows, by name: closed, invisible and removed rooms are dropped.
  std::map<std::string, platform::net::RoomInfo> roomCache;
  // Creates refused for a taken name since the last successful one.
  int createRetries = 0;

  // --- connection and names ---
  void ConnectToService();
  void ChangeServerCloud(int id);
  void Disconect();
  void GetPlayerName();
  void GeneratePlayerName();
  // The name with line breaks removed and surrounding spaces trimmed, as it is checked and shown.
  static std::string NormalizeName(const std::string& name);
  void SetPlayerName(const std::string& name);
  bool EnterPassword(const std::string& password);
  void SignOut();
  void SetRememberMe(bool remember);
  void GoToMainMenu();

  // --- rooms ---
  // The room's options as they would be created now; the password (empty: a public room) is
  // kept out of everything the lobby shows.
  platform::net::RoomOptions BuildRoomOptions(const std::string& password);
  void CreateRoom();
  void CreateRoomImmediately(const std::string& sceneName);
  void AutoMatch();
  // The row's join button: the ping rule, then the password dialog or a join by name.
  void JoinRoom(const platform::net::RoomInfo& room);
  void CheckRoomPassword(const platform::net::RoomInfo& room);
  // True when the password was taken to the service (which decides); false, with the reason in
  // the password window, when no room is being checked, the room is full or the ping is over the
  // room's limit.
  bool SetRoomPassworld(const std::string& pass);

  const GameModesEnabled* GetSelectedGameMode() const;
  int GetSelectedRoomGoal() const;
  std::string GetSelectedGoalFullName() const;
  const SceneInfo* GetSelectedScene() const;
  void LoadLocalLevel(const std::string& name);

  // The scene of the settings' maps whose RealSceneName is `name`, or null: a room may name any
  // text, and only the game's own maps are loaded.
  static const SceneInfo* FindMap(const std::string& name);
  // The current room's map loads (the incoming queue paused until it is there); a room naming a
  // scene that is not one of the game's maps is left, with the reason on the screen.
  void MoveToMap();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  zt_LobbyUI* ui() const;
  // When the settings use the lobby chat and it is not connected yet.
  void ConnectChat();
  void DisconnectChat();
  void OnConnectedToMaster();
  void OnJoinedLobby();
  void OnDisconnected(platform::net::DisconnectCause cause);
  void OnRoomList(const std::vector<platform::net::RoomInfo>& rooms);
  void OnJoinedRoom();
  void OnCreateFailed(platform::net::ErrorCode code, const std::string& message);
  void OnJoinFailed(platform::net::ErrorCode code, const std::string& message);
  void OnRandomFailed(platform::net::ErrorCode code, const std::string& message);
  void CreateRandomRoom();
  void SendCreate();
  std::string GenerateRoomName();
  // The join-by-name and join-by-digest requests carry the right proof (or none).
  void SetJoinProof(const std::string& digest);
  bool PingAllows(const platform::net::RoomInfo& room) const;

  platform::net::RoomOptions pendingCreate_;
  std::vector<std::function<void()>> unsubscribers_;
  // Sent to sign in first: the lobby does nothing else.
  bool toSignIn_ = false;
};
