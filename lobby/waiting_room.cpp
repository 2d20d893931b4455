/*
 * Runs the stage between joining a room and loading its map: team choice, ready marks, chat, room
 * settings and the start. The room component listens to the network callbacks, keeps the list of
 * ready actors and tells the screen component to redraw. Shared facts such as mode, team and start
 * state live in room and player properties, so a button usually only writes a property and the
 * change takes effect when its notice comes back. Ready marks travel as events instead, and the
 * master client sends newcomers the current list. The four components find one another through
 * per-device references.
 */
#include "lobby/waiting_room.h"

#include <algorithm>
#include <charconv>

#include "account/friend_list.h"
#include "lobby/lobby.h"
#include "lobby/lobby_chat.h"
#include "lobby/lobby_messages.h"
#include "lobby/lobby_ui.h"
#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/text_case.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/widgets.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

using platform::net::Table;
using platform::net::Value;

namespace {

// One set per device. Awake or the first Instance call fills a reference, and the owner's
// OnDestroy clears it.
struct WaitingStatics {
  platform::Ref<zt_WaitingRoom> room;
  platform::Ref<zt_WaitingRoomUI> ui;
  platform::Ref<zt_WaitingRoomChat> chat;
  platform::Ref<zt_WaitingRoomPro> pro;
};

WaitingStatics& Statics() { return platform::Device::Current().State<WaitingStatics>(); }

// Adds the handler and returns the closure that removes it again. The closure holds the list by
// reference, so the list must outlive it.
template <typename... A, typename F>
std::function<void()> Subscribe(platform::Multicast<A...>& list, F&& fn) {
  const platform::Subscription s = list.Add(std::forward<F>(fn));
  return [&list, s] { list.Remove(s); };
}

platform::net::NetworkClient* Client() {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  return bridge ? &bridge->client() : nullptr;
}

// Null when there is no game data or the mode is not listed; callers then use their own fallback.
const GameModesEnabled* ModeSettings(GameMode mode) {
  zt_GameData* data = zt_GameData::Instance();
  if (!data) return nullptr;
  for (const auto& entry : data->gameModes)
    if (entry.gameMode == mode) return &entry;
  return nullptr;
}

// Outside a room the answer is FFA, which callers treat as a mode without teams.
GameMode RoomMode() {
  auto* c = Client();
  return c && c->InRoom() ? zt_Extensions::GetGameMode(c->CurrentRoom()) : GameMode::FFA;
}

bool IsOneTeam(GameMode mode) { return mode == GameMode::FFA || mode == GameMode::GR; }

// Counts team members apart from exceptActor. Passing 0 leaves nobody out, because actor numbers
// start at 1.
int CountTeam(const std::vector<platform::net::Player>& players, Team team, int exceptActor) {
  int n = 0;
  for (const auto& p : players)
    if (p.ActorNumber() != exceptActor && zt_Extensions::GetPlayerTeam(p) == team) ++n;
  return n;
}

std::string ColorHex(const Color& c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (float v : {c.r, c.g, c.b, c.a}) {
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128,
    // written "80". Clamping first keeps both digit lookups inside the table.
    const int byte = static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

}  // namespace

// Reads the list strictly: "3,7" gives {3, 7} and an empty text gives an empty list, while "3,",
// "3,,7", "3x" and "0" give nullopt. One bad entry rejects the whole text.
std::optional<std::vector<int>> ParseReadyList(const std::string& text) {
  std::vector<int> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further comma, find returns npos and min turns that into the text's end. start
    // then becomes size + 1 and the loop stops. A trailing comma instead leaves start equal to
    // size, so one more pass runs and finds the empty entry.
    const std::size_t end = std::min(text.find(',', start), text.size());
    int value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || ptr != last || value < 1) return std::nullopt;
    out.push_back(value);
    start = end + 1;
  }
  return out;
}

bool zt_WaitingInitialSyncEvent::Check(std::string& error) const {
  // Tests whether parsing succeeded, not whether the list has entries: an empty list is valid and
  // means nobody is ready.
  if (ParseReadyList(playerID)) return true;
  error = "playerID is not a list of actor numbers joined by ','";
  return false;
}

// --- the room ---

