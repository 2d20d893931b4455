/*
 * Drives coroutines and timed callbacks from one shared clock. Run makes a pass over the sequences
 * for a frame or a physics step: Ready tests the wait, Step resumes the innermost coroutine, and
 * Finish logs an error and destroys the frame. RunCalls fires callbacks by due time. Code run from
 * these loops may call back into the scheduler, so stopping and cancelling leave the entry in its
 * list, and Compact erases it once depth_ is back to zero.
 */
#include "platform/core/scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/component.h"
#include "platform/core/log.h"

namespace platform {

Scheduler::~Scheduler() {
  for (auto& e : sequences_)
    if (e->handle) e->handle.destroy();
}

SequenceHandle Scheduler::Start(Component* owner, Sequence sequence) {
  if (!sequence.valid()) return {};
  auto entry = std::make_unique<SeqEntry>(SeqEntry{nextId_++, owner, Ref<Component>(owner), owner != nullptr, sequence.release(), phaseCounter_});
  // The coroutine reads this clock when it begins a wait, so it must be set before the first
  // resume.
  entry->handle.promise().time = &time_;
  SeqEntry& e = *entry;
  sequences_.push_back(std::move(entry));
  // Copied now because Compact may free the entry before the return, when the sequence ends
  // without waiting.
  const SequenceHandle handle{e.id};
  e.running = true;
  ++depth_;
  e.handle.resume();
  --depth_;
  e.running = false;
  if (e.handle.done() || e.stopped) Finish(e);
  if (depth_ == 0) Compact();
  return handle;
}

// Looks only at the root's error: a nested sequence's exception is rethrown into the one awaiting
// it and gets here if nothing catches it. Destroying the root frame also destroys the child it
// awaits. A second call does nothing, as the handle is empty by then.
void Scheduler::Finish(SeqEntry& e) {
  if (!e.handle) return;
  if (auto err = e.handle.promise().error) {
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& ex) {
      log_.Error(std::string("A timed sequence failed: ") + ex.what());
    } catch (...) {
      log_.Error("A timed sequence failed with an unknown error.");
    }
  }
  e.handle.destroy();
  e.handle = {};
  e.stopped = true;
  compactDue_ = true;
}

void Scheduler::Stop(SequenceHandle handle) {
  for (auto& e : sequences_) {
    if (e->id != handle.id || e->stopped) continue;
    e->stopped = true;
    compactDue_ = true;
    // A frame must not be destroyed while its coroutine executes. For a running one, Start or Run
    // sees the mark after the resume and finishes it.
    if (!e->running) Finish(*e);
  }
}

// Compares raw pointers, so a null owner selects the sequences started without one.
void Scheduler::StopAll(const Component* owner) {
  for (auto& e : sequences_) {
    if (e->ownerKey != owner || e->stopped) continue;
    e->stopped = true;
    compactDue_ = true;
    if (!e->running) Finish(*e);
  }
}

bool Scheduler::IsRunning(SequenceHandle handle) const {
  return std::any_of(sequences_.begin(), sequences_.end(), [&](const auto& e) { return e->id == handle.id && !e->stopped; });
}

std::size_t Scheduler::RunningCount(const Component* owner) const {
  return static_cast<std::size_t>(
      std::count_if(sequences_.begin(), sequences_.end(), [&](const auto& e) { return e->ownerKey == owner && !e->stopped; }));
}

bool Scheduler::Ready(const Sequence::promise_type& p, Phase phase) const {
  using K = Sequence::WaitKind;
  switch (p.kind) {
    case K::PhysicsStep: return phase == Phase::PhysicsStep && time_.fixedStepCount > p.mark;
    case K::Frame: return phase == Phase::Frame && time_.frameCount > p.mark;
    // The mark makes even a wait of 0 seconds last until a later frame. The 1e-9 absorbs rounding:
    // ten steps of 0.1 add up to just under 1.0 in doubles, yet should end a wait until 1.0.
    case K::Seconds: return phase == Phase::Frame && time_.frameCount > p.mark && time_.time >= p.until - 1e-9;
    case K::RealSeconds: return phase == Phase::Frame && time_.frameCount > p.mark && time_.unscaledTime >= p.until - 1e-9;
    case K::Until: return phase == Phase::Frame && (!p.condition || p.condition() == p.conditionValue);
    case K::None: return phase == Phase::Frame;
    case K::Child: return false;
  }
  return false;
}

