#pragma once
// One on-screen control of the touch interface. The input service hands a finger to exactly one
// target, so the control object carries this single target and passes each press, drag and release
// on to every enabled handler on the same object (the stick, the finger marker, the button), as
// the interface's event system does for the handlers of one widget.
#include "platform/core/component.h"
#include "platform/input/pointer_target.h"

class zt_IPointerHandler {
 public:
  virtual ~zt_IPointerHandler() = default;
  virtual void OnPointerDown(const platform::PointerEvent& /*event*/) {}
  virtual void OnDrag(const platform::PointerEvent& /*event*/) {}
  virtual void OnPointerUp(const platform::PointerEvent& /*event*/) {}
};

class zt_TouchControl : public platform::PointerTarget {
 public:
  void OnPointerDown(const platform::PointerEvent& event) override;
  void OnDrag(const platform::PointerEvent& event) override;
  void OnPointerUp(const platform::PointerEvent& event) override;

 private:
  template <typename F>
  void Forward(F&& call);
};
