/*
 * Runs the local player's side of a match: it joins a team, spawns and removes the character,
 * tracks the other actors and passes match events to the one bound game mode. Awake resets the
 * per-match values and binds the network messages; OnEnable and OnDisable pair the event
 * subscriptions. A mode binds itself through IsGameMode and is then told of points, deaths, time
 * and results. The master client decides the match state and sends it to the others. A team choice
 * goes through AfterTeamChosen to SpawnPlayer, or only sets the team when the mode makes newcomers
 * wait for the next round.
 */
#include "match/game_manager.h"

#include <algorithm>

#include "match/account_link.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_texts.h"
#include "match/kill_feed_message.h"
#include "match/match_time_manager.h"
#include "match/match_messages.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/spawn_point.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"

using platform::net::Player;
using platform::net::Table;
using platform::net::Value;

namespace {

// Held by the Device, not by the manager, so the statics outlive a single manager object; that is
// why Awake has to reset the per-match ones.
struct ControllerState {
  platform::Ref<zt_GameManager> instance;
  zt_GameManager::Statics statics;
};

ControllerState& State() { return platform::Device::Current().State<ControllerState>(); }

std::string TeamText(Team t) { return ToString(t); }

}  // namespace

zt_GameManager::Statics& zt_GameManager::statics() { return State().statics; }

// Awake normally fills the reference. The scene search serves callers that come before it, or
// after the stored manager is gone, and the result may still be null.
zt_GameManager* zt_GameManager::Instance() {
  auto& state = State();
  if (!state.instance) state.instance = platform::Ref<zt_GameManager>(platform::Device::Current().scene().FindObjectOfType<zt_GameManager>(true));
  return state.instance.get();
}

// --- lifecycle ---

void zt_GameManager::Awake() {
  zt_NetworkHelper::Awake();
  State().instance = platform::Ref<zt_GameManager>(this);
  BindRpcs();
  // The messages are bound even when offline, but everything below needs a client in a live
  // connection.
  if (!isConnected()) return;
  client()->SetQueuePaused(false);  // paused by the lobby while the map loaded
  statics().SuicideCount = 0;
  // Lets EnterPlay record the play time once more for this match.
  statics().Joined = false;
  StartPlayTime = device().time().time;
  LocalActor.isRealPlayer = true;
  if (auto* ui = zt_UIReferences::Instance()) ui->crosshairShown = false;
  zt_GameData* data = zt_GameData::Instance();
  // In the waiting-room flow the team was chosen before the map loaded, so the player spawns
  // without a team menu. JoinTeam cancels this call by its name, so the two strings must stay the
  // same.
  if (data && data->lobbyJoinMethod == LobbyJoinMethod::WaitingRoom && isRoomReady() &&
      zt_Extensions::GetPlayerTeam(client()->LocalPlayer()) != Team::None)
    Invoke("SpawnPlayerWithCurrentTeam", [this] { SpawnPlayerWithCurrentTeam(); }, 2.0);
}

// Each handle is kept because OnDisable needs it to remove that same callback. The callbacks
// capture this, so an event added here must also be removed there.
void zt_GameManager::OnEnable() {
  zt_NetworkHelper::OnEnable();
  auto& relay = zt_NetworkCallbacks::Instance();
  entered_ = relay.onPlayerEnteredRoom.Add([this](const Player& p) { OnPlayerEntered(p); });
  left_ = relay.onPlayerLeftRoom.Add([this](const Player& p) { OnPlayerLeft(p); });
  playerProps_ = relay.onPlayerPropertiesUpdate.Add([this](const Player& p, const Table& t) { OnPlayerPropertiesChanged(p, t); });
  master_ = relay.onMasterClientSwitched.Add([this](const Player& p) { OnMasterSwitched(p); });
  disconnected_ = relay.onDisconnected.Add([this](platform::net::DisconnectCause c) { OnConnectionLost(c); });
  remoteActors_ = zt_EventHandler::RemoteActorsChange().Add([this](platform::Transform* t, bool spawning, bool real) { OnRemoteActorChange(t, spawning, real); });
}

