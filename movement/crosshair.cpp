/*
 * Turns gun and movement events into the size and alpha of the local crosshair. Calls such as
 * OnFire, OnAim and OnHit only set flags or jump values, and OnUpdate then eases them toward their
 * targets frame by frame. Instance and Awake share one slot in per-device state. Static styles
 * skip the size and alpha easing, while the hit marker still runs for them.
 */
#include "movement/crosshair.h"

#include <algorithm>

#include "match/game_manager.h"
#include "platform/core/bindings.h"
#include "platform/core/device.h"
#include "runtime/event_handler.h"

namespace {
struct CrosshairState {
  platform::Ref<zt_UCrosshair> instance;
};
float Toward(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

zt_UCrosshair* zt_UCrosshair::Instance() {
  auto& state = platform::Device::Current().State<CrosshairState>();
  if (!state.instance) state.instance = platform::Ref<zt_UCrosshair>(platform::Device::Current().scene().FindObjectOfType<zt_UCrosshair>(true));
  return state.instance.get();
}

void zt_UCrosshair::Awake() {
  zt_ManagedBehaviour::Awake();
  device().State<CrosshairState>().instance = platform::Ref<zt_UCrosshair>(this);
  sizeDelta = InitSizeDelta;
  hitSize = defaultHitSize;
  hitAlpha = 0.0f;
  for (std::size_t i = 0; i < Crosshairs.size(); ++i) Crosshairs[i].shown = static_cast<int>(i) == currentCross;
}

void zt_UCrosshair::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  hitAlpha = 0.0f;
  death_ = zt_EventHandler::onLocalPlayerDeath().Add([this] {
    isAim = false;
    isCrouch = false;
  });
}

void zt_UCrosshair::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  zt_EventHandler::onLocalPlayerDeath().Remove(death_);
}

const zt_UCrosshairInfo* zt_UCrosshair::GetCrosshair() const {
  if (currentCross < 0 || currentCross >= static_cast<int>(Crosshairs.size())) return nullptr;
  return &Crosshairs[static_cast<std::size_t>(currentCross)];
}

bool zt_UCrosshair::Static() const {
  const zt_UCrosshairInfo* style = GetCrosshair();
  // A missing style counts as static, which lets OnUpdate dereference GetCrosshair() without a
  // null check once it is past the Static() test.
  return !style || style->isStatic;
}

void zt_UCrosshair::Change(int id) {
  // A negative id or an empty list has no style to show.
  if (id < 0 || id >= static_cast<int>(Crosshairs.size())) {
    device().log().Warning("the id is more bigger that cross hair list length!");
    return;
  }
  currentCross = id;
  for (std::size_t i = 0; i < Crosshairs.size(); ++i) Crosshairs[i].shown = static_cast<int>(i) == id;
  // OnUpdate does not resize a static style, so its size has to be set here, once.
  if (Crosshairs[static_cast<std::size_t>(id)].isStatic) Reset();
}

void zt_UCrosshair::Reset() {
  if (const zt_UCrosshairInfo* style = GetCrosshair()) sizeDelta = style->NormalScaleAmount;
}

void zt_UCrosshair::OnFire() {
  const zt_UCrosshairInfo* style = GetCrosshair();
  if (!style || Static() || device().time().time < lastTimeFire) return;
  // With the defaults a shot jumps to 75, or to 75 - 8 = 67 while crouching; shots within the next
  // 0.1 s leave the size alone.
  sizeDelta = style->OnFireScaleAmount - CrouchVector();
  lastTimeFire = device().time().time + OnFireScaleRate;
}

void zt_UCrosshair::OnAim(bool aim) {
  if (!Static()) isAim = aim;
}

void zt_UCrosshair::OnCrouch(bool crouch) {
  if (!Static()) isCrouch = crouch;
}

void zt_UCrosshair::Show(bool show) {
  if (!Block) shown = show;
}

void zt_UCrosshair::OnHit() {
  hitDuration = 0.0f;
  hitSize = defaultHitSize;
  hitAlpha = 1.0f;
}

void zt_UCrosshair::OnUpdate() {
  const float dt = device().time().unscaledDeltaTime;
  if (hitDuration < 1.0f) {
    // hitDuration is both the progress and the blend factor, applied to the current value, so the
    // marker starts slowly and closes the gap faster until the progress reaches 1.
    hitSize = Toward(hitSize, IncreaseAmount, hitDuration);
    hitAlpha = Toward(hitAlpha, 0.0f, hitDuration);
    hitDuration += Duration > 0.0f ? dt / Duration : 1.0f;
  }
  // The legs say whether the local player crouches.
  if (const zt_GameManager* gm = zt_GameManager::Instance(); gm && gm->LocalPlayer)
    if (const auto* motion = platform::Bound<zt_IPlayerMotion>()) OnCrouch(motion->IsCrouching(*gm->LocalPlayer));
  if (Static()) return;
  // The defaults give 50 standing, 42 crouching, 35 aiming and 27 for both. At 0.02 s a frame,
  // 0.02 * 5 closes a tenth of the remaining gap.
  const float target = (isAim ? GetCrosshair()->OnAimScaleAmount : InitSizeDelta) - CrouchVector();
  sizeDelta = Toward(sizeDelta, target, dt * ScaleLerp);
  alpha = Toward(alpha, isAim ? 0.0f : 1.0f, device().time().deltaTime * 8.0f);
}
