#include "runtime/managed_behaviour.h"

#include "runtime/update_manager.h"

const zt_ManagedBehaviour::Interfaces& zt_ManagedBehaviour::interfaces() {
  if (!interfacesKnown_) {
    interfaces_ = Interfaces{dynamic_cast<zt_ManagedUpdate*>(this), dynamic_cast<zt_ManagedFixedUpdate*>(this),
                             dynamic_cast<zt_ManagedLateUpdate*>(this), dynamic_cast<zt_ManagedSlowUpdate*>(this)};
    interfacesKnown_ = true;
  }
  return interfaces_;
}

void zt_ManagedBehaviour::Register() {
  // Only a component that a dispatcher took counts as registered, so one that wakes in a scene
  // without a dispatcher can still register when it is next enabled.
  if (!isRegister) isRegister = zt_UpdateManager::AddItem(this);
}

void zt_ManagedBehaviour::Unregister() {
  if (!isRegister) return;
  zt_UpdateManager::RemoveSpecificItem(this);
  isRegister = false;
}
