#pragma once
// The objective modes' pieces of a map: each flag becomes a zt_FlagPoint, each control point a
// zt_CoverPointBase, and the two modes' logic joins them. They come after everything else of the
// map, so the view ids of what was there before them stay as they were.
#include "match/map_data.h"
#include "platform/core/scene.h"

namespace zt_ObjectiveContent {

void AddObjectivesToMap(platform::Scene& scene, const zt_MapData& map);

}  // namespace zt_ObjectiveContent
