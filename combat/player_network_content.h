#pragma once
// Replication's part of every player character: zt_PlayerNetwork with its transform
// synchronisation, the head target and the third-person weapon models.
#include "platform/core/device.h"

namespace zt_PlayerNetworkContent {

// Adds zt_PlayerNetwork to every character the map scenes build on this device. The component finds
// its neighbours (arsenal, health, body, capsule) when it wakes, so contributors may come in any
// order.
void InstallReplication(platform::Device& device);
void AddReplicationToCharacter(platform::GameObject& character);

}  // namespace zt_PlayerNetworkContent
