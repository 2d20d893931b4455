#pragma once
// Map scenes and the player character templates of a device. Every data/maps/*.json becomes a
// scene of that name. Other subsystems add their own objects to every map and their own
// components to every character through the contributors below.
#include <functional>
#include <string>

#include "match/map_data.h"
#include "platform/core/device.h"

namespace zt_MapScenes {

using MapContributor = std::function<void(platform::Scene& scene, const zt_MapData& map)>;
using CharacterContributor = std::function<void(platform::GameObject& character)>;

// Registers a scene for every map file of the device's data folder; returns how many.
int RegisterMapScenes(platform::Device& device);
void RegisterMapScene(platform::Device& device, const std::string& sceneName);
// The character templates named by the game settings (Player1, Player2).
void RegisterPlayerTemplates(platform::Device& device);
// Both of the above.
void RegisterMatchContent(platform::Device& device);

// Runs after the match's own objects are placed, in the order added.
void AddMapContributor(platform::Device& device, MapContributor contributor);
void AddCharacterContributor(platform::Device& device, CharacterContributor contributor);

// Builds the loaded scene from the map (the scene builder registered above calls it). A map that
// cannot be read is logged with its file and field and the player is sent back to the lobby.
bool BuildMap(platform::Device& device, const std::string& sceneName);

}  // namespace zt_MapScenes
