#pragma once
// The device's keyboard, mouse, touch screen and screen size. Tests and the match runner's autopilot
// inject what a person does; the game reads it during the frame the engine's way.
//
// Frame order: everything injected between two Ticks waits in a queue and is applied at the start
// of the next frame, in the services' BeforeFrame (install the input service after the networking
// client, so network delivery comes first). From then until the next frame's start the state stays
// the same: every physics step, Update and LateUpdate of the frame read the same keys, axes and
// touches. Pointer events on controls are delivered in the same BeforeFrame, once the frame's state
// is in place, before any component updates.
//
// Each key, mouse button and finger changes state at most once per frame, so a tap shorter than a
// frame is still seen: a press and a release injected before the same Tick give a press in that frame
// and a release in the next; a touch that begins and ends before the same Tick is reported Began,
// then Ended. Injected events beyond the first change wait for the next frame in order.
#include <bitset>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/device_service.h"
#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "platform/input/key_code.h"
#include "platform/input/pointer_target.h"

namespace platform {

class Device;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
std::string_view TouchPhaseName(TouchPhase phase);

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0.f};       // pixels, origin at the bottom-left corner, y up
  Vec2 deltaPosition{0.f};  // movement since the last frame; zero in the frame it began
  Vec2 startPosition{0.f};
  // The control this finger came down on; null for a free finger, and null again once that control
  // is destroyed (the finger still is not free: it was put down on a control).
  Ref<PointerTarget> target;
  bool captured = false;

  bool isFree() const { return !captured; }
};

// A named axis read by GetAxis. Key axes move toward -1, 0 or +1 at `sensitivity` units per second
// and fall back to 0 at `gravity` units per second; with `snap` a reversal starts from 0. Mouse axes
// are the pointer's movement in the last frame, in pixels, times `mouseScale`.
struct AxisDefinition {
  enum class Source { Keys, MouseX, MouseY };
  std::string name;
  Source source = Source::Keys;
  std::vector<KeyCode> positive;
  std::vector<KeyCode> negative;
  float sensitivity = 3.f;
  float gravity = 3.f;
  bool snap = true;
  float mouseScale = 0.1f;
};

class Input : public DeviceService {
 public:
  static constexpr int kDefaultScreenWidth = 1280;
  static constexpr int kDefaultScreenHeight = 720;
  static constexpr int kMouseButtonCount = 7;

  // Defines "Horizontal" (A/D and the side arrows), "Vertical" (S/W and the up/down arrows),
  // "Mouse X" and "Mouse Y".
  explicit Input(Device& device);

  // The device's input service, installed on first use when the device has none.
  static Input& Of(Device& device);
  static Input& Current();

  // ---- Injection: applied at the start of the next frame. Nonsense (a key code out of range, a
  // negative finger identifier, an undefined axis) throws std::invalid_argument at once.
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  // Holds an axis at `value` (raw and smoothed alike, as a stick would) until ClearAxis.
  void SetAxis(std::string_view name, float value);
  void ClearAxis(std::string_view name);
  void SetMousePosition(Vec2 position);
  void MoveMouse(Vec2 delta);  // relative to where the queued moves leave the pointer
  // 0 left, 1 right, 2 middle.
  void MouseButton(int button, bool down);
  void PressMouseButton(int button) { MouseButton(button, true); }
  void ReleaseMouseButton(int button) { MouseButton(button, false); }
  void BeginTouch(int fingerId, Vec2 position);
  void MoveTouch(int fingerId, Vec2 position);
  void EndTouch(int fingerId);
  void EndTouch(int fingerId, Vec2 position);
  void CancelTouch(int fingerId);
  // Takes effect at once: it is the device's configuration, not a person's action.
  void SetScreenSize(int width, int height);
  // Adds an axis or replaces the one of the same name.
  void DefineAxis(AxisDefinition axis);

  // ---- Reading, during a frame.
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool anyKey() const;      // a key or mouse button is held
  bool anyKeyDown() const;  // a key or mouse button went down this frame
  // An undefined axis reads 0 and logs an error naming it, once per name.
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 mousePosition() const { return mousePosition_; }
  Vec2 mouseDelta() const { return mouseDelta_; }

  // Fingers on the screen this frame, in the order they came down; an ended or cancelled finger is
  // listed in the one frame that reports it.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Valid until the next frame starts. Throws std::out_of_range outside [0, touchCount).
  const Touch& GetTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* FindTouch(int fingerId) const;
  std::vector<Touch> FreeTouches() const;

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  // Whether the game holds the pointer (desktop view turning); set by the game, read at once.
  bool cursorLocked() const { return cursorLocked_; }
  void SetCursorLocked(bool locked) { cursorLocked_ = locked; }

  void BeforeFrame() override;

 private:
  enum class EventKind { KeyPress, KeyRelease, MouseDown, MouseUp, MousePosition, TouchBegin, TouchMove, TouchEnd, TouchCancel };
  struct Event {
    EventKind kind;
    int code = 0;  // key code, mouse button or finger identifier
    Vec2 position{0.f};
    bool hasPosition = false;
  };
  struct AxisState {
    AxisDefinition definition;
    float value = 0.f;
    float raw = 0.f;
    std::optional<float> injected;
  };
  struct LiveTouch {
    Touch touch;
    Vec2 frameStart{0.f};
    bool moved = false;
    bool beganNow = false;
    std::optional<TouchPhase> ending;
  };

  void Queue(Event event) { pending_.push_back(event); }
  void ApplyEvents();
  void UpdateTouchPhases();
  void UpdateAxes(float dt);
  void RoutePointers();
  const AxisState* FindAxis(std::string_view name) const;
  AxisState* FindAxis(std::string_view name);
  LiveTouch* FindLive(int fingerId);
  PointerTarget* HitTest(Vec2 position) const;
  static void CheckKey(KeyCode key);
  static void CheckButton(int button);
  static void CheckFinger(int fingerId);

  Device& device_;
  std::vector<Event> pending_;
  std::vector<Event> carried_;  // events beyond the first change of a key, button or finger
  Vec2 queuedMousePosition_{0.f};  // where the queued moves leave the pointer, for MoveMouse

  std::bitset<kKeyCodeLimit> keysHeld_, keysDown_, keysUp_;
  std::bitset<kMouseButtonCount> buttonsHeld_, buttonsDown_, buttonsUp_;
  Vec2 mousePosition_{0.f};
  Vec2 mouseDelta_{0.f};
  Vec2 mousePressPosition_{0.f};
  Ref<PointerTarget> mouseTarget_;
  bool mouseCaptured_ = false;

  std::vector<LiveTouch> live_;
  std::vector<Touch> touches_;
  std::vector<AxisState> axes_;
  mutable std::set<std::string, std::less<>> reportedAxes_;
  int screenWidth_ = kDefaultScreenWidth;
  int screenHeight_ = kDefaultScreenHeight;
  bool cursorLocked_ = false;
};

}  // namespace platform
