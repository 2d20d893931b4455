#pragma once
// What dealt a hit. The values travel over the network as integers; the gap at 2 is part of the
// numbering.
#include <cstdint>

enum class DamageCause : std::int32_t { Player = 0, Bot = 1, Explosion = 3, FallDamage = 4, Self = 5, Map = 6, Fire = 7 };
