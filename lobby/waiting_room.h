#pragma once
// The waiting room: after joining a room the player stays in the lobby scene and sees the room's
// settings, the players by team with their ready marks and a chat; the master client starts the
// match (every client then loads the map) and may change the room's settings. A player who joins
// after the start goes straight to the map. The screen is inspectable state (zt_WaitingRoomUI).
#include <functional>
#include <string>
#include <vector>

#include "match/match_enums.h"
#include "match/network_facade.h"
#include "match/network_helper.h"
#include "platform/core/object_ref.h"

namespace platform {
class GameObject;
}

class zt_WaitingRoomUI;

// One player row.
struct zt_WaitingPlayerUI {
  std::string NameText;
  Team team = Team::None;
  bool ReadyUI = false;
  bool KickButton = false;
  bool MasterClientUI = false;
  bool ThisPlayer = false;
  int actorNumber = 0;
  int level = 0;
  // The row's scene object under the player list panel, with the add-friend button
  // "AddFriend" (zt_WaitingPlayerUIPro); none when the screen has no panel.
  platform::Ref<platform::GameObject> rowObject;
};

class zt_WaitingRoom : public zt_NetworkHelper {
 public:
  enum class PlayerState : int { NoReady = 0, Ready = 1 };
  enum class WaitingState : int { Waiting = 0, Started = 1 };
  static constexpr double kShowDelay = 0.5;
  static constexpr double kMapLoadDelay = 2.0;

  static zt_WaitingRoom* Instance();

  std::vector<int> readyPlayers;
  bool isLocalReady = false;
  bool joinImmediately = false;

  void AutoJoinToTeam();
  void JoinToTeam(Team team);
  void SetLocalPlayerReady();
  // Master client only: every client loads the map.
  void StartGame();
  void SetWaitingState(WaitingState state);
  void LoadMap();
  // The master removes a player from the room (the row's kick button).
  void KickPlayer(int actorNumber);
  bool IsReady(int actorNumber) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  zt_WaitingRoomUI* ui() const;
  bool UsesWaitingRoom() const;
  void OnJoinedRoom();
  void OnLeftRoom();
  void OnPlayerEntered(const Player& player);
  void OnPlayerLeft(const Player& player);
  void OnRoomProperties(const platform::net::Table& changes, const platform::net::PropertiesWriter& writer);
  void OnReady(int senderActor, int state);
  void OnInitialSync(const std::string& list);
  // Keeps the local player's team right for the room's mode: a team in a team mode, All otherwise.
  void FitTeamToMode();
  void MoveToMap();

  bool movingToMap_ = false;
  std::vector<std::function<void()>> unsubscribers_;
  std::vector<zt_NetworkFacade::Handle> handles_;
};

class zt_WaitingRoomUI : public platform::Component {
 public:
  static zt_WaitingRoomUI* Instance();

  bool shown = false;
  bool loadingMapShown = false;
  bool leaveConfirmShown = false;
  std::string RoomNameText;
  std::string MapNameText;
  std::string MapPreview;
  std::string GameModeText;
  std::string TimeText;
  std::string GoalText;
  std::string BotsText;
  std::string FriendlyFireText;
  std::string PlayerCountText;
  // Header 0 lists Team 1 (or everyone in a one-team mode), header 1 Team 2.
  std::vector<zt_WaitingPlayerUI> playerListCache;
  // Parent of the rows' objects.
  platform::Ref<platform::GameObject> PlayerListPanel;
  bool startButtonShown = false;
  bool startButtonUsable = false;
  bool readyButtonShown = false;
  std::string readyButtonText = "READY";

  void Show();
  void Hide();
  void InstancePlayerList();
  void UpdateRoomInfoUI();
  void UpdatePlayerCount();
  void UpdateAllPlayersStates();
  void SetLocalReady();
  void MasterStartTheGame();
  void LeaveRoom(bool confirmed);
  const zt_WaitingPlayerUI* Row(int actorNumber) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  void ClearRows();
  void AddRowObject(zt_WaitingPlayerUI& row, const platform::net::Player& player);
};

class zt_WaitingRoomChat : public platform::Component {
 public:
  static constexpr std::size_t kMaxLines = 50;
  std::string ChatText;
  std::vector<std::string> lines;
  std::string team1Color;
  std::string team2Color;

  static zt_WaitingRoomChat* Instance();
  // Sends the field's text (trimmed, cut to the chat's length) and clears the field.
  void SendMessage(std::string& field);
  void AddChat(const std::string& text);
  // Chat text shown as it was typed: markup characters are replaced by look-alikes, so a line can
  // neither change its colour nor break the lines around it.
  static std::string Escape(const std::string& text);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  zt_NetworkFacade::Handle handle_;
};

class zt_WaitingRoomPro : public zt_NetworkHelper {
 public:
  static zt_WaitingRoomPro* Instance();

  bool RoomSettingsButton = false;
  bool settingsOpen = false;
  // Button 0 moves the local player to Team 1, button 1 to Team 2.
  bool changeTeamShown[2] = {false, false};
  bool changeTeamUsable[2] = {false, false};

  void ChangeTeam(int button);
  void OpenRoomSettings();
  // Master client only: the room takes the lobby pickers' choices.
  void ConfirmRoomSettings();
  void UpdateChangeButtons();
};
