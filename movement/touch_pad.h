#pragma once
// Turns the movement of the one finger that rests on no control into look input: pixels moved in
// the last frame, scaled by sensitivity and frame time when the view asks for it.
#include <cstdint>

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "runtime/managed_behaviour.h"

namespace zt_TouchLook {
// The free finger's movement this frame: its delta while it moves, zero in any other phase.
platform::Vec2 FingerMovement(const platform::Touch& touch);
// Pixels this frame × sensitivity × frame time.
platform::Vec2 ScaleInput(platform::Vec2 pixels, float sensitivity, float frameTime);
}  // namespace zt_TouchLook

class zt_TouchPad : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  static zt_TouchPad* Instance();

  float Horizontal = 0.f;
  float Vertical = 0.f;
  platform::Touch m_Touch;
  int m_TouchID = -1;

  // The frame's tick runs once however many readers ask: the dispatcher's call and a view that
  // reads before it come to the same values.
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Input; }
  void OnUpdate() override;
  void Refresh();
  platform::Vec2 GetInput(float sensitivity) const;

  void Awake() override;

 private:
  std::int64_t tickedFrame_ = -1;
};
