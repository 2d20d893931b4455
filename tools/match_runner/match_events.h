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
  std::string type;  // kill, death, round_end, match_end, join, leave, master_change, script
  nlohmann::json details = nlohmann::json::object();

  nlohmann::json ToJson() const;
};

class MatchEvents {
 public:
  void Add(MatchEvent event) { events_.push_back(std::move(event)); }
  const std::vector<MatchEvent>& All() const { return events_; }
  // One JSON object per line, in the order they happened.
  void WriteLines(std::ostream& out) const;

 private:
  std::vector<MatchEvent> events_;
};

}  // namespace runner
