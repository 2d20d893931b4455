#pragma once
// The objects of a device's loaded scene and the engine passes over their components.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/type_key.h"

namespace platform {

class Device;

class Scene {
 public:
  explicit Scene(Device& device) : device_(device) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Device& device() const { return device_; }
  const std::string& name() const { return name_; }

  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Builds an object from a registered template, posed before its components wake. Null (and an
  // error line in the log) when no template has that name.
  GameObject* Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);

  // Destruction is deferred to the end of the frame; the object keeps working until then.
  void Destroy(GameObject& object, double delaySeconds = 0.0);
  void Destroy(Component& component);
  void DontDestroyOnLoad(GameObject& object);

  // Searches cover active objects only, in creation order.
  GameObject* Find(std::string_view objectName) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const Found& f : FoundOf<T>())
      if (Findable(*f.component, includeInactive)) return static_cast<T*>(f.as);
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const Found& f : FoundOf<T>())
      if (Findable(*f.component, includeInactive)) out.push_back(static_cast<T*>(f.as));
    return out;
  }

  std::size_t ObjectCount() const { return objects_.size(); }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // Engine side: called by the device's frame.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void ProcessDestroyed();
  // Destroys every object not marked to survive scene loads, at once.
  void UnloadForSceneChange(std::string nextSceneName);

  // While construction is open, new objects and components do not wake; closing it wakes them in
  // creation order, so a template's components see each other in Awake.
  void BeginConstruction() { ++constructionDepth_; }
  void EndConstruction();
  bool isConstructing() const { return constructionDepth_ > 0; }

 private:
  friend class GameObject;
  friend class Component;

  static bool Findable(const Component& c, bool includeInactive);

  // The searches by type are asked every frame for the same few types (the game's singletons): the
  // components of each type asked for are kept, in creation order, and brought up to date with the
  // components made since the last search of that type. A destroyed component leaves every list.
  struct Found {
    Component* component;
    void* as;  // the component as the type searched for
  };
  struct TypeCache {
    void* (*cast)(Component*) = nullptr;
    std::uint64_t seenUpTo = 0;  // the serial of the last component looked at
    std::vector<Found> found;
  };
  template <typename T>
  const std::vector<Found>& FoundOf() const {
    const std::size_t key = TypeKey<Scene, T>();
    if (key >= typeCaches_.size()) typeCaches_.resize(key + 1);
    TypeCache& cache = typeCaches_[key];
    if (!cache.cast) cache.cast = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
    CatchUp(cache);
    return cache.found;
  }
  void CatchUp(TypeCache& cache) const;
  void ForgetFoundByType(Component& c);

  void Register(Component* c) {
    c->serial_ = ++lastSerial_;
    c->sceneIndex_ = components_.size();
    components_.push_back(c);
    if (c->passes_ & kUpdatePass) updating_.push_back(c);
    if (c->passes_ & kFixedUpdatePass) fixedUpdating_.push_back(c);
    if (c->passes_ & kLateUpdatePass) lateUpdating_.push_back(c);
  }
  void Wake(Component& c);
  void EnableCallback(Component& c);
  void DisableCallback(Component& c);
  void QueueStart(Component& c) { pendingStart_.emplace_back(&c); }
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& c);
  void CollectSubtree(GameObject& object, std::vector<GameObject*>& out);
  void Compact();

  Device& device_;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; null once destroyed until compaction
  // The components of each per-frame pass, a few of all: the same order, nulls and compaction.
  std::vector<Component*> updating_;
  std::vector<Component*> fixedUpdating_;
  std::vector<Component*> lateUpdating_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<Ref<Component>> pendingDestroyComponents_;
  std::vector<Ref<GameObject>> constructed_;
  int constructionDepth_ = 0;
  bool needsCompaction_ = false;
  std::uint64_t lastSerial_ = 0;  // of the last component registered
  mutable std::vector<TypeCache> typeCaches_;  // by TypeKey
};

}  // namespace platform
