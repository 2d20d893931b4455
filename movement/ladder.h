#pragma once
// A ladder in the map: three points a character is carried to (0 at the foot, 1 part-way up, 2 on
// the top it leads to) and two triggers, "BottomTrigger" and "TopTrigger", whose entry by a
// character starts or ends a climb (zt_FirstPersonController decides which).
//
// The ladder's object stands at its foot facing the wall it leans on; climbing moves along its up
// axis.
#include <array>

#include "match/map_data.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "platform/physics/collider.h"

class zt_Ladder : public platform::Component {
 public:
  static constexpr const char* kTopTriggerName = "TopTrigger";
  static constexpr const char* kBottomTriggerName = "BottomTrigger";
  // After a climb ends at the top or by a jump, the ladder ignores characters this long, so the
  // one who just left is not taken back at once.
  static constexpr float kReuseSeconds = 1.5f;

  std::array<platform::Ref<platform::GameObject>, 3> Points;
  platform::Ref<platform::Collider> TopCollider;
  platform::Ref<platform::Collider> BottomCollider;
  bool HasPending = false;  // a scripted move to Points[CurrentPoint] is wanted
  int CurrentPoint = 0;
  platform::Ref<platform::Collider> InsertionPoint;  // the trigger last entered
  // Never used yet: usable from the first frame.
  float LastTime = -1.0e6f;

  bool CanUse() const;
  void SetToTop();
  void ToBottom();
  void ToMiddle();
  void JumpOut();
  // Where Points[CurrentPoint] is; the ladder's own position when that point is gone.
  platform::Vec3 GetCurrent() const;
  platform::Vec3 ClimbDirection() const { return transform().up(); }
  // Horizontal, away from the wall.
  platform::Vec3 AwayDirection() const;

  void Awake() override;

  // Gives a placed ladder object (at the foot, turned to face the wall) its points and triggers
  // for a ladder `height` high, and the component.
  static zt_Ladder& Equip(platform::GameObject& ladder, const MapLadder& record);

 private:
  float Now() const;
};
