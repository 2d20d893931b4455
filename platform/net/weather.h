#pragma once
// When a transmission over one direction of a link arrives, if at all. Draws come from the link's
// own seeded source, so a client's weather does not depend on how many other clients exist.
#include <cstdint>
#include <optional>

#include "platform/core/random.h"
#include "platform/net/types.h"

namespace platform::net {

class LinkSchedule {
 public:
  explicit LinkSchedule(std::uint64_t seed) : random_(seed) {}

  struct Outcome {
    std::optional<double> arrival;  // none: an unreliable message was lost
    int resends = 0;
  };

  // Arrival times never go backwards on one direction of a link: a message that would overtake
  // an earlier one waits for it, so reliable traffic is never reordered.
  Outcome Schedule(double sendTime, bool reliable, const LinkWeather& weather);

 private:
  Random random_;
  double lastArrival_ = 0.0;
};

}  // namespace platform::net
