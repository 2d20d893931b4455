#pragma once
// The base of game components whose frame work is fanned out by the scene's dispatcher
// (zt_UpdateManager) instead of engine callbacks. A component takes part in a dispatch list by also
// deriving from the matching interface below; overriding its operation is then checked by the
// compiler, and the dispatcher learns the lists from the interfaces once, at registration. It says
// in which update phase of the frame it runs (platform/core/device.cpp tells what each is for) by
// overriding Phase(); the dispatcher reads it at registration.
//
// Subclasses that override Awake, OnEnable, OnDisable or OnDestroy call the zt_ManagedBehaviour
// version first, which keeps the registration in step with the component's state.
#include "platform/core/update_phase.h"
#include "platform/replication/networked_behaviour.h"

class zt_ManagedUpdate {
 public:
  virtual ~zt_ManagedUpdate() = default;
  virtual void OnUpdate() = 0;
};

class zt_ManagedFixedUpdate {
 public:
  virtual ~zt_ManagedFixedUpdate() = default;
  virtual void OnFixedUpdate() = 0;
};

class zt_ManagedLateUpdate {
 public:
  virtual ~zt_ManagedLateUpdate() = default;
  virtual void OnLateUpdate() = 0;
};

class zt_ManagedSlowUpdate {
 public:
  virtual ~zt_ManagedSlowUpdate() = default;
  virtual void OnSlowUpdate() = 0;
};

class zt_ManagedBehaviour : public platform::NetworkedBehaviour {
 public:
  bool isRegister = false;

  // Components that do not say run with the actions.
  virtual platform::UpdatePhase Phase() const { return platform::UpdatePhase::Action; }

  // A component disabled when it wakes stays out of the lists until it is enabled.
  void Awake() override {
    if (enabled()) Register();
  }
  void OnEnable() override { Register(); }
  void OnDisable() override { Unregister(); }
  void OnDestroy() override { Unregister(); }

 private:
  friend class zt_UpdateManager;
  // The lists the component takes part in, found once: what its class derives from never changes,
  // and a pooled component registers again every time it is enabled.
  struct Interfaces {
    zt_ManagedUpdate* update = nullptr;
    zt_ManagedFixedUpdate* fixedUpdate = nullptr;
    zt_ManagedLateUpdate* lateUpdate = nullptr;
    zt_ManagedSlowUpdate* slowUpdate = nullptr;
  };
  const Interfaces& interfaces();

  void Register();
  void Unregister();

  Interfaces interfaces_;
  bool interfacesKnown_ = false;
};
