/*
 * Takes a player from a name to a connection, then to a room and its map. Choosing a name ends in
 * a connect request, and the relay's callbacks carry control from there: reaching the master joins
 * the lobby, joining the lobby opens the menu, room lists fill roomCache, and joining a room may
 * load its map. Creates go through pendingCreate_, so a refused name can be sent again with the
 * same options. A private room is entered by asking the service for a room with the password's
 * digest, not by name. PendingRegion, serverchangeRequested and FirstConnectionMade together tell
 * a region change from an ordinary disconnect.
 */
#include "lobby/lobby.h"

#include <algorithm>

#include "lobby/lobby_chat.h"
#include "lobby/lobby_ui.h"
#include "lobby/room_password.h"
#include "lobby/waiting_room.h"
#include "match/account_link.h"
#include "match/game_texts.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

using platform::net::Table;
using platform::net::Value;

namespace zt_Regions {
namespace {
// Indexed by the value of SeverRegionCode, so the order here must follow the enum; Name and
// FromName both rely on it.
constexpr const char* kNames[kCodeCount] = {"eu", "us", "asia", "jp", "none", "au", "usw", "sa", "cae", "kr", "in", "ru", "rue"};
}

// The picker has no row for `none` (4), so rows above 3 move up by one: row 3 gives jp (3), row 4
// gives au (5), row 11 gives rue (12). A row out of range is clamped to the nearest end.
SeverRegionCode PickerToCode(int index) {
  index = std::clamp(index, 0, kPickerCount - 1);
  return static_cast<SeverRegionCode>(index <= 3 ? index : index + 1);
}

// The inverse of PickerToCode: au (5) gives row 4 and rue (12) gives row 11. `none` has no row of
// its own and also gives 4.
int CodeToPicker(SeverRegionCode code) {
  const int c = static_cast<int>(code);
  return c <= 4 ? c : c - 1;
}

const char* Name(SeverRegionCode code) {
  const int c = static_cast<int>(code);
  return c >= 0 && c < kCodeCount ? kNames[c] : "none";
}

// The match is exact. Empty or unknown text gives nullopt, while the text "none" is found and
// gives the code `none`, which is why ConnectToService tests for both.
std::optional<SeverRegionCode> FromName(const std::string& name) {
  for (int c = 0; c < kCodeCount; ++c)
    if (name == kNames[c]) return static_cast<SeverRegionCode>(c);
  return std::nullopt;
}

}  // namespace zt_Regions

namespace {

// Kept in the current Device's state instead of a global variable, so the lobby found is the one
// of the device being run.
struct LobbyStatics {
  platform::Ref<zt_Lobby> instance;
};

bool IsTeamDeathMatchOrFreeForAll(GameMode mode) { return mode == GameMode::TDM || mode == GameMode::FFA; }

// Adds fn to the list and returns the call that takes it off again. The returned function holds
// the list by reference, so the list must outlive it.
template <typename... A, typename F>
std::function<void()> Subscribe(platform::Multicast<A...>& list, F&& fn) {
  const platform::Subscription s = list.Add(std::forward<F>(fn));
  return [&list, s] { list.Remove(s); };
}

// Starts from an empty text, which the callers read as "no password" or "no map".
std::string Text(const Table& props, const char* key) {
  std::string out;
  props.Get(key).TryGetString(out);
  return out;
}

int Int(const Table& props, const char* key, int fallback = 0) {
  int out = fallback;
  props.Get(key).TryGetInt(out);
  return out;
}

}  // namespace

// Awake stores the reference; the scene search serves callers that ask before that. The result is
// null when the scene holds no lobby.
zt_Lobby* zt_Lobby::Instance() {
  auto& state = platform::Device::Current().State<LobbyStatics>();
  if (!state.instance) state.instance = platform::Ref<zt_Lobby>(platform::Device::Current().scene().FindObjectOfType<zt_Lobby>(true));
  return state.instance.get();
}

zt_LobbyUI* zt_Lobby::ui() const { return zt_LobbyUI::Instance(); }

void zt_Lobby::ConnectChat() {
  zt_GameData* data = zt_GameData::Instance();
  auto* chat = Chat.get();
  // OnJoinedLobby calls this each time the lobby is entered, so a chat that is still connected has
  // to be left as it is.
  if (data && data->UseLobbyChat && chat && !chat->isConnected()) chat->Connect(data->GameVersion);
}

void zt_Lobby::DisconnectChat() {
  if (auto* chat = Chat.get()) chat->Disconnect();
}

