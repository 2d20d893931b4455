#pragma once
// The arsenal's part of every map and character: the bullet, mark and blood templates and their
// pools, and on each player character the first-person camera rig with the gun manager and one
// gun per weapon of the game's table.
#include "combat/gun_manager.h"
#include "platform/core/device.h"

namespace zt_WeaponContent {

inline constexpr const char* kBulletTemplate = "Bullet";
inline constexpr int kBulletsPerRing = 96;
// Height of the first-person camera above the character's feet.
inline constexpr float kEyeHeight = 1.6f;

// The default loadout: the first free weapon of each kind (automatic, pistol, grenade, knife) in
// the table, for every class until class loadouts are chosen.
zt_GunManager::LoadOut DefaultLoadOut();

// Adds the camera rig, the gun manager and the guns under `character`. Call while the scene is
// under construction (inside a template builder) so the manager wakes with its guns in place.
zt_GunManager& BuildArsenal(platform::GameObject& character);

void RegisterTemplates(platform::Device& device);
void RegisterPools(platform::Scene& scene);

}  // namespace zt_WeaponContent
