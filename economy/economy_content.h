#pragma once
// How the economy joins a device: the lobby's screens built into the main menu, and the bindings
// through which the match reaches it (class loadouts at spawn, the customiser on the guns).
namespace platform {
class Device;
class Scene;
}  // namespace platform

namespace zt_EconomyContent {

// Once per device, while it is assembled: the class loadouts for every arsenal the device
// creates, and the editor's scene ("ClassCustomization").
void Install(platform::Device& device);
// The shop (under the root object "Shop") in the scene being built.
void AddLobbyScreens(platform::Scene& scene);

}  // namespace zt_EconomyContent
