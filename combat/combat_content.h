#pragma once
// The combat subsystem's part of a device: the weapon and projectile templates and the hit boxes'
// physics layer, once per device; in every map scene the bullet pools, the kill feed with its local
// kill notice and the kill-streak banner; on every player character the arsenal, the health and the
// humanoid body with its hit boxes. Whoever assembles the device calls the map and character parts
// from its contributors.
#include "match/map_data.h"
#include "platform/core/device.h"

namespace zt_CombatContent {

void RegisterCombatContent(platform::Device& device);
void AddCombatToMap(platform::Scene& scene, const zt_MapData& map);
void AddCombatToCharacter(platform::GameObject& character);

}  // namespace zt_CombatContent
