/*
 * Keeps the local player's menu state during a match and moves the pointer, HUD and panels along
 * with it. Awake registers the menu for its device and notes once whether the client is in a room;
 * without that, OnUpdate does nothing. Keys are polled in OnUpdate, while spawn and death reach
 * the HUD through handlers held between OnEnable and OnDisable. Leaving goes through LeftOfRoom;
 * if the fade was requested before Awake, OnLeftRoom then stops the match timer and starts it.
 */
#include "match/room_menu.h"

#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/match_statistics.h"
#include "match/match_time_manager.h"
#include "match/network_callbacks.h"
#include "match/follow_camera.h"
#include "match/ui_references.h"
#include "platform/core/bindings.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/replication/network_bridge.h"
#include "platform/replication/network_view.h"
#include "runtime/event_handler.h"

namespace {
// Held in the current device's state instead of in globals, so the menu and the fade choice belong
// to one device.
struct MenuState {
  platform::Ref<zt_RoomMenu> instance;
  bool fadeOnLeave = false;
};
}  // namespace

zt_RoomMenu* zt_RoomMenu::Instance() {
  auto& state = platform::Device::Current().State<MenuState>();
  if (!state.instance) state.instance = platform::Ref<zt_RoomMenu>(platform::Device::Current().scene().FindObjectOfType<zt_RoomMenu>(true));
  return state.instance.get();
}

void zt_RoomMenu::LockCursor(bool lock) { zt_CursorState::Current().visible = !lock; }

// Has to run before the menu's Awake, which reads the flag once to decide whether to subscribe to
// onLeftRoom.
void zt_RoomMenu::SetFadeOnLeave(bool fade) { platform::Device::Current().State<MenuState>().fadeOnLeave = fade; }

void zt_RoomMenu::Awake() {
  zt_ManagedBehaviour::Awake();
  auto& state = platform::Device::Current().State<MenuState>();
  state.instance = platform::Ref<zt_RoomMenu>(this);
  showMenu = true;
  if (auto* ui = zt_UIReferences::Instance()) ui->playerHudEnabled = false;
  auto* bridge = platform::NetworkBridge::Find(device());
  connected_ = bridge && bridge->client().InRoom();
  if (!connected_) return;
  zt_MatchStatistics::BeginMatch();
  if (!state.fadeOnLeave) return;
  auto& relay = zt_NetworkCallbacks::Instance();
  const auto s = relay.onLeftRoom.Add([this] { OnLeftRoom(); });
  // The handler captures this menu, so OnDestroy must run the stored removal; otherwise the relay
  // would call into a destroyed object.
  unsubscribeLeft_ = [&relay, s] { relay.onLeftRoom.Remove(s); };
}

void zt_RoomMenu::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  // A second subscription would overwrite spawn_ and death_, and the first pair of handlers could
  // then no longer be removed.
  if (lifeSubscribed_) return;
  lifeSubscribed_ = true;
  spawn_ = zt_EventHandler::onLocalPlayerSpawn().Add([] {
    if (auto* ui = zt_UIReferences::Instance()) ui->playerHudEnabled = true;
  });
  death_ = zt_EventHandler::onLocalPlayerDeath().Add([] {
    if (auto* ui = zt_UIReferences::Instance()) ui->playerHudEnabled = false;
  });
}

void zt_RoomMenu::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  if (!lifeSubscribed_) return;
  lifeSubscribed_ = false;
  zt_EventHandler::onLocalPlayerSpawn().Remove(spawn_);
  zt_EventHandler::onLocalPlayerDeath().Remove(death_);
}

void zt_RoomMenu::OnDestroy() {
  if (unsubscribeLeft_) unsubscribeLeft_();
  unsubscribeLeft_ = nullptr;
  zt_ManagedBehaviour::OnDestroy();
}

void zt_RoomMenu::OnPause() {
  auto* gm = zt_GameManager::Instance();
  auto* ui = zt_UIReferences::Instance();
  if (!gm || !ui || !gm->EnterInGamePlay || isFinish || SpectatorMode) return;
  // Holds the state before the toggle. If the menu was open, it closes, the pointer locks and the
  // crosshair returns; if it was closed, all three go the other way.
  const bool open = ui->pauseMenuShown;
  ui->ShowMenu(!open);
  LockCursor(open);
  ui->crosshairShown = open;
}

void zt_RoomMenu::LeftOfRoom() {
  zt_MatchStatistics::SaveOnce();
  auto* bridge = platform::NetworkBridge::Find(device());
  // With no connection there is no room to leave through the client, so the menu scene is loaded
  // here, under a default name when no game data exists.
  if (!bridge || !bridge->client().IsConnected()) {
    zt_GameData* data = zt_GameData::Instance();
    device().LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
    return;
  }
  if (bridge->client().InRoom()) bridge->client().LeaveRoom();
}

