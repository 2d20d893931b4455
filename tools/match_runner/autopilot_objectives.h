#pragma once
// What a simulated person plays for in the objective modes. In capture the flag two of every three
// players of a team attack (take the enemy flag, carry it home) and the third defends (chases the
// carrier of its own flag, touches its dropped flag to send it home, otherwise guards it); in cover
// point each goes to a point by its place in the team and holds it. It only says where to go: the
// autopilot walks there with the stick, still turning to and firing at enemies in sight.
#include "match/match_enums.h"
#include "platform/core/math.h"

namespace runner {

struct ObjectiveGoal {
  bool has = false;
  platform::Vec3 position{0.0f};
  // Close enough: the stick lets go within this distance across the ground.
  float arrive = 1.0f;
};

// In the device's scope, for the local character. Nothing in the other modes or while dead.
ObjectiveGoal ObjectiveGoalFor(GameMode mode, int index);

}  // namespace runner
