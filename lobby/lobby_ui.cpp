/*
 * Holds the main menu's state in plain fields and turns the player's input into calls on the
 * lobby. Room options live in the lobby as indices into its lists: a change handler steps the
 * index, then UpdateOptionLabels rebuilds the texts from it. Settings take another path:
 * LoadPlayerSettings reads and repairs the stored preferences, LoadSettings keeps the result in
 * `settings`, FullSetUp hands part of it to the engine, the handlers edit that copy, and Save
 * writes it back. LoadSettings therefore has to run before FullSetUp.
 */
#include "lobby/lobby_ui.h"

#include <algorithm>
#include <cmath>

#include "lobby/lobby.h"
#include "lobby/room_password.h"
#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_texts.h"
#include "match/network_facade.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/core/scene.h"
#include "platform/text/format_text.h"

namespace {

// Kept in the device's own state rather than in a global, so each device has its own reference to
// its screen.
struct LobbyUIStatics {
  platform::Ref<zt_LobbyUI> instance;
};

// Moves an index one place and wraps at both ends: with 4 choices, forward from 3 gives (3 + 1) %
// 4 = 0 and back from 0 gives 3. An empty list gives 0, which also keeps the modulo from dividing
// by zero.
template <typename T>
int Step(int index, const std::vector<T>& choices, bool forward) {
  const int n = static_cast<int>(choices.size());
  if (n == 0) return 0;
  if (forward) return (index + 1) % n;
  return index - 1 < 0 ? n - 1 : index - 1;
}

// The finite test comes first because std::clamp lets NaN through: its comparisons are all false.
// An infinity also yields the fallback instead of the nearer bound. The fallback is returned as it
// is, so the caller must pass one that is already in range.
float ClampFloat(float value, float lo, float hi, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

}  // namespace

// --- bool preferences and the engine ---

namespace zt_BoolPrefs {
// Only a stored 1 reads as true; any other stored number, such as 2 or -1, reads as false whatever
// the default is.
bool GetBoolPrefs(const std::string& key, bool defaultValue) { return platform::Device::Current().prefs().GetInt(key, defaultValue ? 1 : 0) == 1; }
void SetBoolPrefs(const std::string& key, bool value) { platform::Device::Current().prefs().SetInt(key, value ? 1 : 0); }
}  // namespace zt_BoolPrefs

zt_EngineSettings& zt_EngineSettings::Current() { return platform::Device::Current().State<zt_EngineSettings>(); }

// Splits one number into two switches: 0 turns both off, 1 turns filtering on without forcing it,
// and any other value turns both on.
void zt_EngineSettings::ApplyAniso(int value) {
  anisotropicOn = value != 0;
  anisotropicForced = value != 0 && value != 1;
}

// Reads the settings without trusting what is stored: numbers are checked against their ranges and
// replaced or clamped. The defaults come from the game data, or from the initial values of
// DefaultSettingsData when there is no game data yet.
zt_PlayerSettings LoadPlayerSettings() {
  using namespace SettingsKeys;
  using namespace zt_SettingsRanges;
  auto& prefs = platform::Device::Current().prefs();
  DefaultSettingsData defaults;
  if (zt_GameData* data = zt_GameData::Instance()) defaults = data->DefaultSettings;
  zt_PlayerSettings s;
  const int defaultQuality = std::clamp(defaults.DefaultQualityLevel, 0, kQualityCount - 1);
  const int quality = prefs.GetInt(Quality, defaultQuality);
  // An out-of-range level goes to the default, not to the nearest level: both -1 and kQualityCount
  // give defaultQuality, which was clamped above and so is a valid level itself.
  s.m_currentQuality = quality >= 0 && quality < kQualityCount ? quality : defaultQuality;
  // Any value of 2 or more means forced on; a negative one is garbage.
  const int aniso = prefs.GetInt(Aniso, defaults.DefaultAnisoTropic);
  s.m_stropic = aniso >= 0 ? aniso : defaults.DefaultAnisoTropic;
  // The default volume is clamped a second time as the fallback, since ClampFloat does not limit
  // the fallback it returns.
  s.m_volume = ClampFloat(prefs.GetFloat(Volume, defaults.DefaultVolume), 0.0f, 1.0f, std::clamp(defaults.DefaultVolume, 0.0f, 1.0f));
  s.BackgroundVolume = ClampFloat(prefs.GetFloat(BackVolume, 0.5f), 0.0f, 1.0f, 0.5f);
  s.m_sensitive = ClampFloat(prefs.GetFloat(Sensitivity, defaults.DefaultSensitivity), kMinSensitivity, kMaxSensitivity, defaults.DefaultSensitivity);
  s.AimSensitivity = ClampFloat(prefs.GetFloat(SensitivityAim, defaults.DefaultSensitivityAim), kMinSensitivity, kMaxSensitivity, defaults.DefaultSensitivityAim);
  s.m_WeaponFov = std::clamp(prefs.GetInt(WeaponFov, defaults.DefaultWeaponFoV), kMinWeaponFov, kMaxWeaponFov);
  s.FrameRate = zt_BoolPrefs::GetBoolPrefs(FrameRate, defaults.DefaultShowFrameRate);
  s.imv = zt_BoolPrefs::GetBoolPrefs(Imv, false);
  s.imh = zt_BoolPrefs::GetBoolPrefs(Imh, false);
  s.MuteVoice = zt_BoolPrefs::GetBoolPrefs(MuteVoice, false);
  s.PushToTalk = zt_BoolPrefs::GetBoolPrefs(PushToTalk, false);
  s.AutoFire = zt_BoolPrefs::GetBoolPrefs(AutoFire, false);
  const int language = prefs.GetInt(Language, 0);
  s.language = language >= 0 && language < kLanguageCount ? language : 0;
  return s;
}

// --- rows ---

void zt_RoomInfo::GetInfo(const platform::net::RoomInfo& info) {
  using namespace PropertiesKeys;
  // The row keeps its own copy of the room, so JoinRoom can still hand it to the lobby after the
  // list it came from is gone.
  room = info;
  std::string map;
  std::string mode;
  std::string salt;
  int goal = 0;
  int ping = 0;
  info.customProperties.Get(CustomSceneName).TryGetString(map);
  info.customProperties.Get(GameModeKey).TryGetString(mode);
  info.customProperties.Get(RoomGoal).TryGetInt(goal);
  info.customProperties.Get(MaxPing).TryGetInt(ping);
  info.customProperties.Get(RoomPassword).TryGetString(salt);
  std::string goalName;
  // The goal's unit comes from the local game data, matched by game mode. With no matching mode
  // the name stays empty and only the number is shown.
  if (zt_GameData* data = zt_GameData::Instance()) {
    const GameMode m = zt_Extensions::GetGameMode(info);
    for (const auto& entry : data->gameModes)
      if (entry.gameMode == m) goalName = entry.GoalName;
  }
  RoomNameText = info.name;
  MapNameText = map;
  GameModeText = mode;
  PlayersText = std::to_string(info.playerCount) + "/" + std::to_string(info.maxPlayers);
  MaxKillText = platform::Format("{0} {1}", goal, goalName);
  PingText = std::to_string(ping) + " ms";
  // Any text in the password property marks the room as private.
  PrivateUI = !salt.empty();
  // A maximum of 0 means no limit here: 8 of 8 is full, while 3 of 0 can still be joined.
  const bool full = info.maxPlayers > 0 && info.playerCount >= info.maxPlayers;
  JoinButton = !full;
  FullText = full;
}

void zt_RoomInfo::JoinRoom() const {
  if (auto* lobby = zt_Lobby::Instance()) lobby->JoinRoom(room);
}

// --- the screen ---

zt_LobbyUI* zt_LobbyUI::Instance() {
  // Awake normally fills the reference. Until then, or once it is empty again, the scene is
  // searched, and a search that finds nothing is repeated on the next call.
  auto& state = platform::Device::Current().State<LobbyUIStatics>();
  if (!state.instance) state.instance = platform::Ref<zt_LobbyUI>(platform::Device::Current().scene().FindObjectOfType<zt_LobbyUI>(true));
  return state.instance.get();
}

void zt_LobbyUI::Awake() {
  platform::Device::Current().State<LobbyUIStatics>().instance = platform::Ref<zt_LobbyUI>(this);
  auto& prefs = device().prefs();
  // Stores an explicit 0 the first time, then copies the preference to the game data so that
  // AutoWeaponFire agrees with it before the settings are loaded.
  if (!prefs.HasKey(SettingsKeys::AutoFire)) prefs.SetInt(SettingsKeys::AutoFire, 0);
  if (zt_GameData* data = zt_GameData::Instance()) data->AutoWeaponFire = prefs.GetInt(SettingsKeys::AutoFire, 0) == 1;
}

void zt_LobbyUI::OnDestroy() {
  auto& state = platform::Device::Current().State<LobbyUIStatics>();
  // Clears the reference only if it still points here. Another screen may have registered itself
  // in Awake before this one is destroyed, and its entry must survive.
  if (state.instance.get() == this) state.instance = {};
}

// Makes the window current and enables it. The window that was current before stays in the enabled
// set until SetEnableWindow takes it out.
void zt_LobbyUI::ChangeWindow(const std::string& window) {
  currentWindow = window;
  enabledWindows.insert(window);
}

void zt_LobbyUI::SetEnableWindow(const std::string& window, bool enabled) {
  if (enabled)
    enabledWindows.insert(window);
  else
    enabledWindows.erase(window);
}

void zt_LobbyUI::ShowPopUpWindow(const std::string& popUp) { popUps.push_back(popUp); }

bool zt_LobbyUI::IsPopUpShown(const std::string& popUp) const { return std::find(popUps.begin(), popUps.end(), popUp) != popUps.end(); }

// Builds every row anew, so references to earlier rows are no longer valid after this call.
void zt_LobbyUI::SetRoomList(const std::vector<platform::net::RoomInfo>& rooms) {
  roomRows.clear();
  for (const auto& room : rooms) roomRows.emplace_back().GetInfo(room);
  noRoomsText = rooms.empty() ? std::string(zt_GameTexts::NoRoomsCreated) : std::string();
}

void zt_LobbyUI::EnterName(const std::string& field) {
  const std::string name = zt_Lobby::NormalizeName(field);
  if (name.empty()) return;
  auto* lobby = zt_Lobby::Instance();
  zt_GameData* data = zt_GameData::Instance();
  if (!lobby || !data) return;
  // The check decides the next step. For 1 the name is only cached and the password window opens,
  // so EnterPassword can finish the sign-in; for 2 the name is refused and the field emptied; any
  // other result accepts the name at once.
  switch (data->CheckPlayerName(name)) {
    case 1:
      lobby->CachePlayerName = name;
      ChangeWindow("user password");
      break;
    case 2:
      nameField.clear();
      break;
    default:
      lobby->SetPlayerName(name);
      break;
  }
}

void zt_LobbyUI::EnterPassword(const std::string& field) {
  if (auto* lobby = zt_Lobby::Instance(); lobby && !lobby->EnterPassword(field)) passwordLogText = "Wrong password";
}

void zt_LobbyUI::CheckRoomPassword(const platform::net::RoomInfo& room) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->CheckRoomPassword(room);
}

