#pragma once
// A scene object: name, tag, layer, an active flag, a transform and its components.
#include <memory>
#include <typeinfo>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object_ref.h"
#include "platform/core/transform.h"
#include "platform/core/update_phase.h"

namespace platform {

class Component;
class Device;
class Scene;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    transform_.NotifyWatchers();
  }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  Device& device() const { return *device_; }
  Lifetime& lifetime() { return lifetime_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool isDestroyPending() const { return destroyPending_; }
  bool isPersistent() const { return persistent_; }

  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned), PassesOf<T>());
    return ref;
  }

  // Asked often for the same few types: each answer is kept until a component comes or goes.
  template <typename T>
  T* GetComponent() const {
    const std::type_info* type = &typeid(T);
    for (const Found& f : found_)
      if (f.type == type) return static_cast<T*>(f.component);
    T* answer = nullptr;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(*c)) {
        answer = t;
        break;
      }
    found_.push_back(Found{type, const_cast<void*>(static_cast<const void*>(answer))});
    return answer;
  }

  // Kept like GetComponent's answers (the physics asks for an object's contact listeners at every
  // contact).
  template <typename T>
  std::vector<T*> GetComponents() const {
    const std::type_info* type = &typeid(T);
    for (const FoundAll& f : foundAll_)
      if (f.type == type) {
        std::vector<T*> out;
        out.reserve(f.components.size());
        for (void* c : f.components) out.push_back(static_cast<T*>(c));
        return out;
      }
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(*c)) out.push_back(t);
    FoundAll found{type, {}};
    found.components.reserve(out.size());
    for (T* t : out) found.components.push_back(static_cast<void*>(t));
    foundAll_.push_back(std::move(found));
    return out;
  }

  // Depth first, this object first; inactive objects are searched only when asked.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }

  template <typename T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;

  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children()) child->gameObject().CollectInChildren<T>(out, includeInactive);
  }

  static bool IsGone(const Component& c);
  void Attach(std::unique_ptr<Component> component, std::uint8_t passes = kEveryPass);
  void OnParentChanged();
  // Recomputes activeInHierarchy for this subtree and runs the enable / disable callbacks.
  void RefreshActive();

  Scene* scene_;
  Device* device_;  // the scene's, kept at hand: components ask for it all the time
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool persistent_ = false;
  bool pendingActivation_ = false;  // created while the scene was under construction
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  struct Found {
    const std::type_info* type;
    void* component;  // the T* found, or null
  };
  mutable std::vector<Found> found_;
  struct FoundAll {
    const std::type_info* type;
    std::vector<void*> components;  // the T* found, in order
  };
  mutable std::vector<FoundAll> foundAll_;
  void ForgetFound() {
    found_.clear();
    foundAll_.clear();
  }
  Lifetime lifetime_;
};

}  // namespace platform
