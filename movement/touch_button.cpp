#include "movement/touch_button.h"

#include "platform/core/game_object.h"
#include "platform/input/pointer_target.h"

void zt_TouchButton::OnPointerDown(const platform::PointerEvent& event) {
  // The first finger owns the press; a second finger on the same button changes nothing.
  if (pointer_ != kNone) return;
  pointer_ = event.pointerId;
  onPress.Fire();
}

void zt_TouchButton::OnPointerUp(const platform::PointerEvent& event) {
  if (event.pointerId != pointer_) return;
  pointer_ = kNone;
  onRelease.Fire();
  const auto* target = GetComponent<platform::PointerTarget>();
  if (target && target->rect.Contains(event.position)) onClick.Fire();
}

void zt_TouchButton::OnDisable() {
  if (pointer_ == kNone) return;
  pointer_ = kNone;
  onRelease.Fire();
}
