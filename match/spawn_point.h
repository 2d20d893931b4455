#pragma once
// A place where characters of one team (or of any team) appear.
#include "match/match_enums.h"
#include "match/network_helper.h"

class zt_SpawnPoint : public zt_NetworkHelper {
 public:
  Team m_Team = Team::All;
  float SpawnSpace = 3.0f;  // radius of the random scatter around the point
  bool markerShown = true;  // the designer's marker, hidden when the scene starts

  void OnEnable() override;
  void Start() override;

 private:
  bool registered_ = false;
};
