/*
 * Owns the scene's objects and takes their components from waking to destruction. Construction
 * holds new objects back until the outermost EndConstruction, which wakes and enables their
 * components and queues their Start. RunStarts then sets started_, without which the update passes
 * skip a component. Destroy only queues; ProcessDestroyed runs the final callbacks and frees the
 * memory. Destroyed components leave null slots in the component lists until Compact, so index
 * loops under way keep their place.
 */
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/device.h"

namespace platform {

Scene::~Scene() {
  // Teardown of a device: objects go without callbacks, nothing may run any more.
  components_.clear();
  objects_.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *objects_.back();
  if (isConstructing()) {
    o.pendingActivation_ = true;
    constructed_.emplace_back(&o);
  }
  if (parent) o.transform().SetParent(parent, false);
  return o;
}

GameObject* Scene::Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation, Transform* parent) {
  const auto* builder = device_.templates().Find(templateName);
  if (!builder) {
    device_.log().Error("The template '" + templateName + "' does not exist.");
    return nullptr;
  }
  BeginConstruction();
  GameObject& o = CreateObject(templateName, parent);
  if (parent) {
    o.transform().SetPosition(position);
    o.transform().SetRotation(rotation);
  } else {
    o.transform().SetLocalPosition(position);
    o.transform().SetLocalRotation(rotation);
  }
  (*builder)(o);
  // Waking runs game code that may end the object, so the result is read back through a Ref and
  // can be null. Inside an outer construction the object is returned still asleep.
  Ref<GameObject> ref(o);
  EndConstruction();
  return ref.get();
}

// Only the outermost close wakes anything. The batch is swapped out first, because an Awake that
// instantiates another template fills constructed_ again and closes its own construction.
void Scene::EndConstruction() {
  if (--constructionDepth_ > 0) return;
  std::vector<Ref<GameObject>> built;
  built.swap(constructed_);
  for (auto& ref : built)
    if (GameObject* o = ref.get()) o->pendingActivation_ = false;
  for (auto& ref : built) {
    GameObject* o = ref.get();
    if (!o || !o->activeInHierarchy()) continue;
    // The size is read again on each turn, so a component that a callback adds to this object is
    // visited too. Each one is woken and enabled before the next is looked at.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed_) continue;
      Wake(c);
      // Checked after Awake, which may have disabled the component or deactivated its object.
      if (c.enabled_ && o->activeInHierarchy() && !c.enabledCalled_) EnableCallback(c);
    }
  }
}

void Scene::Wake(Component& c) {
  if (c.awoken_) return;
  c.awoken_ = true;
  c.Awake();
}

void Scene::EnableCallback(Component& c) {
  if (c.enabledCalled_ || c.destroyed_) return;
  // Set before the callback so that a nested enable cannot run OnEnable twice; DisableCallback
  // relies on it to call OnDisable only after an OnEnable.
  c.enabledCalled_ = true;
  c.OnEnable();
  if (!c.started_) QueueStart(c);
}

void Scene::DisableCallback(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.OnDisable();
}

// Walks back from the end to the first component already seen, then casts only the newer ones.
// With serials 1 to 5 and seenUpTo at 3, just 4 and 5 are cast. Null slots carry no serial, so
// they do not stop the walk.
void Scene::CatchUp(TypeCache& cache) const {
  // Components are listed in creation order, so the ones made since the last look are at the back.
  std::size_t from = components_.size();
  while (from > 0 && (!components_[from - 1] || components_[from - 1]->serial_ > cache.seenUpTo)) --from;
  for (std::size_t i = from; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c) continue;
    if (void* as = cache.cast(c)) {
      cache.found.push_back(Found{c, as});
      c->typeCached_ = true;
    }
  }
  cache.seenUpTo = lastSerial_;
}

void Scene::ForgetFoundByType(Component& c) {
  // The flag spares components that no search has matched a pass over all the type caches.
  if (!c.typeCached_) return;
  c.typeCached_ = false;
  for (TypeCache& cache : typeCaches_) std::erase_if(cache.found, [&c](const Found& f) { return f.component == &c; });
}

bool Scene::Findable(const Component& c, bool includeInactive) {
  return !c.destroyed_ && (includeInactive || c.owner_->activeInHierarchy());
}

GameObject* Scene::Find(std::string_view objectName) const {
  for (const auto& o : objects_)
    if (o->activeInHierarchy() && o->name() == objectName) return o.get();
  return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->activeInHierarchy() && o->tag() == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->activeInHierarchy() && o->tag() == tag) out.push_back(o.get());
  return out;
}

void Scene::Destroy(GameObject& object, double delaySeconds) {
  if (object.destroyPending_) return;
  if (delaySeconds > 0.0) {
    Ref<GameObject> ref(object);
    // destroyPending_ stays unset during the delay, so an immediate Destroy can still come first;
    // the Ref then yields null and the timer does nothing.
    device_.scheduler().Schedule(nullptr, "Destroy", [this, ref] {
      if (GameObject* o = ref.get()) Destroy(*o);
    }, delaySeconds);
    return;
  }
  object.destroyPending_ = true;
  pendingDestroy_.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  pendingDestroyComponents_.emplace_back(&component);
}

// The mark goes on the root because UnloadForSceneChange tests only roots.
void Scene::DontDestroyOnLoad(GameObject& object) { object.transform().root().gameObject().persistent_ = true; }

