#pragma once
// What the lobby screen shows, as inspectable state: the open window and pop-ups, the room list
// rows, the option pickers' labels, the black fade and the loading screen, and the player settings
// with their sliders and switches. The widget handlers change the state; zt_Lobby does the work.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/net/types.h"

// One row of the room list.
struct zt_RoomInfo {
  std::string RoomNameText;
  std::string MapNameText;
  std::string PlayersText;
  std::string GameModeText;
  std::string PingText;
  std::string MaxKillText;
  bool JoinButton = false;
  bool FullText = false;
  bool PrivateUI = false;
  platform::net::RoomInfo room;

  void GetInfo(const platform::net::RoomInfo& info);
  // The row's join button.
  void JoinRoom() const;
};

// The player settings as the lobby loaded them; see zt_LobbyUI::LoadSettings.
struct zt_PlayerSettings {
  int m_currentQuality = 3;
  int m_stropic = 2;
  float m_volume = 1.0f;
  float BackgroundVolume = 0.5f;
  float m_sensitive = 5.0f;
  float AimSensitivity = 2.0f;
  int m_WeaponFov = 60;
  bool FrameRate = false;
  bool imh = false;
  bool imv = false;
  bool MuteVoice = false;
  bool PushToTalk = false;
  bool AutoFire = false;
  int language = 0;
};

namespace SettingsKeys {
inline constexpr const char* Quality = "quor.settings.quality";
inline constexpr const char* Aniso = "quor.settings.aniso";
inline constexpr const char* Volume = "quor.settings.volume";
inline constexpr const char* BackVolume = "quor.settings.backvolume";
inline constexpr const char* Sensitivity = "quor.settings.sensitivity";
inline constexpr const char* SensitivityAim = "quor.settings.sensitivity.aim";
inline constexpr const char* WeaponFov = "quor.weapon.fov";
inline constexpr const char* FrameRate = "quor.settings.framerate";
inline constexpr const char* Imv = "quor.settings.imv";
inline constexpr const char* Imh = "quor.settings.imh";
inline constexpr const char* MuteVoice = "quor.settings.mutevoicechat";
inline constexpr const char* PushToTalk = "quor.settings.pushtotalk";
inline constexpr const char* AutoFire = "quor.settings.autofire";
inline constexpr const char* MotionBlur = "quor.settings.motionb";
inline constexpr const char* Language = "quor.settings.language";
}  // namespace SettingsKeys

// The engine side of the settings on this stand-in: quality level names and the valid ranges of
// what the sliders set.
namespace zt_SettingsRanges {
inline constexpr const char* kQualityNames[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
inline constexpr int kQualityCount = 6;
inline constexpr float kMinSensitivity = 0.1f;
inline constexpr float kMaxSensitivity = 20.0f;
inline constexpr int kMinWeaponFov = 40;
inline constexpr int kMaxWeaponFov = 90;
inline constexpr int kLanguageCount = 1;
// A value from a widget or the store brought into [lo, hi]; garbage (not finite) is `fallback`.
inline float Clamp(float value, float lo, float hi, float fallback) { return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback; }
inline float ClampSensitivity(float value, float fallback) { return Clamp(value, kMinSensitivity, kMaxSensitivity, fallback); }
inline int ClampWeaponFov(int value) { return std::clamp(value, kMinWeaponFov, kMaxWeaponFov); }
}  // namespace zt_SettingsRanges

// Reads a bool stored as an int: 1 is true, any other value false.
namespace zt_BoolPrefs {
bool GetBoolPrefs(const std::string& key, bool defaultValue);
void SetBoolPrefs(const std::string& key, bool value);
}  // namespace zt_BoolPrefs

// What the engine was told by the settings, for the lobby and the match alike.
struct zt_EngineSettings {
  int qualityLevel = 3;
  bool anisotropicForced = true;
  bool anisotropicOn = true;
  float masterVolume = 1.0f;
  float maxBackgroundVolume = 0.5f;
  bool motionBlur = true;       // the camera effect
  bool frameRateShown = false;  // the frame-rate counter
  static zt_EngineSettings& Current();
  void ApplyAniso(int value);
};

class zt_LobbyUI : public platform::Component {
 public:
  static zt_LobbyUI* Instance();

