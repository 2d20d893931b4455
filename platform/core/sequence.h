#pragma once
// Timed sequences: game code that spans frames is written as a C++ coroutine returning Sequence and
// awaits a frame, a physics step, some seconds, a condition or another sequence. The device's
// scheduler resumes it; stopping a sequence destroys its frame (and any sequence it is awaiting).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/core/time.h"

namespace platform {

struct WaitFrame {};
struct WaitPhysicsStep {};
struct WaitSeconds {
  double seconds;
};
struct WaitSecondsRealtime {
  double seconds;
};
// g++ 12 destroys a temporary closure inside a co_await expression twice. Closures that own
// nothing (reference or plain-value captures) are harmless; one that owns a capture must be named
// before it is awaited:  auto done = [p] { return p->ready; };  co_await WaitUntil(done);
template <typename F>
inline constexpr bool kSafeInCoAwait = std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

struct WaitUntil {
  template <typename F>
  explicit WaitUntil(F&& c) : condition(std::forward<F>(c)) {
    static_assert(kSafeInCoAwait<F>, "name a closure that owns its captures before awaiting it (see sequence.h)");
  }
  std::function<bool()> condition;
};
struct WaitWhile {
  template <typename F>
  explicit WaitWhile(F&& c) : condition(std::forward<F>(c)) {
    static_assert(kSafeInCoAwait<F>, "name a closure that owns its captures before awaiting it (see sequence.h)");
  }
  std::function<bool()> condition;
};

class Sequence {
 public:
  enum class WaitKind { None, Frame, PhysicsStep, Seconds, RealSeconds, Until, Child };
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    WaitKind kind = WaitKind::None;
    double until = 0.0;
    std::int64_t mark = 0;  // frame or step count when the wait began
    std::function<bool()> condition;
    bool conditionValue = true;  // resume when condition() == conditionValue
    Handle child;
    const Time* time = nullptr;
    std::exception_ptr error;

    ~promise_type() {
      if (child) child.destroy();
    }
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct Suspend {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    struct AwaitChild {
      promise_type* self;
      bool await_ready() const noexcept { return !self->child || self->child.done(); }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const;
    };

    Suspend await_transform(WaitFrame);
    Suspend await_transform(WaitPhysicsStep);
    Suspend await_transform(const WaitSeconds& w);
    Suspend await_transform(const WaitSecondsRealtime& w);
    Suspend await_transform(WaitUntil&& w);
    Suspend await_transform(WaitWhile&& w);
    AwaitChild await_transform(Sequence&& child);
  };

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace platform