void zt_LobbyUI::OnEnterPassworld(const std::string& field) {
  auto* lobby = zt_Lobby::Instance();
  // A message that is already shown is kept; the general text only fills an empty one.
  if (lobby && !lobby->SetRoomPassworld(field) && passwordLogText.empty()) passwordLogText = "Wrong room password";
}

void zt_LobbyUI::ChangeMap(bool forward) {
  auto* lobby = zt_Lobby::Instance();
  zt_GameData* data = zt_GameData::Instance();
  if (!lobby || !data) return;
  lobby->CurrentScene = Step(lobby->CurrentScene, data->AllScenes, forward);
  UpdateOptionLabels();
}

void zt_LobbyUI::ChangeMaxPlayer(bool forward) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->players = Step(lobby->players, lobby->maxPlayers, forward);
  UpdateOptionLabels();
}

void zt_LobbyUI::ChangeRoundTime(bool forward) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->r_Time = Step(lobby->r_Time, lobby->RoomTime, forward);
  UpdateOptionLabels();
}

void zt_LobbyUI::ChangeMaxKills(bool forward) {
  auto* lobby = zt_Lobby::Instance();
  if (!lobby) return;
  // The goals belong to the selected mode, so without a mode there is nothing to step through and
  // the index stays as it is.
  if (const GameModesEnabled* mode = lobby->GetSelectedGameMode()) lobby->CurrentGameGoal = Step(lobby->CurrentGameGoal, mode->GameGoalsOptions, forward);
  UpdateOptionLabels();
}