void Scene::RunStarts() {
  if (pendingStart_.empty()) return;
  // Starts queued by a Start call wait for the next RunStarts. A component disabled and enabled
  // again before starting is queued twice; started_ stops the second entry.
  std::vector<Ref<Component>> batch;
  batch.swap(pendingStart_);
  for (auto& ref : batch) {
    Component* c = ref.get();
    // A component disabled before its first frame starts when it is next enabled.
    if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
}

// Index loops: a component added during a pass is visited in it, as it would be in the full list.
void Scene::RunFixedUpdate() {
  for (std::size_t i = 0; i < fixedUpdating_.size(); ++i)
    if (Component* c = fixedUpdating_[i]; c && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
}

void Scene::RunUpdate() {
  // A component added during the pass is reached but skipped until RunStarts has started it; a
  // null slot is one destroyed since the last compaction.
  for (std::size_t i = 0; i < updating_.size(); ++i)
    if (Component* c = updating_[i]; c && c->started_ && c->isActiveAndEnabled()) c->Update();
}

void Scene::RunLateUpdate() {
  for (std::size_t i = 0; i < lateUpdating_.size(); ++i)
    if (Component* c = lateUpdating_[i]; c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
}

void Scene::CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
  out.push_back(&object);
  for (Transform* child : object.transform().children()) CollectSubtree(child->gameObject(), out);
}

// Ends a component without freeing it: OnDisable comes first, then its scheduler work is stopped,
// then OnDestroy runs. The caller releases the memory afterwards.
void Scene::DestroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  DisableCallback(c);
  device_.scheduler().StopAll(&c);
  device_.scheduler().CancelAll(&c);
  // Only components that ever woke hear of their end.
  if (c.awoken_) c.OnDestroy();
  c.destroyed_ = true;
  c.gameObject().ForgetFound();
  auto forget = [&c](std::vector<Component*>& list) {
    auto it = std::find(list.begin(), list.end(), &c);
    if (it != list.end()) *it = nullptr;
  };
  // The list of all components is long; where this one stands in it is known.
  if (c.sceneIndex_ < components_.size() && components_[c.sceneIndex_] == &c) {
    components_[c.sceneIndex_] = nullptr;
  } else {
    forget(components_);
  }
  // The caches hold raw pointers, so this must happen before the component is freed.
  ForgetFoundByType(c);
  if (c.passes_ & kUpdatePass) forget(updating_);
  if (c.passes_ & kFixedUpdatePass) forget(fixedUpdating_);
  if (c.passes_ & kLateUpdatePass) forget(lateUpdating_);
  needsCompaction_ = true;
}

void Scene::DestroyNow(GameObject& object) {
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  // Callbacks run for the whole subtree, parents before children, before any of its objects is
  // freed.
  for (GameObject* o : subtree) {
    o->destroyPending_ = true;
    for (std::size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(*o->components_[i]);
  }
  // The surviving parent would otherwise keep a pointer to a freed transform. Links inside the
  // subtree need no such care, as both ends go together.
  if (object.transform().parent()) {
    Transform* parent = object.transform().parent();
    std::erase(parent->children_, &object.transform());
    object.transform().parent_ = nullptr;
    object.transform().Moved();
  }
  std::vector<const GameObject*> doomed(subtree.begin(), subtree.end());
  std::sort(doomed.begin(), doomed.end());
  // Every doomed object is marked pending: the search is needed only for the few marked objects
  // that wait for a later destruction.
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
    return o->destroyPending_ && std::binary_search(doomed.begin(), doomed.end(), o.get());
  });
}

void Scene::ProcessDestroyed() {
  // OnDestroy may destroy more; keep going until nothing is pending.
  while (!pendingDestroy_.empty() || !pendingDestroyComponents_.empty()) {
    // Swapped into a local list because callbacks may queue more, which the outer loop picks up on
    // its next round.
    std::vector<Ref<Component>> comps;
    comps.swap(pendingDestroyComponents_);
    for (auto& ref : comps) {
      Component* c = ref.get();
      if (!c || c->destroyed_) continue;
      DestroyComponentNow(*c);
      // Fetched before the erase below frees `c`.
      GameObject& owner = c->gameObject();
      std::erase_if(owner.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      owner.ForgetFound();
    }
    std::vector<Ref<GameObject>> objs;
    // If a parent and its child are both queued, destroying the parent frees the child too, and
    // the child's Ref then yields null.
    objs.swap(pendingDestroy_);
    for (auto& ref : objs)
      if (GameObject* o = ref.get()) DestroyNow(*o);
  }
  Compact();
}

void Scene::UnloadForSceneChange(std::string nextSceneName) {
  // Collected first, since DestroyNow erases from objects_ and would break a loop over it.
  std::vector<Ref<GameObject>> roots;
  for (const auto& o : objects_)
    if (!o->transform().parent() && !o->persistent_) roots.emplace_back(o.get());
  for (auto& ref : roots)
    if (GameObject* o = ref.get()) DestroyNow(*o);
  ProcessDestroyed();
  // Renamed last, so the teardown callbacks still see the old scene's name.
  name_ = std::move(nextSceneName);
}

void Scene::Compact() {
  if (!needsCompaction_) return;
  std::erase(components_, nullptr);
  // Indices must follow the shift, as DestroyComponentNow uses them to find a slot: in [a, null,
  // b], b moves from 2 to 1.
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->sceneIndex_ = i;
  std::erase(updating_, nullptr);
  std::erase(fixedUpdating_, nullptr);
  std::erase(lateUpdating_, nullptr);
  needsCompaction_ = false;
}

}  // namespace platform
