/*
 * Starts ENet once under a once flag and remembers the outcome, so calls after a failed start
 * throw again without retrying.
 */
#include "platform/net/enet_init.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace platform::net {

void EnsureEnet() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = enet_initialize() == 0;
    if (started) std::atexit(enet_deinitialize);
  });
  if (!started) throw std::runtime_error("the UDP networking library could not start");
}

}  // namespace platform::net
