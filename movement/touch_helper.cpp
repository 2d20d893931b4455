/*
 * Each press handler drops the press while the chat line is open, then fires a callback list,
 * either in the per-device Statics or, for crouch and jump, in the movement input record. Pause,
 * transmit and the chat toggle skip that check. Fire and aim are also kept as state in the helper,
 * so a gun linked late can read them. GetUsableTouch picks the free finger by taking the fingers
 * in ActiveIgnoreTouches out of the current touches.
 */
#include "movement/touch_helper.h"

#include <algorithm>

#include "match/game_data.h"
#include "movement/movement_input.h"
#include "movement/touch_control.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "runtime/event_handler.h"

zt_TouchHelper::Statics& zt_TouchHelper::statics() { return statics(platform::Device::Current()); }

zt_TouchHelper::Statics& zt_TouchHelper::statics(platform::Device& device) { return device.State<Statics>(); }

// The scene is searched while the cached reference is empty, so callers must expect null before a
// helper exists.
zt_TouchHelper* zt_TouchHelper::Instance() {
  Statics& s = statics();
  if (!s.instance) s.instance = platform::Ref<zt_TouchHelper>(platform::Device::Current().scene().FindObjectOfType<zt_TouchHelper>(true));
  return s.instance.get();
}

platform::Multicast<>& zt_TouchHelper::OnCrouch() { return zt_MovementInput::Current().OnCrouch; }

platform::Multicast<>& zt_TouchHelper::OnJump() { return zt_MovementInput::Current().OnJump; }

bool zt_TouchHelper::Chatting() {
  const zt_GameData* data = zt_GameData::Instance();
  return data && data->isChating;
}

void zt_TouchHelper::Awake() {
  zt_ManagedBehaviour::Awake();
  statics().instance = platform::Ref<zt_TouchHelper>(this);
  ActiveIgnoreTouches.clear();
  // Without a parent, ShowCanvas falls back to the helper's own object unless m_Canvas was set
  // beforehand.
  if (platform::Transform* parent = transform().parent()) m_Canvas = platform::Ref<platform::GameObject>(parent->gameObject());
  spawn_ = zt_EventHandler::onLocalPlayerSpawn().Add([this] { ShowCanvas(true); });
  ShowCanvas(false);
}

void zt_TouchHelper::OnDestroy() {
  zt_ManagedBehaviour::OnDestroy();
  zt_EventHandler::onLocalPlayerSpawn().Remove(spawn_);
}

void zt_TouchHelper::OnUpdate() {
  // The chat line covers the controls: a fire button held when it opened must not keep shooting.
  if (fireDown_ && Chatting()) SetFireDown(false);
}

void zt_TouchHelper::ShowCanvas(bool shown) {
  canvasShown_ = shown;
  // The helper lives inside the canvas, so hiding is done by taking the controls out of hit
  // testing rather than by deactivating the canvas object.
  platform::GameObject* canvas = m_Canvas ? m_Canvas.get() : &gameObject();
  for (zt_TouchControl* control : canvas->GetComponentsInChildren<zt_TouchControl>(true)) control->SetEnabled(shown);
}

// Chat blocks presses but not releases, or a trigger held as the chat opens could not be let go.
// Listeners hear changes only: after OnUpdate has released the trigger, the finger's own lift
// finds nothing to change and fires nothing.
void zt_TouchHelper::SetFireDown(bool down) {
  if (down && Chatting()) return;
  if (fireDown_ == down) return;
  fireDown_ = down;
  statics().OnFireDownChanged.Fire(down);
}

void zt_TouchHelper::OnFireClicked() {
  if (Chatting()) return;
  statics().OnFireClick.Fire();
}

void zt_TouchHelper::OnReloadClicked() {
  if (Chatting()) return;
  statics().OnReload.Fire();
}

void zt_TouchHelper::OnCrouchClicked() {
  if (Chatting()) return;
  OnCrouch().Fire();
}

void zt_TouchHelper::OnJumpClicked() {
  if (Chatting()) return;
  OnJump().Fire();
}

void zt_TouchHelper::OnKitClicked() {
  if (Chatting()) return;
  statics().OnKit.Fire();
}

void zt_TouchHelper::OnPauseClick() { statics().OnPause.Fire(); }

void zt_TouchHelper::EnableMicro(bool on) { statics().OnTransmit.Fire(on); }

// This works while chatting, so the same button can close the chat it opened.
void zt_TouchHelper::OnChat() { statics().OnChatToggle.Fire(); }

void zt_TouchHelper::SetAim() {
  if (Chatting()) return;
  // The flag flips before the list fires, so a listener that asks isAim() sees the new state.
  isAim_ = !isAim_;
  statics().OnAimChanged.Fire(isAim_);
}

void zt_TouchHelper::OnPushToTalkChange(bool active) {
  if (PushToTalkButton) PushToTalkButton->SetActive(active);
}

// The choice sticks to one finger while it stays free, so a second free finger does not make the
// view jump. With fingers 3, 5 and 7 down and 3 ignored, an earlier choice of 7 stays, while an
// earlier choice of 3 gives way to 5.
int zt_TouchHelper::GetUsableTouch() {
  Statics& s = statics();
  const platform::Input& input = platform::Input::Current();
  if (input.touchCount() == 0) {
    s.m_Touch = -1;
    return -1;
  }
  s.m_Touches.clear();
  for (const platform::Touch& t : input.touches()) s.m_Touches.push_back(t.fingerId);
  if (const zt_TouchHelper* helper = Instance())
    std::erase_if(s.m_Touches, [&](int id) { return std::ranges::find(helper->ActiveIgnoreTouches, id) != helper->ActiveIgnoreTouches.end(); });
  if (s.m_Touches.empty()) {
    s.m_Touch = -1;
    return -1;
  }
  if (std::ranges::find(s.m_Touches, s.m_Touch) == s.m_Touches.end()) s.m_Touch = s.m_Touches.front();
  return s.m_Touch;
}