void zt_GameManager::OnDisable() {
  zt_NetworkHelper::OnDisable();
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onPlayerEnteredRoom.Remove(entered_);
  relay.onPlayerLeftRoom.Remove(left_);
  relay.onPlayerPropertiesUpdate.Remove(playerProps_);
  relay.onMasterClientSwitched.Remove(master_);
  relay.onDisconnected.Remove(disconnected_);
  zt_EventHandler::RemoteActorsChange().Remove(remoteActors_);
  // These were made by IsGameMode rather than OnEnable, but they capture this as well and have to
  // go with the rest.
  UnbindLogicSubscriptions();
}

void zt_GameManager::Start() {
  if (!GameModeLogic) device().log().Warning("No Game Mode has been assigned yet!");
}

// Registers the receiving side of SetGameState and of the greeting that OnPlayerEntered sends.
// Without a network view this client neither sends nor receives match states.
void zt_GameManager::BindRpcs() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_MatchStateMessage>(*this, [this](const zt_MatchStateMessage& m, const platform::RpcInfo& info) {
    // The master took its own state when it sent it; an echo could only undo a later change.
    if (info.senderActor == client()->LocalActorNumber()) return;
    GameMatchState = m.state;
  });
  view->RegisterRpc<zt_SyncGameMessage>(*this, [this](const zt_SyncGameMessage& m, const platform::RpcInfo&) {
    // The room's decided result outranks a state sent before the master knew of it.
    if (auto* clock = zt_MatchTimeManager::Instance(); clock && clock->Result()) {
      device().log().Info("Game sync by master ignored: the match is over.");
      return;
    }
    GameMatchState = m.state;
    device().log().Info("Game sync by master, match state: " + ToString(GameMatchState));
    // The greeting reaches a player who has just entered; this is where that player's match clock
    // is set up, after the state has been taken over.
    if (!client()->IsMasterClient())
      if (auto* timer = zt_MatchTimeManager::Instance()) timer->Init();
  });
}

// --- mode binding ---

bool zt_GameManager::IsGameMode(GameMode mode, IGameMode* logic) {
  // More than a question: when the room plays this mode, the call also binds the given logic and
  // subscribes it to room events. A mode should go on with its setup only on true. The first logic
  // bound keeps its place, and a later one is refused with an error.
  if (GetGameMode() != mode) return false;
  if (GameModeLogic) {
    device().log().Error("A GameMode has been assigned before, only 1 game mode can be assigned per match.");
    return false;
  }
  GameModeLogic = logic;
  // The interface pointer alone cannot tell whether its object still exists, so this reference
  // watches the component behind it, and every forwarded call tests both. Logic that is not a
  // Component leaves the reference empty and would receive no calls.
  logicOwner_ = platform::Ref<platform::Component>(dynamic_cast<platform::Component*>(logic));
  auto& relay = zt_NetworkCallbacks::Instance();
  logicEnter_ = relay.onPlayerEnteredRoom.Add([this](const Player& p) {
    if (GameModeLogic && logicOwner_) GameModeLogic->OnOtherPlayerEnter(p);
  });
  logicRoomProps_ = relay.onRoomPropertiesUpdate.Add([this](const Table& t) {
    if (GameModeLogic && logicOwner_) GameModeLogic->OnRoomPropertiesUpdate(t);
  });
  logicLeave_ = relay.onPlayerLeftRoom.Add([this](const Player& p) {
    if (GameModeLogic && logicOwner_) GameModeLogic->OnOtherPlayerLeave(p);
  });
  logicDeath_ = zt_EventHandler::onLocalPlayerDeath().Add([this] {
    if (GameModeLogic && logicOwner_) GameModeLogic->OnLocalPlayerDeath();
  });
  device().log().Info("Game Mode: " + zt_Extensions::GetName(mode));
  return true;
}

