#pragma once
// Map content of one mode (flags, control points, bomb sites): it stays only in rooms of that mode.
#include "match/match_enums.h"
#include "match/network_helper.h"

class zt_GameModeObject : public zt_NetworkHelper {
 public:
  GameMode m_GameMode = GameMode::FFA;

  void Awake() override;
};
