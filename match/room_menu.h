#pragma once
// The local player's in-match menu: the parts the match itself calls (team choice, the playing and
// finished flags, spectating, the pointer lock). Pausing, the class buttons' key, the suicide
// command and leaving join it with their own features.
#include "match/match_enums.h"
#include "platform/core/multicast.h"
#include "runtime/managed_behaviour.h"

class zt_RoomMenu : public zt_ManagedBehaviour {
 public:
  static zt_RoomMenu* Instance();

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
  void OnSpectator(bool active);
  void OnAutoTeam();
  void ChangeClass();

  void Awake() override;
};
