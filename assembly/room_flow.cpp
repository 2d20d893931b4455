/*
 * Drives scene changes from the relay's room notices: a join loads the map named in the room's
 * properties, and a leave returns to the menu. RegisterMainMenu and the leave handler both take
 * the name from MainMenuScene, so the scene that is registered is also the one returned to.
 */
#include "assembly/room_flow.h"

#include "match/game_data.h"
#include "match/main_menu.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace zt_RoomFlow {

std::string MainMenuScene() {
  const zt_GameData* data = zt_GameData::Instance();
  // Without loaded game settings the menu falls back to its built-in root name, so callers still
  // get a scene to register.
  return data ? data->MainMenuScene : std::string(zt_MainMenu::kRootName);
}

void RegisterMainMenu(platform::Device& device, std::function<void(platform::Scene&)> screens) {
  const std::string scene = device.Run([] { return MainMenuScene(); });
  device.scenes().Register(scene, [&device, screens = std::move(screens)] {
    zt_MainMenu::Build(device.scene());
    // The menu is built first, so the screens are added to an existing one; calling an empty
    // std::function would throw, and the default argument is empty.
    if (screens) screens(device.scene());
  });
}

void Install(platform::Device& device) {
  if (!platform::NetworkBridge::Find(device)) return;
  device.Run([&device] {
    auto& relay = zt_NetworkCallbacks::Instance();
    relay.onJoinedRoom.Add([&device] {
      auto& client = platform::NetworkBridge::Current().client();
      std::string map;
      client.CurrentRoom().CustomProperties().Get(PropertiesKeys::SceneNameKey).TryGetString(map);
      client.SetQueuePaused(true);
      device.LoadScene(map);
    });
    relay.onLeftRoom.Add([&device] {
      // Whoever left on purpose may already have sent the device somewhere (a map that cannot be
      // loaded goes to the main menu itself).
      if (device.isSceneLoadPending()) return;
      const std::string menu = MainMenuScene();
      if (device.sceneName() != menu) device.LoadScene(menu);
    });
  });
}

}  // namespace zt_RoomFlow