void zt_Lobby::Awake() {
  zt_NetworkHelper::Awake();
  platform::Device::Current().State<LobbyStatics>().instance = platform::Ref<zt_Lobby>(this);
  // Returning here leaves the lobby without subscriptions, so service events do not reach it while
  // the player is sent elsewhere. The flag makes Start stop as well.
  if (auto* entry = platform::Bound<zt_ILobbyEntry>(); entry && !entry->MayEnter()) {
    toSignIn_ = true;
    return;
  }
  // The handlers capture `this`, so the undo function of each subscription is kept and OnDestroy
  // runs them all before the object goes.
  auto& relay = zt_NetworkCallbacks::Instance();
  std::vector<std::function<void()>> unsubscribe;
  unsubscribe.push_back(Subscribe(relay.onConnectedToMaster, [this] { OnConnectedToMaster(); }));
  unsubscribe.push_back(Subscribe(relay.onJoinedLobby, [this] { OnJoinedLobby(); }));
  unsubscribe.push_back(Subscribe(relay.onDisconnected, [this](platform::net::DisconnectCause c) { OnDisconnected(c); }));
  unsubscribe.push_back(Subscribe(relay.onRoomListUpdate, [this](const std::vector<platform::net::RoomInfo>& r) { OnRoomList(r); }));
  unsubscribe.push_back(Subscribe(relay.onJoinedRoom, [this] { OnJoinedRoom(); }));
  unsubscribe.push_back(Subscribe(relay.onCreateRoomFailed, [this](platform::net::ErrorCode c, const std::string& m) { OnCreateFailed(c, m); }));
  unsubscribe.push_back(Subscribe(relay.onJoinRoomFailed, [this](platform::net::ErrorCode c, const std::string& m) { OnJoinFailed(c, m); }));
  unsubscribe.push_back(Subscribe(relay.onJoinRandomFailed, [this](platform::net::ErrorCode c, const std::string& m) { OnRandomFailed(c, m); }));
  unsubscribers_ = std::move(unsubscribe);
  Chat = gameObject().GetComponent<zt_LobbyChat>();
  // MoveToMap pauses the incoming queue before a map loads; back in the lobby it has to run again.
  if (auto* c = client()) c->SetQueuePaused(false);
  // CurrentGameMode indexes this filtered list, not the settings' full one. With modes A, B
  // (disabled) and C, index 1 means C.
  if (zt_GameData* data = zt_GameData::Instance()) {
    GameModes.clear();
    for (const GameModesEnabled& mode : data->gameModes)
      if (mode.isEnabled) GameModes.push_back(mode);
  }
  if (auto* u = ui()) {
    u->musicPlaying = true;
    u->DoBlackFade(true, 1.0);
  }
}

void zt_Lobby::Start() {
  if (toSignIn_) return;
  // The screen is set up before the name is looked for, because GetPlayerName can already switch
  // windows or fill the name field.
  if (auto* u = ui()) {
    u->LoadSettings();
    u->FullSetUp();
    u->InitialSetup();
  }
  GetPlayerName();
}

void zt_Lobby::OnDestroy() {
  for (auto& unsubscribe : unsubscribers_) unsubscribe();
  unsubscribers_.clear();
  auto& state = platform::Device::Current().State<LobbyStatics>();
  // Cleared only when it still points here, so a lobby that has registered itself in the meantime
  // keeps its place.
  if (state.instance.get() == this) state.instance = {};
}

// --- names ---

std::string zt_Lobby::NormalizeName(const std::string& name) {
  // Line breaks go first, so blanks next to them are trimmed too: " Ann Lee \n" becomes "Ann Lee",
  // with the inner space kept. A name of blanks alone becomes empty, which GeneratePlayerName
  // takes as no name.
  std::string out;
  for (char c : name)
    if (c != '\n' && c != '\r') out.push_back(c);
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of(" \t");
  return out.substr(first, last - first + 1);
}

// Sources are tried in order: the nickname the client already carries, then the account's, then
// GeneratePlayerName. The first two go straight to the menu without asking the player.
void zt_Lobby::GetPlayerName() {
  auto* c = client();
  if (c && !c->Nickname().empty()) {
    playerName = c->Nickname();
    if (auto* u = ui()) u->UpdateCoinsText();
    GoToMainMenu();
    return;
  }
  if (zt_IAccountLink* account = zt_AccountLink::Current(); account && !account->NickName().empty()) {
    playerName = account->NickName();
    if (c) c->SetNickname(playerName);
    if (auto* u = ui()) u->UpdateCoinsText();
    GoToMainMenu();
    return;
  }
  GeneratePlayerName();
}

void zt_Lobby::GeneratePlayerName() {
  auto& prefs = device().prefs();
  const std::string remembered = prefs.GetString(LobbyKeys::RememberMe);
  auto* c = client();
  // A remembered name enters at once. Without one, the name found below is only proposed in the
  // name window, and no connection is started from here.
  if (rememberMe && !remembered.empty()) {
    playerName = remembered;
    if (c) c->SetNickname(playerName);
    GoToMainMenu();
    return;
  }
  zt_GameData* data = zt_GameData::Instance();
  std::string name;
  if (prefs.HasKey(LobbyKeys::UserName) && data && data->RememberPlayerName) name = NormalizeName(prefs.GetString(LobbyKeys::UserName));
  // Reached when no name is stored, the settings do not keep names, or the stored one is blank
  // after normalizing. The number fills {0}, as in "Guest 42".
  if (name.empty()) name = platform::Format(PlayerNamePrefix, device().random().Range(1, 9999));
  playerName = name;
  if (c) c->SetNickname(playerName);
  if (auto* u = ui()) {
    u->nameField = name;
    u->ChangeWindow("player name");
  }
}

