#pragma once
// The account client's scenes and templates: "Login", the first scene of the game, and the
// "DataBase" template of the user-data service. The device's assembly calls RegisterAccountScenes
// once per device; the lobby builds the profile window into its own scene.
#include "platform/core/transform.h"

namespace platform {
class Device;
class Scene;
}  // namespace platform

class zt_UserProfile;

// Registers "Login" and "DataBase" and puts "Login" first in the device's scene list.
void RegisterAccountScenes(platform::Device& device);

// The sign-in scene's objects: panels 0 to 7, the forms with their inputs and buttons, the ban
// screen, loading indicator, fade and account panel.
void BuildLoginScene(platform::Scene& scene);

// The profile window with its labels, inputs and buttons, under `parent`.
zt_UserProfile& BuildUserProfileWindow(platform::Scene& scene, platform::Transform* parent = nullptr);

// What the account gives the lobby scene: the friend panel and the ranking window.
void AddAccountLobbyScreens(platform::Scene& scene);
