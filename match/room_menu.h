#pragma once
// The local player's in-match menu: the parts the match itself calls (team choice, the playing and
// finished flags, spectating, the pointer lock). Pausing, the class buttons' key, the suicide
// command and leaving join it with their own features.
#include <functional>

#include "match/match_enums.h"
#include "platform/core/multicast.h"
#include "platform/input/key_code.h"
#include "runtime/managed_behaviour.h"

namespace platform {
class GameObject;
}

// What the room menu needs of a character's health: the suicide command. Health belongs to a
// subsystem above this one; the assembly binds it (device.Bind<zt_ICharacterSuicide>).
class zt_ICharacterSuicide {
 public:
  virtual ~zt_ICharacterSuicide() = default;
  virtual void Suicide(platform::GameObject& character) = 0;
};

class zt_RoomMenu : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  static zt_RoomMenu* Instance();

  platform::KeyCode PauseMenuKey = platform::KeyCode::Escape;
  // Shows or hides the class buttons while playing.
  platform::KeyCode ChangeClassKey = platform::KeyCode::M;
  // The menu object carries the room camera: it turns about the vertical axis while the player
  // has not joined the match and is not spectating.
  bool RotateCamera = true;
  float CameraRotationSpeed = 5.f;  // degrees per second

  bool isPlaying = false;  // the local player has joined the match and plays
  bool showMenu = true;
  bool isFinish = false;   // set and cleared by the round clock
  bool SpectatorMode = false;
  bool WaitForSpectator = false;  // a spawn was asked for while spectating
  bool m_showbuttons = false;
  // A team was chosen while a round runs in a mode that makes newcomers wait for the next round.
  platform::Multicast<Team> onWaitUntilRoundFinish;

  // Hides the pointer when true, shows it otherwise.
  static void LockCursor(bool lock);

  void JoinTeam(int id);
  // Spectating follows the other players (zt_SpectatorCamera among the menu's children, enabled
  // exactly while spectating). Leaving it takes the spawn that was asked for meanwhile.
  void OnSpectator(bool active);
  void OnAutoTeam();
  void ChangeClass();
  // The touch pause button and the pause key: only after the first spawn, before the match ends and
  // while not spectating.
  void OnPause();
  // Saves the match (once, see match_statistics.h) and leaves the room; without a connection it
  // goes to the main menu at once.
  void LeftOfRoom();
  // Kills the local character; the third time in one map the player leaves the match.
  void Suicide();
  static constexpr int kSuicidesBeforeLeaving = 3;

  // The device goes back to the main menu through the leave fade (the lobby assembles it so);
  // otherwise whoever assembled the device loads the menu at once.
  static void SetFadeOnLeave(bool fade);

  void Awake() override;
  // The player's HUD shows from each spawn of the local character to its death.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The pause key, the room camera's turn, the class buttons' key, and the pointer shown again
  // when Escape is released while spectating.
  void OnUpdate() override;

 private:
  void OnLeftRoom();
  bool connected_ = false;
  std::function<void()> unsubscribeLeft_;
  platform::Subscription spawn_, death_;
  bool lifeSubscribed_ = false;
};