void zt_Lobby::SetPlayerName(const std::string& name) {
  // CachePlayerName keeps the name for EnterPassword, which checks the password against it.
  CachePlayerName = NormalizeName(name);
  playerName = CachePlayerName;
  device().prefs().SetString(LobbyKeys::UserName, playerName);
  // The names are set before connecting, since ConnectToService passes playerName as both the
  // nickname and the user id.
  if (auto* c = client()) c->SetNickname(playerName);
  ConnectToService();
  if (rememberMe) device().prefs().SetString(LobbyKeys::RememberMe, playerName);
}

bool zt_Lobby::EnterPassword(const std::string& password) {
  zt_GameData* data = zt_GameData::Instance();
  // Missing game data counts as a refusal. On refusal playerName, the nickname and the stored name
  // stay as they were.
  if (!data || !data->CheckPasswordUse(CachePlayerName, password)) {
    device().log().Info("No Pass for: " + CachePlayerName);
    return false;
  }
  playerName = CachePlayerName;
  if (auto* c = client()) c->SetNickname(playerName);
  ConnectToService();
  if (rememberMe) device().prefs().SetString(LobbyKeys::RememberMe, playerName);
  device().log().Info("Pass correct");
  return true;
}

void zt_Lobby::SignOut() {
  // The stored name and the flag are both cleared, so GeneratePlayerName does not take its
  // remembered path again.
  device().prefs().SetString(LobbyKeys::RememberMe, "");
  rememberMe = false;
  Disconect();
  if (auto* u = ui()) u->ChangeWindow("player name");
}

void zt_Lobby::SetRememberMe(bool remember) {
  rememberMe = remember;
  // Turning it off stores an empty text, which GeneratePlayerName treats the same as nothing
  // remembered.
  device().prefs().SetString(LobbyKeys::RememberMe, remember ? playerName : std::string());
}

// --- connection ---

void zt_Lobby::GoToMainMenu() {
  // Picks up the connection sequence wherever the client stands. A client already in the lobby
  // gets no new joined event, so the handler is called directly. In other connected states nothing
  // is done.
  auto* c = client();
  if (!c) return;
  if (!c->IsConnected()) {
    ConnectToService();
  } else if (c->State() == platform::net::ClientState::ConnectedToMaster) {
    c->JoinLobby();
  } else if (c->InLobby()) {
    OnJoinedLobby();
  }
}

void zt_Lobby::ConnectToService() {
  auto* c = client();
  // A call while connected or connecting does nothing, so callers need not check first.
  if (!c || c->IsConnected() || c->State() == platform::net::ClientState::Connecting) return;
  // A region was picked before the first connection and is still waiting. Setting
  // FirstConnectionMade makes ChangeServerCloud connect now; without it the call would only store
  // the region again.
  if (PendingRegion != -1) {
    FirstConnectionMade = true;
    ChangeServerCloud(PendingRegion);
  } else {
    zt_GameData* data = zt_GameData::Instance();
    const auto stored = zt_Regions::FromName(device().prefs().GetString(LobbyKeys::Region));
    // A missing, unknown or `none` entry falls back to DefaultServer.
    const SeverRegionCode region = stored && *stored != SeverRegionCode::none ? *stored : DefaultServer;
    c->Connect({.gameVersion = data ? data->GameVersion : std::string("1.0"), .region = zt_Regions::Name(region), .nickname = playerName,
                .userId = playerName});
  }
  if (auto* u = ui()) {
    u->loadingText = std::string(zt_GameTexts::ConnectingToGameServer);
    u->loadingShown = true;
  }
}

// `id` is a picker row, and the path depends on the state. Connected, row 4: the row is stored and
// the client disconnects 0.2 s later; OnDisconnected then calls this again with 4, and now it
// connects to "au" and stores that name. Before a first connection the row is only kept, for
// ConnectToService to use.
void zt_Lobby::ChangeServerCloud(int id) {
  auto* c = client();
  if (!c) return;
  if (c->IsConnected() && FirstConnectionMade) {
    serverchangeRequested = true;
    if (auto* u = ui()) {
      u->loadingText = std::string(zt_GameTexts::ConnectingToGameServer);
      u->loadingShown = true;
    }
    PendingRegion = id;
    Invoke("DelayDisconnect", [this] {
      // The client is looked up again because this runs later, when the earlier pointer may no
      // longer hold.
      if (auto* cl = client()) cl->Disconnect();
    }, kRegionChangeDelay);
    return;
  }
  if (FirstConnectionMade) {
    // Both marks are cleared before connecting; otherwise the next disconnect the client asks for
    // would be taken for another region change.
    serverchangeRequested = false;
    PendingRegion = -1;
    const SeverRegionCode code = zt_Regions::PickerToCode(id);
    zt_GameData* data = zt_GameData::Instance();
    c->Connect({.gameVersion = data ? data->GameVersion : std::string("1.0"), .region = zt_Regions::Name(code), .nickname = playerName,
                .userId = playerName});
    device().prefs().SetString(LobbyKeys::Region, zt_Regions::Name(code));
    return;
  }
  PendingRegion = id;
  serverchangeRequested = true;
}