void zt_LobbyUI::ChangeMaxPing(bool forward) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->CurrentMaxPing = Step(lobby->CurrentMaxPing, lobby->MaxPing, forward);
  UpdateOptionLabels();
}

void zt_LobbyUI::ChangeGameMode(bool forward) {
  if (auto* lobby = zt_Lobby::Instance()) {
    lobby->CurrentGameMode = Step(lobby->CurrentGameMode, lobby->GameModes, forward);
    // The new mode has its own list of goals, and the old index could lie past its end, so the
    // choice starts again at the first goal.
    lobby->CurrentGameGoal = 0;
  }
  UpdateOptionLabels();
}

void zt_LobbyUI::ChangeAutoTeamSelection(bool value) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->AutoTeamSelection = value;
}
void zt_LobbyUI::ChangeFriendlyFire(bool value) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->FriendlyFire = value;
}
void zt_LobbyUI::ChangeGamePerRound(bool value) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->GamePerRounds = value;
}
void zt_LobbyUI::ChangeWithBots(bool value) {
  if (auto* lobby = zt_Lobby::Instance()) lobby->WithBots = value;
}
// The field keeps the text as typed while the lobby gets the normalized name, so typing is not
// altered under the player's hands.
void zt_LobbyUI::ChangeRoomName(const std::string& text) {
  roomNameField = text;
  if (auto* lobby = zt_Lobby::Instance()) lobby->hostName = zt_Lobby::NormalizeName(text);
}
void zt_LobbyUI::ChangeServerCloud(int index) {
  regionPicker = index;
  if (auto* lobby = zt_Lobby::Instance()) lobby->ChangeServerCloud(index);
}
void zt_LobbyUI::AutoMatch() {
  if (auto* lobby = zt_Lobby::Instance()) lobby->AutoMatch();
}
void zt_LobbyUI::CreateRoom() {
  if (auto* lobby = zt_Lobby::Instance()) lobby->CreateRoom();
}
void zt_LobbyUI::SignOut() {
  if (auto* lobby = zt_Lobby::Instance()) lobby->SignOut();
}

