/*
 * Passes a component's requests on to its owner's scene and to the device's scheduler. Enabling
 * and disabling run callbacks through the scene, while sequences and delayed calls are registered
 * under this component, so they can later be stopped by owner. Except for SetEnabled, these
 * methods use owner_ unchecked, so GameObject::Attach must have run first.
 */
#include "platform/core/component.h"

#include <cassert>

#include "platform/core/device.h"
#include "platform/core/scene.h"

namespace platform {

Device& Component::device() const {
  Device& d = owner_->device();
  // Game code reaches "static" state through the ambient device; running another device's
  // component here would mix two phones' state.
  assert(Device::TryCurrent() == nullptr || Device::TryCurrent() == &d);
  return d;
}

const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already stored, so a component disabled before it is attached gets no OnEnable
  // from Attach, which reads the flag itself.
  if (!owner_ || destroyed_ || owner_->pendingActivation_ || !owner_->activeInHierarchy()) return;
  Scene& scene = owner_->scene();
  if (enabled) {
    scene.Wake(*this);
    scene.EnableCallback(*this);
  } else {
    scene.DisableCallback(*this);
  }
}

SequenceHandle Component::StartSequence(Sequence sequence) {
  // Only the object's state counts: a disabled component on an active object can still start a
  // sequence.
  if (!owner_->activeInHierarchy()) {
    device().log().Error("A timed sequence cannot start on the inactive object '" + name() + "'.");
    return {};
  }
  return device().scheduler().Start(this, std::move(sequence));
}

void Component::StopSequence(SequenceHandle handle) { device().scheduler().Stop(handle); }
void Component::StopAllSequences() { device().scheduler().StopAll(this); }

CallHandle Component::Invoke(std::string name, std::function<void()> fn, double delay) {
  return device().scheduler().Schedule(this, std::move(name), std::move(fn), delay);
}

CallHandle Component::InvokeRepeating(std::string name, std::function<void()> fn, double firstAfter, double every) {
  // Zero and negative intervals are both refused with a default handle; firstAfter is passed on
  // unchecked.
  if (every <= 0.0) {
    // A repeat interval of zero would call back without end inside one frame.
    device().log().Error("InvokeRepeating of '" + name + "' needs a repeat interval above 0, got " + std::to_string(every) + ".");
    return {};
  }
  return device().scheduler().Schedule(this, std::move(name), std::move(fn), firstAfter, every);
}

void Component::CancelInvoke() { device().scheduler().CancelAll(this); }
void Component::CancelInvoke(const std::string& name) { device().scheduler().CancelNamed(this, name); }
bool Component::IsInvoking(const std::string& name) const { return device().scheduler().IsScheduled(this, name); }

}  // namespace platform
