/*
 * Turns look input into the rotation of the character and its head. The settings record loads and
 * stores the player's choices, zt_Look holds arithmetic without state, and MouseLook keeps one
 * target rotation for the body and one for the head. zt_ViewLook drives them on the owner's copy:
 * Awake loads the settings, Start seeds the targets, and each update refreshes the touch pad and
 * then turns the view. Yaw goes to the body and pitch to the head.
 */
#include "movement/view_look.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "lobby/lobby_ui.h"
#include "match/game_data.h"
#include "match/ui_references.h"
#include "movement/first_person_controller.h"
#include "movement/ladder.h"
#include "movement/movement_input.h"
#include "movement/touch_gun_link.h"
#include "movement/touch_pad.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"

// ---- settings

zt_LookSettings& zt_LookSettings::Of(platform::Device& device) { return device.State<zt_LookSettings>(); }

zt_LookSettings& zt_LookSettings::Current() { return Of(platform::Device::Current()); }

void zt_LookSettings::Load(const platform::PrefsStore& prefs, const DefaultSettingsData& defaults) {
  // The same ranges as the lobby's settings: a stored value out of them (an older build, a hand
  // edit) must not turn the view at a thousand times the speed.
  WeaponCameraFog = zt_SettingsRanges::ClampWeaponFov(prefs.GetInt(kWeaponFovKey, defaults.DefaultWeaponFoV));
  m_sensitive = zt_SettingsRanges::ClampSensitivity(prefs.GetFloat(kSensitivityKey, defaults.DefaultSensitivity), defaults.DefaultSensitivity);
  SensitivityAim = zt_SettingsRanges::ClampSensitivity(prefs.GetFloat(kAimSensitivityKey, defaults.DefaultSensitivityAim), defaults.DefaultSensitivityAim);
  // Only a stored 1 inverts; a missing key or another number leaves the axis as it is.
  imv = prefs.GetInt(kInvertVerticalKey, 0) == 1;
  imh = prefs.GetInt(kInvertHorizontalKey, 0) == 1;
}

void zt_LookSettings::LoadFrom(platform::Device& device) {
  // The scope makes this device the current one for lookups that take no device, and ends with the
  // function.
  platform::Device::Scope scope(device);
  const zt_GameData* data = zt_GameData::Instance();
  Load(device.prefs(), data ? data->DefaultSettings : DefaultSettingsData{});
}

// The clamped value goes to both memory and the store, so the next load starts from what the
// player has now.
void zt_LookSettings::SetSensitivity(platform::PrefsStore& prefs, float value) {
  m_sensitive = zt_SettingsRanges::ClampSensitivity(value, m_sensitive);
  prefs.SetFloat(kSensitivityKey, m_sensitive);
}

void zt_LookSettings::SetAimSensitivity(platform::PrefsStore& prefs, float value) {
  SensitivityAim = zt_SettingsRanges::ClampSensitivity(value, SensitivityAim);
  prefs.SetFloat(kAimSensitivityKey, SensitivityAim);
}

void zt_LookSettings::SetWeaponFov(platform::PrefsStore& prefs, float value) {
  // Converting NaN or infinity to int is undefined, so such a value is dropped and the earlier
  // setting stays. A value such as 54.9 becomes 54 before the clamp.
  if (!std::isfinite(value)) return;
  WeaponCameraFog = zt_SettingsRanges::ClampWeaponFov(static_cast<int>(std::floor(value)));
  prefs.SetInt(kWeaponFovKey, WeaponCameraFog);
}

// The view picks this up at its next CalculateSensitivity, with no call to Init.
void zt_LookSettings::SetInvertVertical(platform::PrefsStore& prefs, bool on) {
  imv = on;
  prefs.SetInt(kInvertVerticalKey, on ? 1 : 0);
}

void zt_LookSettings::SetInvertHorizontal(platform::PrefsStore& prefs, bool on) {
  imh = on;
  prefs.SetInt(kInvertHorizontalKey, on ? 1 : 0);
}

// ---- arithmetic