zt_WaitingRoom* zt_WaitingRoom::Instance() {
  auto& s = Statics();
  // Covers calls made before Awake has registered the component, or after the reference was
  // cleared.
  if (!s.room) s.room = platform::Ref<zt_WaitingRoom>(platform::Device::Current().scene().FindObjectOfType<zt_WaitingRoom>(true));
  return s.room.get();
}

zt_WaitingRoomUI* zt_WaitingRoom::ui() const { return zt_WaitingRoomUI::Instance(); }

bool zt_WaitingRoom::UsesWaitingRoom() const {
  zt_GameData* data = zt_GameData::Instance();
  return data && data->lobbyJoinMethod == LobbyJoinMethod::WaitingRoom;
}

void zt_WaitingRoom::Awake() {
  zt_NetworkHelper::Awake();
  Statics().room = platform::Ref<zt_WaitingRoom>(this);
  readyPlayers.clear();
  joinImmediately = false;
  auto& relay = zt_NetworkCallbacks::Instance();
  // The handlers capture this, so every subscription made here is kept for OnDestroy to undo.
  unsubscribers_.push_back(Subscribe(relay.onJoinedRoom, [this] { OnJoinedRoom(); }));
  unsubscribers_.push_back(Subscribe(relay.onLeftRoom, [this] { OnLeftRoom(); }));
  unsubscribers_.push_back(Subscribe(relay.onPlayerEnteredRoom, [this](const Player& p) { OnPlayerEntered(p); }));
  unsubscribers_.push_back(Subscribe(relay.onPlayerLeftRoom, [this](const Player& p) { OnPlayerLeft(p); }));
  // This callback is used because it also names the writer, which OnRoomProperties needs to judge
  // a start notice.
  unsubscribers_.push_back(Subscribe(relay.onRoomPropertiesWritten,
                                     [this](const Table& changes, const platform::net::PropertiesWriter& w) { OnRoomProperties(changes, w); }));
  unsubscribers_.push_back(Subscribe(relay.onPlayerPropertiesUpdate, [this](const Player&, const Table& changes) {
    if (!ui() || !ui()->shown) return;
    ui()->InstancePlayerList();
    if (changes.Contains(PropertiesKeys::TeamKey))
      if (auto* pro = zt_WaitingRoomPro::Instance()) pro->UpdateChangeButtons();
  }));
  unsubscribers_.push_back(Subscribe(relay.onMasterClientSwitched, [this](const Player&) {
    // The start and ready buttons depend on who is master, so a change of master redraws them.
    if (auto* u = ui()) u->UpdateRoomInfoUI();
    if (auto* pro = zt_WaitingRoomPro::Instance()) {
      auto* c = client();
      pro->RoomSettingsButton = c && c->IsMasterClient();
    }
  }));
  handles_.push_back(zt_NetworkFacade::On<zt_WaitingReadyEvent>([this](const zt_WaitingReadyEvent& e, const zt_EventInfo& info) {
    OnReady(info.senderActor, e.WaitingState);
  }));
  handles_.push_back(zt_NetworkFacade::On<zt_WaitingInitialSyncEvent>(
      [this](const zt_WaitingInitialSyncEvent& e, const zt_EventInfo&) { OnInitialSync(e.playerID); }));
}

// Callbacks go first, so that none can reach a destroyed component. The shared reference is
// cleared only if it still points here; a replacement that has registered itself meanwhile stays
// known.
void zt_WaitingRoom::OnDestroy() {
  for (auto& unsubscribe : unsubscribers_) unsubscribe();
  unsubscribers_.clear();
  for (const auto& handle : handles_) zt_NetworkFacade::RemoveCallback(handle);
  handles_.clear();
  auto& s = Statics();
  if (s.room.get() == this) s.room = {};
  zt_NetworkHelper::OnDestroy();
}

bool zt_WaitingRoom::IsReady(int actorNumber) const { return std::find(readyPlayers.begin(), readyPlayers.end(), actorNumber) != readyPlayers.end(); }

