#pragma once
// The bots' part of a device: the bot templates named by the game settings and the bots' physics
// layer; every map scene gets its navigation mesh, the cover registry and the bot roster (the map
// part, which whoever assembles the device calls from its map contributor).
#include <string>

#include "match/map_data.h"
#include "platform/core/device.h"

namespace zt_BotContent {

// Once per device, before its first map loads: the templates, the layer, and the navigation mesh
// cleared on every scene that is not a map.
void InstallBots(platform::Device& device);

// Builds the device's navigation mesh from the map's static boxes. A mesh that cannot be built is
// logged as an error naming the map, the device is left without a mesh (bots stand still) and
// false is returned.
bool BuildMapNavigation(platform::Device& device, const zt_MapData& map);

// The map contributor: navigation, cover points and the roster's object. The roster talks over the
// network, so its view id depends on where the contributor runs among the others.
void BuildBotsScene(platform::Scene& scene, const zt_MapData& map);

// Builds one bot character (the template builder of BotTeam1 and BotTeam2).
void BuildBot(platform::GameObject& bot);

// The physics layer of bot hit boxes.
inline constexpr const char* kBotLayerName = "AI";
inline constexpr const char* kBotTag = "AI";
inline constexpr float kBotSpeed = 4.0f;
inline constexpr float kAimHeight = 1.3f;

}  // namespace zt_BotContent
