#pragma once
// Runs the timed sequences and the delayed / repeating calls of one device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object_ref.h"
#include "platform/core/sequence.h"
#include "platform/core/time.h"

namespace platform {

class Component;
class Log;

struct SequenceHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

struct CallHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Scheduler {
 public:
  enum class Phase { Frame, PhysicsStep };

  Scheduler(const Time& time, Log& log) : time_(time), log_(log) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts a sequence: it runs at once up to its first wait. An owner that is deactivated or destroyed
  // stops it; a null owner ties it to the device.
  SequenceHandle Start(Component* owner, Sequence sequence);
  void Stop(SequenceHandle handle);
  void StopAll(const Component* owner);
  bool IsRunning(SequenceHandle handle) const;
  std::size_t RunningCount(const Component* owner) const;

  // `fn` runs once after `delay` seconds of game time; with `repeatEvery` > 0 it then runs every
  // `repeatEvery` seconds, catching up on every due time a long frame skipped.
  CallHandle Schedule(Component* owner, std::string name, std::function<void()> fn, double delay, double repeatEvery = 0.0);
  void Cancel(CallHandle handle);
  void CancelAll(const Component* owner);
  void CancelNamed(const Component* owner, const std::string& name);
  bool IsScheduled(const Component* owner, const std::string& name) const;
  bool IsScheduled(CallHandle handle) const;

  void Run(Phase phase);
  void RunCalls();

 private:
  struct SeqEntry {
    std::uint64_t id;
    const Component* ownerKey;
    Ref<Component> owner;
    bool owned;
    Sequence::Handle handle;
    std::uint64_t lastPhase;
    bool stopped = false;
    bool running = false;
  };
  struct CallEntry {
    std::uint64_t id;
    const Component* ownerKey;
    Ref<Component> owner;
    bool owned;
    std::string name;
    std::function<void()> fn;
    double due;
    double every;
    bool cancelled = false;
  };

  bool Ready(const Sequence::promise_type& p, Phase phase) const;
  // Resumes the innermost awaited sequence if its wait is over; true when the root has finished.
  bool Step(SeqEntry& e, Phase phase);
  void Finish(SeqEntry& e);
  void Compact();

  const Time& time_;
  Log& log_;
  std::vector<std::unique_ptr<SeqEntry>> sequences_;
  std::vector<std::unique_ptr<CallEntry>> calls_;
  std::uint64_t nextId_ = 1;
  std::uint64_t phaseCounter_ = 0;
  int depth_ = 0;  // nested Run/RunCalls: compaction waits for the outermost
  // Set when an entry stops or is cancelled: most frames end none, and their compaction would only
  // walk both lists to find nothing to remove.
  bool compactDue_ = false;
};

}  // namespace platform