// Chooses between waiting and playing. The master client writes the waiting state, and other
// players read it to learn whether the match has begun. Those who stay get a team at once and see
// the screen after a delay.
void zt_WaitingRoom::OnJoinedRoom() {
  if (!UsesWaitingRoom()) return;
  auto* c = client();
  if (!c || !c->InRoom()) return;
  // Marks from an earlier room must go, since actor numbers are only meaningful within one room.
  readyPlayers.clear();
  isLocalReady = false;
  movingToMap_ = false;
  if (c->IsMasterClient()) {
    SetWaitingState(joinImmediately ? WaitingState::Started : WaitingState::Waiting);
    if (joinImmediately) return;  // the notice of the start moves everyone to the map
  } else {
    int state = 0;
    c->CurrentRoom().CustomProperties().Get(PropertiesKeys::WaitingState).TryGetInt(state);
    if (state == static_cast<int>(WaitingState::Started)) {
      // The match runs already: straight to the map, without the waiting room.
      if (auto* lobby = zt_Lobby::Instance()) lobby->MoveToMap();
      return;
    }
  }
  if (auto* lobbyUi = zt_LobbyUI::Instance()) lobbyUi->ChangeWindow("waiting room");
  AutoJoinToTeam();
  if (auto* pro = zt_WaitingRoomPro::Instance()) pro->RoomSettingsButton = c->IsMasterClient();
  Invoke("ShowWaitingRoom", [this] {
    // The player may have left during the delay, so the room is checked again before the screen
    // opens. The fade runs in both cases.
    if (auto* u = ui(); u && client() && client()->InRoom()) u->Show();
    if (auto* lobbyUi = zt_LobbyUI::Instance()) lobbyUi->DoBlackFade(true, 0.5);
  }, kShowDelay);
}

// Publishes the score that the player rows show, then picks a team. In team modes the smaller one
// wins and a tie goes to Team1: 3 against 2 gives Team2, 2 against 2 gives Team1.
void zt_WaitingRoom::AutoJoinToTeam() {
  auto* c = client();
  if (!c) return;
  c->SetLocalPlayerProperties(Table{{PropertiesKeys::TotalScore, Value(zt_AccountLink::CurrentTotalScore())}});
  if (IsOneTeam(RoomMode())) {
    JoinToTeam(Team::All);
    return;
  }
  const auto players = c->PlayerList();
  // The local player is left out of both counts, so a team it already holds does not tilt the
  // choice.
  const int self = c->LocalActorNumber();
  JoinToTeam(CountTeam(players, Team::Team1, self) > CountTeam(players, Team::Team2, self) ? Team::Team2 : Team::Team1);
}

void zt_WaitingRoom::JoinToTeam(Team team) {
  if (auto* c = client(); c && c->InRoom()) zt_Extensions::SetPlayerTeam(c->LocalPlayer(), team);
}

// Each client corrects only its own player after a mode change. A team that is still valid is
// kept, so going from one team mode to another does not reshuffle anyone.
void zt_WaitingRoom::FitTeamToMode() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  const Team team = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
  const bool oneTeam = IsOneTeam(RoomMode());
  if (oneTeam && team != Team::All) JoinToTeam(Team::All);
  if (!oneTeam && team != Team::Team1 && team != Team::Team2) AutoJoinToTeam();
}

void zt_WaitingRoom::SetLocalPlayerReady() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  // Only the local flag and button text change here. The shared list is changed by OnReady when a
  // notice arrives.
  isLocalReady = !isLocalReady;
  zt_NetworkFacade::Send(zt_WaitingReadyEvent{isLocalReady ? 1 : 0, c->LocalActorNumber()});
  if (auto* u = ui()) u->readyButtonText = isLocalReady ? "CANCEL" : "READY";
}

void zt_WaitingRoom::OnReady(int senderActor, int state) {
  auto* c = client();
  // Only the player itself can say whether it is ready: the sender is the one the service stamped.
  if (!c || !c->InRoom() || !c->GetPlayer(senderActor).IsValid()) return;
  // Looking the sender up first makes repeated notices harmless: a second "ready" adds no
  // duplicate and a second "not ready" removes nothing. Any state other than 1 counts as not
  // ready.
  const auto it = std::find(readyPlayers.begin(), readyPlayers.end(), senderActor);
  if (state == 1 && it == readyPlayers.end()) readyPlayers.push_back(senderActor);
  if (state != 1 && it != readyPlayers.end()) readyPlayers.erase(it);
  if (auto* u = ui()) u->UpdateAllPlayersStates();
}

