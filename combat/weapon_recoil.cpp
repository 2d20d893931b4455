/*
 * Keeps a kick in degrees that shots add to and the rig's pitch follows. Once firing stops, the
 * pitch eases to rest and the kick shrinks with it, so a new burst builds on the angle still
 * shown.
 */
#include "combat/weapon_recoil.h"

#include "combat/gun_manager.h"
#include "combat/gun_math.h"
#include "platform/core/device.h"

void zt_Recoil::SetRecoil(float amount, float speed) {
  Recoil = zt_GunMath::KickRecoil(Recoil, amount, MaxRecoil);
  RecoilSpeed = speed;
}

// Wraps the angle to a signed one: a stored 357 reads as -3.
float zt_Recoil::Pitch() const { return platform::DeltaAngle(0.f, transform().localEulerAngles().x); }

void zt_Recoil::OnUpdate() {
  if (!manager_) manager_ = platform::Ref<zt_GunManager>(gameObject().GetComponentInChildren<zt_GunManager>(true));
  const zt_GunManager* manager = manager_.get();
  const zt_Gun* gun = manager ? manager->GetCurrentWeapon() : nullptr;
  const bool firing = gun && gun->isFiring;
  const float dt = device().time().deltaTime;
  // The kick is positive but looking up is negative pitch, so a Recoil of 3 aims for -3.
  const float target = firing ? -Recoil : platform::DeltaAngle(0.f, RecoilRot.x);
  const float pitch = zt_GunMath::EaseRecoilPitch(Pitch(), target, dt, RecoilSpeed);
  transform().SetLocalRotation(platform::Euler(pitch, RecoilRot.y, RecoilRot.z));
  // Easing home, the kick left to spend is what the rig still shows.
  if (!firing) Recoil = std::max(0.f, -pitch);
}