bool Scheduler::Step(SeqEntry& e, Phase phase) {
  // Most sequences await no nested one: they need no chain.
  if (const auto& root = e.handle.promise(); !root.child || root.child.done()) {
    if (!Ready(root, phase)) return false;
    e.handle.resume();
    return e.handle.done();
  }
  // If the root awaits A and A awaits B, the chain is root, A, B and only B's wait is tested. When
  // B ends, A resumes in the same pass, and so does the root if A then ends.
  std::vector<Sequence::Handle> chain{e.handle};
  while (chain.back().promise().child && !chain.back().promise().child.done()) chain.push_back(chain.back().promise().child);
  Sequence::Handle leaf = chain.back();
  if (!Ready(leaf.promise(), phase)) return false;
  leaf.resume();
  // A finished nested sequence hands control straight back to the one awaiting it.
  while (leaf.done() && chain.size() > 1 && !e.stopped) {
    // Popped before the awaiter resumes, because its await_resume destroys the finished frame.
    chain.pop_back();
    leaf = chain.back();
    leaf.resume();
  }
  return e.handle.done();
}

void Scheduler::Run(Phase phase) {
  ++phaseCounter_;
  ++depth_;
  // A resumed sequence may start another and grow the vector, so the loop uses an index; e stays
  // valid because entries live on the heap. The newcomer carries the current phaseCounter_ and is
  // skipped until the next pass.
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    SeqEntry& e = *sequences_[i];
    if (e.stopped || e.lastPhase == phaseCounter_) continue;
    if (e.owned && !e.owner) {  // the owner was destroyed without stopping it
      Finish(e);
      continue;
    }
    e.lastPhase = phaseCounter_;
    e.running = true;
    const bool done = Step(e, phase);
    e.running = false;
    if (done || e.stopped) Finish(e);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

CallHandle Scheduler::Schedule(Component* owner, std::string name, std::function<void()> fn, double delay, double repeatEvery) {
  auto entry = std::make_unique<CallEntry>(
      CallEntry{nextId_++, owner, Ref<Component>(owner), owner != nullptr, std::move(name), std::move(fn), time_.time + std::max(0.0, delay), repeatEvery});
  const CallHandle handle{entry->id};
  calls_.push_back(std::move(entry));
  return handle;
}

void Scheduler::Cancel(CallHandle handle) {
  for (auto& c : calls_)
    if (c->id == handle.id) {
      // Only marked, since RunCalls may hold a reference to this entry while its function runs.
      c->cancelled = true;
      compactDue_ = true;
    }
}

void Scheduler::CancelAll(const Component* owner) {
  for (auto& c : calls_)
    if (c->ownerKey == owner) {
      c->cancelled = true;
      compactDue_ = true;
    }
}

void Scheduler::CancelNamed(const Component* owner, const std::string& name) {
  for (auto& c : calls_)
    if (c->ownerKey == owner && c->name == name) {
      c->cancelled = true;
      compactDue_ = true;
    }
}

bool Scheduler::IsScheduled(const Component* owner, const std::string& name) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const auto& c) { return !c->cancelled && c->ownerKey == owner && c->name == name; });
}

bool Scheduler::IsScheduled(CallHandle handle) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const auto& c) { return !c->cancelled && c->id == handle.id; });
}

void Scheduler::RunCalls() {
  ++depth_;
  const std::size_t count = calls_.size();  // calls scheduled now wait for the next frame
  for (std::size_t i = 0; i < count; ++i) {
    CallEntry& c = *calls_[i];
    // With due 1.0, every 0.5 and the time now 2.2, the function runs three times, for 1.0, 1.5
    // and 2.0, and due ends at 2.5.
    while (!c.cancelled && time_.time >= c.due - 1e-9) {
      if (c.owned && !c.owner) {
        c.cancelled = true;
        compactDue_ = true;
        break;
      }
      if (c.every > 0.0)
        c.due += c.every;
      else {
        // Marked before it runs, so IsScheduled already answers false inside the function.
        c.cancelled = true;
        compactDue_ = true;
      }
      auto fn = c.fn;  // the call may cancel itself, which must not destroy the function it runs
      fn();
    }
  }
  --depth_;
  if (depth_ == 0) Compact();
}

void Scheduler::Compact() {
  if (!compactDue_) return;
  compactDue_ = false;
  std::erase_if(sequences_, [](const auto& e) { return e->stopped && !e->running && !e->handle; });
  std::erase_if(calls_, [](const auto& c) { return c->cancelled; });
}

}  // namespace platform