// Merges the master's list into the local one instead of replacing it, so a ready notice that
// arrived earlier is not lost. Actors no longer in the room are skipped, and "3,3" adds 3 once
// because IsReady sees the first addition. A malformed list changes nothing.
void zt_WaitingRoom::OnInitialSync(const std::string& list) {
  auto* c = client();
  const auto actors = ParseReadyList(list);
  if (!c || !c->InRoom() || !actors) return;
  for (int actor : *actors)
    if (c->GetPlayer(actor).IsValid() && !IsReady(actor)) readyPlayers.push_back(actor);
  if (auto* u = ui()) u->UpdateAllPlayersStates();
}

void zt_WaitingRoom::OnPlayerEntered(const Player& player) {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  if (auto* u = ui()) {
    u->UpdatePlayerCount();
    if (u->shown) u->InstancePlayerList();
  }
  // Only the master client answers, so the newcomer does not get a copy from every member.
  if (c->IsMasterClient() && !player.IsLocal()) {
    std::string list;
    // Builds the form ParseReadyList reads: actors 2 and 5 give "2,5", and nobody ready gives an
    // empty text.
    for (int actor : readyPlayers) list += (list.empty() ? "" : ",") + std::to_string(actor);
    zt_NetworkFacade::SendTo(zt_WaitingInitialSyncEvent{list}, player.ActorNumber());
  }
}

void zt_WaitingRoom::OnPlayerLeft(const Player& player) {
  // Does nothing to the list when the player was not ready.
  readyPlayers.erase(std::remove(readyPlayers.begin(), readyPlayers.end(), player.ActorNumber()), readyPlayers.end());
  if (auto* u = ui(); u && u->shown) u->InstancePlayerList();
}

void zt_WaitingRoom::OnRoomProperties(const Table& changes, const platform::net::PropertiesWriter& writer) {
  auto* c = client();
  if (!c || !c->InRoom() || !UsesWaitingRoom()) return;
  // A change that carries the waiting state is handled for that alone; other keys in the same
  // write would get no redraw or team check. Room settings are therefore written separately from
  // the state.
  if (const Value* state = changes.Find(PropertiesKeys::WaitingState)) {
    int value = 0;
    // Only the master client starts the match.
    if (writer.wasMaster && state->TryGetInt(value) && value == static_cast<int>(WaitingState::Started)) MoveToMap();
    return;
  }
  if (auto* u = ui()) u->UpdateRoomInfoUI();
  // The team is fitted before the rows are rebuilt, because the mode decides both the valid teams
  // and the order of the list.
  if (changes.Contains(PropertiesKeys::GameModeKey)) FitTeamToMode();
  if (auto* u = ui(); u && u->shown) u->InstancePlayerList();
}

void zt_WaitingRoom::StartGame() {
  auto* c = client();
  if (!c || !c->InRoom() || !c->IsMasterClient()) return;
  // Loads nothing itself. The property notice reaches OnRoomProperties, and that moves the
  // players, the master client included.
  SetWaitingState(WaitingState::Started);
}

void zt_WaitingRoom::SetWaitingState(WaitingState state) {
  if (auto* c = client(); c && c->InRoom() && c->IsMasterClient())
    c->SetRoomProperties(Table{{PropertiesKeys::WaitingState, Value(static_cast<int>(state))}});
}

void zt_WaitingRoom::MoveToMap() {
  // A repeated start notice must not schedule a second load. The flag is reset on joining and on
  // leaving a room.
  if (movingToMap_) return;
  movingToMap_ = true;
  // The queue is paused before the delay, so the wait for the load is covered too.
  if (auto* c = client()) c->SetQueuePaused(true);
  if (auto* u = ui()) u->loadingMapShown = true;
  Invoke("LoadMap", [this] {
    if (auto* lobbyUi = zt_LobbyUI::Instance()) lobbyUi->DoBlackFade(false, 0.5);
    LoadMap();
  }, kMapLoadDelay);
}

void zt_WaitingRoom::LoadMap() {
  if (auto* lobby = zt_Lobby::Instance()) lobby->MoveToMap();
}

void zt_WaitingRoom::KickPlayer(int actorNumber) {
  zt_GameData* data = zt_GameData::Instance();
  auto* c = client();
  if (!data || !data->MasterCanKickPlayers || !c || !c->InRoom()) return;
  zt_NetworkFacade::KickPlayer(c->GetPlayer(actorNumber));
}

