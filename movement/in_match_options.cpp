/*
 * Keeps the player's in-match settings in step across three places: the copy the widgets show, the
 * preference store and the running engine or look settings. Awake registers the component in
 * per-device state, loads the stored values and then applies several of them to the engine. After
 * that each change handler updates the copy and the store for its own setting, and the live value
 * where there is one to set here.
 */
#include "movement/in_match_options.h"

#include <algorithm>
#include <cmath>

#include "match/game_data.h"
#include "movement/view_look.h"
#include "platform/core/device.h"
#include "platform/core/scene.h"

namespace {
struct OptionsState {
  platform::Ref<zt_InMatchOptions> instance;
};

platform::PrefsStore& Prefs() { return platform::Device::Current().prefs(); }
}  // namespace

zt_InMatchOptions* zt_InMatchOptions::Instance() {
  auto& state = platform::Device::Current().State<OptionsState>();
  // An empty reference is filled by a scene search, so callers can get the window before its Awake
  // has run. The result is null when the scene has none.
  if (!state.instance) state.instance = platform::Ref<zt_InMatchOptions>(platform::Device::Current().scene().FindObjectOfType<zt_InMatchOptions>(true));
  return state.instance.get();
}

void zt_InMatchOptions::Awake() {
  platform::Device::Current().State<OptionsState>().instance = platform::Ref<zt_InMatchOptions>(this);
  // Loading comes first because the engine values below are taken from what it reads.
  LoadPrefs();
  auto& engine = zt_EngineSettings::Current();
  engine.qualityLevel = settings.m_currentQuality;
  engine.masterVolume = settings.m_volume;
  engine.ApplyAniso(settings.m_stropic);
  engine.motionBlur = MotionBlur;
  engine.frameRateShown = settings.FrameRate;
}

void zt_InMatchOptions::OnDestroy() {
  auto& state = platform::Device::Current().State<OptionsState>();
  // Another instance may have registered itself since; clearing only our own entry keeps that one
  // reachable.
  if (state.instance.get() == this) state.instance = {};
}

void zt_InMatchOptions::LoadPrefs() {
  settings = LoadPlayerSettings();
  const zt_GameData* data = zt_GameData::Instance();
  // The game data supplies the default for a player with no stored choice; without game data it is
  // on.
  MotionBlur = zt_BoolPrefs::GetBoolPrefs(SettingsKeys::MotionBlur, data ? data->DefaultSettings.DefaultMotionBlur : true);
}

void zt_InMatchOptions::ChangeVolume(float value) {
  // The limited value is what gets stored and applied, so the widget copy, the store and the
  // engine agree.
  settings.m_volume = zt_SettingsRanges::Clamp(value, 0.0f, 1.0f, settings.m_volume);
  Prefs().SetFloat(SettingsKeys::Volume, settings.m_volume);
  zt_EngineSettings::Current().masterVolume = settings.m_volume;
}

void zt_InMatchOptions::OnBackgroundVolume(float value) {
  settings.BackgroundVolume = zt_SettingsRanges::Clamp(value, 0.0f, 1.0f, settings.BackgroundVolume);
  Prefs().SetFloat(SettingsKeys::BackVolume, settings.BackgroundVolume);
  zt_EngineSettings::Current().maxBackgroundVolume = settings.BackgroundVolume;
}

void zt_InMatchOptions::ChangeSensitivity(float value) {
  auto& look = zt_LookSettings::Current();
  // The look settings start from this window's value and do the storing themselves. Whatever value
  // they end up with is copied back, so the window shows what the character really turns with. Aim
  // sensitivity and weapon field of view follow the same pattern.
  look.m_sensitive = settings.m_sensitive;
  look.SetSensitivity(Prefs(), value);
  settings.m_sensitive = look.m_sensitive;
}

void zt_InMatchOptions::ChangeAimSensitivity(float value) {
  auto& look = zt_LookSettings::Current();
  look.SensitivityAim = settings.AimSensitivity;
  look.SetAimSensitivity(Prefs(), value);
  settings.AimSensitivity = look.SensitivityAim;
}

void zt_InMatchOptions::ChangeWeaponFov(float value) {
  auto& look = zt_LookSettings::Current();
  look.WeaponCameraFog = settings.m_WeaponFov;
  look.SetWeaponFov(Prefs(), value);
  settings.m_WeaponFov = look.WeaponCameraFog;
}

void zt_InMatchOptions::OnChangeQuality(int value) {
  // Keeps the value a valid level index: -1 becomes 0, and kQualityCount becomes the last level.
  settings.m_currentQuality = std::clamp(value, 0, zt_SettingsRanges::kQualityCount - 1);
  Prefs().SetInt(SettingsKeys::Quality, settings.m_currentQuality);
  zt_EngineSettings::Current().qualityLevel = settings.m_currentQuality;
}

void zt_InMatchOptions::OnChangeAniso(int value) {
  // Only the lower end is limited here: -2 becomes 0, while a large value passes through.
  settings.m_stropic = std::max(value, 0);
  Prefs().SetInt(SettingsKeys::Aniso, settings.m_stropic);
  zt_EngineSettings::Current().ApplyAniso(settings.m_stropic);
}

void zt_InMatchOptions::OnChangeFrameRate(bool value) {
  settings.FrameRate = value;
  zt_BoolPrefs::SetBoolPrefs(SettingsKeys::FrameRate, value);
  zt_EngineSettings::Current().frameRateShown = value;
}

void zt_InMatchOptions::OnChangeIMV(bool value) {
  settings.imv = value;
  zt_LookSettings::Current().SetInvertVertical(Prefs(), value);
}

void zt_InMatchOptions::OnChangeIMH(bool value) {
  settings.imh = value;
  zt_LookSettings::Current().SetInvertHorizontal(Prefs(), value);
}

void zt_InMatchOptions::OnChangeMuteVoice(bool value) {
  // No engine or look setting is touched for the voice options; only the copy and the store
  // change.
  settings.MuteVoice = value;
  zt_BoolPrefs::SetBoolPrefs(SettingsKeys::MuteVoice, value);
}

void zt_InMatchOptions::OnChangePushToTalk(bool value) {
  settings.PushToTalk = value;
  zt_BoolPrefs::SetBoolPrefs(SettingsKeys::PushToTalk, value);
}

void zt_InMatchOptions::OnChangeAutoFire(bool value) {
  settings.AutoFire = value;
  zt_BoolPrefs::SetBoolPrefs(SettingsKeys::AutoFire, value);
  // The guns read the switch from the game settings as they fire.
  if (zt_GameData* data = zt_GameData::Instance()) data->AutoWeaponFire = value;
}

void zt_InMatchOptions::OnChangeMotionBlur(bool value) {
  MotionBlur = value;
  zt_BoolPrefs::SetBoolPrefs(SettingsKeys::MotionBlur, value);
  zt_EngineSettings::Current().motionBlur = value;
}
