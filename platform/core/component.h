#pragma once
// The base of every behaviour attached to a scene object. The engine calls, in this order over a
// component's life: Awake (once, when its object is first active), OnEnable, Start (before its first
// update), then every frame Update and LateUpdate and every physics step FixedUpdate while it is
// enabled and its object active; OnDisable when it stops being so; OnDestroy once, at the end of the
// frame in which it was destroyed.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/object_ref.h"
#include "platform/core/scheduler.h"
#include "platform/core/update_phase.h"

namespace platform {

class Device;
class GameObject;
class Transform;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return *transform_; }
  Device& device() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool isDestroyPending() const { return destroyPending_; }
  Lifetime& lifetime() { return lifetime_; }

  template <typename T>
  T* GetComponent() const;

  // Timed sequences owned by this component: stopped when its object is deactivated or destroyed.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(SequenceHandle handle);
  void StopAllSequences();

  // Delayed and repeating calls, cancelled when the component is destroyed.
  CallHandle Invoke(std::string name, std::function<void()> fn, double delay);
  CallHandle InvokeRepeating(std::string name, std::function<void()> fn, double firstAfter, double every);
  void CancelInvoke();
  void CancelInvoke(const std::string& name);
  bool IsInvoking(const std::string& name) const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Scene;

  // Which of the per-frame passes the component's class takes part in (see PassesOf).
  GameObject* owner_ = nullptr;
  Transform* transform_ = nullptr;  // the owner's, asked for all the time
  std::uint8_t passes_ = kEveryPass;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyPending_ = false;
  bool destroyed_ = false;
  bool typeCached_ = false;    // kept by one of the scene's searches by type
  std::uint64_t serial_ = 0;  // the scene's count of components when this one joined it
  std::size_t sceneIndex_ = 0;  // its place in the scene's list of all components, kept by compaction
  Lifetime lifetime_;
};

}  // namespace platform

#include "platform/core/game_object.h"

namespace platform {
template <typename T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
// Asked for every component of every pass, every frame.
inline bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy(); }
}  // namespace platform
