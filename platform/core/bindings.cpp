#include "platform/core/bindings.h"


namespace platform {

std::vector<std::shared_ptr<void>>& Bindings::ItemsOf(std::type_index type) {
  if (auto* items = Find(type)) return *items;
  slots_.push_back(Slot{type, {}});
  ++generation_;
  return slots_.back().items;
}

const std::vector<std::shared_ptr<void>>* Bindings::Find(std::type_index type) const {
  for (const Slot& slot : slots_)
    if (slot.type == type) return &slot.items;
  return nullptr;
}

const std::vector<std::shared_ptr<void>>* Bindings::Find(std::type_index type, std::size_t key) const {
  // Slots are only ever added at the back or all dropped at once, so a kept index that still
  // names a slot of the type is that type's slot, and an interface not found stays absent until
  // the slots change.
  if (key >= known_.size()) known_.resize(key + 1);
  Known& known = known_[key];
  if (known.at > 0 && known.at <= slots_.size() && slots_[known.at - 1].type == type) return &slots_[known.at - 1].items;
  if (known.absentIn == generation_ + 1) return nullptr;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].type == type) {
      known = Known{i + 1, 0};
      return &slots_[i].items;
    }
  known = Known{0, generation_ + 1};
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
  ++generation_;
  while (!slots.empty()) {
    auto& items = slots.back().items;
    while (!items.empty()) items.pop_back();
    slots.pop_back();
  }
}

}  // namespace platform