// The handles are cleared after removal, so a second call does not use stale ones. GameModeLogic
// itself stays set.
void zt_GameManager::UnbindLogicSubscriptions() {
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onPlayerEnteredRoom.Remove(logicEnter_);
  relay.onRoomPropertiesUpdate.Remove(logicRoomProps_);
  relay.onPlayerLeftRoom.Remove(logicLeave_);
  zt_EventHandler::onLocalPlayerDeath().Remove(logicDeath_);
  logicEnter_ = logicRoomProps_ = logicLeave_ = logicDeath_ = {};
}

void zt_GameManager::OnGameTimeFinish(bool gameOver) {
  // Set before the mode is told, so a spawn the mode asks for in OnFinishTime is already refused
  // by SpawnPlayer.
  GameFinish = true;
  if (GameModeLogic && logicOwner_) GameModeLogic->OnFinishTime(gameOver);
}

// The caller names the mode its points belong to; points meant for a mode other than the room's
// are dropped. The team is read from the player's properties at the time of the call.
void zt_GameManager::SetPointFromLocalPlayer(int points, GameMode mode) {
  if (!GameModeLogic || !logicOwner_ || GetGameMode() != mode) return;
  GameModeLogic->OnLocalPoint(points, zt_Extensions::GetPlayerTeam(client()->LocalPlayer()));
}

// Uses the same mode handler as SetPointFromLocalPlayer, but the caller picks the team, which need
// not be the local player's.
void zt_GameManager::SetPoint(int points, GameMode mode, Team team) {
  if (!GameModeLogic || !logicOwner_ || GetGameMode() != mode) return;
  GameModeLogic->OnLocalPoint(points, team);
}

void zt_GameManager::OnLocalPlayerKill() {
  if (GameModeLogic && logicOwner_) GameModeLogic->OnLocalPlayerKill();
}

// False until the match clock holds a result. The end screen takes its win bonus from here, so the
// result must be in place before the summary is collected.
bool zt_GameManager::isLocalPlayerWinner() const {
  auto* timer = zt_MatchTimeManager::Instance();
  const zt_MatchResult* result = timer ? timer->Result() : nullptr;
  auto* c = client();
  return result && c && result->IsWinner(c->LocalPlayer());
}

// A match without a bound mode, or whose mode object is gone, ends without a winner.
zt_MatchResult zt_GameManager::DecideResult() const {
  return GameModeLogic && logicOwner_ ? GameModeLogic->DecideResult() : zt_MatchResult::NoWinner();
}

void zt_GameManager::OnMatchResult(const zt_MatchResult& result) {
  // Set locally without a message, and before the mode is told, so the mode already sees the
  // finishing state.
  GameMatchState = MatchState::Finishing;
  if (GameModeLogic && logicOwner_) GameModeLogic->OnMatchResult(result);
}

bool zt_GameManager::ModeEndsRoundsItself() const { return GameModeLogic && logicOwner_ && GameModeLogic->EndsRoundsItself(); }

void zt_GameManager::OnMatchRestart() {
  // A spawn still held back from the previous match would make SpawnPlayer refuse the first one of
  // the new match.
  spawnInQueque = false;
  if (GameModeLogic && logicOwner_) GameModeLogic->OnMatchRestart();
}

// --- match state ---

void zt_GameManager::SetGameState(MatchState state) {
  auto* c = client();
  // Calls from other clients are silently ignored, so shared code may call this without asking who
  // is master.
  if (!c || !c->InRoom() || !c->IsMasterClient()) return;
  // Must be set here: the message also comes back to the sender, but BindRpcs skips a client's own
  // echo.
  GameMatchState = state;
  if (platform::NetworkView* view = networkView()) view->RPC(zt_MatchStateMessage{state}, platform::net::RpcTarget::All);
}

int zt_GameManager::TeamCount(Team team) const {
  auto* c = client();
  if (!c) return 0;
  return static_cast<int>(zt_Extensions::GetPlayersInTeam(c->PlayerList(), team).size());
}

