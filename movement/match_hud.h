#pragma once
// The in-match interface's own pieces beyond the match's: the scoreboard, the chat (with its network
// view), the crosshair and the new-level banner, added to every map scene by whoever assembles the
// device.
#include "platform/core/scene.h"

namespace zt_MatchHud {

void AddHudToMap(platform::Scene& scene);

}  // namespace zt_MatchHud