// Clears what belonged to the room, then makes sure a connected client gets back into the lobby:
// it joins only if it is not there already. The window change and fade happen even when the
// connection is gone.
void zt_WaitingRoom::OnLeftRoom() {
  readyPlayers.clear();
  isLocalReady = false;
  movingToMap_ = false;
  if (auto* u = ui()) u->Hide();
  auto* c = client();
  if (c && c->IsConnected() && c->InLobby()) {
    device().log().Info("Leave Pre Match but already connected to lobby.");
  } else if (c && c->IsConnected()) {
    c->JoinLobby();
  } else {
    device().log().Info("Disconnected from Pre-Match");
  }
  if (auto* lobbyUi = zt_LobbyUI::Instance()) {
    lobbyUi->DoBlackFade(true, 0.5);
    lobbyUi->ChangeWindow("top menu");
    // Kicked from the waiting room: the lobby stays, so it says so now rather than at its next start.
    auto& prefs = device().prefs();
    // The mark is a stored preference, and resetting it to 0 keeps the pop-up from appearing
    // again.
    if (prefs.GetInt(PropertiesKeys::KickKey, 0) == 1) {
      lobbyUi->ShowPopUpWindow("kicked");
      prefs.SetInt(PropertiesKeys::KickKey, 0);
    }
  }
}

// --- the screen ---

zt_WaitingRoomUI* zt_WaitingRoomUI::Instance() {
  auto& s = Statics();
  if (!s.ui) s.ui = platform::Ref<zt_WaitingRoomUI>(platform::Device::Current().scene().FindObjectOfType<zt_WaitingRoomUI>(true));
  return s.ui.get();
}

void zt_WaitingRoomUI::Awake() { Statics().ui = platform::Ref<zt_WaitingRoomUI>(this); }

void zt_WaitingRoomUI::OnDestroy() {
  auto& s = Statics();
  if (s.ui.get() == this) s.ui = {};
}

void zt_WaitingRoomUI::Show() {
  shown = true;
  // Both overlays may be left over from an earlier visit, so they are closed before the content is
  // filled in.
  leaveConfirmShown = false;
  loadingMapShown = false;
  UpdateRoomInfoUI();
  InstancePlayerList();
  if (auto* pro = zt_WaitingRoomPro::Instance()) pro->UpdateChangeButtons();
}

void zt_WaitingRoomUI::Hide() {
  shown = false;
  leaveConfirmShown = false;
  loadingMapShown = false;
  ClearRows();
}

void zt_WaitingRoomUI::ClearRows() {
  for (auto& row : playerListCache)
    if (auto* object = row.rowObject.get()) object->scene().Destroy(*object);
  playerListCache.clear();
}

void zt_WaitingRoomUI::AddRowObject(zt_WaitingPlayerUI& row, const platform::net::Player& player) {
  platform::GameObject* panel = PlayerListPanel.get();
  // Without a panel the row exists as data only, and its rowObject stays empty.
  if (!panel) return;
  platform::Scene& scene = panel->scene();
  platform::GameObject& object = scene.CreateObject("WaitingPlayer" + std::to_string(row.actorNumber), &panel->transform());
  auto& button = scene.CreateObject("AddFriend", &object.transform()).AddComponent<platform::ui::Button>();
  auto& pro = object.AddComponent<zt_WaitingPlayerUIPro>();
  pro.AddFriendButton = button.gameObject();
  // Friends are known by the name they play under, without the clan prefix.
  pro.PlayerNickName = player.NickName();
  pro.IsLocalPlayer = player.IsLocal();
  // The click handler keeps a checked reference rather than a pointer, because each rebuild of the
  // list destroys the row's component.
  button.onClick.Add([ref = platform::Ref<zt_WaitingPlayerUIPro>(pro)] {
    if (auto* p = ref.get()) p->AddFriend();
  });
  row.rowObject = object;
}