void zt_GameManager::RefreshWaitingText(int players) {
  if (auto* ui = zt_UIReferences::Instance()) ui->SetWaitingText(platform::Format(zt_GameTexts::WaitingPlayers, players, WaitingPlayersAmount));
}

// True means the match has to wait. Waiting also stores the minimum, which CheckPlayersInMatch and
// the waiting text use later, and moves the room to Waiting when this client is the master.
bool zt_GameManager::WaitForPlayers(int MinPlayers) {
  auto wait = [&] {
    WaitingPlayersAmount = MinPlayers;
    SetGameState(MatchState::Waiting);
    return true;
  };
  // A minimum below 2 waits even if enough players are present. CheckPlayersInMatch then lets the
  // match start, as one player meets a minimum of 1 and the team balance is not asked for.
  if (MinPlayers < 2) return wait();
  auto* c = client();
  const int n = c ? static_cast<int>(c->PlayerList().size()) : 0;
  if (isOneTeamMode()) return n >= MinPlayers ? false : wait();
  // Numbers alone are not enough with two teams: for a minimum of 4, four players against none
  // still wait, while three against one can start.
  if (n >= MinPlayers && TeamCount(Team::Team1) > 0 && TeamCount(Team::Team2) > 0) {
    onAllPlayersRequiredIn.Fire();
    return false;
  }
  return wait();
}

// Ends the wait begun by WaitForPlayers. It runs whenever a player's team property changes to a
// real team, on each client that sees the change.
void zt_GameManager::CheckPlayersInMatch() {
  auto* timer = zt_MatchTimeManager::Instance();
  // Once the clock runs or the state has moved on, later team changes must not start the match
  // again.
  if ((timer && timer->Initialized) || GameMatchState != MatchState::Waiting) return;
  auto* c = client();
  const int n = c ? static_cast<int>(c->PlayerList().size()) : 0;
  if (n < WaitingPlayersAmount) {
    RefreshWaitingText(n);
    return;
  }
  // Both sides need at least one player, except in one-team modes or when the minimum is below 2.
  if (!isOneTeamMode() && (TeamCount(Team::Team1) == 0 || TeamCount(Team::Team2) == 0) && WaitingPlayersAmount >= 2) {
    if (auto* ui = zt_UIReferences::Instance()) ui->SetWaitingText("Waiting for balance team players");
    return;
  }
  // Only the master sets up the clock. SetGameState below likewise acts for the master alone; the
  // other clients get Starting from its message.
  if (c && c->IsMasterClient() && timer) timer->InitAfterWait();
  SetGameState(MatchState::Starting);
  if (timer) timer->SetTimeState(RoomTimeState::Started, true);
  onAllPlayersRequiredIn.Fire();
}

// --- team choice ---

void zt_GameManager::CloseMenuAndPlay() {
  if (auto* ui = zt_UIReferences::Instance()) ui->menuShown = false;
  zt_RoomMenu::LockCursor(true);
  if (auto* menu = zt_RoomMenu::Instance()) {
    menu->showMenu = false;
    menu->isPlaying = true;
  }
}

// Last step of both team menus. In a mode that spawns only between rounds, a player who arrives
// while one is being played gets the team but no character. In any other state or mode the
// character spawns at once.
void zt_GameManager::AfterTeamChosen(Team team, GameMode mode) {
  const GameModesEnabled* info = zt_Extensions::GetModeInfo(mode);
  if (info && info->onRoundStartedSpawn == OnRoundStartedSpawn::WaitUntilRoundFinish && GameMatchState == MatchState::Playing) {
    // Fires before the team is stored, so a listener should use the team it is handed, not
    // LocalPlayerTeam.
    if (auto* menu = zt_RoomMenu::Instance()) menu->onWaitUntilRoundFinish.Fire(team);
    SetLocalPlayerToTeam(team);
    return;
  }
  SpawnPlayer(team);
}