namespace zt_Look {

// With no weapon in hand the last sensitivity stays in use, beginning with the one Init set.
float PickSensitivity(bool hasWeapon, bool aiming, float current, float lookSensitivity, float aimSensitivity) {
  if (!hasWeapon) return current;
  return aiming ? aimSensitivity : lookSensitivity;
}

// An input of (3, 2) gives yaw 3 and pitch -2; with both inversions on it gives -3 and 2.
Turn TouchTurn(platform::Vec2 input, bool invertHorizontal, bool invertVertical) {
  return {invertHorizontal ? -input.x : input.x, invertVertical ? input.y : -input.y};
}

// The signs match TouchTurn: a mouse y of 2 at sensitivity 3 gives pitch -6, or 6 when inverted.
// Frame time is not applied here, while touch input has already been scaled by it in GetInput.
Turn MouseTurn(platform::Vec2 mouse, float xSensitivity, float ySensitivity, bool invertHorizontal, bool invertVertical) {
  const float yaw = mouse.x * xSensitivity;
  const float p = mouse.y * ySensitivity;
  return {invertHorizontal ? -yaw : yaw, -(invertVertical ? -p : p)};
}

// Multiplying on the right turns about the target's own up axis, not the parent's. ApplyPitch does
// the same with the right axis.
platform::Quat ApplyYaw(const platform::Quat& target, float degrees) { return target * platform::AngleAxis(degrees, platform::kUp); }

platform::Quat ApplyPitch(const platform::Quat& target, float degrees) { return target * platform::AngleAxis(degrees, platform::kRight); }

platform::Quat ClampRotationAroundXAxis(const platform::Quat& q, float minimumX, float maximumX) {
  // A rotation turned right over (w = 0) has no pitch angle to read; it stays as it is.
  if (q.w == 0.f) return q;
  // For a pure pitch, x / w is the tangent of half the angle, and q and -q, which are the same
  // rotation, read alike. With a maximum of 80, a pitch of 100 has r.x = tan 50, about 1.19, and
  // comes back as tan 40, about 0.84. The result keeps w at 1 and is not scaled to unit length; a
  // later clamp divides by w again, so that scale does not affect the angle it reads.
  platform::Quat r(1.f, q.x / q.w, q.y / q.w, q.z / q.w);
  float angle = 2.f * glm::degrees(std::atan(r.x));
  angle = std::fmin(std::fmax(angle, minimumX), maximumX);
  r.x = std::tan(0.5f * glm::radians(angle));
  return r;
}

// A pitch of 60 degrees has x = 0.5 and w = 0.866, whose ratio 0.577 is the tangent of 30, doubled
// to 60. A w of zero is a half turn, answered directly to avoid dividing by it.
float PitchDegrees(const platform::Quat& q) {
  if (q.w == 0.f) return 180.f;
  return 2.f * glm::degrees(std::atan(q.x / q.w));
}

}  // namespace zt_Look

// ---- MouseLook

void MouseLook::Init(platform::Transform& character, platform::Transform& head, zt_IMobileGun* gunManager) {
  // Starting from the present rotations keeps the first look from snapping the character away from
  // where it faces.
  m_CharacterTargetRot = character.localRotation();
  m_CameraTargetRot = head.localRotation();
  GunManager = gunManager;
  XSensitivity = YSensitivity = zt_LookSettings::Current().m_sensitive;
}

void MouseLook::CalculateSensitivity() {
  const zt_LookSettings& settings = zt_LookSettings::Current();
  const bool hasWeapon = GunManager && GunManager->HasCurrentWeapon();
  // Testing hasWeapon first also keeps a null GunManager from being called.
  const bool aiming = hasWeapon && GunManager->IsAiming();
  XSensitivity = zt_Look::PickSensitivity(hasWeapon, aiming, XSensitivity, settings.m_sensitive, settings.SensitivityAim);
  YSensitivity = zt_Look::PickSensitivity(hasWeapon, aiming, YSensitivity, settings.m_sensitive, settings.SensitivityAim);
  InvertHorizontal = settings.imh;
  InvertVertical = settings.imv;
}

platform::Quat MouseLook::ClampRotationAroundXAxis(const platform::Quat& q) const {
  return zt_Look::ClampRotationAroundXAxis(q, MinimumX, MaximumX);
}

// On a phone the turn comes from the touch pad and is applied at once, without the cursor check,
// the ladder or the smoothing. Elsewhere the mouse axes drive it, and all three apply.
void MouseLook::LookRotation(platform::Transform& character, platform::Transform* head, const platform::Transform* ladder) {
  platform::Device& device = platform::Device::Current();
  if (zt_MovementInput::Of(device).isMobile) {
    CalculateSensitivity();
    CameraRotation(character, head);
    return;
  }
  // A visible cursor means the mouse is in use for something else. The targets stay untouched, so
  // the view goes on from the same place once the cursor hides.
  if (device.State<zt_CursorState>().visible) return;
  CalculateSensitivity();
  const platform::Input& input = platform::Input::Of(device);
  const float dt = device.time().deltaTime;
  const zt_Look::Turn turn =
      zt_Look::MouseTurn({input.GetAxis("Mouse X"), input.GetAxis("Mouse Y")}, XSensitivity, YSensitivity, InvertHorizontal, InvertVertical);
  if (!ladder) {
    m_CharacterTargetRot = zt_Look::ApplyYaw(m_CharacterTargetRot, turn.yaw);
  } else {
    // On a ladder, sideways mouse movement is ignored and the body eases round to the ladder's
    // forward direction. At a dt of 0.02 it covers a tenth of the remaining angle each frame.
    // Pitch still follows the mouse.
    m_CharacterTargetRot = platform::Slerp(m_CharacterTargetRot, platform::LookRotation(ladder->forward()), dt * 5.f);
  }
  m_CameraTargetRot = zt_Look::ApplyPitch(m_CameraTargetRot, turn.pitch);
  // The target itself is clamped, not just the shown rotation. Otherwise movement past the limit
  // would pile up and have to be undone before the view turned back.
  if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
  if (smooth) {
    // The targets have already taken the full input; the transforms cover only a share of the gap
    // each frame. With a smoothTime of 5 and a dt of 0.02 that share is a tenth.
    character.SetLocalRotation(platform::Slerp(character.localRotation(), m_CharacterTargetRot, smoothTime * dt));
    if (head) head->SetLocalRotation(platform::Slerp(head->localRotation(), m_CameraTargetRot, smoothTime * dt));
  } else {
    character.SetLocalRotation(m_CharacterTargetRot);
    if (head) head->SetLocalRotation(m_CameraTargetRot);
  }
}

