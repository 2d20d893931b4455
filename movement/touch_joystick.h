#pragma once
// The on-screen movement stick: a back image with a knob. The finger that presses the back image
// holds the stick until it lifts; its position over the back image becomes a vector of length at
// most 1 that the character's legs read through the movement input record.
#include "movement/touch_control.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "platform/input/pointer_target.h"
#include "platform/presentation/color.h"

// An image's tint as it cross-fades; presentation state that tests and tools read.
struct zt_TintFade {
  platform::Color from = platform::Color::White();
  platform::Color to = platform::Color::White();
  float duration = 0.f;
  float elapsed = 0.f;
  bool ignoreTimeScale = false;

  platform::Color current() const { return duration <= 0.f ? to : platform::LerpColor(from, to, elapsed / duration); }
  void Start(const platform::Color& target, float seconds, bool unscaled);
  void Advance(float scaledDt, float unscaledDt);
};

struct zt_StickImage {
  platform::Vec2 anchoredPosition{0.f};  // from the back image's centre, pixels
  zt_TintFade tint;
};

namespace zt_StickMath {
// The stick vector (x, 0, z) for a point given relative to the back image's bottom-left corner:
// the centre is zero and the rim is length 1; beyond the rim the vector is normalised.
platform::Vec3 InputVector(platform::Vec2 localPoint, platform::Vec2 backSize);
// Where the knob sits for that vector, from the back image's centre.
platform::Vec2 KnobPosition(const platform::Vec3& input, platform::Vec2 backSize, float edgeWidth);
}  // namespace zt_StickMath

class zt_Joystick : public platform::Component, public zt_IPointerHandler {
 public:
  static constexpr int kNoFinger = -2;

  // The knob; the stick does not work without one.
  zt_StickImage* StickRect = nullptr;
  float EdgeWidth = 0.5f;
  platform::Color NormalColor = platform::Color::White();
  platform::Color PressColor = platform::Color::White();
  float Duration = 1.f;
  bool SmoothReturn = true;

  int lastId = kNoFinger;
  zt_StickImage* stickImage = nullptr;
  zt_StickImage* backImage = nullptr;
  platform::Vec3 _inputVector{0.f};

  float Horizontal() const { return _inputVector.x; }
  float Vertical() const { return _inputVector.z; }
  platform::Vec3 InputVector() const { return _inputVector; }

  // The back image's own image and the knob it carries.
  zt_StickImage BackImage;
  zt_StickImage Knob;

  void Start() override;
  void Update() override;
  // A stick taken off the screen while held lets go, so the legs do not keep walking.
  void OnDisable() override;
  void OnPointerDown(const platform::PointerEvent& event) override;
  void OnDrag(const platform::PointerEvent& event) override;
  void OnPointerUp(const platform::PointerEvent& event) override;

 private:
  void Fade(const platform::Color& target, float seconds, bool unscaled);
  void Publish();
  const platform::ScreenRect* BackRect() const;
};
