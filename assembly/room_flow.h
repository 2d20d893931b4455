#pragma once
// How a device goes into a room's map and out of it again until the lobby is built: joining a room
// pauses the incoming queue (nothing may arrive for objects of a scene that is not there yet) and
// loads the room's map, as the lobby's direct join does; leaving the room goes to the main menu,
// a real scene (zt_MainMenu) from which a room can be created or joined again.
#include <functional>
#include <string>

namespace platform {
class Device;
class Scene;
}

namespace zt_RoomFlow {

// The main menu's scene name, from the game settings.
std::string MainMenuScene();
// Registers the main menu scene; `screens` adds the lobby's screens (the shop ...) to it.
void RegisterMainMenu(platform::Device& device, std::function<void(platform::Scene&)> screens = {});
// Subscribes the device to its own joins and leaves. Needs the device's network bridge; a device
// without one is left alone.
void Install(platform::Device& device);

}  // namespace zt_RoomFlow
