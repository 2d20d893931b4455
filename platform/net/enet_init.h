#pragma once

namespace platform::net {

// Starts the UDP library once per process (and stops it at exit); throws std::runtime_error when it
// cannot start.
void EnsureEnet();

}  // namespace platform::net
