#pragma once
// An on-screen button as the touch interface binds it: the press and the release of the finger,
// and a click when the finger lifts over the button (a finger slid off first cancels the click,
// as on a phone's interface).
#include "movement/touch_control.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"

class zt_TouchButton : public platform::Component, public zt_IPointerHandler {
 public:
  platform::Multicast<> onPress;
  platform::Multicast<> onRelease;
  platform::Multicast<> onClick;

  bool isPressed() const { return pointer_ != kNone; }

  void OnPointerDown(const platform::PointerEvent& event) override;
  void OnPointerUp(const platform::PointerEvent& event) override;
  // A button taken away under a finger counts as released, so a held fire button cannot stick.
  void OnDisable() override;

 private:
  static constexpr int kNone = -1000;
  int pointer_ = kNone;
};
