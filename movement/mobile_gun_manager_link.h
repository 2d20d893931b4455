#pragma once
// The gun manager's side of the touch layer's seam: whoever assembles a character with both the
// arsenal and the touch layer links them with AttachGunManager. Kept to this header so the touch
// layer itself needs nothing from the guns to build.
#include <memory>

#include "combat/gun_manager.h"
#include "movement/touch_gun_link.h"
#include "platform/core/game_object.h"

class zt_MobileGunManager final : public zt_IMobileGun {
 public:
  explicit zt_MobileGunManager(zt_GunManager& manager) : manager_(&manager) {}

  void SetFire(bool held) override {
    if (manager_) manager_->SetFire(held);
  }
  void SetAim(bool held) override {
    if (manager_) manager_->SetAim(held);
  }
  void Reload() override {
    if (manager_) manager_->Reload();
  }
  int SwitchNext() override {
    if (!manager_) return -1;
    manager_->SwitchNext();
    return manager_->currentWeaponIndex;
  }
  int SwitchPrevious() override {
    if (!manager_) return -1;
    manager_->SwitchPrevious();
    return manager_->currentWeaponIndex;
  }
  bool HasCurrentWeapon() const override { return manager_ && manager_->GetCurrentWeapon() != nullptr; }
  bool IsAiming() const override {
    const zt_Gun* gun = manager_ ? manager_->GetCurrentWeapon() : nullptr;
    return gun && gun->isAiming;
  }
  int CurrentGunID() const override {
    const zt_Gun* gun = manager_ ? manager_->GetCurrentWeapon() : nullptr;
    return gun ? gun->GunID : -1;
  }
  int GunIDInSlot(int slot) const override {
    if (!manager_ || slot < 0 || slot >= zt_GunManager::kSlots) return -1;
    const zt_Gun* gun = manager_->PlayerEquip[static_cast<std::size_t>(slot)].get();
    return gun ? gun->GunID : -1;
  }

 private:
  platform::Ref<zt_GunManager> manager_;
};

// Links the character's touch layer to the gun manager among its children; false when either is
// missing.
inline bool AttachGunManager(platform::GameObject& character) {
  auto* link = character.GetComponent<zt_TouchGunLink>();
  auto* manager = character.GetComponentInChildren<zt_GunManager>(true);
  if (!link || !manager) return false;
  link->SetGun(std::make_shared<zt_MobileGunManager>(*manager));
  return true;
}
