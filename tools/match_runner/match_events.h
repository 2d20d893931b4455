#pragma once
// What happened during a run, as each device saw it: the lines of the --events file.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace runner {

struct MatchEvent {
  double time = 0.0;  // simulated seconds
  int device = 0;
  std::string type;  // kill, death, kill_feed, bot_displaced, tally, round_end, match_end, join, leave, master_change, ...
  nlohmann::json details = nlohmann::json::object();

  nlohmann::json ToJson() const;
};

// Kept in memory, or, once streamed, written out as they happen and never kept: a long match with
// many devices would otherwise hold every event until its end.
class MatchEvents {
 public:
  void StreamTo(std::ostream* out) { stream_ = out; }
  void Add(MatchEvent event);
  // The kept events (none while streamed).
  const std::vector<MatchEvent>& All() const { return events_; }
  // One JSON object per line, in the order they happened.
  void WriteLines(std::ostream& out) const;

 private:
  std::ostream* stream_ = nullptr;
  std::vector<MatchEvent> events_;
};

}  // namespace runner
