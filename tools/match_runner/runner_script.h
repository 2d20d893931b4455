#pragma once
// Who enters and leaves the room, and when: the --join and --leave moves of a run, checked against
// the run's devices before anything plays, then handed out as simulated time reaches them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

enum class MoveKind { Join, Leave };

struct ScriptedMove {
  MoveKind kind = MoveKind::Join;
  int device = 0;        // index, 0 for the first device
  double seconds = 0.0;  // simulated time since the run started

  bool operator==(const ScriptedMove&) const = default;
};

// The nickname the runner gives a device: "Player1" for device 0.
std::string NicknameOf(int device);

// The option a move comes from and its value, "--join 2@30", for messages.
std::string Describe(const ScriptedMove& move);

// "DEVICE@SECONDS": DEVICE is an index below `players` or a device's nickname (any case); SECONDS a
// finite number of simulated seconds, at least 0. Throws std::invalid_argument naming the option
// and the value.
ScriptedMove ParseMove(MoveKind kind, std::string_view text, int players);

class RunnerScript {
 public:
  RunnerScript() = default;
  // Each device's moves must alternate, one at a time: a device whose first move is a join starts
  // outside the room, any other inside. At least one device must start inside: it creates the
  // room. Throws std::invalid_argument naming the move at fault.
  RunnerScript(std::vector<ScriptedMove> moves, int players);

  bool StartsInRoom(int device) const;
  // The first device inside the room from the start.
  int Creator() const;
  // Every move in the order it falls due (by time, then device, leaves before joins).
  const std::vector<ScriptedMove>& Moves() const { return moves_; }
  // The moves that fell due at `now` or before and were not handed out yet, in order.
  std::vector<ScriptedMove> TakeDue(double now);
  bool Pending() const { return next_ < moves_.size(); }

 private:
  std::vector<ScriptedMove> moves_;
  std::vector<bool> startsInRoom_;
  std::size_t next_ = 0;
};

}  // namespace runner
