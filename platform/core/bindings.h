#pragma once
// What one layer of the game needs from a layer built on top of it, bound per device. The lower
// layer declares a small interface (a class with pure virtual operations) and asks for it where it
// needs it; whoever assembles the device binds an implementation. Nothing is process-wide: every
// device keeps its own bindings, so two devices in one process may be assembled differently.
//
//   device.Bind<zt_IAccountLink>(std::make_shared<AccountLink>());   // the assembler
//   if (auto* account = platform::Bound<zt_IAccountLink>()) ...       // the consumer, in a device scope
//
// An interface may also be bound as a list (AddBinding), for contributions that are called in turn
// in the order they were added.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/type_key.h"

namespace platform {

class Bindings {
 public:
  Bindings() = default;
  Bindings(const Bindings&) = delete;
  Bindings& operator=(const Bindings&) = delete;

  // Makes `impl` the one implementation of I (a null `impl` unbinds).
  template <typename I>
  void Bind(std::shared_ptr<I> impl) {
    CheckInterface<I>();
    auto& items = ItemsOf(typeid(I));
    items.clear();
    if (impl) items.push_back(std::move(impl));
  }
  // Adds `impl` after the implementations of I bound so far.
  template <typename I>
  void AddBinding(std::shared_ptr<I> impl) {
    CheckInterface<I>();
    if (impl) ItemsOf(typeid(I)).push_back(std::move(impl));
  }
  template <typename I>
  void Unbind() {
    if (auto* items = Find(typeid(I))) items->clear();
  }

  // The first implementation of I, or null when none is bound.
  template <typename I>
  I* Bound() const {
    const auto* items = Find(typeid(I), TypeKey<Bindings, I>());
    return items && !items->empty() ? static_cast<I*>(items->front().get()) : nullptr;
  }
  // Every implementation of I in the order added. The list is a copy that keeps them alive, so
  // one of them may change the bindings while the caller goes through it.
  template <typename I>
  std::vector<std::shared_ptr<I>> BoundAll() const {
    std::vector<std::shared_ptr<I>> out;
    if (const auto* items = Find(typeid(I), TypeKey<Bindings, I>()))
      for (const auto& item : *items) out.push_back(std::static_pointer_cast<I>(item));
    return out;
  }

  // Drops every binding, last bound first.
  void Clear();

 private:
  template <typename I>
  static constexpr void CheckInterface() {
    static_assert(std::is_abstract_v<I>, "bind an interface: a class with pure virtual operations");
    static_assert(std::has_virtual_destructor_v<I>, "an interface bound per device needs a virtual destructor");
  }
  struct Slot {
    std::type_index type;
    std::vector<std::shared_ptr<void>> items;
  };
  std::vector<std::shared_ptr<void>>& ItemsOf(std::type_index type);
  const std::vector<std::shared_ptr<void>>* Find(std::type_index type) const;
  std::vector<std::shared_ptr<void>>* Find(std::type_index type);
  // Game code asks for its bindings every frame: where an interface was found is kept by a number
  // each interface draws once per process, so that a repeated look-up is an index.
  const std::vector<std::shared_ptr<void>>* Find(std::type_index type, std::size_t key) const;

  struct Known {
    std::size_t at = 0;          // 1 + the index where the interface was found, 0 unknown
    std::uint64_t absentIn = 0;  // 1 + the generation of slots in which it was not found
  };
  std::vector<Slot> slots_;
  std::uint64_t generation_ = 0;     // changes whenever a slot is added or all go
  mutable std::vector<Known> known_;  // by TypeKey
};

}  // namespace platform
