#include "match/room_menu.h"

#include "match/game_manager.h"
#include "match/ui_references.h"
#include "platform/core/device.h"

namespace {
struct MenuState {
  platform::Ref<zt_RoomMenu> instance;
};
}  // namespace

zt_RoomMenu* zt_RoomMenu::Instance() {
  auto& state = platform::Device::Current().State<MenuState>();
  if (!state.instance) state.instance = platform::Ref<zt_RoomMenu>(platform::Device::Current().scene().FindObjectOfType<zt_RoomMenu>(true));
  return state.instance.get();
}

void zt_RoomMenu::LockCursor(bool lock) { zt_CursorState::Current().visible = !lock; }

void zt_RoomMenu::Awake() {
  zt_ManagedBehaviour::Awake();
  platform::Device::Current().State<MenuState>().instance = platform::Ref<zt_RoomMenu>(this);
  showMenu = true;
  if (auto* ui = zt_UIReferences::Instance()) ui->playerHudEnabled = false;
}

void zt_RoomMenu::JoinTeam(int id) {
  if (auto* gm = zt_GameManager::Instance()) gm->JoinTeam(id);
}

void zt_RoomMenu::OnSpectator(bool active) {
  SpectatorMode = active;
  LockCursor(active);
  if (auto* ui = zt_UIReferences::Instance()) ui->spectatorPanelShown = active;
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