  // --- windows ---
  std::string currentWindow;
  std::set<std::string> enabledWindows;
  // Pop-ups opened, in order (a pop-up stays in the list until closed).
  std::vector<std::string> popUps;
  bool loadingShown = false;
  std::string loadingText;
  bool searchingShown = false;
  // The black screen: true while faded to black (or fading there).
  bool fadedToBlack = false;
  double lastFadeSeconds = 0.0;
  // Why the last create or join did not happen, as the player reads it; empty when it did.
  std::string statusText;
  // The disconnect window: shown with disconnectText when the connection is lost or refused, hidden
  // again once the service is reached.
  bool disconnectWindowShown = false;
  std::string disconnectText;
  bool musicPlaying = false;

  // --- fields ---
  std::string nameField;
  std::string roomNameField;
  std::string passwordField;  // the password of the room to create
  std::string passwordLogText;  // the password window's message
  std::string coinsText;

  // --- room list ---
  std::vector<zt_RoomInfo> roomRows;
  std::string noRoomsText;

  // --- option labels ---
  std::string maxPlayersText;
  std::string timeText;
  std::string goalText;
  std::string gameModeText;
  std::string mapNameText;
  std::string maxPingText;
  bool withBotsShown = true;

  // --- settings ---
  zt_PlayerSettings settings;
  int regionPicker = 0;

  void ChangeWindow(const std::string& window);
  void SetEnableWindow(const std::string& window, bool enabled);
  void ShowPopUpWindow(const std::string& popUp);
  bool IsPopUpShown(const std::string& popUp) const;
  void SetRoomList(const std::vector<platform::net::RoomInfo>& rooms);
  void EnterName(const std::string& field);
  void EnterPassword(const std::string& field);
  void CheckRoomPassword(const platform::net::RoomInfo& room);
  void OnEnterPassworld(const std::string& field);
  void ChangeMap(bool forward);
  void ChangeMaxPlayer(bool forward);
  void ChangeRoundTime(bool forward);
  void ChangeMaxKills(bool forward);
  void ChangeMaxPing(bool forward);
  void ChangeGameMode(bool forward);
  void ChangeAutoTeamSelection(bool value);
  void ChangeFriendlyFire(bool value);
  void ChangeGamePerRound(bool value);
  void ChangeWithBots(bool value);
  void ChangeRoomName(const std::string& text);
  void ChangeServerCloud(int index);
  void AutoMatch();
  void CreateRoom();
  void SignOut();
  void UpdateCoinsText();
  void DoBlackFade(bool fadeIn, double seconds);
  // The option labels from the lobby's current choices.
  void UpdateOptionLabels();
  void InitialSetup();

  // --- settings ---
  void LoadSettings();
  void FullSetUp();
  void Save();
  void ResetSettings();
  void SetRegionDropdown();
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

  void Awake() override;
  void OnDestroy() override;
};

// Reads every setting of the table with its default, each clamped to its valid range (garbage
// such as a non-finite float reads as the default).
zt_PlayerSettings LoadPlayerSettings();

// A switch whose state lives under "{company}.{product}.{PrefsKey}".
class zt_PrefsLoader : public platform::Component {
 public:
  enum class ApplyType : int { Toogle = 0, Text = 1 };
  static constexpr const char* kCompanyName = "Tessaly";
  static constexpr const char* kProductName = "Quor";

  std::string PrefsKey;
  ApplyType m_Type = ApplyType::Toogle;
  bool DefaultBool = true;
  // The switch on the same object, as shown.
  bool isOn = false;

  std::string GetStoreKey() const;
  void LoadPrefs();
  void Set(bool value);
  void Awake() override;
};
