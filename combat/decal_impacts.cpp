/*
 * Takes marks and blood from the scene's object pool and sticks each to the object a raycast hit.
 * Templates go to the device and rings of copies to the pool under the same names, so both
 * registrations must have run before a spawn can find its copy. Spawning gives null when the pool,
 * the hit object or the copy is absent.
 */
#include "combat/decal_impacts.h"

#include <array>

#include "platform/physics/collider.h"
#include "runtime/object_pooling.h"

namespace zt_Decals {
namespace {

struct SurfaceMark {
  std::string_view tag;
  const char* pool;
};
constexpr std::array<SurfaceMark, 5> kMarks{{{"Water", "decalwt"}, {"Wood", "decalw"}, {"Concrete", "decalc"}, {"Metal", "decalm"}, {"Dirt", "decals"}}};
// Both registrations walk this list, so it must hold each pool named in kMarks plus the fallback;
// a name missing here gets neither template nor ring.
constexpr std::array<const char*, 6> kAllDecals{"decal", "decalwt", "decalw", "decalc", "decalm", "decals"};
constexpr int kDecalsPerRing = 24;
constexpr int kBloodPerRing = 12;

std::string TemplateOf(std::string_view name) { return "Decal_" + std::string(name); }

platform::GameObject* Place(const std::string& pool, const platform::RaycastHit& hit, const platform::Quat& rotation) {
  zt_ObjectPooling* pooling = zt_ObjectPooling::Instance();
  if (!pooling || !hit.gameObject) return nullptr;
  platform::GameObject* mark = pooling->Instantiate(pool, hit.point, rotation);
  if (!mark) return nullptr;
  // A copy handed out again while still stuck to an earlier surface moves to the new one.
  mark->transform().SetParent(&hit.gameObject->transform());
  return mark;
}

}  // namespace

// The match is exact and case-sensitive: "Wood" gives "decalw", while "wood" or an unlisted tag
// falls back to "decal".
std::string DecalNameForTag(std::string_view tag) {
  for (const SurfaceMark& m : kMarks)
    if (m.tag == tag) return m.pool;
  return "decal";
}

platform::GameObject* SpawnDecal(const platform::RaycastHit& hit) {
  // The tag is read before Place makes its own null check.
  if (!hit.gameObject) return nullptr;
  return Place(DecalNameForTag(hit.gameObject->tag()), hit, platform::LookRotation(hit.normal));
}

platform::GameObject* SpawnBlood(const platform::RaycastHit& hit) {
  const platform::Vec3 normal = platform::Normalized(hit.normal);
  // A zero normal has no direction to turn toward, so the blood stays unrotated.
  const platform::Quat fromUp = glm::length(normal) > 0.f ? platform::Quat(platform::kUp, normal) : platform::Identity();
  return Place(kBloodName, hit, fromUp);
}

void RegisterDecalTemplates(platform::Device& device) {
  for (const char* name : kAllDecals)
    device.templates().Register(TemplateOf(name), [](platform::GameObject& o) { o.AddComponent<DecalDestroyer>().lifeTime = kDecalLifeSeconds; });
  device.templates().Register(TemplateOf(kBloodName), [](platform::GameObject& o) { o.AddComponent<DecalDestroyer>().lifeTime = kBloodLifeSeconds; });
}

void RegisterDecalPools(platform::Scene& scene) {
  zt_ObjectPooling* pooling = scene.FindObjectOfType<zt_ObjectPooling>(true);
  if (!pooling) return;
  for (const char* name : kAllDecals) pooling->RegisterObject(name, TemplateOf(name), kDecalsPerRing);
  pooling->RegisterObject(kBloodName, TemplateOf(kBloodName), kBloodPerRing);
}

}  // namespace zt_Decals