void zt_Lobby::Disconect() {
  DisconnectChat();
  if (auto* c = client(); c && c->IsConnected()) c->Disconnect();
}

void zt_Lobby::OnConnectedToMaster() {
  // From here on ChangeServerCloud acts at once instead of only storing the choice.
  FirstConnectionMade = true;
  if (auto* u = ui()) u->disconnectWindowShown = false;
  if (auto* c = client()) {
    device().log().Info("Server connection established to: " + c->Region());
    if (c->State() == platform::net::ClientState::ConnectedToMaster) c->JoinLobby();
  }
}

void zt_Lobby::OnJoinedLobby() {
  auto* c = client();
  device().log().Info("Player joined to the lobby: " + (c ? c->Nickname() : std::string()));
  if (auto* u = ui()) {
    u->ChangeWindow("top menu");
    // The loading cover stays for kLoadingHideDelay after the menu has opened beneath it. The
    // screen is fetched again when the delay ends.
    Invoke("HideLoading", [this] {
      if (auto* lu = ui()) lu->loadingShown = false;
    }, kLoadingHideDelay);
  }
  ConnectChat();
  // A name already chosen survives a return to the lobby; only an empty one is generated.
  if (hostName.empty()) hostName = GenerateRoomName();
  if (auto* u = ui()) u->roomNameField = hostName;
  // Resets the team, so one from an earlier match is not carried into the next room.
  if (c && !c->InRoom()) c->SetLocalPlayerProperties(Table{{PropertiesKeys::TeamKey, Value(ToString(Team::None))}});
}

void zt_Lobby::OnDisconnected(platform::net::DisconnectCause cause) {
  auto& log = device().log();
  // A disconnect the client asked for shows no window: it either completes a region change or is
  // just logged. Other causes bring up the disconnect window with the reason.
  if (cause == platform::net::DisconnectCause::ByClientLogic) {
    if (AppQuit) {
      log.Info("Disconnect from Server!");
    } else if (PendingRegion != -1 && serverchangeRequested) {
      log.Info("Changing server!");
      ChangeServerCloud(PendingRegion);
    } else if (PendingRegion != -1) {
      log.Info("Disconnect from Server.");
    } else {
      log.Info("Disconnect from cloud!");
    }
    return;
  }
  if (auto* u = ui()) {
    u->DoBlackFade(true, 1.0);
    u->loadingShown = false;
    u->disconnectText = platform::Format(zt_GameTexts::DisconnectCause, platform::net::ToString(cause));
    u->disconnectWindowShown = true;
  }
  log.Warning(std::string("Failed to connect to server, cause: ") + platform::net::ToString(cause));
}

// --- room list ---

void zt_Lobby::OnRoomList(const std::vector<platform::net::RoomInfo>& rooms) {
  device().log().Info("We received a new room list, total rooms: " + std::to_string(rooms.size()));
  // The list is merged as changes, and rooms it does not mention keep their entry. With A and B
  // cached, an update with B removed and C open leaves A and C. The screen then gets the whole
  // cache, not just the update.
  for (const auto& room : rooms) {
    if (room.removed || !room.isOpen || !room.isVisible)
      roomCache.erase(room.name);
    else
      roomCache[room.name] = room;
  }
  std::vector<platform::net::RoomInfo> list;
  for (const auto& [name, room] : roomCache) list.push_back(room);
  if (auto* u = ui()) u->SetRoomList(list);
}

// --- choices ---

const GameModesEnabled* zt_Lobby::GetSelectedGameMode() const {
  if (GameModes.empty()) return nullptr;
  // The index is clamped because the list may be shorter than the choice: index 5 with three modes
  // gives the last one. The pointer refers into GameModes and is lost when that list is rebuilt.
  return &GameModes[static_cast<std::size_t>(std::clamp(CurrentGameMode, 0, static_cast<int>(GameModes.size()) - 1))];
}

int zt_Lobby::GetSelectedRoomGoal() const {
  const GameModesEnabled* mode = GetSelectedGameMode();
  if (!mode || mode->GameGoalsOptions.empty()) return 0;
  // CurrentGameGoal is kept when the mode changes, so it may exceed the new mode's options: index
  // 3 with the goals 50 and 100 gives 100. A mode without options gives 0.
  return mode->GameGoalsOptions[static_cast<std::size_t>(std::clamp(CurrentGameGoal, 0, static_cast<int>(mode->GameGoalsOptions.size()) - 1))];
}

std::string zt_Lobby::GetSelectedGoalFullName() const {
  const GameModesEnabled* mode = GetSelectedGameMode();
  if (!mode) return {};
  const int goal = GetSelectedRoomGoal();
  // A goal of 50 with the goal name "kills" reads "50 kills"; a goal of 0 shows the name alone.
  return goal >= 1 ? platform::Format("{0} {1}", goal, mode->GoalName) : mode->GoalName;
}

