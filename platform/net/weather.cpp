#include "platform/net/weather.h"

#include <algorithm>

namespace platform::net {
namespace {
// A reliable message is given up on after this many lost transmissions in a row and sent anyway:
// the stand-in has no link-failure mode short of the service dropping the client.
constexpr int kMaxResends = 16;
}  // namespace

LinkSchedule::Outcome LinkSchedule::Schedule(double sendTime, bool reliable, const LinkWeather& weather) {
  Outcome outcome;
  double delay = 0.0;
  if (weather.loss > 0.0) {
    while (random_.Chance(weather.loss)) {
      if (!reliable) return outcome;
      if (outcome.resends == kMaxResends) break;
      ++outcome.resends;
      delay += weather.resendDelay;
    }
  }
  delay += std::max(0.0, weather.latency);
  if (weather.jitter > 0.0) delay += weather.jitter * random_.Unit();
  const double arrival = std::max(sendTime + delay, lastArrival_);
  lastArrival_ = arrival;
  outcome.arrival = arrival;
  return outcome;
}

}  // namespace platform::net
