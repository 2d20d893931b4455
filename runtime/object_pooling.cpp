/*
 * Hands out pre-made scene objects in rotation and lets shown ones retire themselves. Awake builds
 * the rings listed in RegistreOnStart; Instantiate takes the copy under a ring's cursor, replaces
 * it if it is gone, places and activates it, then moves the cursor on. A pooled DecalDestroyer
 * ends a showing by bringing its object back under the pool and switching it off, ready for its
 * next turn.
 */
#include "runtime/object_pooling.h"

#include "platform/core/device.h"
#include "platform/text/format_text.h"

namespace {

struct PoolingState {
  platform::Ref<zt_ObjectPooling> instance;
};

}  // namespace

zt_ObjectPooling* zt_ObjectPooling::Instance() {
  auto& state = platform::Device::Current().State<PoolingState>();
  if (!state.instance) state.instance = platform::Ref<zt_ObjectPooling>(platform::Device::Current().scene().FindObjectOfType<zt_ObjectPooling>());
  return state.instance.get();
}

void zt_ObjectPooling::Awake() {
  for (const PreRegister& entry : RegistreOnStart) RegisterObject(entry.Name, entry.Prefab, entry.Lenght);
}

void zt_ObjectPooling::OnDestroy() {
  auto& state = device().State<PoolingState>();
  if (state.instance.get() == this) state.instance = {};
}

platform::GameObject* zt_ObjectPooling::MakeCopy(const std::string& prefab) {
  platform::GameObject* copy = device().scene().Instantiate(prefab, transform().position(), platform::Identity(), &transform());
  if (copy) copy->SetActive(false);
  return copy;
}

void zt_ObjectPooling::RegisterObject(const std::string& name, const std::string& prefab, int count) {
  if (prefab.empty() || !device().templates().Has(prefab)) {
    device().log().Warning("Can't pooled the prefab for: " + name + " because the prefab has not been assigned.");
    return;
  }
  // An empty ring could never hand anything out and its cursor would divide by zero.
  if (count <= 0) {
    device().log().Warning("Can't pool '" + name + "': a ring needs at least one copy, got " + std::to_string(count) + ".");
    return;
  }
  PoolObject ring;
  ring.Name = name;
  ring.Prefab = prefab;
  // A copy that could not be made still takes its slot as an empty reference; Instantiate tries
  // again when the cursor gets there.
  for (int i = 0; i < count; ++i) ring.PoolList.emplace_back(MakeCopy(prefab));
  PoolObjectList.push_back(std::move(ring));
}

platform::GameObject* zt_ObjectPooling::Instantiate(const std::string& objectName, const platform::Vec3& position, const platform::Quat& rotation) {
  PoolObject* ring = nullptr;
  for (PoolObject& p : PoolObjectList)
    if (p.Name == objectName) {
      ring = &p;
      break;
    }
  if (!ring) {
    device().log().Error(platform::Format("Object {0} has not been register for pooling.", objectName));
    return nullptr;
  }
  platform::GameObject* copy = ring->GetCurrent();
  // A copy can die outside the pool, for instance along with an object it was parented to. Its
  // replacement goes into the same slot, so the ring keeps its length.
  if (!copy || copy->isDestroyPending()) {
    copy = MakeCopy(ring->Prefab);
    if (!copy) return nullptr;
    ring->ReplaceCurrent(*copy);
  }
  copy->transform().SetPosition(position);
  copy->transform().SetRotation(rotation);
  // Activated only after being placed, so an OnEnable run by this sees the final position and
  // rotation.
  copy->SetActive(true);
  // Reached only on success, so a failed copy is retried at the same slot. With 3 copies the
  // cursor goes 0, 1, 2 and then (2 + 1) % 3 = 0.
  ring->SetNext();
  return copy;
}

void DecalDestroyer::OnEnable() {
  // Delayed calls outlive deactivation: a timer left from an earlier showing must not cut this one short.
  CancelInvoke("Disable");
  Invoke("Disable", [this] { Disable(); }, lifeTime);
}

void DecalDestroyer::Disable() {
  if (!Pooled) {
    device().scene().Destroy(gameObject());
    return;
  }
  // A mark parented to what it hit must come home before that object dies with it.
  if (zt_ObjectPooling* pool = zt_ObjectPooling::Instance()) transform().SetParent(&pool->transform());
  gameObject().SetActive(false);
}

void DestroyAfter::Start() {
  // Zero or a negative time leaves the object alive.
  if (destroyAfter > 0.f) device().scene().Destroy(gameObject(), destroyAfter);
}

void DestroyAfter::Desactive() { gameObject().SetActive(false); }
