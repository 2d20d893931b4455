#include "movement/touch_gun_link.h"

#include "movement/touch_helper.h"
#include "platform/core/device.h"

bool zt_TouchGunLink::isOwner() const {
  const platform::NetworkView* view = networkView();
  return !view || view->isMine();
}

void zt_TouchGunLink::SetGun(std::shared_ptr<zt_IMobileGun> gun) {
  gun_ = std::move(gun);
  // A gun handed over while the trigger is held or the aim is on takes that state at once; a new
  // gun is released and unaimed already.
  if (!gun_ || !subscribed_) return;
  if (const zt_TouchHelper* helper = zt_TouchHelper::Instance()) {
    if (helper->FireDown()) gun_->SetFire(true);
    if (helper->isAim()) gun_->SetAim(true);
  }
}

void zt_TouchGunLink::Awake() {
  zt_ManagedBehaviour::Awake();
  if (gun_) return;
  if (zt_IMobileArsenal* arsenal = platform::Bound<zt_IMobileArsenal>()) gun_ = arsenal->ArsenalOf(gameObject());
}

void zt_TouchGunLink::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  if (isOwner()) Subscribe();
}

void zt_TouchGunLink::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  Unsubscribe();
}

void zt_TouchGunLink::Subscribe() {
  if (subscribed_) return;
  subscribed_ = true;
  auto& s = zt_TouchHelper::statics(device());
  fire_ = s.OnFireDownChanged.Add([this](bool held) {
    if (gun_) gun_->SetFire(held);
  });
  aim_ = s.OnAimChanged.Add([this](bool aim) {
    if (gun_) gun_->SetAim(aim);
  });
  reload_ = s.OnReload.Add([this] {
    if (gun_) gun_->Reload();
  });
}

void zt_TouchGunLink::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  auto& s = zt_TouchHelper::statics(device());
  s.OnFireDownChanged.Remove(fire_);
  s.OnAimChanged.Remove(aim_);
  s.OnReload.Remove(reload_);
  // A character that stops listening lets go of the trigger it was holding.
  if (gun_) gun_->SetFire(false);
}