const SceneInfo* zt_Lobby::GetSelectedScene() const {
  zt_GameData* data = zt_GameData::Instance();
  if (!data || data->AllScenes.empty()) return nullptr;
  return &data->AllScenes[static_cast<std::size_t>(std::clamp(CurrentScene, 0, static_cast<int>(data->AllScenes.size()) - 1))];
}

const SceneInfo* zt_Lobby::FindMap(const std::string& name) {
  zt_GameData* data = zt_GameData::Instance();
  if (!data || name.empty()) return nullptr;
  // Compares RealSceneName, the name a scene is loaded by, not the ShowName players see. The
  // pointer refers into the settings' list.
  for (const SceneInfo& scene : data->AllScenes)
    if (scene.RealSceneName == name) return &scene;
  return nullptr;
}

// --- creating ---

std::string zt_Lobby::GenerateRoomName() { return platform::Format(RoomNamePrefix, device().random().Range(10, 999)); }

platform::net::RoomOptions zt_Lobby::BuildRoomOptions(const std::string& password) {
  using namespace PropertiesKeys;
  platform::net::RoomOptions options;
  const GameModesEnabled* mode = GetSelectedGameMode();
  const SceneInfo* scene = GetSelectedScene();
  // With no enabled mode the room is created as FFA.
  const GameMode gameMode = mode ? mode->gameMode : GameMode::FFA;
  Table& p = options.customProperties;
  p.Set(TimeRoomKey, Value(RoomTime.at(static_cast<std::size_t>(std::clamp(r_Time, 0, static_cast<int>(RoomTime.size()) - 1)))));
  p.Set(GameModeKey, Value(std::string(ToString(gameMode))));
  p.Set(SceneNameKey, Value(scene ? scene->RealSceneName : std::string()));
  p.Set(RoomRoundKey, Value(static_cast<int>(GamePerRounds ? RoundStyle::Rounds : RoundStyle::OneMacht)));
  // A mode that demands automatic teams overrides the player's choice; otherwise that choice
  // stands.
  p.Set(TeamSelectionKey, Value(mode && mode->AutoTeamSelection ? true : AutoTeamSelection));
  p.Set(CustomSceneName, Value(scene ? scene->ShowName : std::string()));
  p.Set(RoomGoal, Value(GetSelectedRoomGoal()));
  p.Set(RoomFriendlyFire, Value(FriendlyFire));
  p.Set(PropertiesKeys::MaxPing, Value(MaxPing.at(static_cast<std::size_t>(std::clamp(CurrentMaxPing, 0, static_cast<int>(MaxPing.size()) - 1)))));
  if (password.empty()) {
    p.Set(RoomPassword, Value(std::string()));
  } else {
    // The password itself is not put into the options. RoomPassword holds the salt, and its being
    // non-empty is what marks the room as private to JoinRoom and AutoMatch. The digest of salt
    // and password goes under its own key, where SetRoomPassworld's request can match it.
    const std::string salt = zt_RoomPassword::MakeSalt(device().random());
    p.Set(RoomPassword, Value(salt));
    p.Set(zt_RoomPassword::kDigestKey, Value(zt_RoomPassword::Digest(salt, password)));
  }
  // Bots need both the player's choice and a TDM or FFA mode.
  p.Set(WithBotsKey, Value(WithBots && IsTeamDeathMatchOrFreeForAll(gameMode)));
  // The lobby works from listed rooms, so a property that PingAllows or the password check reads
  // has to be among these keys.
  for (const char* key : LobbyVisible) options.lobbyProperties.emplace_back(key);
  options.isVisible = true;
  options.isOpen = true;
  options.maxPlayers = maxPlayers.at(static_cast<std::size_t>(std::clamp(players, 0, static_cast<int>(maxPlayers.size()) - 1)));
  options.emptyRoomTtl = 0;
  options.cleanupCacheOnLeave = true;
  options.publishUserId = true;
  return options;
}

void zt_Lobby::CreateRoom() {
  auto* u = ui();
  std::string password = u ? u->passwordField : std::string();
  // Checked before anything else changes, so a refused password leaves the chat connected and
  // pendingCreate_ untouched. The length is counted in bytes.
  if (password.size() > zt_RoomPassword::kMaxLength) {
    if (u) u->statusText = "The room password is longer than " + std::to_string(zt_RoomPassword::kMaxLength) + " characters.";
    return;
  }
  DisconnectChat();
  if (auto* c = client()) c->SetNickname(playerName);
  if (hostName.empty()) hostName = GenerateRoomName();
  justCreatedRoomName = hostName;
  // Built once and kept, so a retry under another name has the same choices, salt and digest.
  pendingCreate_ = BuildRoomOptions(password);
  createRetries = 0;
  SendCreate();
}

