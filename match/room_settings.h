#pragma once
// The map's room settings: at map load it resets the match properties, reads the room's goal,
// round style and team-selection rule, and starts automatic team selection.
#include "match/match_enums.h"
#include "match/network_helper.h"

class zt_MatchTimeManager;
class zt_GameData;

class zt_RoomSettings : public zt_NetworkHelper {
 public:
  static constexpr double kAutoTeamDelay = 3.0;

  static zt_RoomSettings* Instance();

  int Team_1_Score = 0;
  int Team_2_Score = 0;
  bool AutoTeamSelection = false;
  zt_MatchTimeManager* TimeManager = nullptr;
  GameMode currentGameMode = GameMode::FFA;
  int GameGoal = 0;

  void Awake() override;
  // The room's goal as last read (a restart of the match reads it again).
  void ReadRoom();
};
