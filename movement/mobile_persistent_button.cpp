/*
 * Drags a control's rectangle after the finger and puts it back on release. Start records the home
 * position, OnDrag moves the rectangle through SetPosition, and OnPointerUp returns it. Until
 * Start has run, the pointer handlers do nothing.
 */
#include "movement/mobile_persistent_button.h"

#include "platform/core/game_object.h"
#include "platform/input/pointer_target.h"

namespace QUOR::Mobile {

platform::Vec3 zt_PersitentButton::position() const {
  const auto* target = GetComponent<platform::PointerTarget>();
  if (!target) return platform::Vec3(0.f);
  const platform::Vec2 c = target->rect.center();
  return {c.x, c.y, 0.f};
}

void zt_PersitentButton::SetPosition(const platform::Vec3& screen) {
  auto* target = GetComponent<platform::PointerTarget>();
  if (!target) return;
  const platform::Vec2 shift = platform::Vec2(screen.x, screen.y) - target->rect.center();
  target->rect.x += shift.x;
  target->rect.y += shift.y;
  anchoredPosition += shift;
}

void zt_PersitentButton::Start() {
  defaultPosition = anchoredPosition;
  defaultRawPosition = position();
  init = true;
}

void zt_PersitentButton::OnPointerDown(const platform::PointerEvent& event) {
  if (!init) return;
  touchID = event.pointerId;
}

void zt_PersitentButton::OnDrag(const platform::PointerEvent& event) {
  if (!init) return;
  const platform::Vec3 pointer(event.position.x, event.position.y, 0.f);
  // A pointer beyond the radius is ignored, not pulled to the edge: with ClampArea 100, a finger
  // 120 away leaves the button where it last was.
  if (Clamped && platform::Distance(pointer, defaultRawPosition) > ClampArea) return;
  SetPosition(pointer);
}

void zt_PersitentButton::OnPointerUp(const platform::PointerEvent& /*event*/) {
  if (!init) return;
  SetPosition(defaultRawPosition);
  // Restores the exact saved value, free of rounding left by the summed shifts.
  anchoredPosition = defaultPosition;
}

}  // namespace QUOR::Mobile
