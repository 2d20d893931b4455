#include "tools/match_runner/autopilot.h"

#include "match/game_manager.h"
#include "match/room_menu.h"
#include "platform/replication/network_bridge.h"

namespace runner {

bool Autopilot::InMap() {
  auto* bridge = platform::NetworkBridge::Find(device_);
  return bridge && bridge->client().InRoom() && !bridge->client().IsQueuePaused() &&
         device_.Run([] { return zt_GameManager::Instance() != nullptr; });
}

void Autopilot::Act() {
  if (teamChosen_ || !InMap()) return;
  device_.Run([&] {
    zt_RoomMenu* menu = zt_RoomMenu::Instance();
    if (!menu || !menu->showMenu) return;
    // The team buttons: everyone in free for all, otherwise alternating sides by arrival.
    menu->JoinTeam(mode_ == GameMode::FFA ? 0 : 1 + index_ % 2);
    teamChosen_ = true;
  });
}

}  // namespace runner