void zt_GameManager::JoinTeam(int id) {
  // A team picked before the waiting room's team spawns the player by itself replaces that spawn;
  // both would leave a second character and the others would take the first one's removal for a
  // death.
  CancelInvoke("SpawnPlayerWithCurrentTeam");
  zt_GameData* data = zt_GameData::Instance();
  // Id 1 and 2 are the two teams and 0 is everyone in a one-team mode. Any other id keeps
  // Team::None and goes on to spawn with it.
  Team team = Team::None;
  std::string teamName = "Team";
  if (id == 1) {
    team = Team::Team1;
    teamName = data ? data->Team1Name : "Team1";
  } else if (id == 2) {
    team = Team::Team2;
    teamName = data ? data->Team2Name : "Team2";
  } else if (id == 0) {
    team = Team::All;
  }
  if (isOneTeamMode())
    zt_KillFeedMessage::SendMessageEvent(platform::Format("{0} {1}", LocalName(), zt_GameTexts::JoinedInMatch), false);
  else
    zt_KillFeedMessage::SendTeamHighlightMessage(LocalName(), platform::Format("{0} {1}", zt_GameTexts::JoinIn, teamName), team);
  CloseMenuAndPlay();
  AfterTeamChosen(team, GetGameMode());
}

void zt_GameManager::SelectTeamAutomatically() {
  Team team = Team::All;
  if (!isOneTeamMode()) {
    const int a = TeamCount(Team::Team1);
    const int b = TeamCount(Team::Team2);
    // Joins the smaller side, and Team1 on a tie: 3 against 2 gives Team2, 3 against 3 gives
    // Team1.
    team = b < a ? Team::Team2 : Team::Team1;
    zt_KillFeedMessage::SendTeamHighlightMessage(LocalName(), platform::Format("{0} {1}", zt_GameTexts::JoinIn, TeamText(team)), team);
  } else {
    zt_KillFeedMessage::SendMessageEvent(platform::Format("{0} {1}", LocalName(), zt_GameTexts::JoinedInMatch), false);
  }
  CloseMenuAndPlay();
  if (auto* ui = zt_UIReferences::Instance()) ui->autoTeamLook = false;
  AfterTeamChosen(team, GetGameMode());
}

// --- spawning ---

void zt_GameManager::SetRoomCameraActive(bool active) {
  if (m_RoomCamera) m_RoomCamera->SetActive(active);
}

// Replaces the local character with a new one in the given team. True means a new character
// exists; false covers a held-back spawn, spectating, a finished match and a failed creation.
bool zt_GameManager::SpawnPlayer(Team t_team) {
  if (spawnInQueque) return false;
  // A spectator does not spawn now; the flag tells the menu that a spawn was asked for. The
  // current character, if there is one, is left alone.
  if (auto* menu = zt_RoomMenu::Instance(); menu && menu->SpectatorMode) {
    menu->WaitForSpectator = true;
    return false;
  }
  // The room camera stays off here because a new character should follow at once. Each failure
  // after this point therefore has to switch the camera on, or no view would be left.
  if (LocalPlayer) DestroyPlayer(false);
  // Tested after the removal, so a respawn asked for after the end still takes the old character
  // away and shows the room camera.
  if (GameFinish) {
    SetRoomCameraActive(true);
    return false;
  }
  // The team is set before the character is made, because InstantiateCharacter raises the local
  // spawn event and its listeners should find the new team.
  zt_Extensions::SetPlayerTeam(client()->LocalPlayer(), t_team);
  LocalPlayerTeam = t_team;
  if (!InstantiateCharacter(t_team)) {
    SetRoomCameraActive(true);
    return false;
  }
  SetRoomCameraActive(false);
  if (auto* ui = zt_UIReferences::Instance()) ++ui->fadeInCount;
  zt_RoomMenu::LockCursor(true);
  // The first spawn restarts the clock, so time spent in the team menu does not count as played.
  // This must come before EnterPlay, which sets Joined; later respawns keep the start time.
  if (!statics().Joined) StartPlayTime = device().time().time;
  EnterPlay();
  return true;
}

