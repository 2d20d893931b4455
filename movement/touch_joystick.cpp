/*
 * A press claims the stick for one finger through lastId, and drags from that finger become a
 * vector that moves the knob and goes to the movement input record. Lifting the finger, or
 * disabling the stick while held, frees lastId, centres the knob and publishes zero. The tint
 * fades run beside this: press and release start them, and Update advances them.
 */
#include "movement/touch_joystick.h"

#include <glm/geometric.hpp>

#include "movement/movement_input.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"

void zt_TintFade::Start(const platform::Color& target, float seconds, bool unscaled) {
  // The shown colour is read before the other fields change, because current() depends on them. A
  // fade interrupted halfway goes on from its halfway colour instead of jumping.
  from = current();
  to = target;
  duration = seconds;
  elapsed = 0.f;
  ignoreTimeScale = unscaled;
}

void zt_TintFade::Advance(float scaledDt, float unscaledDt) {
  if (elapsed >= duration) return;
  elapsed += ignoreTimeScale ? unscaledDt : scaledDt;
  // Stopping at the duration keeps the ratio in current() from passing 1.
  if (elapsed > duration) elapsed = duration;
}

namespace zt_StickMath {

// On a 200 x 200 back image, the point (150, 100) gives (0.5, 0, 0). The corner (200, 200) first
// gives (1, 0, 1), of length 1.41, and is cut to about (0.71, 0, 0.71), so diagonals are no
// faster. Both sides of backSize must be nonzero, which OnDrag checks first.
platform::Vec3 InputVector(platform::Vec2 localPoint, platform::Vec2 backSize) {
  const platform::Vec2 uv = localPoint / backSize;
  platform::Vec3 v(2.f * uv.x - 1.f, 0.f, 2.f * uv.y - 1.f);
  const float length = glm::length(v);
  if (length > 1.f) v = length > 1e-5f ? v / length : platform::Vec3(0.f);
  return v;
}

// With an edgeWidth of 0.5 and a back image 260 wide, a full push right puts the knob 130 pixels
// from the centre, on the rim.
platform::Vec2 KnobPosition(const platform::Vec3& input, platform::Vec2 backSize, float edgeWidth) {
  return {input.x * backSize.x * edgeWidth, input.z * backSize.y * edgeWidth};
}

}  // namespace zt_StickMath

const platform::ScreenRect* zt_Joystick::BackRect() const {
  const auto* target = GetComponent<platform::PointerTarget>();
  return target ? &target->rect : nullptr;
}

void zt_Joystick::Start() {
  if (!StickRect) {
    device().log().Error("Please add the stick for joystick work!.");
    SetEnabled(false);
    return;
  }
  backImage = &BackImage;
  stickImage = StickRect;
  Fade(NormalColor, 0.1f, false);
}

void zt_Joystick::Update() {
  const auto& time = device().time();
  if (backImage) backImage->tint.Advance(time.deltaTime, time.unscaledDeltaTime);
  if (stickImage) stickImage->tint.Advance(time.deltaTime, time.unscaledDeltaTime);
}

void zt_Joystick::OnDisable() {
  // A stick nobody holds publishes nothing here, leaving the movement record as it is.
  if (lastId == kNoFinger) return;
  lastId = kNoFinger;
  if (StickRect) StickRect->anchoredPosition = platform::Vec2(0.f);
  _inputVector = platform::Vec3(0.f);
  Publish();
}

void zt_Joystick::Fade(const platform::Color& target, float seconds, bool unscaled) {
  if (backImage) backImage->tint.Start(target, seconds, unscaled);
  if (stickImage) stickImage->tint.Start(target, seconds, unscaled);
}

void zt_Joystick::Publish() {
  zt_MovementInput::Of(device()).SetStick({_inputVector.x, _inputVector.z});
}

void zt_Joystick::OnPointerDown(const platform::PointerEvent& event) {
  // A second finger cannot take over a held stick.
  if (lastId != kNoFinger || !StickRect) return;
  lastId = event.pointerId;
  // lastId must be set by now, since OnDrag ignores other fingers. The call makes the press itself
  // steer, before the finger has moved.
  OnDrag(event);
  Fade(PressColor, Duration, true);
}

void zt_Joystick::OnDrag(const platform::PointerEvent& event) {
  if (event.pointerId != lastId || !StickRect) return;
  const platform::ScreenRect* back = BackRect();
  // A back image of no size has no inside to map the finger into.
  if (!back || back->width <= 0.f || back->height <= 0.f) return;
  const platform::Vec2 local = event.position - platform::Vec2(back->x, back->y);
  _inputVector = zt_StickMath::InputVector(local, back->size());
  StickRect->anchoredPosition = zt_StickMath::KnobPosition(_inputVector, back->size(), EdgeWidth);
  Publish();
}

void zt_Joystick::OnPointerUp(const platform::PointerEvent& event) {
  if (event.pointerId != lastId) return;
  lastId = kNoFinger;
  if (StickRect) StickRect->anchoredPosition = platform::Vec2(0.f);
  _inputVector = platform::Vec3(0.f);
  Publish();
  Fade(NormalColor, Duration, true);
}
