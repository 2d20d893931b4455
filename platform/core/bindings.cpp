#include "platform/core/bindings.h"

namespace platform {

std::vector<std::shared_ptr<void>>& Bindings::ItemsOf(std::type_index type) {
  if (auto* items = Find(type)) return *items;
  slots_.push_back(Slot{type, {}});
  return slots_.back().items;
}

const std::vector<std::shared_ptr<void>>* Bindings::Find(std::type_index type) const {
  for (const Slot& slot : slots_)
    if (slot.type == type) return &slot.items;
  return nullptr;
}

std::vector<std::shared_ptr<void>>* Bindings::Find(std::type_index type) {
  for (Slot& slot : slots_)
    if (slot.type == type) return &slot.items;
  return nullptr;
}

void Bindings::Clear() {
  std::vector<Slot> slots;
  slots.swap(slots_);
  while (!slots.empty()) {
    auto& items = slots.back().items;
    while (!items.empty()) items.pop_back();
    slots.pop_back();
  }
}

}  // namespace platform
