#pragma once
// The kick of the camera rig: each shot raises the rig's pitch target by the gun's recoil amount up
// to MaxRecoil; while the current gun fires the rig eases up toward it, otherwise back to rest.
#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "runtime/managed_behaviour.h"

class zt_GunManager;

class zt_Recoil : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  float MaxRecoil = 5.f;
  platform::Vec3 RecoilRot{0.f};  // rest rotation, degrees
  float Recoil = 0.f;             // current kick, degrees
  float RecoilSpeed = 2.f;

  void SetRecoil(float amount, float speed);
  // The rig's pitch in degrees, signed (negative looks up).
  float Pitch() const;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Action; }
  void OnUpdate() override;

 private:
  platform::Ref<zt_GunManager> manager_;
};
