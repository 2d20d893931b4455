#pragma once
// An on-screen control that takes pointers: the movement stick, the fire and aim buttons. A finger
// that comes down inside the control's rectangle belongs to it for the finger's whole life, even
// when it slides off, as a phone's interface event system does; such a finger is not free for the
// view turn. The input service finds active, enabled targets in the scene at the moment a finger
// comes down, so a target needs no registration.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

// A screen rectangle in pixels, origin at the bottom-left corner of the screen, y up. The left and
// bottom edges are inside, the right and top edges are not, so two touching controls never both
// claim a point on their shared edge.
struct ScreenRect {
  float x = 0.f;
  float y = 0.f;
  float width = 0.f;
  float height = 0.f;

  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  bool operator==(const ScreenRect&) const = default;
};

struct PointerEvent {
  int pointerId = 0;      // the finger identifier; kMousePointerId for the left mouse button
  Vec2 position{0.f};     // where the pointer is now
  Vec2 delta{0.f};        // movement since the last frame
  Vec2 pressPosition{0.f};  // where it came down
};

inline constexpr int kMousePointerId = -1;

class PointerTarget : public Component {
 public:
  ScreenRect rect;
  // Higher is on top. Among equal orders the target created later is on top, as later siblings of an
  // interface draw over earlier ones.
  int sortOrder = 0;

  virtual void OnPointerDown(const PointerEvent& /*event*/) {}
  // Only in frames where the pointer moved.
  virtual void OnDrag(const PointerEvent& /*event*/) {}
  // The pointer lifted, or the system cancelled the touch.
  virtual void OnPointerUp(const PointerEvent& /*event*/) {}

  // Pointers that came down on this target and have not lifted yet.
  int pressedCount() const { return pressedCount_; }

 private:
  friend class Input;
  int pressedCount_ = 0;
};

}  // namespace platform
