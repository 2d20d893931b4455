#pragma once
// The scene's frame dispatcher: one engine callback per tick fans out to plain virtual calls on the
// registered components, in four lists (every frame, every physics step, after the frame, and at
// most every SlowUpdateTime seconds). Each list runs phase by phase (the component's Phase(), see
// the frame order in platform/core/device.cpp), and within a phase in the order of registration.
#include <array>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "runtime/managed_behaviour.h"

class zt_UpdateManager : public platform::Component {
 public:
  float SlowUpdateTime = 0.5f;
  bool Initializate = false;
  float lastSlowCall = 0.f;

  // The scene's dispatcher (looked up and cached per device), or null.
  static zt_UpdateManager* instance();
  // True when a dispatcher took the component.
  static bool AddItem(zt_ManagedBehaviour* behaviour);
  static void RemoveSpecificItem(zt_ManagedBehaviour* behaviour);
  static void RemoveSpecificItemAndDestroyIt(zt_ManagedBehaviour* behaviour);

  void AddItemToArray(zt_ManagedBehaviour* behaviour);
  void RemoveSpecificItemFromArray(zt_ManagedBehaviour* behaviour);

  int regularUpdateArrayCount() const;
  int fixedUpdateArrayCount() const;
  int lateUpdateArrayCount() const;
  int slowUpdateArrayCount() const;

  void Start() override { Initializate = true; }
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // One list entry: the component (null once destroyed), its identity (null for a hole) and the
  // interface it is called through, cast once at registration.
  template <typename I>
  struct Slot {
    platform::Ref<zt_ManagedBehaviour> ref;
    const zt_ManagedBehaviour* key;
    I* target;
  };
  // One list per update phase, in phase order.
  template <typename I>
  using List = std::array<std::vector<Slot<I>>, platform::kUpdatePhaseCount>;

  template <typename I>
  static int Count(const List<I>& list);
  template <typename I>
  void ExtendAndAddItemToArray(List<I>& array, zt_ManagedBehaviour* item, I* target);
  // Removal during a dispatch leaves a hole that is closed after it, so the entries behind the
  // removed one keep their turn in that tick.
  template <typename I>
  void ShrinkAndRemoveItemToArray(List<I>& array, const zt_ManagedBehaviour* item);
  // An entry added during the tick is called in the same tick when its phase has not run yet.
  template <typename I, typename F>
  void Dispatch(List<I>& array, bool requireEnabled, F&& call);
  void CloseHoles();

  List<zt_ManagedUpdate> regularArray;
  List<zt_ManagedFixedUpdate> fixedArray;
  List<zt_ManagedLateUpdate> lateArray;
  List<zt_ManagedSlowUpdate> slowArray;
  int dispatching_ = 0;
  bool hasHoles_ = false;
};
