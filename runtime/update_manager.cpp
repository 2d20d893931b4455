/*
 * Calls the registered components from the engine's ticks, list by list. Components enter and
 * leave through the static calls, which look up the scene's dispatcher; each interface a component
 * implements gives it a slot in the matching list, under its phase. Dispatch walks a list while
 * the called code may add or remove entries: additions go to the end of a phase, and removals
 * leave holes until the outermost dispatch is over. Nothing is called before Start has set
 * Initializate.
 */
#include "runtime/update_manager.h"

#include <algorithm>

#include "platform/core/device.h"

namespace {

struct UpdateManagerState {
  platform::Ref<zt_UpdateManager> instance;
};

}  // namespace

zt_UpdateManager* zt_UpdateManager::instance() {
  auto& state = platform::Device::Current().State<UpdateManagerState>();
  if (!state.instance) state.instance = platform::Ref<zt_UpdateManager>(platform::Device::Current().scene().FindObjectOfType<zt_UpdateManager>());
  return state.instance.get();
}

bool zt_UpdateManager::AddItem(zt_ManagedBehaviour* behaviour) {
  zt_UpdateManager* manager = instance();
  if (!manager) return false;
  manager->AddItemToArray(behaviour);
  return true;
}

void zt_UpdateManager::RemoveSpecificItem(zt_ManagedBehaviour* behaviour) {
  if (zt_UpdateManager* manager = instance()) manager->RemoveSpecificItemFromArray(behaviour);
}

void zt_UpdateManager::RemoveSpecificItemAndDestroyIt(zt_ManagedBehaviour* behaviour) {
  RemoveSpecificItem(behaviour);
  // Cleared here so that the component's own OnDisable and OnDestroy find nothing left to
  // unregister.
  behaviour->isRegister = false;
  behaviour->gameObject().scene().Destroy(behaviour->gameObject());
}

void zt_UpdateManager::AddItemToArray(zt_ManagedBehaviour* behaviour) {
  const auto& interfaces = behaviour->interfaces();
  ExtendAndAddItemToArray(regularArray, behaviour, interfaces.update);
  ExtendAndAddItemToArray(fixedArray, behaviour, interfaces.fixedUpdate);
  ExtendAndAddItemToArray(slowArray, behaviour, interfaces.slowUpdate);
  ExtendAndAddItemToArray(lateArray, behaviour, interfaces.lateUpdate);
}

void zt_UpdateManager::RemoveSpecificItemFromArray(zt_ManagedBehaviour* behaviour) {
  ShrinkAndRemoveItemToArray(regularArray, behaviour);
  ShrinkAndRemoveItemToArray(fixedArray, behaviour);
  ShrinkAndRemoveItemToArray(slowArray, behaviour);
  ShrinkAndRemoveItemToArray(lateArray, behaviour);
}

template <typename I>
int zt_UpdateManager::Count(const List<I>& list) {
  int n = 0;
  for (const auto& phase : list) n += static_cast<int>(std::count_if(phase.begin(), phase.end(), [](const Slot<I>& s) { return s.key != nullptr; }));
  return n;
}

template <typename I>
void zt_UpdateManager::ExtendAndAddItemToArray(List<I>& array, zt_ManagedBehaviour* item, I* target) {
  // Phase() is read only here: a component that later returns another phase keeps its place until
  // it registers again.
  if (target) array[static_cast<std::size_t>(item->Phase())].push_back(Slot<I>{platform::Ref<zt_ManagedBehaviour>(item), item, target});
}

template <typename I>
void zt_UpdateManager::ShrinkAndRemoveItemToArray(List<I>& array, const zt_ManagedBehaviour* item) {
  // Every phase is searched, as Phase() may answer differently by now, and the key is compared
  // because ref may already be null.
  for (auto& phase : array) {
    auto it = std::find_if(phase.begin(), phase.end(), [&](const Slot<I>& s) { return s.key == item; });
    if (it == phase.end()) continue;
    // Erasing in mid-dispatch would shift the list under the loop: with A, B, C and B removing
    // itself at index 1, C would move to 1 while the loop goes on to 2.
    if (dispatching_ > 0) {
      *it = Slot<I>{{}, nullptr, nullptr};
      hasHoles_ = true;
    } else {
      phase.erase(it);
    }
    return;
  }
}

template <typename I, typename F>
void zt_UpdateManager::Dispatch(List<I>& array, bool requireEnabled, F&& call) {
  // A counter rather than a flag, because a called component can start another dispatch; only the
  // outermost one may close the holes.
  ++dispatching_;
  for (auto& phase : array) {
    // Index loop over the live list: an entry added during the tick is called in the same tick.
    for (std::size_t i = 0; i < phase.size(); ++i) {
      zt_ManagedBehaviour* b = phase[i].ref.get();
      if (!b) continue;  // a hole, or destroyed by the engine and not yet removed
      if (requireEnabled && !b->isActiveAndEnabled()) continue;
      // The call can grow this vector and move its slots, so nothing taken from phase[i] by
      // reference is used after it.
      call(*phase[i].target);
    }
  }
  if (--dispatching_ == 0) CloseHoles();
}

int zt_UpdateManager::regularUpdateArrayCount() const { return Count(regularArray); }
int zt_UpdateManager::fixedUpdateArrayCount() const { return Count(fixedArray); }
int zt_UpdateManager::lateUpdateArrayCount() const { return Count(lateArray); }
int zt_UpdateManager::slowUpdateArrayCount() const { return Count(slowArray); }

void zt_UpdateManager::CloseHoles() {
  if (!hasHoles_) return;
  auto isHole = [](const auto& s) { return s.key == nullptr; };
  for (auto& phase : regularArray) std::erase_if(phase, isHole);
  for (auto& phase : fixedArray) std::erase_if(phase, isHole);
  for (auto& phase : slowArray) std::erase_if(phase, isHole);
  for (auto& phase : lateArray) std::erase_if(phase, isHole);
  hasHoles_ = false;
}

void zt_UpdateManager::Update() {
  if (!Initializate) return;
  const auto now = static_cast<float>(device().time().time);
  // With SlowUpdateTime 0.5 and the last call at 10.0, 10.4 waits and 10.6 runs, and the next wait
  // counts from 10.6. An empty list leaves lastSlowCall alone, so a first entry need not wait a
  // full interval.
  if (Count(slowArray) != 0 && now - lastSlowCall >= SlowUpdateTime) {
    lastSlowCall = now;
    Dispatch(slowArray, true, [](zt_ManagedSlowUpdate& b) { b.OnSlowUpdate(); });
  }
  Dispatch(regularArray, true, [](zt_ManagedUpdate& b) { b.OnUpdate(); });
}

void zt_UpdateManager::FixedUpdate() {
  if (!Initializate) return;
  // Unlike Update, this calls disabled components too, if they are still in the list.
  Dispatch(fixedArray, false, [](zt_ManagedFixedUpdate& b) { b.OnFixedUpdate(); });
}

void zt_UpdateManager::LateUpdate() {
  if (!Initializate) return;
  Dispatch(lateArray, false, [](zt_ManagedLateUpdate& b) { b.OnLateUpdate(); });
}

void zt_UpdateManager::OnDestroy() {
  auto& state = platform::Device::Current().State<UpdateManagerState>();
  if (state.instance.get() == this) state.instance = {};
}
