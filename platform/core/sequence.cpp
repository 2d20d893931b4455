/*
 * Turns each co_await in a Sequence into a wait recorded in its promise. The timed overloads store
 * the current count, and a deadline where needed, for the scheduler to compare later. Awaiting
 * another Sequence stores it as the child, and its result comes back through await_resume.
 */
#include "platform/core/sequence.h"

namespace platform {

namespace {
std::int64_t FrameOf(const Time* t) { return t ? t->frameCount : 0; }
double NowOf(const Time* t) { return t ? t->time : 0.0; }
}  // namespace

using P = Sequence::promise_type;

P::Suspend P::await_transform(WaitFrame) {
  kind = WaitKind::Frame;
  mark = FrameOf(time);
  return {};
}

P::Suspend P::await_transform(WaitPhysicsStep) {
  kind = WaitKind::PhysicsStep;
  mark = time ? time->fixedStepCount : 0;
  return {};
}

P::Suspend P::await_transform(const WaitSeconds& w) {
  kind = WaitKind::Seconds;
  until = NowOf(time) + w.seconds;
  mark = FrameOf(time);
  return {};
}

P::Suspend P::await_transform(const WaitSecondsRealtime& w) {
  kind = WaitKind::RealSeconds;
  until = (time ? time->unscaledTime : 0.0) + w.seconds;
  mark = FrameOf(time);
  return {};
}

P::Suspend P::await_transform(WaitUntil&& w) {
  kind = WaitKind::Until;
  condition = std::move(w.condition);
  conditionValue = true;
  return {};
}

P::Suspend P::await_transform(WaitWhile&& w) {
  kind = WaitKind::Until;
  condition = std::move(w.condition);
  conditionValue = false;
  return {};
}

// Takes over the child's frame. If the child ends without waiting, AwaitChild is ready at once and
// the awaiting sequence goes on without suspending.
P::AwaitChild P::await_transform(Sequence&& seq) {
  if (child) child.destroy();
  child = seq.release();
  kind = WaitKind::Child;
  if (child) {
    child.promise().time = time;
    child.resume();  // a nested sequence runs at once up to its first wait, like a started one
  }
  return AwaitChild{this};
}

void P::AwaitChild::await_resume() const {
  if (!self->child) return;
  // Copied out first, because the promise holding it dies with the child's frame.
  std::exception_ptr err = self->child.promise().error;
  self->child.destroy();
  self->child = {};
  self->kind = WaitKind::None;
  if (err) std::rethrow_exception(err);
}

}  // namespace platform