void zt_RoomMenu::Suicide() {
  auto* gm = zt_GameManager::Instance();
  if (!gm) return;
  auto& statics = zt_GameManager::statics();
  platform::GameObject* character = gm->LocalPlayer.get();
  platform::NetworkView* view = character ? character->GetComponent<platform::NetworkView>() : nullptr;
  // The character must still be the one whose view ID was recorded as the local player's; a stale
  // or replaced object is logged and left alone.
  if (!view || view->viewId() != statics.LocalPlayerViewID) {
    device().log().Info("This view " + std::to_string(statics.LocalPlayerViewID) + " is not found");
    return;
  }
  if (auto* health = platform::Bound<zt_ICharacterSuicide>()) health->Suicide(*character);
  LockCursor(true);
  showMenu = false;
  if (!view->isMine()) return;
  // The count rises before the comparison: the first and second suicides give 1 and 2 and return,
  // the third gives 3 and goes on to leave the match.
  if (++statics.SuicideCount < kSuicidesBeforeLeaving) return;
  isPlaying = false;
  statics.isLocalAlive = false;
  // Undoes the lock taken above, since the player is leaving play and needs the pointer again.
  LockCursor(false);
  LeftOfRoom();
}

void zt_RoomMenu::OnLeftRoom() {
  device().log().Info("OnLeftRoom (local)");
  if (auto* timer = GetComponent<zt_MatchTimeManager>()) timer->SetEnabled(false);
  if (auto* ui = zt_UIReferences::Instance()) ui->FinalFade(true, true, 1.0);
}

void zt_RoomMenu::JoinTeam(int id) {
  if (auto* gm = zt_GameManager::Instance()) gm->JoinTeam(id);
}

void zt_RoomMenu::OnUpdate() {
  if (!connected_) return;
  const platform::Input& input = platform::Input::Of(device());
  if (input.GetKeyDown(PauseMenuKey)) OnPause();
  if (RotateCamera && !isPlaying && !SpectatorMode) {
    const float degrees = device().time().deltaTime * CameraRotationSpeed;
    // Scaling by the frame time keeps the speed independent of frame rate: at 5 degrees per
    // second, a 0.02 s frame turns 0.1 degree. Multiplying from the left turns about the vertical
    // axis even when the camera is tilted.
    transform().SetRotation(platform::AngleAxis(degrees, platform::kUp) * transform().rotation());
  }
  if (isPlaying && input.GetKeyDown(ChangeClassKey)) {
    const zt_GameData* data = zt_GameData::Instance();
    auto* ui = zt_UIReferences::Instance();
    // While the player is chatting, the key belongs to the typed text and must not toggle the
    // buttons.
    if (ui && !(data && data->isChating)) {
      m_showbuttons = !m_showbuttons;
      ui->classPlayButtonsShown = m_showbuttons;
      LockCursor(!m_showbuttons);
    }
  }
  if (SpectatorMode && input.GetKeyUp(platform::KeyCode::Escape)) LockCursor(false);
}

void zt_RoomMenu::OnSpectator(bool active) {
  // Read before the flag is overwritten, so that a repeated call with false does not count as
  // leaving the spectator mode.
  const bool wasSpectating = SpectatorMode;
  SpectatorMode = active;
  LockCursor(active);
  if (auto* ui = zt_UIReferences::Instance()) ui->spectatorPanelShown = active;
  if (active && transform().childCount() > 0) transform().GetChild(0)->SetRotation(platform::Identity());
  if (auto* camera = gameObject().GetComponentInChildren<zt_SpectatorCamera>(true)) camera->SetEnabled(active);
  // A spawn asked for while watching was refused; it is taken now, in the team already chosen.
  if (wasSpectating && !active && WaitForSpectator) {
    // Cleared before the checks, so the request is used up even when no spawn follows because the
    // room or the team is gone.
    WaitForSpectator = false;
    auto* bridge = platform::NetworkBridge::Find(device());
    auto* gm = zt_GameManager::Instance();
    if (gm && bridge && bridge->client().InRoom() && zt_Extensions::GetPlayerTeam(bridge->client().LocalPlayer()) != Team::None)
      gm->SpawnPlayerWithCurrentTeam();
  }
}

void zt_RoomMenu::OnAutoTeam() {
  LockCursor(true);
  showMenu = false;
  isPlaying = true;
  if (auto* ui = zt_UIReferences::Instance()) ui->classPlayButtonsShown = false;
}

void zt_RoomMenu::ChangeClass() {
  auto* gm = zt_GameManager::Instance();
  if (!isPlaying || !gm || !gm->EnterInGamePlay) return;
  if (auto* ui = zt_UIReferences::Instance()) ui->classPlayButtonsShown = false;
  LockCursor(true);
  m_showbuttons = false;
}
