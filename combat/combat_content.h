#pragma once
// The combat subsystem's part of every map scene: the kill feed with its local kill notice, and the
// kill-streak banner.
#include "platform/core/device.h"

namespace zt_CombatContent {

void RegisterCombatContent(platform::Device& device);

}  // namespace zt_CombatContent