bool zt_GameManager::InstantiateCharacter(Team team) {
  zt_GameData* data = zt_GameData::Instance();
  if (!data) return false;
  const std::vector<platform::Transform*>& points = team == Team::Team1 ? DeltaSpawnPoint : team == Team::Team2 ? ReconSpawnPoint : AllSpawnPoints;
  // The template numbers do not follow the team numbers: Team1 uses Player2, while Team2 and modes
  // without teams use Player1.
  const std::string& templateName = team == Team::Team1 ? data->Player2 : data->Player1;
  if (points.empty()) {
    device().log().Error("This map has no spawn point for " + ToString(team) + "; the character cannot be placed.");
    return false;
  }
  platform::Random& random = device().random();
  // Range has to leave out its upper bound, since the list size is not a valid index. The empty
  // list was turned away above.
  platform::Transform* point = points[static_cast<std::size_t>(random.Range(0, static_cast<int>(points.size())))];
  const zt_SpawnPoint* spawn = point->gameObject().GetComponent<zt_SpawnPoint>();
  const float space = spawn ? spawn->SpawnSpace : 3.0f;
  // Scatters players around the point on the ground plane only. With a space of 3, a sample of
  // (0.5, 0.9, -0.2) moves the position by 1.5 in x and -0.6 in z; the sampled height is ignored
  // and 0.55 is added instead.
  const glm::vec3 s = random.InsideUnitSphere();
  const platform::Vec3 position = point->position() + platform::Vec3(s.x * space, 0.55f, s.z * space);
  platform::GameObject* character = platform::NetworkBridge::Current().Instantiate(templateName, position, point->rotation());
  if (!character) return false;
  // The references, the view id and the alive flags are all filled before the spawn event below,
  // so its listeners can look up the new character.
  LocalPlayer = platform::Ref<platform::GameObject>(character);
  LocalActor.Actor = LocalPlayer;
  LocalActor.ActorView = platform::Ref<platform::NetworkView>(character->GetComponent<platform::NetworkView>());
  LocalActor.Name = character->name();
  LocalActor.isAlive = true;
  if (LocalActor.ActorView) statics().LocalPlayerViewID = LocalActor.ActorView->viewId();
  statics().isLocalAlive = true;
  auto* ui = zt_UIReferences::Instance();
  // The banner belongs to the first spawn only; EnterInGamePlay is set right after and stops it on
  // respawns.
  if (!EnterInGamePlay && ui && ui->hasMatchInfoBanner) ui->matchInfoBannerShown = true;
  EnterInGamePlay = true;
  if (ui) ui->playerHudEnabled = true;
  zt_EventHandler::PlayerLocalSpawnEvent();
  if (ui) ui->crosshairShown = true;
  return true;
}

// Spawns in the team already held in the player's properties. The cursor is locked and the menus
// are closed even if SpawnPlayer refuses.
void zt_GameManager::SpawnPlayerWithCurrentTeam() {
  SpawnPlayer(zt_Extensions::GetPlayerTeam(client()->LocalPlayer()));
  zt_RoomMenu::LockCursor(true);
  if (auto* menu = zt_RoomMenu::Instance()) {
    menu->showMenu = false;
    menu->isPlaying = true;
  }
  if (auto* ui = zt_UIReferences::Instance()) {
    ui->classPlayButtonsShown = false;
    ui->menuShown = false;
  }
}

// A respawn for a player who is already in play. One who has no character, such as a player
// waiting for the round to end, is left as is.
void zt_GameManager::SpawnPlayerIfAlreadyInstanced() {
  if (!LocalPlayer) return;
  SpawnPlayer(zt_Extensions::GetPlayerTeam(client()->LocalPlayer()));
}

// Joins a team without a character. The player still counts as having entered play, so the
// account's time recording starts here too.
void zt_GameManager::SetLocalPlayerToTeam(Team team) {
  zt_Extensions::SetPlayerTeam(client()->LocalPlayer(), team);
  LocalPlayerTeam = team;
  EnterPlay();
}

