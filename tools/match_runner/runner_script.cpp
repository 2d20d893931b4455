/*
 * Turns the texts of --join and --leave into timed moves, checks that they make sense together and
 * hands them out as simulated time passes. ParseMove judges one text by itself; the RunnerScript
 * constructor then sorts the moves, checks each device's sequence and derives who is in the room
 * from the start. TakeDue walks the sorted list with a cursor, so it relies on that order and
 * gives out each move once.
 */
#include "tools/match_runner/runner_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace runner {
namespace {

const char* OptionOf(MoveKind kind) { return kind == MoveKind::Join ? "--join" : "--leave"; }

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A stream writes 30 as "30", where std::to_string would give "30.000000" in the messages.
std::string Seconds(double seconds) {
  std::ostringstream out;
  out << seconds;
  return out.str();
}

int ParseDevice(std::string_view text, int players, const std::string& context) {
  const std::string range = " (0.." + std::to_string(players - 1) + " or " + NicknameOf(0) + ".." + NicknameOf(players - 1) + ")";
  int index = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // Only a text that is a number to its last character counts as an index; anything else is tried
  // as a nickname. Indices start at 0 and nicknames at 1, so "1" and "player2" mean the same
  // device.
  if (error == std::errc() && end == text.data() + text.size()) {
    if (index < 0 || index >= players)
      throw std::invalid_argument(context + ": device " + std::string(text) + " is not one of the " + std::to_string(players) + " devices" + range);
    return index;
  }
  for (int i = 0; i < players; ++i)
    if (Lower(NicknameOf(i)) == Lower(text)) return i;
  throw std::invalid_argument(context + ": \"" + std::string(text) + "\" names no device" + range);
}

}  // namespace

std::string NicknameOf(int device) { return "Player" + std::to_string(device + 1); }

std::string Describe(const ScriptedMove& move) {
  return std::string(OptionOf(move.kind)) + " " + std::to_string(move.device) + "@" + Seconds(move.seconds);
}

ScriptedMove ParseMove(MoveKind kind, std::string_view text, int players) {
  const std::string context = std::string(OptionOf(kind)) + " \"" + std::string(text) + "\"";
  const auto at = text.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size())
    throw std::invalid_argument(context + ": expected DEVICE@SECONDS, e.g. 1@30");
  ScriptedMove move;
  move.kind = kind;
  move.device = ParseDevice(text.substr(0, at), players, context);
  const std::string_view seconds = text.substr(at + 1);
  const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), move.seconds);
  if (error != std::errc() || end != seconds.data() + seconds.size())
    throw std::invalid_argument(context + ": \"" + std::string(seconds) + "\" is not a number of seconds");
  // from_chars also accepts "inf" and "nan", which would break the sorting by time or never fall
  // due.
  if (!std::isfinite(move.seconds) || move.seconds < 0.0)
    throw std::invalid_argument(context + ": the time must be a finite number of seconds, at least 0");
  return move;
}

RunnerScript::RunnerScript(std::vector<ScriptedMove> moves, int players) : moves_(std::move(moves)), startsInRoom_(static_cast<std::size_t>(players), true) {
  std::stable_sort(moves_.begin(), moves_.end(), [](const ScriptedMove& a, const ScriptedMove& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.device < b.device;
  });
  // The loop below looks up moves by device, so one for an unknown device would match none and go
  // unnoticed.
  for (const ScriptedMove& m : moves_)
    if (m.device < 0 || m.device >= players) throw std::invalid_argument(Describe(m) + ": no such device");
  for (int d = 0; d < players; ++d) {
    const ScriptedMove* previous = nullptr;
    for (const ScriptedMove& m : moves_) {
      if (m.device != d) continue;
      if (!previous) {
        // The first move reveals the start: a device that first leaves must have been inside, one
        // that first joins outside. Leaving at 10 and joining at 40 means present, away for 30 s,
        // then back.
        startsInRoom_[static_cast<std::size_t>(d)] = m.kind == MoveKind::Leave;
      } else if (previous->seconds == m.seconds) {
        throw std::invalid_argument(Describe(m) + ": " + NicknameOf(d) + " already has a move at " + Seconds(m.seconds) + " s (" + Describe(*previous) + ")");
      } else if (previous->kind == m.kind) {
        throw std::invalid_argument(Describe(m) + ": " + NicknameOf(d) + (m.kind == MoveKind::Join ? " is already in the room" : " has already left") +
                                    " (" + Describe(*previous) + ")");
      }
      previous = &m;
    }
  }
  // Fails only when every device's first move is a join.
  if (players > 0 && Creator() < 0)
    throw std::invalid_argument("--join: every device joins late, but one must be in the room from the start to create it");
}

bool RunnerScript::StartsInRoom(int device) const {
  return device >= 0 && static_cast<std::size_t>(device) < startsInRoom_.size() && startsInRoom_[static_cast<std::size_t>(device)];
}

int RunnerScript::Creator() const {
  for (std::size_t d = 0; d < startsInRoom_.size(); ++d)
    if (startsInRoom_[d]) return static_cast<int>(d);
  return -1;
}

// With moves at 10, 30 and 30, a call at 12 returns the first and a call at 30 the other two.
// Several can fall due in one step, and an earlier time later on returns nothing again.
std::vector<ScriptedMove> RunnerScript::TakeDue(double now) {
  std::vector<ScriptedMove> due;
  while (next_ < moves_.size() && moves_[next_].seconds <= now) due.push_back(moves_[next_++]);
  return due;
}

}  // namespace runner
