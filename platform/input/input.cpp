/*
 * Collects injected input in a queue and turns it, once a frame, into the state the game reads and
 * the pointer callbacks controls receive. The injection methods check their arguments and append
 * to pending_, while axis holds and the screen size are stored directly. BeforeFrame then clears
 * the one-frame flags, applies the queue, settles touch phases, mouse movement and axes, and
 * routes pointers last, in that order because later steps read what earlier ones wrote. A second
 * change of the same key, button or finger goes to carried_, which is replayed ahead of newer
 * events in the next frame.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/device.h"

namespace platform {

std::string_view TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  return "?";
}

// Fields left out here keep the defaults of AxisDefinition, so both key axes move at 3 units per
// second and snap on reversal.
Input::Input(Device& device) : device_(device) {
  DefineAxis({.name = "Horizontal", .positive = {KeyCode::D, KeyCode::RightArrow}, .negative = {KeyCode::A, KeyCode::LeftArrow}});
  DefineAxis({.name = "Vertical", .positive = {KeyCode::W, KeyCode::UpArrow}, .negative = {KeyCode::S, KeyCode::DownArrow}});
  DefineAxis({.name = "Mouse X", .source = AxisDefinition::Source::MouseX});
  DefineAxis({.name = "Mouse Y", .source = AxisDefinition::Source::MouseY});
}

Input& Input::Of(Device& device) {
  if (Input* input = device.Find<Input>()) return *input;
  return device.Install(std::make_unique<Input>(device));
}

Input& Input::Current() { return Of(Device::Current()); }

// ---- Injection

void Input::CheckKey(KeyCode key) {
  // The code later indexes the key bitsets unchecked in ApplyEvents, so it must be refused here,
  // before it is queued. Zero is refused too.
  const int code = static_cast<int>(key);
  if (code <= 0 || code >= kKeyCodeLimit)
    throw std::invalid_argument("key code " + std::to_string(code) + " is not a key (1.." + std::to_string(kKeyCodeLimit - 1) + ")");
}

void Input::CheckButton(int button) {
  if (button < 0 || button >= kMouseButtonCount)
    throw std::invalid_argument("mouse button " + std::to_string(button) + " does not exist (0.." + std::to_string(kMouseButtonCount - 1) + ")");
}

void Input::CheckFinger(int fingerId) {
  // There is no upper limit, because fingers are found by searching for their identifier and not
  // by indexing.
  if (fingerId < 0) throw std::invalid_argument("finger identifier " + std::to_string(fingerId) + " is negative");
}

void Input::PressKey(KeyCode key) {
  CheckKey(key);
  Queue({EventKind::KeyPress, static_cast<int>(key)});
}

void Input::ReleaseKey(KeyCode key) {
  CheckKey(key);
  Queue({EventKind::KeyRelease, static_cast<int>(key)});
}

void Input::SetAxis(std::string_view name, float value) {
  AxisState* axis = FindAxis(name);
  if (!axis) throw std::invalid_argument("input axis '" + std::string(name) + "' is not defined");
  // An axis is a held value rather than an event, so it is not queued: the frame's axis update picks
  // it up, which is the same "next frame" as the queued events.
  axis->injected = value;
}

void Input::ClearAxis(std::string_view name) {
  AxisState* axis = FindAxis(name);
  if (!axis) throw std::invalid_argument("input axis '" + std::string(name) + "' is not defined");
  // The source takes over again at the next axis update. A key axis continues from the held value:
  // released from 1 with no key down, it falls back at its gravity.
  axis->injected.reset();
}

void Input::SetMousePosition(Vec2 position) {
  // Updated at once, while mousePosition_ waits for the frame. Two moves by (5,0) from the origin
  // thus queue (5,0) and then (10,0).
  queuedMousePosition_ = position;
  Queue({EventKind::MousePosition, 0, position, true});
}

void Input::MoveMouse(Vec2 delta) { SetMousePosition(queuedMousePosition_ + delta); }

void Input::MouseButton(int button, bool down) {
  CheckButton(button);
  Queue({down ? EventKind::MouseDown : EventKind::MouseUp, button});
}

void Input::BeginTouch(int fingerId, Vec2 position) {
  CheckFinger(fingerId);
  Queue({EventKind::TouchBegin, fingerId, position, true});
}

void Input::MoveTouch(int fingerId, Vec2 position) {
  CheckFinger(fingerId);
  Queue({EventKind::TouchMove, fingerId, position, true});
}

void Input::EndTouch(int fingerId) {
  CheckFinger(fingerId);
  // Without a position the finger lifts where it was last seen, as hasPosition stays false.
  Queue({EventKind::TouchEnd, fingerId});
}

void Input::EndTouch(int fingerId, Vec2 position) {
  CheckFinger(fingerId);
  Queue({EventKind::TouchEnd, fingerId, position, true});
}

void Input::CancelTouch(int fingerId) {
  CheckFinger(fingerId);
  Queue({EventKind::TouchCancel, fingerId});
}

void Input::SetScreenSize(int width, int height) {
  // Both sides are checked before either is stored, so a throw leaves the old size whole.
  if (width <= 0 || height <= 0)
    throw std::invalid_argument("screen size " + std::to_string(width) + "x" + std::to_string(height) + " must be positive");
  screenWidth_ = width;
  screenHeight_ = height;
}

void Input::DefineAxis(AxisDefinition axis) {
  if (axis.name.empty()) throw std::invalid_argument("an input axis needs a name");
  // All checks come before the first change, so a bad definition leaves the existing axes as they
  // were.
  for (KeyCode k : axis.positive) CheckKey(k);
  for (KeyCode k : axis.negative) CheckKey(k);
  // Replacing builds a fresh state: the smoothed value restarts at 0 and a hold set by SetAxis is
  // dropped.
  if (AxisState* existing = FindAxis(axis.name)) {
    *existing = AxisState{std::move(axis)};
    return;
  }
  axes_.push_back(AxisState{std::move(axis)});
}

// ---- Reading

namespace {
// Reading is more lenient than injecting: a code out of range reads as not pressed instead of
// throwing. The getters test this first so that the bitset is not indexed outside its size.
bool InRange(KeyCode key) {
  const int code = static_cast<int>(key);
  return code > 0 && code < kKeyCodeLimit;
}
bool InRange(int button) { return button >= 0 && button < Input::kMouseButtonCount; }
}  // namespace

bool Input::GetKey(KeyCode key) const { return InRange(key) && keysHeld_[static_cast<std::size_t>(key)]; }
bool Input::GetKeyDown(KeyCode key) const { return InRange(key) && keysDown_[static_cast<std::size_t>(key)]; }
bool Input::GetKeyUp(KeyCode key) const { return InRange(key) && keysUp_[static_cast<std::size_t>(key)]; }
bool Input::anyKey() const { return keysHeld_.any() || buttonsHeld_.any(); }
bool Input::anyKeyDown() const { return keysDown_.any() || buttonsDown_.any(); }
bool Input::GetMouseButton(int button) const { return InRange(button) && buttonsHeld_[static_cast<std::size_t>(button)]; }
bool Input::GetMouseButtonDown(int button) const { return InRange(button) && buttonsDown_[static_cast<std::size_t>(button)]; }
bool Input::GetMouseButtonUp(int button) const { return InRange(button) && buttonsUp_[static_cast<std::size_t>(button)]; }

float Input::GetAxis(std::string_view name) const {
  if (const AxisState* axis = FindAxis(name)) return axis->value;
  // emplace reports true just for a name not yet in the set, so a read repeated every frame logs
  // once. GetAxisRaw shares the set, so a name reported by one is not reported again by the other.
  if (reportedAxes_.emplace(name).second) device_.log().Error("Input axis '" + std::string(name) + "' is not defined.");
  return 0.f;
}

float Input::GetAxisRaw(std::string_view name) const {
  if (const AxisState* axis = FindAxis(name)) return axis->raw;
  if (reportedAxes_.emplace(name).second) device_.log().Error("Input axis '" + std::string(name) + "' is not defined.");
  return 0.f;
}

const Touch& Input::GetTouch(int index) const {
  if (index < 0 || index >= touchCount())
    throw std::out_of_range("touch index " + std::to_string(index) + " is outside the " + std::to_string(touchCount()) + " touches of this frame");
  return touches_[static_cast<std::size_t>(index)];
}

// The pointer leads into touches_, which is refilled every frame, so it must not be kept across
// frames.
const Touch* Input::FindTouch(int fingerId) const {
  for (const Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

std::vector<Touch> Input::FreeTouches() const {
  std::vector<Touch> out;
  for (const Touch& t : touches_)
    if (t.isFree()) out.push_back(t);
  return out;
}

// The result points into axes_, so defining a new axis may invalidate it.
const Input::AxisState* Input::FindAxis(std::string_view name) const {
  for (const AxisState& a : axes_)
    if (a.definition.name == name) return &a;
  return nullptr;
}

Input::AxisState* Input::FindAxis(std::string_view name) {
  // The cast is sound because this overload runs on a non-const object; it exists to share one
  // search.
  return const_cast<AxisState*>(std::as_const(*this).FindAxis(name));
}

Input::LiveTouch* Input::FindLive(int fingerId) {
  for (LiveTouch& t : live_)
    if (t.touch.fingerId == fingerId) return &t;
  return nullptr;
}

// ---- The frame

void Input::BeforeFrame() {
  // Down and up flags last one frame; the held sets carry over untouched.
  keysDown_.reset();
  keysUp_.reset();
  buttonsDown_.reset();
  buttonsUp_.reset();
  // A finger reported as lifted last frame is gone now.
  std::erase_if(live_, [](const LiveTouch& t) { return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled; });
  for (LiveTouch& t : live_) {
    // The baseline for this frame's deltaPosition, taken before the events move the finger.
    t.frameStart = t.touch.position;
    t.moved = false;
    t.beganNow = false;
  }
  // Taken before the events apply, so several queued moves add up to one delta: from (0,0) by way
  // of (5,0) to (3,4) gives (3,4).
  const Vec2 mouseAtStart = mousePosition_;

  ApplyEvents();
  UpdateTouchPhases();
  mouseDelta_ = mousePosition_ - mouseAtStart;
  // Must follow the line that sets mouseDelta_, which the mouse axes read.
  UpdateAxes(device_.time().unscaledDeltaTime);
  RoutePointers();
}

void Input::ApplyEvents() {
  // Carried events go first, since they were injected before the pending ones. They are moved out
  // because the loop below fills carried_ again.
  std::vector<Event> batch = std::move(carried_);
  carried_.clear();
  batch.insert(batch.end(), pending_.begin(), pending_.end());
  pending_.clear();

  std::set<int> changedKeys, changedButtons, changedFingers;
  for (const Event& e : batch) {
    switch (e.kind) {
      case EventKind::KeyPress:
      case EventKind::KeyRelease: {
        // Once a key has changed, its later events all wait, which keeps their order. Press,
        // release, press in one batch shows as a press, a release and a press over three frames.
        if (changedKeys.contains(e.code)) {
          carried_.push_back(e);
          break;
        }
        const bool down = e.kind == EventKind::KeyPress;
        const auto bit = static_cast<std::size_t>(e.code);
        // Such an event does not count as the frame's change either, so a release queued behind a
        // needless press still applies in this frame.
        if (keysHeld_[bit] == down) break;  // pressing a held key or releasing a free one changes nothing
        keysHeld_[bit] = down;
        (down ? keysDown_ : keysUp_)[bit] = true;
        changedKeys.insert(e.code);
        break;
      }
      case EventKind::MouseDown:
      case EventKind::MouseUp: {
        // Buttons follow the key rules with a set of their own, since a button number may equal a
        // key code and must not block it.
        if (changedButtons.contains(e.code)) {
          carried_.push_back(e);
          break;
        }
        const bool down = e.kind == EventKind::MouseDown;
        const auto bit = static_cast<std::size_t>(e.code);
        if (buttonsHeld_[bit] == down) break;
        buttonsHeld_[bit] = down;
        (down ? buttonsDown_ : buttonsUp_)[bit] = true;
        changedButtons.insert(e.code);
        break;
      }
      case EventKind::MousePosition:
        // Moves are not carried over: the last position in the batch stands.
        mousePosition_ = e.position;
        break;
      case EventKind::TouchBegin: {
        // A finger that lifts and comes down again in one batch waits here; by the next frame
        // BeforeFrame has erased its old entry, so the new touch is accepted.
        if (changedFingers.contains(e.code)) {
          carried_.push_back(e);
          break;
        }
        // Keeps live_ to one entry per finger identifier, which FindLive relies on.
        if (FindLive(e.code)) {
          device_.log().Warning("Input: finger " + std::to_string(e.code) + " came down while already on the screen; ignored.");
          break;
        }
        LiveTouch t;
        t.touch.fingerId = e.code;
        t.touch.position = t.touch.startPosition = t.frameStart = e.position;
        t.beganNow = true;
        live_.push_back(t);
        changedFingers.insert(e.code);
        break;
      }
      case EventKind::TouchMove:
      case EventKind::TouchEnd:
      case EventKind::TouchCancel: {
        // A finger that came down or lifted in this frame shows that first; what follows waits.
        if (changedFingers.contains(e.code)) {
          carried_.push_back(e);
          break;
        }
        LiveTouch* t = FindLive(e.code);
        if (!t) {
          device_.log().Warning("Input: finger " + std::to_string(e.code) + " is not on the screen; its " +
                                (e.kind == EventKind::TouchMove ? "move" : "lift") + " is ignored.");
          break;
        }
        if (e.hasPosition) t->touch.position = e.position;
        // A move does not mark the finger as changed, so a move and a lift can share a frame.
        // Begin at (0,0), move to (10,0) and end in one batch gives Began, then Ended with a delta
        // of (10,0).
        if (e.kind != EventKind::TouchMove) {
          t->ending = e.kind == EventKind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
          changedFingers.insert(e.code);
        }
        break;
      }
    }
  }
}

void Input::UpdateTouchPhases() {
  for (LiveTouch& t : live_) {
    // A finger that has just begun cannot also be ending, because ApplyEvents carries its lift to
    // the next frame.
    if (t.beganNow) {
      t.touch.phase = TouchPhase::Began;
      t.touch.deltaPosition = Vec2{0.f};
      continue;
    }
    // Measured from start to end of the frame, so a finger that leaves and returns to the same
    // spot counts as Stationary.
    t.touch.deltaPosition = t.touch.position - t.frameStart;
    // Ending wins over movement; the last movement is still there in deltaPosition.
    if (t.ending) t.touch.phase = *t.ending;
    else t.touch.phase = t.touch.deltaPosition != Vec2{0.f} ? TouchPhase::Moved : TouchPhase::Stationary;
  }
}

void Input::UpdateAxes(float dt) {
  for (AxisState& a : axes_) {
    const AxisDefinition& d = a.definition;
    // A held axis skips its source altogether, including smoothing and snap.
    if (a.injected) {
      a.value = a.raw = *a.injected;
      continue;
    }
    switch (d.source) {
      case AxisDefinition::Source::MouseX:
        // The delta already covers one frame, so dt plays no part: 20 pixels at a scale of 0.1
        // read 2.
        a.value = a.raw = mouseDelta_.x * d.mouseScale;
        break;
      case AxisDefinition::Source::MouseY:
        a.value = a.raw = mouseDelta_.y * d.mouseScale;
        break;
      case AxisDefinition::Source::Keys: {
        const auto held = [&](const std::vector<KeyCode>& keys) {
          return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return GetKey(k); });
        };
        // Several keys of one side count once, and both sides held together cancel to 0.
        a.raw = (held(d.positive) ? 1.f : 0.f) - (held(d.negative) ? 1.f : 0.f);
        // The product is negative just when the value and the keys point opposite ways. At 0.6
        // with the negative key held, the value drops to 0 and, with sensitivity 3 and dt 0.1,
        // ends the frame at -0.3; without snap it would be 0.3.
        if (d.snap && a.raw * a.value < 0.f) a.value = 0.f;
        a.value = a.raw != 0.f ? MoveTowardsFloat(a.value, a.raw, d.sensitivity * dt) : MoveTowardsFloat(a.value, 0.f, d.gravity * dt);
        break;
      }
    }
  }
}

PointerTarget* Input::HitTest(Vec2 position) const {
  PointerTarget* top = nullptr;
  for (PointerTarget* t : device_.scene().FindObjectsOfType<PointerTarget>()) {
    if (!t->isActiveAndEnabled() || !t->rect.Contains(position)) continue;
    // On equal sortOrder the later object found wins: of orders 1, 3 and 3, the second 3 is
    // returned.
    if (!top || t->sortOrder >= top->sortOrder) top = t;
  }
  return top;
}

void Input::RoutePointers() {
  // Captures first, so every callback below already sees which fingers are free this frame.
  for (LiveTouch& t : live_) {
    // The control is chosen just once, when the finger comes down, so a drag that leaves its
    // rectangle still goes to it.
    if (!t.beganNow) continue;
    if (PointerTarget* target = HitTest(t.touch.position)) {
      t.touch.target = target;
      t.touch.captured = true;
    }
  }
  touches_.clear();
  for (const LiveTouch& t : live_) touches_.push_back(t.touch);

  // Deliveries are gathered in full before the first callback runs, so callbacks do not run while
  // the touches are being walked.
  struct Delivery {
    Ref<PointerTarget> target;
    enum { Down, Drag, Up } what;
    PointerEvent event;
  };
  std::vector<Delivery> deliveries;
  for (const Touch& t : touches_) {
    // Passes over free fingers and those whose control has been destroyed.
    if (!t.target) continue;
    const PointerEvent ev{t.fingerId, t.position, t.deltaPosition, t.startPosition};
    switch (t.phase) {
      case TouchPhase::Began: deliveries.push_back({t.target, Delivery::Down, ev}); break;
      case TouchPhase::Moved: deliveries.push_back({t.target, Delivery::Drag, ev}); break;
      case TouchPhase::Ended:
      // A cancelled finger arrives as Up too, so the press counted at its Down is taken back.
      case TouchPhase::Canceled: deliveries.push_back({t.target, Delivery::Up, ev}); break;
      case TouchPhase::Stationary: break;
    }
  }

  // The left mouse button is a pointer too, so desktop play presses the same controls.
  if (buttonsDown_[0]) {
    // Kept for the whole press, as the start position of its later Drag and Up events.
    mousePressPosition_ = mousePosition_;
    mouseTarget_ = HitTest(mousePosition_);
    mouseCaptured_ = static_cast<bool>(mouseTarget_);
  }
  if (mouseCaptured_ && mouseTarget_) {
    const PointerEvent ev{kMousePointerId, mousePosition_, mouseDelta_, mousePressPosition_};
    // A button changes at most once a frame, so Down and Up cannot both be set here. Movement in
    // the frame of the lift travels in the Up event instead of a separate Drag.
    if (buttonsDown_[0]) deliveries.push_back({mouseTarget_, Delivery::Down, ev});
    else if (buttonsUp_[0]) deliveries.push_back({mouseTarget_, Delivery::Up, ev});
    else if (buttonsHeld_[0] && mouseDelta_ != Vec2{0.f}) deliveries.push_back({mouseTarget_, Delivery::Drag, ev});
  }
  // The Up queued above holds its own reference to the control, so clearing these does not lose
  // it.
  if (buttonsUp_[0]) {
    mouseTarget_ = nullptr;
    mouseCaptured_ = false;
  }

  for (Delivery& d : deliveries) {
    // A callback may destroy or hide another control; such a control hears nothing more.
    PointerTarget* target = d.target.get();
    if (!target) continue;
    // Counts change before the active check, so a control hidden during a press still has that
    // press taken back. With two fingers down the count is 2, and one lift leaves 1.
    if (d.what == Delivery::Down) ++target->pressedCount_;
    if (d.what == Delivery::Up) target->pressedCount_ = std::max(0, target->pressedCount_ - 1);
    if (!target->isActiveAndEnabled()) continue;
    switch (d.what) {
      case Delivery::Down: target->OnPointerDown(d.event); break;
      case Delivery::Drag: target->OnDrag(d.event); break;
      case Delivery::Up: target->OnPointerUp(d.event); break;
    }
  }
}

}  // namespace platform