void zt_GameManager::EnterPlay() {
  // Joining and every respawn come through here, but only the first in a match may start the
  // recording.
  if (statics().Joined) return;
  statics().Joined = true;
  // The account counts the play time from here to the end of the match.
  if (zt_IAccountLink* account = zt_AccountLink::Current()) account->RecordTime();
}

// Removes the local character, if there is one, and sets the room camera either way. Pass true
// when no new character follows, so that the player still has a view.
void zt_GameManager::DestroyPlayer(bool ActiveCamera) {
  if (platform::GameObject* character = LocalPlayer.get()) {
    // The copy here goes at once; the others follow the networked removal.
    platform::NetworkBridge::Current().Destroy(*character);
    device().scene().Destroy(*character);
    LocalPlayer = nullptr;
    statics().isLocalAlive = false;
  }
  SetRoomCameraActive(ActiveCamera);
}

// Seconds since Awake or, once the player has first spawned, since that spawn. The end screen's
// time bonus is worked out from this.
double zt_GameManager::PlayedTime() const { return device().time().time - StartPlayTime; }

// --- spawn points ---

void zt_GameManager::RegisterSpawnPoint(platform::Transform& point, Team team) {
  // A team's point goes into its own list and the common one, so modes without teams can use every
  // point on the map.
  if (team == Team::Team2) ReconSpawnPoint.push_back(&point);
  if (team == Team::Team1) DeltaSpawnPoint.push_back(&point);
  AllSpawnPoints.push_back(&point);
}

platform::Transform* zt_GameManager::GetAnSpawnPoint() {
  if (AllSpawnPoints.empty()) return nullptr;
  return AllSpawnPoints[static_cast<std::size_t>(device().random().Range(0, static_cast<int>(AllSpawnPoints.size())))];
}

// Gives a random point, or the next in turn when sequencial is set; null if the team has no
// points.
platform::Transform* zt_GameManager::GetAnTeamSpawnPoint(Team team, bool sequencial) {
  const std::vector<platform::Transform*>& list = team == Team::Team1 ? DeltaSpawnPoint : team == Team::Team2 ? ReconSpawnPoint : AllSpawnPoints;
  if (list.empty()) return nullptr;
  const int size = static_cast<int>(list.size());
  if (!sequencial) return list[static_cast<std::size_t>(device().random().Range(0, size))];
  int& cursor = team == Team::Team1 ? currentDeltaSpawnPoint : currentReconSpawnPoint;
  // The cursor moves before it is read and wraps at the end: from 2 in a list of 3 it goes to 0.
  // Taking the remainder also keeps it in range if another list used the same cursor before.
  cursor = (cursor + 1) % size;
  return list[static_cast<std::size_t>(cursor)];
}

// --- actor registry ---

void zt_GameManager::OnRemoteActorChange(platform::Transform* trans, bool spawning, bool isRealPlayer) {
  if (!trans) return;
  platform::GameObject& object = trans->gameObject();
  // Entries are matched by object name, so a respawned character must keep its name to find its
  // old entry.
  auto it = std::find_if(OthersActorsInScene.begin(), OthersActorsInScene.end(), [&](const SceneActors& a) { return a.Name == object.name(); });
  if (it == OthersActorsInScene.end()) {
    // A removal for an actor that was never listed has nothing to update.
    if (!spawning) return;
    SceneActors entry;
    entry.Name = object.name();
    entry.Actor = platform::Ref<platform::GameObject>(object);
    entry.ActorView = platform::Ref<platform::NetworkView>(GetNetworkView(object));
    entry.isRealPlayer = isRealPlayer;
    entry.isAlive = true;
    OthersActorsInScene.push_back(std::move(entry));
    return;
  }
  // Entries are never erased here. A dead actor keeps its place, and its next spawn refreshes the
  // references instead of adding a second entry.
  if (spawning) {
    it->Actor = platform::Ref<platform::GameObject>(object);
    it->ActorView = platform::Ref<platform::NetworkView>(GetNetworkView(object));
    it->isAlive = true;
  } else if (!it->Actor || it->Actor.get() == &object) {
    // A replaced character's removal may arrive after its successor: it says nothing of that one.
    it->isAlive = false;
  }
}

