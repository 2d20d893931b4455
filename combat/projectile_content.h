#pragma once
// The thrown projectiles of the arsenal and the effect objects they leave, as templates by the
// names the weapon table gives.
#include "platform/core/device.h"

namespace zt_ProjectileContent {

inline constexpr const char* kFragGrenade = "FragGrenadeProjectile";
inline constexpr const char* kFragExplosion = "FragGrenadeExplosion";
inline constexpr const char* kMolotov = "MolotovProjectile";
inline constexpr const char* kMolotovFire = "MolotovFire";
inline constexpr const char* kSmokeGrenade = "SmokeGrenadeProjectile";
inline constexpr const char* kSmokeCloud = "SmokeGrenadeCloud";

void RegisterTemplates(platform::Device& device);

}  // namespace zt_ProjectileContent