void zt_LobbyUI::UpdateCoinsText() {
  zt_IAccountLink* account = zt_AccountLink::Current();
  coinsText = account ? std::to_string(account->TotalScore()) : std::string();
}

// Records the state the fade ends in straight away; the duration is only noted, and nothing here
// waits for it.
void zt_LobbyUI::DoBlackFade(bool fadeIn, double seconds) {
  // Fading in shows the scene again; fading out turns the screen black.
  fadedToBlack = !fadeIn;
  lastFadeSeconds = seconds;
}

// Rebuilds the labels from the lobby's indices. An index is clamped only for reading and not
// written back: 7 in a list of 4 shows entry 3 while the lobby still holds 7. An empty list leaves
// its label unchanged.
void zt_LobbyUI::UpdateOptionLabels() {
  auto* lobby = zt_Lobby::Instance();
  if (!lobby) return;
  if (!lobby->maxPlayers.empty())
    maxPlayersText = platform::Format("{0} {1}", lobby->maxPlayers[static_cast<std::size_t>(std::clamp(lobby->players, 0, static_cast<int>(lobby->maxPlayers.size()) - 1))],
                                      zt_GameTexts::Players);
  // The times are held in seconds, so an entry of 600 is shown as 10 minutes.
  if (!lobby->RoomTime.empty())
    timeText = std::to_string(lobby->RoomTime[static_cast<std::size_t>(std::clamp(lobby->r_Time, 0, static_cast<int>(lobby->RoomTime.size()) - 1))] / 60) + " Minutes";
  goalText = lobby->GetSelectedGoalFullName();
  if (!lobby->MaxPing.empty())
    maxPingText = platform::Format("{0} ms", lobby->MaxPing[static_cast<std::size_t>(std::clamp(lobby->CurrentMaxPing, 0, static_cast<int>(lobby->MaxPing.size()) - 1))]);
  const GameModesEnabled* mode = lobby->GetSelectedGameMode();
  gameModeText = mode ? mode->ModeName : std::string();
  // The bots switch is offered in these two modes only, and hidden when no mode is selected.
  withBotsShown = mode && (mode->gameMode == GameMode::TDM || mode->gameMode == GameMode::FFA);
  const SceneInfo* scene = lobby->GetSelectedScene();
  mapNameText = scene ? scene->ShowName : std::string();
}

