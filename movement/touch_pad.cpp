/*
 * Refresh copies the free finger's movement into Horizontal and Vertical, and GetInput scales
 * those stored pixels when the view reads them. A reader that may run before the pad's own update
 * should call Refresh first, as the view does.
 */
#include "movement/touch_pad.h"

#include "movement/touch_helper.h"
#include "platform/core/device.h"

namespace zt_TouchLook {

platform::Vec2 FingerMovement(const platform::Touch& touch) {
  return touch.phase == platform::TouchPhase::Moved ? touch.deltaPosition : platform::Vec2{0.f};
}

// Ten pixels at sensitivity 4 in a 0.02 second frame give 0.8, which the view uses as degrees.
platform::Vec2 ScaleInput(platform::Vec2 pixels, float sensitivity, float frameTime) { return pixels * sensitivity * frameTime; }

}  // namespace zt_TouchLook

namespace {
struct PadState {
  platform::Ref<zt_TouchPad> instance;
};
}  // namespace

zt_TouchPad* zt_TouchPad::Instance() {
  platform::Device& device = platform::Device::Current();
  auto& state = device.State<PadState>();
  // Awake normally fills this reference; the search covers a call that comes earlier.
  if (!state.instance) state.instance = platform::Ref<zt_TouchPad>(device.scene().FindObjectOfType<zt_TouchPad>(true));
  return state.instance.get();
}

void zt_TouchPad::Awake() {
  zt_ManagedBehaviour::Awake();
  device().State<PadState>().instance = platform::Ref<zt_TouchPad>(this);
}

void zt_TouchPad::OnUpdate() { Refresh(); }

void zt_TouchPad::Refresh() {
  const std::int64_t frame = device().time().frameCount;
  // tickedFrame_ starts at -1, so frame 0 is not mistaken for one already done.
  if (frame == tickedFrame_) return;
  tickedFrame_ = frame;
  m_TouchID = zt_TouchHelper::GetUsableTouch();
  if (m_TouchID == -1) return;
  const platform::Touch* touch = platform::Input::Of(device()).FindTouch(m_TouchID);
  if (!touch) return;
  m_Touch = *touch;
  const platform::Vec2 moved = zt_TouchLook::FingerMovement(m_Touch);
  Horizontal = moved.x;
  Vertical = moved.y;
}

platform::Vec2 zt_TouchPad::GetInput(float sensitivity) const {
  return zt_TouchLook::ScaleInput({Horizontal, Vertical}, sensitivity, device().time().deltaTime);
}
