#pragma once
// The round modes' part of a map: the elimination and demolition logic, each on an object of its
// own with a network view (their rounds travel as remote calls), and the demolition bomb.
#include "match/map_data.h"
#include "platform/core/scene.h"

void zt_AddRoundModes(platform::Scene& scene, const zt_MapData& map);