void zt_Lobby::SendCreate() {
  auto* c = client();
  auto* u = ui();
  // The creator carries the digest of their own room as proof; for a public room the text is empty
  // and an older proof is cleared. It must come before the create, as SetJoinProof does nothing
  // inside a room.
  SetJoinProof(Text(pendingCreate_.customProperties, zt_RoomPassword::kDigestKey));
  // False means the request did not go out. A refusal by the service comes later, through
  // OnCreateFailed.
  if (!c || !c->CreateRoom(hostName, pendingCreate_)) {
    if (u) {
      u->DoBlackFade(true, 0.33);
      u->statusText = "The room could not be created: " + (c ? c->LastError() : std::string("no connection"));
    }
    return;
  }
  if (u) {
    u->statusText.clear();
    u->DoBlackFade(false, 0.33);
    u->musicPlaying = false;
  }
}

void zt_Lobby::CreateRoomImmediately(const std::string& sceneName) {
  using namespace PropertiesKeys;
  if (!FindMap(sceneName)) {
    if (auto* u = ui()) u->statusText = "There is no map named '" + sceneName + "'.";
    return;
  }
  platform::net::RoomOptions options;
  Table& p = options.customProperties;
  p.Set(TimeRoomKey, Value(3600));
  p.Set(GameModeKey, Value(std::string("TDM")));
  p.Set(SceneNameKey, Value(sceneName));
  p.Set(RoomRoundKey, Value(static_cast<int>(RoundStyle::Rounds)));
  p.Set(TeamSelectionKey, Value(true));
  p.Set(CustomSceneName, Value(sceneName));
  p.Set(RoomGoal, Value(50));
  p.Set(RoomFriendlyFire, Value(false));
  p.Set(PropertiesKeys::MaxPing, Value(500));
  p.Set(RoomPassword, Value(std::string()));
  p.Set(WithBotsKey, Value(true));
  for (const char* key : LobbyVisible) options.lobbyProperties.emplace_back(key);
  DisconnectChat();
  options.maxPlayers = 6;
  options.publishUserId = true;
  if (hostName.empty()) hostName = GenerateRoomName();
  justCreatedRoomName = hostName;
  pendingCreate_ = options;
  createRetries = 0;
  // Set before the request so it is in place when the room is joined; OnCreateFailed takes it back
  // if the create finally fails.
  if (auto* waiting = zt_WaitingRoom::Instance()) waiting->joinImmediately = true;
  SendCreate();
}

void zt_Lobby::OnCreateFailed(platform::net::ErrorCode code, const std::string& message) {
  auto* u = ui();
  // Only a taken name is retried, each time under a generated name, even if the player typed the
  // first one. With kCreateRetries at 3 that makes up to four attempts; the message after the last
  // one names the last name tried.
  if (code == platform::net::ErrorCode::RoomNameTaken && createRetries < kCreateRetries) {
    ++createRetries;
    const std::string taken = hostName;
    hostName = GenerateRoomName();
    justCreatedRoomName = hostName;
    device().log().Info("The room name '" + taken + "' is taken; creating '" + hostName + "' instead.");
    if (u) u->roomNameField = hostName;
    SendCreate();
    return;
  }
  device().log().Warning("Creating the room failed: " + message);
  if (auto* waiting = zt_WaitingRoom::Instance()) waiting->joinImmediately = false;
  if (u) {
    u->DoBlackFade(true, 0.33);
    u->musicPlaying = true;
    u->statusText = code == platform::net::ErrorCode::RoomNameTaken ? "A room named '" + hostName + "' already exists; choose another name."
                                                                     : "The room could not be created: " + message;
  }
}

// --- random match ---

bool zt_Lobby::PingAllows(const platform::net::RoomInfo& room) const {
  const int limit = Int(room.customProperties, PropertiesKeys::MaxPing);
  auto* c = client();
  // The ping must be below the limit: with 100, a ping of 99 passes and 100 does not. A limit of 0
  // or less means none. Without a client only such unlimited rooms pass.
  return limit <= 0 || (c && c->RoundTripTimeMs() < limit);
}

void zt_Lobby::AutoMatch() {
  // A second press is ignored until the delayed search below has begun and cleared the flag.
  if (isSeekingMatch) return;
  isSeekingMatch = true;
  // OnRandomFailed tells a password attempt from a random match by checkingRoom, so a room left
  // from an earlier dialog must not remain.
  checkingRoom.reset();
  if (auto* u = ui()) u->searchingShown = true;
  Invoke("Seek", [this] {
    isSeekingMatch = false;
    if (auto* u = ui()) u->searchingShown = false;
    auto* c = client();
    if (!c) return;
    // The service can only match exact values, so the ping rule is kept by asking for a limit this
    // player's ping is under, taken from the open public rooms the lobby lists.
    std::optional<int> limit;
    // The first fitting room in name order sets the limit. With a ping of 150 and rooms limited to
    // 100, 500 and 200 in that order, 500 is asked for, and the service may pick another room with
    // that same limit.
    for (const auto& [name, room] : roomCache) {
      if (!Text(room.customProperties, PropertiesKeys::RoomPassword).empty()) continue;
      if (room.maxPlayers > 0 && room.playerCount >= room.maxPlayers) continue;
      if (!PingAllows(room)) continue;
      limit = Int(room.customProperties, PropertiesKeys::MaxPing);
      break;
    }
    if (!limit) {
      CreateRandomRoom();
      return;
    }
    SetJoinProof({});
    // Private rooms hold a salt under RoomPassword, so asking for an empty text leaves them out.
    const Table expected{{PropertiesKeys::RoomPassword, Value(std::string())},
                         {zt_RoomPassword::kDigestKey, Value()},
                         {PropertiesKeys::MaxPing, Value(*limit)}};
    // A request that cannot be sent and one that finds no room, reported through OnRandomFailed,
    // both end in creating a room.
    if (!c->JoinRandomRoom(expected)) CreateRandomRoom();
  }, kSeekDelay);
}