// Rebuilds every row from the current players, so order, teams and buttons cannot drift apart.
// Outside a room the list is left empty.
void zt_WaitingRoomUI::InstancePlayerList() {
  ClearRows();
  auto* c = Client();
  if (!c || !c->InRoom()) return;
  zt_GameData* data = zt_GameData::Instance();
  auto* room = zt_WaitingRoom::Instance();
  const GameMode mode = RoomMode();
  const bool oneTeam = IsOneTeam(mode);
  auto add = [&](const platform::net::Player& p) {
    zt_WaitingPlayerUI row;
    row.actorNumber = p.ActorNumber();
    row.NameText = zt_Extensions::NickNameAndRole(p);
    row.team = zt_Extensions::GetPlayerTeam(p);
    row.MasterClientUI = p.IsMasterClient();
    row.ThisPlayer = p.IsLocal();
    row.KickButton = data && data->MasterCanKickPlayers && c->IsMasterClient() && !p.IsLocal();
    row.ReadyUI = room && room->IsReady(p.ActorNumber());
    // A player without a published score is shown with 0. The row's level field receives the total
    // score as it is; AutoJoinToTeam publishes it.
    int total = 0;
    p.CustomProperties().Get(PropertiesKeys::TotalScore).TryGetInt(total);
    row.level = total;
    // Must come before push_back, which copies the row: the cached copy needs rowObject set so
    // that ClearRows can destroy it.
    AddRowObject(row, p);
    playerListCache.push_back(row);
  };
  const auto players = c->PlayerList();
  if (oneTeam) {
    for (const auto& p : players) add(p);
  } else {
    // Separate passes group the teams while keeping the order of PlayerList inside each group.
    for (const auto& p : players)
      if (zt_Extensions::GetPlayerTeam(p) == Team::Team1) add(p);
    for (const auto& p : players)
      if (zt_Extensions::GetPlayerTeam(p) == Team::Team2) add(p);
    // Players still choosing (a mode switch under way) are listed last rather than hidden.
    for (const auto& p : players) {
      const Team t = zt_Extensions::GetPlayerTeam(p);
      if (t != Team::Team1 && t != Team::Team2) add(p);
    }
  }
  UpdatePlayerCount();
}

const zt_WaitingPlayerUI* zt_WaitingRoomUI::Row(int actorNumber) const {
  for (const auto& row : playerListCache)
    if (row.actorNumber == actorNumber) return &row;
  return nullptr;
}

// Copies the room's properties into display texts. The locals start at 0 or false, so a missing
// property shows as a zero or "OFF".
void zt_WaitingRoomUI::UpdateRoomInfoUI() {
  auto* c = Client();
  if (!c || !c->InRoom()) return;
  const Table& props = c->CurrentRoom().CustomProperties();
  std::string map;
  props.Get(PropertiesKeys::SceneNameKey).TryGetString(map);
  RoomNameText = zt_ToUpper(c->CurrentRoom().Name());
  // Cleared first, so a map the lobby does not know leaves both blank instead of showing the
  // previous one.
  MapNameText.clear();
  MapPreview.clear();
  if (const SceneInfo* scene = zt_Lobby::FindMap(map)) {
    MapNameText = zt_ToUpper(scene->ShowName);
    MapPreview = scene->Preview;
  }
  const GameMode mode = RoomMode();
  const GameModesEnabled* settings = ModeSettings(mode);
  GameModeText = zt_ToUpper(settings ? settings->ModeName : ToString(mode));
  int seconds = 0;
  int goal = 0;
  bool bots = false;
  bool friendlyFire = false;
  props.Get(PropertiesKeys::TimeRoomKey).TryGetInt(seconds);
  props.Get(PropertiesKeys::RoomGoal).TryGetInt(goal);
  props.Get(PropertiesKeys::WithBotsKey).TryGetBool(bots);
  props.Get(PropertiesKeys::RoomFriendlyFire).TryGetBool(friendlyFire);
  // Whole minutes only: 600 seconds gives "10:00".
  TimeText = std::to_string(seconds / 60) + ":00";
  BotsText = platform::Format("BOTS: {0}", bots ? "ON" : "OFF");
  FriendlyFireText = platform::Format("FRIENDLY FIRE: {0}", friendlyFire ? "ON" : "OFF");
  GoalText = std::to_string(goal) + " " + zt_ToUpper(settings ? settings->GoalName : std::string());
  startButtonShown = c->IsMasterClient();
  readyButtonShown = !c->IsMasterClient();
  UpdatePlayerCount();
}