void zt_LobbyUI::InitialSetup() { UpdateOptionLabels(); }

// --- settings ---

void zt_LobbyUI::LoadSettings() {
  // Of the loaded values only the master volume reaches the engine here; quality, filtering and
  // background volume wait for FullSetUp.
  settings = LoadPlayerSettings();
  auto& engine = zt_EngineSettings::Current();
  engine.masterVolume = settings.m_volume;
  auto& prefs = device().prefs();
  auto& facade = zt_NetworkFacade::Instance();
  // Tells the player why the last match ended early. Each mark is cleared once it has been read,
  // so returning to the lobby later does not show the same pop-up again. The vote's mark lives in
  // the preferences, the ping and idle marks in the network facade.
  if (prefs.GetInt(PropertiesKeys::KickKey, 0) == 1) ShowPopUpWindow("kicked");
  if (facade.hasPingKick) {
    ShowPopUpWindow("ping kick");
    facade.hasPingKick = false;
  }
  prefs.SetInt(PropertiesKeys::KickKey, 0);
  if (auto* lobby = zt_Lobby::Instance()) lobby->rememberMe = !prefs.GetString(LobbyKeys::RememberMe).empty();
  if (facade.hasAFKKick) {
    ShowPopUpWindow("afk kick");
    facade.hasAFKKick = false;
  }
  UpdateCoinsText();
}

// Hands the values in `settings` to the engine, so LoadSettings must have filled them first;
// otherwise the engine would get the struct's initial values.
void zt_LobbyUI::FullSetUp() {
  UpdateOptionLabels();
  auto& engine = zt_EngineSettings::Current();
  engine.qualityLevel = settings.m_currentQuality;
  engine.ApplyAniso(settings.m_stropic);
  engine.maxBackgroundVolume = settings.BackgroundVolume;
  SetRegionDropdown();
}

// Until this runs, the handlers' changes exist only in `settings` and, for some, in the engine.
// Auto fire is also copied to the game data here, so it takes effect without loading the settings
// again.
void zt_LobbyUI::Save() {
  using namespace SettingsKeys;
  auto& prefs = device().prefs();
  prefs.SetInt(Quality, settings.m_currentQuality);
  prefs.SetInt(Aniso, settings.m_stropic);
  prefs.SetFloat(Volume, settings.m_volume);
  prefs.SetFloat(BackVolume, settings.BackgroundVolume);
  prefs.SetFloat(Sensitivity, settings.m_sensitive);
  prefs.SetFloat(SensitivityAim, settings.AimSensitivity);
  prefs.SetInt(WeaponFov, settings.m_WeaponFov);
  zt_BoolPrefs::SetBoolPrefs(FrameRate, settings.FrameRate);
  zt_BoolPrefs::SetBoolPrefs(Imv, settings.imv);
  zt_BoolPrefs::SetBoolPrefs(Imh, settings.imh);
  zt_BoolPrefs::SetBoolPrefs(MuteVoice, settings.MuteVoice);
  zt_BoolPrefs::SetBoolPrefs(PushToTalk, settings.PushToTalk);
  zt_BoolPrefs::SetBoolPrefs(AutoFire, settings.AutoFire);
  if (zt_GameData* data = zt_GameData::Instance()) data->AutoWeaponFire = settings.AutoFire;
  prefs.Save();
}

// Returns to the last stored values, not to the defaults, and drops changes that were not saved.
// Since it goes through LoadSettings, a waiting kick mark is shown and cleared here too.
void zt_LobbyUI::ResetSettings() {
  LoadSettings();
  FullSetUp();
}