void zt_Lobby::OnRandomFailed(platform::net::ErrorCode, const std::string&) {
  auto* u = ui();
  // checkingRoom is kept after a failure, so the player can try another password for the same
  // room.
  if (checkingRoom) {
    // The service held no room with this password's digest: the password was wrong (or the room
    // has gone meanwhile).
    if (u) {
      u->passwordLogText = "Wrong room password";
      u->DoBlackFade(true, 0.33);
    }
    return;
  }
  device().log().Info("No games to join found on matchmaking, creating one.");
  CreateRandomRoom();
}

void zt_Lobby::CreateRandomRoom() {
  using namespace PropertiesKeys;
  zt_GameData* data = zt_GameData::Instance();
  auto* c = client();
  // A random room needs at least one map, one enabled mode and a client; without them nothing is
  // created.
  if (!data || data->AllScenes.empty() || GameModes.empty() || !c) return;
  justCreatedRoomName = hostName;
  auto& random = device().random();
  const std::string nick = c->Nickname();
  // Uses up to two characters of the nickname: "Alex" with 42 gives "[PUBLIC] Al42". If that name
  // is taken, the retry uses GenerateRoomName's pattern instead.
  hostName = platform::Format("[PUBLIC] {0}{1}", nick.substr(0, std::min<std::size_t>(2, nick.size())), random.Range(0, 9999));
  // These picks rely on Range leaving out its upper bound: three maps must give an index from 0 to
  // 2.
  const SceneInfo& scene = data->AllScenes[static_cast<std::size_t>(random.Range(0, static_cast<int>(data->AllScenes.size())))];
  const int size = maxPlayers[static_cast<std::size_t>(random.Range(0, static_cast<int>(maxPlayers.size())))];
  const int time = RoomTime[static_cast<std::size_t>(random.Range(0, static_cast<int>(RoomTime.size())))];
  const GameModesEnabled& mode = GameModes[static_cast<std::size_t>(random.Range(0, static_cast<int>(GameModes.size())))];
  const int goal = mode.GameGoalsOptions.empty() ? 0 : mode.GameGoalsOptions[static_cast<std::size_t>(random.Range(0, static_cast<int>(mode.GameGoalsOptions.size())))];
  platform::net::RoomOptions options;
  Table& p = options.customProperties;
  p.Set(TimeRoomKey, Value(time));
  p.Set(GameModeKey, Value(std::string(ToString(mode.gameMode))));
  p.Set(SceneNameKey, Value(scene.RealSceneName));
  p.Set(RoomRoundKey, Value(static_cast<int>(RoundStyle::OneMacht)));
  p.Set(TeamSelectionKey, Value(mode.AutoTeamSelection));
  p.Set(CustomSceneName, Value(scene.ShowName));
  p.Set(RoomGoal, Value(goal));
  p.Set(RoomFriendlyFire, Value(false));
  // The ping limit is the player's own setting, not a random pick like the map, size, time, mode
  // and goal.
  p.Set(PropertiesKeys::MaxPing, Value(MaxPing.at(static_cast<std::size_t>(std::clamp(CurrentMaxPing, 0, static_cast<int>(MaxPing.size()) - 1)))));
  p.Set(RoomPassword, Value(std::string()));
  p.Set(WithBotsKey, Value(IsTeamDeathMatchOrFreeForAll(mode.gameMode)));
  for (const char* key : LobbyVisible) options.lobbyProperties.emplace_back(key);
  options.maxPlayers = size;
  options.publishUserId = false;
  DisconnectChat();
  pendingCreate_ = options;
  createRetries = 0;
  SendCreate();
}

// --- joining ---

void zt_Lobby::SetJoinProof(const std::string& digest) {
  auto* c = client();
  // The proof can change only outside a room, so it must be set before each join or create. An
  // empty digest writes a null value, so the proof for an earlier private room does not stay
  // behind.
  if (!c || c->InRoom()) return;
  c->SetLocalPlayerProperties(Table{{zt_RoomPassword::kProofKey, digest.empty() ? Value() : Value(digest)}});
}

