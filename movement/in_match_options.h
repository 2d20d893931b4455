#pragma once
// The in-match options window: the player settings the lobby shows, read from the store with the
// same defaults and ranges (plus motion blur, which only the match offers), and written back one
// key at a time as the player changes it. A match can end, or the connection drop, at any moment,
// so nothing waits for a save button. The look settings the character turns with change at once.
// Waking in a map also applies the stored engine settings (quality, volume, filtering).
#include "lobby/lobby_ui.h"
#include "platform/core/component.h"

class zt_InMatchOptions : public platform::Component {
 public:
  static zt_InMatchOptions* Instance();

  // As the widgets show them.
  zt_PlayerSettings settings;
  bool MotionBlur = true;

  // Reads every setting again from the store.
  void LoadPrefs();

  void ChangeVolume(float value);
  void OnBackgroundVolume(float value);
  void ChangeSensitivity(float value);
  void ChangeAimSensitivity(float value);
  void ChangeWeaponFov(float value);
  void OnChangeQuality(int value);
  void OnChangeAniso(int value);
  void OnChangeFrameRate(bool value);
  void OnChangeIMV(bool value);
  void OnChangeIMH(bool value);
  void OnChangeMuteVoice(bool value);
  void OnChangePushToTalk(bool value);
  void OnChangeAutoFire(bool value);
  void OnChangeMotionBlur(bool value);

  void Awake() override;
  void OnDestroy() override;
};
