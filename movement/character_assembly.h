#pragma once
// Links the pieces that other subsystems put on a player character but that cannot see each other
// from where they are built: the legs' fall damage to the health, the legs' state to the player's
// replication, and the arsenal to the touch buttons.
namespace platform {
class Device;
class GameObject;
}  // namespace platform

namespace zt_CharacterAssembly {

// Call once per device after movement, combat, replication and the touch controls are installed.
void Install(platform::Device& device);
void Link(platform::GameObject& character);

}  // namespace zt_CharacterAssembly
