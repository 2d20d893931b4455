#pragma once
// Impact marks and blood from the scene's pool. A mark sits on what it hit, facing out of the
// surface, and rides along with it; DecalDestroyer brings it home when its time is up, and the
// pool replaces any copy that died with the object it was stuck to.
#include <string>
#include <string_view>

#include "platform/core/device.h"
#include "platform/physics/physics_types.h"

namespace zt_Decals {

// Pool names of the marks, by the surface tag of what was hit.
std::string DecalNameForTag(std::string_view tag);
inline constexpr const char* kBloodName = "blood";
inline constexpr float kDecalLifeSeconds = 8.f;
inline constexpr float kBloodLifeSeconds = 2.f;

// A mark for the surface `hit` met, parented to it; null when the pool has no such ring.
platform::GameObject* SpawnDecal(const platform::RaycastHit& hit);
// Blood turned from up to the surface normal, parented to what was hit.
platform::GameObject* SpawnBlood(const platform::RaycastHit& hit);

// The mark and blood templates ("Decal_<name>") and their rings in the scene's pool.
void RegisterDecalTemplates(platform::Device& device);
void RegisterDecalPools(platform::Scene& scene);

}  // namespace zt_Decals
