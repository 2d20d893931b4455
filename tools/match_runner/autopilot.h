#pragma once
// A simulated person on one phone. It plays through the controls a person uses: the team buttons
// of the in-match menu now; the on-screen stick, look finger and fire button as they come.
#include "match/match_enums.h"
#include "platform/core/device.h"

namespace runner {

class Autopilot {
 public:
  Autopilot(platform::Device& device, int index, GameMode mode) : device_(device), index_(index), mode_(mode) {}

  // In the room, with the map loaded and the incoming queue running again.
  bool InMap();
  // Called before every simulation step.
  void Act();

 private:
  platform::Device& device_;
  int index_;
  GameMode mode_;
  bool teamChosen_ = false;
};

}  // namespace runner