void zt_WaitingRoomUI::UpdatePlayerCount() {
  auto* c = Client();
  if (!c || !c->InRoom()) return;
  const int count = c->CurrentRoom().PlayerCount();
  const int max = c->CurrentRoom().MaxPlayers();
  const GameModesEnabled* settings = ModeSettings(RoomMode());
  // A mode without settings needs one player, so the master client can start alone.
  const int required = settings ? settings->RequiredPlayersToStart : 1;
  if (required < 2) {
    PlayerCountText = platform::Format("{0} PLAYERS ({1} MAX)", count, max);
    startButtonUsable = c->IsMasterClient();
  } else {
    // With 3 players present, 4 required and 8 allowed this reads "3 OF 4 PLAYERS (8 MAX)", and
    // the start stays blocked until a fourth arrives.
    PlayerCountText = platform::Format("{0} OF {2} PLAYERS ({1} MAX)", count, max, required);
    startButtonUsable = c->IsMasterClient() && count >= required;
  }
}

// Changes only the ready marks in place; the row objects survive, unlike in InstancePlayerList.
void zt_WaitingRoomUI::UpdateAllPlayersStates() {
  auto* room = zt_WaitingRoom::Instance();
  for (auto& row : playerListCache) row.ReadyUI = room && room->IsReady(row.actorNumber);
}

void zt_WaitingRoomUI::SetLocalReady() {
  if (auto* room = zt_WaitingRoom::Instance()) room->SetLocalPlayerReady();
}

void zt_WaitingRoomUI::MasterStartTheGame() {
  // The player requirement is enforced here through the flag UpdatePlayerCount last set. StartGame
  // itself checks only the room and the master role.
  if (auto* room = zt_WaitingRoom::Instance(); room && startButtonUsable) room->StartGame();
}

// Takes two calls: the first opens the question, the second, confirmed, leaves. The screen is
// hidden later by OnLeftRoom.
void zt_WaitingRoomUI::LeaveRoom(bool confirmed) {
  if (!confirmed) {
    leaveConfirmShown = true;
    return;
  }
  leaveConfirmShown = false;
  if (auto* lobbyUi = zt_LobbyUI::Instance()) lobbyUi->DoBlackFade(false, 0.5);
  if (auto* c = Client(); c && c->InRoom()) c->LeaveRoom();
}

// --- chat ---

zt_WaitingRoomChat* zt_WaitingRoomChat::Instance() {
  auto& s = Statics();
  if (!s.chat) s.chat = platform::Ref<zt_WaitingRoomChat>(platform::Device::Current().scene().FindObjectOfType<zt_WaitingRoomChat>(true));
  return s.chat.get();
}

void zt_WaitingRoomChat::Awake() {
  Statics().chat = platform::Ref<zt_WaitingRoomChat>(this);
  handle_ = zt_NetworkFacade::On<zt_WaitingChatEvent>([this](const zt_WaitingChatEvent& e, const zt_EventInfo& info) {
    auto* c = Client();
    if (!c || !c->InRoom()) return;
    // Name and colour come from the sender given with the event, not from the nickname inside the
    // message.
    const platform::net::Player sender = c->GetPlayer(info.senderActor);
    if (!sender.IsValid()) return;
    // Name and text are escaped before formatting, so the colour tag added below is the only
    // markup in the line.
    const std::string name = Escape(zt_Extensions::NickNameAndRole(sender));
    const std::string text = Escape(e.chat);
    if (IsOneTeam(RoomMode())) {
      AddChat(platform::Format("{0}: {1}", name, text));
    } else {
      // Anyone not in Team1 gets the second colour, including a player who has no team yet.
      const std::string& colour = zt_Extensions::GetPlayerTeam(sender) == Team::Team1 ? team1Color : team2Color;
      AddChat(platform::Format("<color=#{2}>{0}</color>: {1}", name, text, colour));
    }
  });
}

void zt_WaitingRoomChat::OnEnable() {
  if (zt_GameData* data = zt_GameData::Instance()) {
    team1Color = ColorHex(data->Team1Color);
    team2Color = ColorHex(data->Team2Color);
  }
}

void zt_WaitingRoomChat::OnDestroy() {
  zt_NetworkFacade::RemoveCallback(handle_);
  auto& s = Statics();
  if (s.chat.get() == this) s.chat = {};
}

