/*
 * Flattens each event into one JSON object, then writes it at once or keeps it, depending on
 * whether a stream is set.
 */
#include "tools/match_runner/match_events.h"

#include <cmath>

namespace runner {

nlohmann::json MatchEvent::ToJson() const {
  nlohmann::json j = {{"time", std::round(time * 1000.0) / 1000.0}, {"device", device}, {"type", type}};
  // A detail called time, device or type would overwrite the event's own field.
  for (const auto& [key, value] : details.items()) j[key] = value;
  return j;
}

void MatchEvents::Add(MatchEvent event) {
  if (stream_)
    *stream_ << event.ToJson().dump() << '\n';
  else
    events_.push_back(std::move(event));
}

void MatchEvents::WriteLines(std::ostream& out) const {
  for (const MatchEvent& e : events_) out << e.ToJson().dump() << '\n';
}

}  // namespace runner
