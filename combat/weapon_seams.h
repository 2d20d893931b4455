#pragma once
// What the local arsenal needs from its neighbours and what it shows them, as small interfaces.
// The player's replication component, the crosshair, the pick-up manager and the thrown projectile
// implement them on their own components, and the guns find them on the character (or in the
// scene); the first-person controller lives in a subsystem that does not build on this one, so its
// side is bound per device (zt_IPlayerMotion). The guns work without any of them, so a bare test
// scene can fire.
#include <array>
#include <cstdint>
#include <string>

#include "match/gun_info.h"
#include "match/match_enums.h"
#include "platform/core/math.h"

namespace platform {
class GameObject;
}

// The first-person action state that copies of the player show.
enum class PlayerFPState : std::int32_t { Idle = 0, Firing = 1, Reloading = 2, Aiming = 3, Running = 4, FireAiming = 9 };

// The legs of the device's characters: whether a player runs (running blocks reloads and, unless
// the game allows it, firing) and crouches (halves the spread growth). Whoever assembles the device
// binds it (device.Bind<zt_IPlayerMotion>); without a binding nobody runs or crouches.
class zt_IPlayerMotion {
 public:
  virtual ~zt_IPlayerMotion() = default;
  virtual bool IsRunning(platform::GameObject& character) const = 0;
  virtual bool IsCrouching(platform::GameObject& character) const = 0;
};

// The player's replication component: what the owner's guns send to the copies and the state the
// stream reads.
class zt_IWeaponReplication {
 public:
  virtual ~zt_IWeaponReplication() = default;
  virtual void IsFire(GunType type, const platform::Vec3& aimPoint) = 0;
  virtual void IsFireGrenade(float spread, const platform::Vec3& position, const platform::Quat& rotation, const platform::Vec3& angular) = 0;
  virtual void SetActiveGrenade(bool active) = 0;
  virtual void SetWeaponBlocked(bool blocked) = 0;
  virtual void SetFPState(PlayerFPState state) = 0;
};

// The crosshair of the match interface.
class zt_IGunCrosshair {
 public:
  virtual ~zt_IGunCrosshair() = default;
  virtual void Change(int style) = 0;
  virtual void OnFire() = 0;
  virtual void OnAim(bool aim) = 0;
  virtual void Show(bool show) = 0;
  virtual void SetBlock(bool block) = 0;
  // The local player hurt somebody.
  virtual void OnHit() {}
};

// The scene's pick-up manager: turns a dropped gun into a pick-up. `info` is [reserve in magazines,
// rounds in the magazine].
class zt_IGunPickUpManager {
 public:
  virtual ~zt_IGunPickUpManager() = default;
  virtual void TrownGun(int gunID, const platform::Vec3& position, const std::array<int, 2>& info, bool autoDestroy) = 0;
};

// Implemented by the gun manager among the character's children: the current weapon thrown as a
// pick-up when its holder dies.
class zt_IDeathWeaponDrop {
 public:
  virtual ~zt_IDeathWeaponDrop() = default;
  virtual void ThrwoCurrent(bool onDeath) = 0;
};

// A thrown projectile made from a grenade gun's template.
class zt_IProjectileSetUp {
 public:
  virtual ~zt_IProjectileSetUp() = default;
  virtual void SetUp(const BulletData& data) = 0;
};

// Whose side a hit target is on; the automatic-fire assist and bot bullets ask it of the target's
// root. Player characters without it are judged by their owner's "Team" property.
class zt_ITeamMember {
 public:
  virtual ~zt_ITeamMember() = default;
  virtual Team MemberTeam() const = 0;
};

// A bot's health, or one of its hit boxes, as bullets and knives reach it (the hit box has no
// head-shot flag of its own and ignores `head`).
class zt_IBotHitTarget {
 public:
  virtual ~zt_IBotHitTarget() = default;
  virtual void DoDamage(int damage, const std::string& weaponName, const platform::Vec3& direction, int attackerViewID, bool fromBot, Team attackerTeam,
                        bool head) = 0;
};
