#pragma once
// A simulated person on one phone. It plays through the controls a person uses: the team buttons of
// the in-match menu, then the on-screen stick, a look finger on the free screen and the fire button,
// all as injected touches. It walks toward the nearest enemy along the navigation mesh, turns to
// face it and fires while it is in sight; out of sight of enemies it takes kits when hurt and weapons
// lying close (pick_up_goals.h).
#include "match/match_enums.h"
#include "platform/core/device.h"
#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "tools/match_runner/autopilot_rounds.h"
#include "tools/match_runner/pick_up_goals.h"

namespace runner {

struct ObjectiveGoal;

class Autopilot {
 public:
  Autopilot(platform::Device& device, int index, GameMode mode) : device_(device), index_(index), mode_(mode), rounds_(device, index, mode) {}

  // In the room, with the map loaded and the incoming queue running again.
  bool InMap();
  // Called before every simulation step.
  void Act();
  // Lifts every finger, as a person does before leaving the match.
  void LetGo() {
    Release();
    rounds_.LetGo();
  }

  struct Aim {
    bool hasTarget = false;
    platform::Vec3 moveDirection{0.f};  // world, along the path
    float yawError = 0.f;               // degrees to turn right
    bool inSight = false;
    float distance = 0.f;
    float pitchError = 0.f;  // degrees, in the look finger's vertical sense
    bool holdStill = false;  // an objective keeps the person where it stands
    // Walking to an objective instead of toward the enemy; `arrived` lets go of the stick.
    bool objective = false;
    bool arrived = false;
  };

 private:
  void ChooseTeam();
  Aim Look();
  // Where to push from `from` to walk toward `place`: to the next corner of a path planned to it.
  platform::Vec3 WayToward(const platform::Vec3& from, const platform::Vec3& place);
  // Whether nothing but the two characters stands between the eyes and the target's chest.
  bool Sees(const platform::Vec3& eye, const platform::Vec3& chest, const platform::GameObject& me, platform::GameObject& target);
  Aim Toward(const ObjectiveGoal& goal, Aim aim);
  void Drive(const Aim& aim);
  void Release();

  platform::Device& device_;
  int index_;
  GameMode mode_;
  RoundObjective rounds_;
  bool teamChosen_ = false;
  bool stickDown_ = false, lookDown_ = false, fireDown_ = false;
  platform::Vec2 lookFinger_{0.f};
  float lastYaw_ = 0.f;
  float lastPixels_ = 0.f;
  float degreesPerPixel_ = 0.05f;
  PickUpKeys pickUpKeys_;
  // The path last planned, kept for a short while as a person keeps a way in mind.
  struct Way {
    bool planned = false;
    bool hasCorner = false;  // false: no path, straight at the place
    platform::Vec3 from{0.f}, place{0.f}, corner{0.f};
    double at = 0.0;
  };
  Way way_;
  // What the eyes last found about the target, kept for a moment as a person's glance is.
  struct Sight {
    platform::Ref<platform::GameObject> target;
    bool inSight = false;
    double at = 0.0;
  };
  Sight sight_;
};

}  // namespace runner
