#pragma once
// The bindings between the pieces that subsystems put on a player character but that cannot see
// each other from where they are built: the legs (movement) and the arsenal, health and
// replication (combat), the touch buttons (movement) and the arsenal, and gun race (match) and the
// local player's arsenal. Each implements the interface the consuming side declares and finds the
// other side on the character it is asked about, so a character built without one of the pieces
// simply gets no answer from it.
namespace platform {
class Device;
}  // namespace platform

namespace zt_CharacterAssembly {

// zt_IFallDamageReceiver: a hurting landing goes to the character's zt_PlayerHealthManager.
// zt_ICharacterMovement: the replication reads the character's zt_FirstPersonController.
void BindLegsToCombat(platform::Device& device);
// zt_IMobileArsenal: the touch buttons drive the character's zt_GunManager.
void BindTouchToArsenal(platform::Device& device);
// zt_IGunSwitcher: gun race switches the local player's zt_GunManager.
void BindGunRaceToArsenal(platform::Device& device);
// The room menu's suicide command reaches the character's health.
void BindSuicideToHealth(platform::Device& device);
// zt_IWeaponBlock: the demolition bomb blocks and releases the local player's zt_GunManager.
void BindBombToArsenal(platform::Device& device);
// zt_ICharacterHealth: the objective modes read the health of a character's zt_HealthReadout.
void BindObjectivesToHealth(platform::Device& device);

}  // namespace zt_CharacterAssembly
