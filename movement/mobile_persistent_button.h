#pragma once
// A button that slides with the finger within a radius of its home and snaps back on release (the
// fire button, so a thumb can keep shooting while it drifts).
#include "movement/touch_control.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace QUOR::Mobile {

class zt_PersitentButton : public platform::Component, public zt_IPointerHandler {
 public:
  bool Clamped = true;
  float ClampArea = 100.f;  // screen pixels

  // Where the button is: its position relative to its anchor, and on the screen (the centre of
  // its control's rectangle, which moves with it so the finger keeps finding it).
  platform::Vec2 anchoredPosition{0.f};
  platform::Vec3 position() const;
  void SetPosition(const platform::Vec3& screen);

  platform::Vec2 defaultPosition{0.f};
  platform::Vec3 defaultRawPosition{0.f};
  int touchID = -1;
  bool init = false;

  void Start() override;
  void OnPointerDown(const platform::PointerEvent& event) override;
  void OnDrag(const platform::PointerEvent& event) override;
  void OnPointerUp(const platform::PointerEvent& event) override;
};

}  // namespace QUOR::Mobile