// Swaps angle brackets for lookalikes so that typed text cannot form tags, and turns line breaks
// into spaces so that one message stays one line. "<b>" comes out as ‹b›.
std::string zt_WaitingRoomChat::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '<')
      out += "\xE2\x80\xB9";  // single left-pointing angle quotation mark
    else if (ch == '>')
      out += "\xE2\x80\xBA";  // single right-pointing angle quotation mark
    else if (ch == '\n' || ch == '\r')
      out += ' ';
    else
      out += ch;
  }
  return out;
}

void zt_WaitingRoomChat::SendMessage(std::string& field) {
  auto* c = Client();
  std::string text = zt_Lobby::NormalizeName(field);
  // On an early return the field keeps its text, so the player can try again. It is cleared only
  // after sending.
  if (!c || !c->InRoom() || text.empty()) return;
  text = zt_LobbyChat::Cap(text, zt_WaitingChatEvent::kMaxChatLength);
  zt_NetworkFacade::Send(zt_WaitingChatEvent{text, c->Nickname()});
  field.clear();
}

void zt_WaitingRoomChat::AddChat(const std::string& text) {
  lines.push_back(text);
  // One line is added per call, so dropping one is enough to stay within the limit.
  if (lines.size() > kMaxLines) lines.erase(lines.begin());
  ChatText.clear();
  for (const auto& line : lines) ChatText += line + "\n";
}

// --- team switch and room settings ---

zt_WaitingRoomPro* zt_WaitingRoomPro::Instance() {
  auto& s = Statics();
  if (!s.pro) s.pro = platform::Ref<zt_WaitingRoomPro>(platform::Device::Current().scene().FindObjectOfType<zt_WaitingRoomPro>(true));
  return s.pro.get();
}

void zt_WaitingRoomPro::UpdateChangeButtons() {
  auto* c = client();
  if (!c || !c->InRoom() || IsOneTeam(RoomMode())) return;
  const auto players = c->PlayerList();
  const int team1 = CountTeam(players, Team::Team1, 0);
  const int team2 = CountTeam(players, Team::Team2, 0);
  // A maximum of 0 or less counts as no limit, so such a room is not treated as full.
  const bool full = c->CurrentRoom().MaxPlayers() > 0 && c->CurrentRoom().PlayerCount() >= c->CurrentRoom().MaxPlayers();
  const Team mine = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
  // Button 0 leads to Team1 and button 1 to Team2, so a player is offered only the team it is not
  // in.
  changeTeamShown[0] = !full && mine == Team::Team2;
  changeTeamShown[1] = !full && mine == Team::Team1;
  // A switch is allowed only into a team that is not larger. At 2 against 4 only the move to Team1
  // is open; at 3 against 3 both are.
  changeTeamUsable[0] = team2 >= team1;
  changeTeamUsable[1] = team1 >= team2;
}

void zt_WaitingRoomPro::ChangeTeam(int button) {
  // The range check must stay first, since the later conditions index the arrays with button.
  if (button < 0 || button > 1 || !changeTeamShown[button] || !changeTeamUsable[button]) return;
  if (auto* room = zt_WaitingRoom::Instance()) room->JoinToTeam(button == 0 ? Team::Team1 : Team::Team2);
}

void zt_WaitingRoomPro::OpenRoomSettings() {
  auto* c = client();
  settingsOpen = c && c->InRoom() && c->IsMasterClient();
}

void zt_WaitingRoomPro::ConfirmRoomSettings() {
  using namespace PropertiesKeys;
  auto* c = client();
  auto* lobby = zt_Lobby::Instance();
  if (!c || !c->InRoom() || !c->IsMasterClient() || !lobby) return;
  settingsOpen = false;
  // The lobby's pickers build the whole set, so that the shown map name and the team rule follow
  // the new map and mode too.
  const platform::net::RoomOptions chosen = lobby->BuildRoomOptions({});
  Table changes;
  // Only these keys are copied, so everything else in the room stays as it is. The waiting state
  // in particular must stay out, because OnRoomProperties would then skip the redraw and the team
  // check.
  for (const char* key : {SceneNameKey, CustomSceneName, GameModeKey, TimeRoomKey, RoomFriendlyFire, WithBotsKey, RoomGoal, TeamSelectionKey}) {
    if (const Value* v = chosen.customProperties.Find(key)) changes.Set(key, *v);
  }
  // The player limit is not a custom property, so it is written by its own call.
  c->SetRoomMaxPlayers(chosen.maxPlayers);
  c->SetRoomProperties(changes);
}