platform::Transform* zt_GameManager::FindActor(int ViewID) const {
  for (const SceneActors& a : OthersActorsInScene)
    if (a.ActorView && a.ActorView->viewId() == ViewID) return a.transform();
  if (LocalActor.ActorView && LocalActor.ActorView->viewId() == ViewID) return LocalActor.transform();
  return nullptr;
}

// Matches by the owner's actor number, so it finds a player's character whatever its view id. An
// invalid player gives null.
platform::Transform* zt_GameManager::FindActor(const Player& player) const {
  if (!player) return nullptr;
  for (const SceneActors& a : OthersActorsInScene)
    if (a.ActorView && a.ActorView->ownerActor() == player.ActorNumber()) return a.transform();
  if (LocalActor.ActorView && LocalActor.ActorView->ownerActor() == player.ActorNumber()) return LocalActor.transform();
  return nullptr;
}

// Others are matched by their object's name, the local player by nickname. The result points into
// the actor list or at LocalActor; do not keep it, because a newly listed actor can move the
// list's elements.
const SceneActors* zt_GameManager::FindActor(const std::string& actorName) const {
  for (const SceneActors& a : OthersActorsInScene)
    if (a.ActorView && a.Actor && a.Actor->name() == actorName) return &a;
  if (LocalActor.ActorView && LocalActor.ActorView->Owner().NickName() == actorName) return &LocalActor;
  return nullptr;
}

// --- room notifications ---

void zt_GameManager::OnPlayerEntered(const Player& p) {
  device().log().Info("Player connected: " + p.NickName());
  auto* c = client();
  // Only the master answers, and only to the newcomer, so one greeting is sent and the players
  // already inside are not synced again.
  if (c && c->IsMasterClient())
    if (platform::NetworkView* view = networkView()) view->RPC(zt_SyncGameMessage{GameMatchState}, p);
}

void zt_GameManager::OnPlayerLeft(const Player& p) { device().log().Info("Player disconnected: " + p.NickName()); }

void zt_GameManager::OnPlayerPropertiesChanged(const Player& p, const Table& changed) {
  (void)p;
  const Value* team = changed.Find(PropertiesKeys::TeamKey);
  if (!team) return;
  std::string text;
  team->TryGetString(text);
  // A player who took a team may complete the line-up, so the start conditions are tested. One set
  // back to None cannot, and only the waiting count is refreshed.
  if (text != "None") {
    CheckPlayersInMatch();
  } else if (GameMatchState == MatchState::Waiting) {
    auto* c = client();
    RefreshWaitingText(c ? static_cast<int>(c->PlayerList().size()) : 0);
  }
}

// Nothing is handed over here: SetGameState asks who is master at each call, so the new master's
// calls take effect from then on.
void zt_GameManager::OnMasterSwitched(const Player& newMaster) {
  device().log().Info("The old masterclient left, we have a new masterclient: " + newMaster.NickName());
  if (auto* ui = zt_UIReferences::Instance()) ui->AddChatLine("We have a new masterclient: " + newMaster.NickName());
}

void zt_GameManager::OnConnectionLost(platform::net::DisconnectCause cause) {
  device().log().Info(std::string("Clean up a bit after server quit, cause: ") + platform::net::ToString(cause));
  // Messages are held back while the next scene loads; Awake lifts the pause when a match scene
  // starts with a connection.
  if (auto* c = client()) c->SetQueuePaused(true);
  zt_GameData* data = zt_GameData::Instance();
  device().LoadScene(data ? data->OnDisconnectScene : std::string("MainMenu"));
}
