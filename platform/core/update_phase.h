#pragma once
// The ordered steps of a frame's update; what each one is for is written with the frame order in
// device.cpp. A dispatcher calls every component of one phase before any component of the next,
// and those of one phase in the order they registered.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class UpdatePhase : std::uint8_t { Input, Movement, Action, Resolution, Replication };

inline constexpr std::size_t kUpdatePhaseCount = 5;

const char* ToString(UpdatePhase phase);

}  // namespace platform
