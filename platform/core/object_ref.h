#pragma once
// Liveness of engine objects. Game code keeps references to objects it does not own (a dispatcher
// list, a pool ring, a cached singleton); a Ref answers whether its target still exists without
// keeping it alive, the way the engine's own object references compare to null once destroyed.
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

// Reaching through a reference whose target is gone is the caller's fault, as it is in the engine.
// Stopping here, with a message, keeps the fault at its cause instead of a read through null
// further on; it also tells the optimiser that what -> and * return is never null, which it
// cannot see through the second look at the token after an `if (ref)`.
[[noreturn]] inline void DeadRefAccess() {
  std::fputs("platform::Ref: reached through a reference whose target was destroyed\n", stderr);
  std::abort();
}

class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) : Lifetime() {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  std::weak_ptr<char> Token() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: a null reference reads naturally
  Ref(T* target) : target_(target), token_(target ? target->lifetime().Token() : std::weak_ptr<char>{}) {}  // NOLINT
  Ref(T& target) : Ref(&target) {}  // NOLINT

  template <typename U>
  Ref(const Ref<U>& other) : target_(other.get()), token_(other.token()) {}  // NOLINT

  // Null once the target has been destroyed.
  T* get() const { return token_.expired() ? nullptr : target_; }
  T* operator->() const { return Live(); }
  T& operator*() const { return *Live(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  const std::weak_ptr<char>& token() const { return token_; }

 private:
  T* Live() const {
    T* target = get();
    if (!target) DeadRefAccess();
    return target;
  }

  T* target_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace platform
