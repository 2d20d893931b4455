/*
 * Records in the helper's shared ActiveIgnoreTouches list which fingers are on a control: a press
 * adds the pointer id and the release takes it out.
 */
#include "movement/touch_bloquer.h"

#include <algorithm>
#include <string>

#include "movement/touch_helper.h"
#include "platform/core/device.h"

void zt_TouchBloquer::OnPointerDown(const platform::PointerEvent& event) {
  zt_TouchHelper* helper = zt_TouchHelper::Instance();
  if (!helper) return;
  auto& list = helper->ActiveIgnoreTouches;
  // Refusing a duplicate lets the single erase on release clear the finger completely.
  if (std::ranges::find(list, event.pointerId) != list.end()) {
    device().log().Warning("Touch " + std::to_string(event.pointerId) + " is already in the list of active touches to ignore!");
    return;
  }
  list.push_back(event.pointerId);
}

void zt_TouchBloquer::OnPointerUp(const platform::PointerEvent& event) {
  zt_TouchHelper* helper = zt_TouchHelper::Instance();
  if (!helper) return;
  auto& list = helper->ActiveIgnoreTouches;
  const auto it = std::ranges::find(list, event.pointerId);
  // An id may be absent, for instance when no helper existed at the press; erasing end() would be
  // undefined behaviour.
  if (it == list.end()) {
    device().log().Warning("Touch " + std::to_string(event.pointerId) + " is not in the list of active touches to ignore!");
    return;
  }
  list.erase(it);
}
