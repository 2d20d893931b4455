#pragma once
// Replication's part of every player character: zt_PlayerNetwork with its transform
// synchronisation, the head target and the third-person weapon models.
#include "platform/core/device.h"

namespace zt_PlayerNetworkContent {

// The character contributor: zt_PlayerNetwork with its transform synchronisation and head target.
// The component finds its neighbours (arsenal, health, body, capsule) when it wakes, so it may come
// before or after the other contributors.
void AddReplicationToCharacter(platform::GameObject& character);

}  // namespace zt_PlayerNetworkContent