void zt_Lobby::JoinRoom(const platform::net::RoomInfo& room) {
  auto* u = ui();
  // The ping is checked before the password, so a player over the limit is not asked for one. A
  // full private room still opens the dialog; SetRoomPassworld refuses it there.
  if (!PingAllows(room)) {
    if (u) u->ShowPopUpWindow("max room ping");
    return;
  }
  if (!Text(room.customProperties, PropertiesKeys::RoomPassword).empty()) {
    CheckRoomPassword(room);
    return;
  }
  if (u) u->DoBlackFade(false, 1.0);
  auto* c = client();
  const bool full = room.maxPlayers > 0 && room.playerCount >= room.maxPlayers;
  // Cleared so that a later random match is not mistaken for a password attempt.
  checkingRoom.reset();
  SetJoinProof({});
  // The screen has already faded out, so a join that cannot be sent must fade it back in. A
  // refusal by the service is handled the same way in OnJoinFailed.
  if (full || !c || !c->JoinRoom(room.name)) {
    if (u) {
      u->DoBlackFade(true, 0.33);
      u->statusText = full ? "The room '" + room.name + "' is full." : "The room could not be joined: " + (c ? c->LastError() : std::string("no connection"));
    }
  }
}

void zt_Lobby::CheckRoomPassword(const platform::net::RoomInfo& room) {
  checkingRoom = room;
  if (auto* u = ui()) {
    u->passwordLogText.clear();
    u->ChangeWindow("user password");
  }
}

bool zt_Lobby::SetRoomPassworld(const std::string& pass) {
  auto* u = ui();
  if (!checkingRoom) {
    device().log().Info("Checking room is not assigned more!");
    return false;
  }
  // The lobby's latest word on the room.
  if (auto it = roomCache.find(checkingRoom->name); it != roomCache.end()) checkingRoom = it->second;
  // Taken after the refresh above, so the checks use the newest player count and limit. A room no
  // longer listed keeps its last known data, and the service has the final word.
  const platform::net::RoomInfo& room = *checkingRoom;
  if (room.maxPlayers > 0 && room.playerCount >= room.maxPlayers) {
    if (u) u->passwordLogText = "The room is full";
    return false;
  }
  if (!PingAllows(room)) {
    if (u) {
      u->passwordLogText = "Your ping is above the room's limit";
      u->ShowPopUpWindow("max room ping");
    }
    return false;
  }
  // RoomPassword holds the salt, so the right password gives the same digest BuildRoomOptions
  // stored. There is no comparison here: the digest becomes the search filter, and a wrong
  // password simply matches no room.
  const std::string digest = zt_RoomPassword::Digest(Text(room.customProperties, PropertiesKeys::RoomPassword), pass);
  auto* c = client();
  if (digest.empty() || !c) {
    if (u) u->passwordLogText = "Wrong room password";
    return false;
  }
  // Set before the request, since the proof can no longer change once the player is inside the
  // room.
  SetJoinProof(digest);
  if (!c->JoinRandomRoom(Table{{zt_RoomPassword::kDigestKey, Value(digest)}})) {
    if (u) u->passwordLogText = "The room could not be joined: " + c->LastError();
    return false;
  }
  if (u) u->DoBlackFade(false, 1.0);
  return true;
}

void zt_Lobby::OnJoinFailed(platform::net::ErrorCode, const std::string& message) {
  device().log().Warning("Joining the room failed: " + message);
  if (auto* u = ui()) {
    u->DoBlackFade(true, 0.33);
    u->statusText = "The room could not be joined: " + message;
  }
}

void zt_Lobby::OnJoinedRoom() {
  device().log().Info("We have joined a room.");
  // The waiting room or the map takes over: the lobby chat is for players still choosing a room.
  DisconnectChat();
  checkingRoom.reset();
  createRetries = 0;
  zt_GameData* data = zt_GameData::Instance();
  // With another join method the player stays in the lobby scene after joining, and no map is
  // loaded from here.
  if (data && data->lobbyJoinMethod == LobbyJoinMethod::DirectToMap) MoveToMap();
}

void zt_Lobby::MoveToMap() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  const std::string map = Text(c->CurrentRoom().CustomProperties(), PropertiesKeys::SceneNameKey);
  // The map name comes from the room's properties and may be any text, so it is looked up before
  // it is loaded.
  if (!FindMap(map)) {
    device().log().Error("The room names the map '" + map + "', which is not one of the game's maps; leaving it.");
    c->LeaveRoom();
    if (auto* u = ui()) {
      u->DoBlackFade(true, 0.33);
      u->statusText = "The room's map '" + map + "' is not one of the game's maps.";
    }
    return;
  }
  DisconnectChat();
  // Paused before the load, so messages meant for the map are not handled while its scene is still
  // missing.
  c->SetQueuePaused(true);
  device().LoadScene(map);
}

void zt_Lobby::LoadLocalLevel(const std::string& name) {
  // The disconnect comes before the map check, so an unknown name still ends the connection but
  // loads nothing.
  Disconect();
  if (FindMap(name)) device().LoadScene(name);
}
