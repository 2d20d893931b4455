#pragma once
// The view turn of the first-person character: yaw on the character, pitch on the head that carries
// the camera. On phones the free finger's movement turns it (zt_TouchPad); on desktop the mouse,
// while the game holds the cursor. The arithmetic is in zt_Look, which tests call directly;
// MouseLook keeps the accumulated targets and applies them; zt_ViewLook runs it every frame on the
// local character.
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "runtime/managed_behaviour.h"

namespace platform {
class Device;
class GameObject;
class PrefsStore;
class Transform;
}  // namespace platform
struct DefaultSettingsData;
class zt_IMobileGun;
class zt_TouchGunLink;

// The player's look settings as the in-match options hold them, one record per device. Loading
// reads the stored values, each brought into the settings' valid range; each setter stores its key
// at once, in range.
struct zt_LookSettings {
  static constexpr const char* kSensitivityKey = "quor.settings.sensitivity";
  static constexpr const char* kAimSensitivityKey = "quor.settings.sensitivity.aim";
  static constexpr const char* kWeaponFovKey = "quor.weapon.fov";
  static constexpr const char* kInvertVerticalKey = "quor.settings.imv";
  static constexpr const char* kInvertHorizontalKey = "quor.settings.imh";

  float m_sensitive = 2.f;
  float SensitivityAim = 2.f;
  bool imv = false;
  bool imh = false;
  int WeaponCameraFog = 60;

  static zt_LookSettings& Of(platform::Device& device);
  static zt_LookSettings& Current();

  void Load(const platform::PrefsStore& prefs, const DefaultSettingsData& defaults);
  // With the game settings' defaults when they are loaded, the built-in ones otherwise.
  void LoadFrom(platform::Device& device);

  void SetSensitivity(platform::PrefsStore& prefs, float value);
  void SetAimSensitivity(platform::PrefsStore& prefs, float value);
  // Whole degrees, rounded down.
  void SetWeaponFov(platform::PrefsStore& prefs, float value);
  void SetInvertVertical(platform::PrefsStore& prefs, bool on);
  void SetInvertHorizontal(platform::PrefsStore& prefs, bool on);
};

namespace zt_Look {

// Degrees to turn this frame: yaw about the vertical axis, pitch about the horizontal one
// (positive pitches the view down).
struct Turn {
  float yaw = 0.f;
  float pitch = 0.f;
};

// Both look sensitivities follow the weapon in hand: the aim sensitivity while it is aimed, the
// look sensitivity otherwise; with nothing in hand they stay as they were.
float PickSensitivity(bool hasWeapon, bool aiming, float current, float lookSensitivity, float aimSensitivity);

// A finger's scaled movement: moving it right turns right and up looks up, unless inverted.
Turn TouchTurn(platform::Vec2 input, bool invertHorizontal, bool invertVertical);
// The mouse's axes times the two sensitivities, with the same directions.
Turn MouseTurn(platform::Vec2 mouse, float xSensitivity, float ySensitivity, bool invertHorizontal, bool invertVertical);

platform::Quat ApplyYaw(const platform::Quat& target, float degrees);
platform::Quat ApplyPitch(const platform::Quat& target, float degrees);

// Keeps a pitch-only rotation between the two limits, in degrees. The result is not normalised
// (w = 1); the transform normalises it when it is applied.
platform::Quat ClampRotationAroundXAxis(const platform::Quat& q, float minimumX, float maximumX);

// The pitch a head rotation from above stands for, degrees (negative looks up).
float PitchDegrees(const platform::Quat& q);

}  // namespace zt_Look

struct MouseLook {
  float XSensitivity = 2.f;
  float YSensitivity = 2.f;
  bool clampVerticalRotation = true;
  float MinimumX = -90.f;
  float MaximumX = 90.f;
  bool smooth = false;
  float smoothTime = 5.f;

  platform::Quat m_CharacterTargetRot = platform::Identity();
  platform::Quat m_CameraTargetRot = platform::Identity();
  zt_IMobileGun* GunManager = nullptr;
  bool InvertVertical = false;
  bool InvertHorizontal = false;

  // The running device supplies the settings, the input and the frame time.
  void Init(platform::Transform& character, platform::Transform& head, zt_IMobileGun* gunManager);
  void LookRotation(platform::Transform& character, platform::Transform* head, const platform::Transform* ladder);
  void CameraRotation(platform::Transform& character, platform::Transform* head);
  void CalculateSensitivity();
  platform::Quat ClampRotationAroundXAxis(const platform::Quat& q) const;
};

// Runs MouseLook on the local character every frame (the controller's view turn). Other players'
// copies are turned by replication.
class zt_ViewLook : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  MouseLook m_MouseLook;
  platform::Ref<platform::GameObject> Head;  // the camera root; found on the controller when unset

  bool isOwner() const { return owner_; }

  void Awake() override;
  void Start() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Movement; }
  void OnUpdate() override;

 private:
  bool owner_ = true;
  bool initialised_ = false;
  platform::Ref<zt_TouchGunLink> link_;
};
