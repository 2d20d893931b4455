#include "assembly/room_flow.h"

#include "match/game_data.h"
#include "match/main_menu.h"
#include "match/room_menu.h"
#include "match/match_statistics.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace zt_RoomFlow {

std::string MainMenuScene() {
  const zt_GameData* data = zt_GameData::Instance();
  return data ? data->MainMenuScene : std::string(zt_MainMenu::kRootName);
}

void RegisterMainMenu(platform::Device& device, std::function<void(platform::Scene&)> screens) {
  const std::string scene = device.Run([] { return MainMenuScene(); });
  device.scenes().Register(scene, [&device, screens = std::move(screens)] {
    zt_MainMenu::Build(device.scene());
    if (screens) screens(device.scene());
  });
}

bool IsKnownMap(const std::string& sceneName) {
  const zt_GameData* data = zt_GameData::Instance();
  if (!data || sceneName.empty()) return false;
  for (const SceneInfo& scene : data->AllScenes)
    if (scene.RealSceneName == sceneName) return true;
  return false;
}

void Install(platform::Device& device, bool loadMapOnJoin) {
  if (!platform::NetworkBridge::Find(device)) return;
  zt_MatchStatistics::Install(device);
  device.Run([&device, loadMapOnJoin] {
    auto& relay = zt_NetworkCallbacks::Instance();
    if (loadMapOnJoin) relay.onJoinedRoom.Add([&device] {
      auto& client = platform::NetworkBridge::Current().client();
      std::string map;
      client.CurrentRoom().CustomProperties().Get(PropertiesKeys::SceneNameKey).TryGetString(map);
      if (!IsKnownMap(map)) {
        device.log().Error("The room names the map '" + map + "', which is not one of the game's maps; leaving it.");
        client.LeaveRoom();
        return;
      }
      client.SetQueuePaused(true);
      device.LoadScene(map);
    });
    // With the lobby the room menu's fade takes the device to the menu, after the account's save.
    if (!loadMapOnJoin) zt_RoomMenu::SetFadeOnLeave(true);
    relay.onLeftRoom.Add([&device, loadMapOnJoin] {
      if (!loadMapOnJoin && zt_RoomMenu::Instance() && device.sceneName() != MainMenuScene()) return;
      // Whoever left on purpose may already have sent the device somewhere (a map that cannot be
      // loaded goes to the main menu itself).
      if (device.isSceneLoadPending()) return;
      const std::string menu = MainMenuScene();
      if (device.sceneName() != menu) device.LoadScene(menu);
    });
  });
}

}  // namespace zt_RoomFlow
