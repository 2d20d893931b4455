/*
 * Stores log lines in order of arrival, stamps each with the clock's current value, or 0 when no
 * clock is set, and answers searches by scanning the stored lines.
 */
#include "platform/core/log.h"

#include <algorithm>

namespace platform {

void Log::Write(LogLevel level, std::string text) {
  // A full log loses its older half in one go, so the cost of shifting the rest is not paid on
  // each write: at 100000 lines, 50000 go and the next 50000 writes erase nothing.
  if (lines_.size() >= capacity_ && !lines_.empty()) lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(lines_.size() / 2));
  lines_.push_back({level, std::move(text), now_ ? *now_ : 0.0});
  if (sink_) sink_(lines_.back());
}

bool Log::Contains(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

bool Log::Contains(LogLevel level, std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.level == level && l.text.find(fragment) != std::string::npos; });
}

std::size_t Log::Count(LogLevel level) const {
  return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

std::string_view LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace platform
