#pragma once
// What the lobby subsystem gives a device: the lobby scene (under the game settings' main menu
// name, where the sign-in and every match lead), the private rooms' guard, and the in-match parts
// (kick vote, idle kick, ping kick) that every map scene gets.
#include <functional>
#include <string>

namespace platform {
class Device;
class Scene;
}  // namespace platform

namespace zt_LobbyContent {

// The lobby scene's root object name.
inline constexpr const char* kRootName = "Lobby";

// Registers the lobby scene and the guard. Once per device, inside its scope or not.
// `screens` adds other subsystems' screens of the main menu (the shop ...) to the lobby scene.
void InstallLobby(platform::Device& device, const std::string& sceneName,
                  std::function<void(platform::Scene&)> screens = {});
// Builds the lobby scene: the lobby, its screen, its chat and the waiting room.
void BuildLobbyScene(platform::Scene& scene);
// Adds the vote, the idle kick and the ping kick to a map scene; the vote has a network view,
// placed after every other scene view of the map.
void AddToMap(platform::Scene& scene);

}  // namespace zt_LobbyContent
