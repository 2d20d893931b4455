#pragma once
// The device log: information, warning and error lines in the game's own wording. Each device keeps
// its lines so tests can assert on them; tools may echo them as they arrive.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
  double time;  // device time when it was written
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
  void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
  void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
  void Write(LogLevel level, std::string text);

  const std::vector<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  std::size_t Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

  // Keeps at most this many lines (oldest dropped) so long matches do not grow without bound.
  void SetCapacity(std::size_t lines) { capacity_ = lines; }
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  void SetClock(const double* now) { now_ = now; }

 private:
  std::vector<LogLine> lines_;
  std::size_t capacity_ = 100000;
  Sink sink_;
  const double* now_ = nullptr;
};

std::string_view LevelName(LogLevel level);

}  // namespace platform
