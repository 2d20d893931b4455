#include "movement/touch_control.h"

#include <vector>

#include "platform/core/game_object.h"

template <typename F>
void zt_TouchControl::Forward(F&& call) {
  // A handler may disable or destroy a neighbour while it runs; each one is checked just before its
  // turn, and the list is taken up front so a handler added meanwhile waits for the next event.
  std::vector<platform::Ref<platform::Component>> handlers;
  for (const auto& c : gameObject().components())
    if (c.get() != this && dynamic_cast<zt_IPointerHandler*>(c.get())) handlers.emplace_back(c.get());
  for (auto& ref : handlers) {
    platform::Component* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    call(*dynamic_cast<zt_IPointerHandler*>(c));
  }
}

void zt_TouchControl::OnPointerDown(const platform::PointerEvent& event) {
  Forward([&](zt_IPointerHandler& h) { h.OnPointerDown(event); });
}

void zt_TouchControl::OnDrag(const platform::PointerEvent& event) {
  Forward([&](zt_IPointerHandler& h) { h.OnDrag(event); });
}

void zt_TouchControl::OnPointerUp(const platform::PointerEvent& event) {
  Forward([&](zt_IPointerHandler& h) { h.OnPointerUp(event); });
}