void MouseLook::CameraRotation(platform::Transform& character, platform::Transform* head) {
  const zt_TouchPad* pad = zt_TouchPad::Instance();
  // XSensitivity serves both axes, because Init and CalculateSensitivity give X and Y the same
  // value. With no pad in the scene the turn is zero and the targets are simply applied again.
  const platform::Vec2 input = pad ? pad->GetInput(XSensitivity) : platform::Vec2(0.f);
  const zt_Look::Turn turn = zt_Look::TouchTurn(input, InvertHorizontal, InvertVertical);
  m_CharacterTargetRot = zt_Look::ApplyYaw(m_CharacterTargetRot, turn.yaw);
  m_CameraTargetRot = zt_Look::ApplyPitch(m_CameraTargetRot, turn.pitch);
  if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
  if (head) head->SetLocalRotation(m_CameraTargetRot);
  character.SetLocalRotation(m_CharacterTargetRot);
}

// ---- the component

void zt_ViewLook::Awake() {
  const platform::NetworkView* view = networkView();
  // A character without a network view counts as owned, so the view also works without a network.
  owner_ = !view || view->isMine();
  // Copies owned by another client stop here, before the base Awake and the settings load. owner_
  // keeps Start and OnUpdate idle on them too.
  if (!owner_) return;
  zt_ManagedBehaviour::Awake();
  // This has to come before Start, where Init copies the sensitivity out of the settings.
  zt_LookSettings::Of(device()).LoadFrom(device());
  link_ = platform::Ref<zt_TouchGunLink>(GetComponent<zt_TouchGunLink>());
  if (!Head) {
    if (const auto* controller = GetComponent<zt_FirstPersonController>(); controller && controller->CameraRoot)
      Head = controller->CameraRoot;
  }
}

void zt_ViewLook::Start() {
  // The targets are taken once the spawn has placed and turned the character.
  if (!owner_) return;
  // A second try for what Awake could not find, such as a CameraRoot assigned after this component
  // woke.
  if (!Head) {
    if (const auto* controller = GetComponent<zt_FirstPersonController>(); controller && controller->CameraRoot) Head = controller->CameraRoot;
  }
  if (!link_) link_ = platform::Ref<zt_TouchGunLink>(GetComponent<zt_TouchGunLink>());
  platform::Transform* head = Head ? &Head->transform() : nullptr;
  m_MouseLook.Init(transform(), head ? *head : transform(), link_ ? link_->gun() : nullptr);
  // Without a head, Init was given the character's own transform, so the head target holds the
  // body's rotation. Resetting it keeps the body's heading out of the pitch.
  if (!head) m_MouseLook.m_CameraTargetRot = platform::Identity();
  initialised_ = true;
}

void zt_ViewLook::OnUpdate() {
  if (!owner_ || !initialised_) return;
  const zt_GameData* data = zt_GameData::Instance();
  // Leaving before the look code runs keeps the view still while the player types.
  if (data && data->isChating) return;
  // The gun may be handed to the character after it woke.
  m_MouseLook.GunManager = link_ ? link_->gun() : nullptr;
  // The pad may not have had its own update yet this frame. Refreshing it here gives the turn this
  // frame's movement, and the pad's later call does nothing.
  if (zt_TouchPad* pad = zt_TouchPad::Instance()) pad->Refresh();
  const platform::Transform* ladder = nullptr;
  // The ladder is passed on only while the character is climbing and both the ladder and its
  // insertion point exist. In other cases it stays null and the body turns freely.
  if (const auto* controller = GetComponent<zt_FirstPersonController>(); controller && controller->isClimbing && controller->m_Ladder) {
    if (const platform::Collider* insertion = controller->m_Ladder->InsertionPoint.get()) ladder = &insertion->transform();
  }
  m_MouseLook.LookRotation(transform(), Head ? &Head->transform() : nullptr, ladder);
}
