#pragma once
// Marks a finger as resting on a control while it is pressed on it, so the view turn leaves it
// alone. Sits beside the control's target (zt_TouchControl) on every on-screen control.
#include "movement/touch_control.h"
#include "platform/core/component.h"

class zt_TouchBloquer : public platform::Component, public zt_IPointerHandler {
 public:
  void OnPointerDown(const platform::PointerEvent& event) override;
  void OnPointerUp(const platform::PointerEvent& event) override;
};
