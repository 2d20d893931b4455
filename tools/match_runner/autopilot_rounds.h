#pragma once
// What a simulated person does for the objectives of the round modes. In elimination it only hunts
// (the autopilot's own behaviour). In demolition an attacker walks to the bomb while it lies free,
// and as its carrier to a bomb site, where it stands and holds the plant key; a defender guards a
// site, and once the bomb ticks walks up to it, looks down at it and holds the same key. Everything
// goes through the controls a person uses: the stick, the look finger and the key.
#include "match/match_enums.h"
#include "platform/core/device.h"
#include "platform/core/math.h"

namespace runner {

// Where the objective wants the person to go and look this frame.
struct RoundSteer {
  bool active = false;
  platform::Vec3 moveDirection{0.f};  // world, along the path
  float yawError = 0.f;               // degrees to turn right
  float pitchError = 0.f;             // degrees to turn down, already in the look finger's sense
  bool holdStill = false;
};

class RoundObjective {
 public:
  RoundObjective(platform::Device& device, int index, GameMode mode) : device_(device), index_(index), mode_(mode) {}

  // Called in the device's scope every frame. `enemyInSight`: the autopilot sees someone to shoot,
  // which a defender guarding a site or an attacker without the bomb prefers to its objective.
  RoundSteer Next(bool enemyInSight);
  // Lifts the key, as a person does before leaving the match.
  void LetGo();

 private:
  RoundSteer Toward(const platform::Vec3& point, float stopWithin);
  void Hold(bool down);

  platform::Device& device_;
  int index_;
  GameMode mode_;
  bool keyDown_ = false;
  float lastPitchError_ = 0.f;
  float pitchSign_ = 1.f;
  int pitchTrials_ = 0;
};

}  // namespace runner
