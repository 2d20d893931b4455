#pragma once
// Map scenes and the player character templates of a device. Every data/maps/*.json becomes a
// scene of that name. Other subsystems add their own objects to every map and their own
// components to every character through the contributors below, which whoever assembles the
// device binds as lists (device.AddBinding<zt_IMapContributor>, ...), in one order on every device.
#include <functional>
#include <memory>
#include <string>

#include "match/map_data.h"
#include "platform/core/device.h"

// Runs after the match's own objects of a map are placed, under the scene's construction. Map
// objects that talk over the network get their view ids in the order they are placed, so the
// contributors must run in the same order on every device.
class zt_IMapContributor {
 public:
  virtual ~zt_IMapContributor() = default;
  virtual void AddToMap(platform::Scene& scene, const zt_MapData& map) = 0;
};

// Runs when a player character template is built, after its network view and zt_PlayerCharacter.
class zt_ICharacterContributor {
 public:
  virtual ~zt_ICharacterContributor() = default;
  virtual void AddToCharacter(platform::GameObject& character) = 0;
};

namespace zt_MapScenes {

// Contributors made of a function, for tests and tools that add a piece of their own.
std::shared_ptr<zt_IMapContributor> MapContributor(std::function<void(platform::Scene& scene, const zt_MapData& map)> build);
std::shared_ptr<zt_ICharacterContributor> CharacterContributor(std::function<void(platform::GameObject& character)> build);

// Registers a scene for every map file of the device's data folder; returns how many.
int RegisterMapScenes(platform::Device& device);
void RegisterMapScene(platform::Device& device, const std::string& sceneName);
// The character templates named by the game settings (Player1, Player2).
void RegisterPlayerTemplates(platform::Device& device);
// Both of the above.
void RegisterMatchContent(platform::Device& device);

// Builds the loaded scene from the map (the scene builder registered above calls it). A map that
// cannot be read is logged with its file and field and the player is sent back to the lobby.
bool BuildMap(platform::Device& device, const std::string& sceneName);

}  // namespace zt_MapScenes
