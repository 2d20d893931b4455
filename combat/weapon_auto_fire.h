#pragma once
// The automatic-fire assist of touch screens: when the crosshair rests on an enemy for long enough
// it reports "fire" and the current gun fires by its type. Switched on by the game setting
// AutoWeaponFire.
#include "match/gun_info.h"
#include "runtime/managed_behaviour.h"

class zt_GunManager;

class zt_AutoWeaponFire : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  static constexpr float kLeaveTolerance = 0.22f;
  static constexpr float kKnifeRange = 3.f;

  float WaitToFireTime = 0.1f;
  float ViewRange = 50.f;
  float SniperRangeMultiplier = 3.f;
  bool HitSome = false;
  float waitTime = 0.f;
  float LastOverTime = 0.f;
  zt_GunInfo ActualGun;
  float Progress = 0.f;  // the filling bar, 0 to 1
  bool Fire = false;     // what the gun reads this frame

  // Range of the assist's ray for a weapon type; 0 for grenades, which it never throws.
  static float RangeFor(GunType type, float viewRange, float sniperMultiplier);
  static float WaitFor(GunType type) { return type == GunType::Sniper ? 0.5f : 0.1f; }

  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Action; }
  void OnUpdate() override;

 private:
  bool IsEnemyTarget(platform::GameObject& hit) const;
};