void zt_LobbyUI::SetRegionDropdown() {
  auto* lobby = zt_Lobby::Instance();
  const auto stored = zt_Regions::FromName(device().prefs().GetString(LobbyKeys::Region));
  // The stored region wins if its name is known and is not `none`; next comes the lobby's default,
  // and a fixed region when there is no lobby. The picker works with its own index, so the code is
  // converted afterwards.
  const SeverRegionCode code = stored && *stored != SeverRegionCode::none ? *stored : (lobby ? lobby->DefaultServer : SeverRegionCode::usw);
  regionPicker = zt_Regions::CodeToPicker(code);
}

// The current value serves as the fallback, so NaN or an infinity from the slider changes nothing.
// The sensitivity handlers below work the same way.
void zt_LobbyUI::ChangeVolume(float value) { settings.m_volume = ClampFloat(value, 0.0f, 1.0f, settings.m_volume); }
void zt_LobbyUI::OnBackgroundVolume(float value) {
  settings.BackgroundVolume = ClampFloat(value, 0.0f, 1.0f, settings.BackgroundVolume);
  zt_EngineSettings::Current().maxBackgroundVolume = settings.BackgroundVolume;
}
void zt_LobbyUI::ChangeSensitivity(float value) {
  settings.m_sensitive = ClampFloat(value, zt_SettingsRanges::kMinSensitivity, zt_SettingsRanges::kMaxSensitivity, settings.m_sensitive);
}
void zt_LobbyUI::ChangeAimSensitivity(float value) {
  settings.AimSensitivity = ClampFloat(value, zt_SettingsRanges::kMinSensitivity, zt_SettingsRanges::kMaxSensitivity, settings.AimSensitivity);
}
void zt_LobbyUI::ChangeWeaponFov(float value) {
  // Converting NaN or an infinity to int is undefined, so such input is dropped before the cast.
  // Other values are rounded down and then clamped, so 60.9 counts as 60.
  if (!std::isfinite(value)) return;
  settings.m_WeaponFov = std::clamp(static_cast<int>(std::floor(value)), zt_SettingsRanges::kMinWeaponFov, zt_SettingsRanges::kMaxWeaponFov);
}
void zt_LobbyUI::OnChangeQuality(int value) {
  settings.m_currentQuality = std::clamp(value, 0, zt_SettingsRanges::kQualityCount - 1);
  zt_EngineSettings::Current().qualityLevel = settings.m_currentQuality;
}
void zt_LobbyUI::OnChangeAniso(int value) {
  // A negative value becomes 0, which is off. There is no upper limit because every value from 2
  // up means forced on.
  settings.m_stropic = std::max(value, 0);
  zt_EngineSettings::Current().ApplyAniso(settings.m_stropic);
}
void zt_LobbyUI::OnChangeFrameRate(bool value) { settings.FrameRate = value; }
void zt_LobbyUI::OnChangeIMV(bool value) { settings.imv = value; }
void zt_LobbyUI::OnChangeIMH(bool value) { settings.imh = value; }
void zt_LobbyUI::OnChangeMuteVoice(bool value) { settings.MuteVoice = value; }
void zt_LobbyUI::OnChangePushToTalk(bool value) { settings.PushToTalk = value; }
void zt_LobbyUI::OnChangeAutoFire(bool value) { settings.AutoFire = value; }

// --- switches bound to a stored key ---

std::string zt_PrefsLoader::GetStoreKey() const { return platform::Format("{0}.{1}.{2}", kCompanyName, kProductName, PrefsKey); }

// Without a key, or for a type other than the toggle, `isOn` keeps the value it already has.
void zt_PrefsLoader::LoadPrefs() {
  if (PrefsKey.empty() || m_Type != ApplyType::Toogle) return;
  isOn = zt_BoolPrefs::GetBoolPrefs(GetStoreKey(), DefaultBool);
}

// Stores the value at once under the same key LoadPrefs reads. A switch without a key changes in
// memory only.
void zt_PrefsLoader::Set(bool value) {
  isOn = value;
  if (!PrefsKey.empty()) zt_BoolPrefs::SetBoolPrefs(GetStoreKey(), value);
}

void zt_PrefsLoader::Awake() { LoadPrefs(); }
