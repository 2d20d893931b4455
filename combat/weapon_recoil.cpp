#include "combat/weapon_recoil.h"

#include <cstring>

#include "combat/gun_manager.h"
#include "combat/gun_math.h"
#include "platform/core/device.h"

void zt_Recoil::SetRecoil(float amount, float speed) {
  Recoil = zt_GunMath::KickRecoil(Recoil, amount, MaxRecoil);
  RecoilSpeed = speed;
}

float zt_Recoil::Pitch() const { return platform::DeltaAngle(0.f, transform().localEulerAngles().x); }

void zt_Recoil::OnUpdate() {
  if (!manager_) manager_ = platform::Ref<zt_GunManager>(gameObject().GetComponentInChildren<zt_GunManager>(true));
  const zt_GunManager* manager = manager_.get();
  const zt_Gun* gun = manager ? manager->GetCurrentWeapon() : nullptr;
  const bool firing = gun && gun->isFiring;
  const float dt = device().time().deltaTime;
  const float target = firing ? -Recoil : platform::DeltaAngle(0.f, RecoilRot.x);
  const platform::Quat from = transform().localRotation();
  const float inputs[5] = {target, dt, RecoilSpeed, RecoilRot.y, RecoilRot.z};
  // Compared bit for bit: the same bits in give the same bits out.
  if (!last_.known || last_.firing != firing || std::memcmp(&last_.from, &from, sizeof from) != 0 ||
      std::memcmp(last_.inputs, inputs, sizeof inputs) != 0) {
    const float pitch = zt_GunMath::EaseRecoilPitch(Pitch(), target, dt, RecoilSpeed);
    last_.known = true;
    last_.firing = firing;
    last_.from = from;
    std::memcpy(last_.inputs, inputs, sizeof inputs);
    last_.to = platform::Euler(pitch, RecoilRot.y, RecoilRot.z);
    // Easing home, the kick left to spend is what the rig still shows.
    last_.recoil = std::max(0.f, -pitch);
  }
  transform().SetLocalRotation(last_.to);
  if (!firing) Recoil = last_.recoil;
}
