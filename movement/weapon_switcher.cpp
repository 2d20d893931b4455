/*
 * Keeps the touch interface's weapon icon in step with the local character's guns. A local spawn
 * renews the link to those guns and schedules the first icon. After that a button press changes
 * slot and draws the icon of the slot the gun manager reports; with no link or gun it does
 * nothing.
 */
#include "movement/weapon_switcher.h"

#include "match/game_data.h"
#include "match/game_manager.h"
#include "movement/touch_gun_link.h"
#include "platform/core/device.h"
#include "runtime/event_handler.h"

void zt_WeaponMobileSwitcher::Awake() {
  Manager = zt_GameManager::Instance();
  Data = zt_GameData::Instance();
}

void zt_WeaponMobileSwitcher::OnEnable() {
  // The handle doubles as the subscribed flag; OnDisable empties it so that the next enable
  // subscribes again.
  if (!spawn_) spawn_ = zt_EventHandler::onLocalPlayerSpawn().Add([this] { OnLocalSpawn(); });
}

void zt_WeaponMobileSwitcher::OnDisable() {
  zt_EventHandler::onLocalPlayerSpawn().Remove(spawn_);
  spawn_ = {};
}

zt_IMobileGun* zt_WeaponMobileSwitcher::GunManager() const { return link_ ? link_->gun() : nullptr; }

void zt_WeaponMobileSwitcher::OnLocalSpawn() {
  if (!Manager) Manager = zt_GameManager::Instance();
  // Cleared first, so a character without a link leaves null here, not the previous character's
  // link.
  link_ = nullptr;
  if (Manager && Manager->LocalPlayer) link_ = platform::Ref<zt_TouchGunLink>(Manager->LocalPlayer->GetComponentInChildren<zt_TouchGunLink>(true));
  // The new character's guns are still being drawn; the icon follows once they are in hand.
  CancelInvoke("TakeFirst");
  Invoke("TakeFirst", [this] { TakeFirst(); }, kTakeFirstDelay);
}

void zt_WeaponMobileSwitcher::ShowGun(int gunID) {
  if (!Data) Data = zt_GameData::Instance();
  // An empty hand or slot shows nothing rather than the table's first weapon.
  PreviewImage.sprite = gunID >= 0 && Data ? Data->GetWeapon(gunID).GunIcon : std::string();
}

void zt_WeaponMobileSwitcher::TakeFirst() {
  zt_IMobileGun* gun = GunManager();
  if (!gun) return;
  ShowGun(gun->CurrentGunID());
}

void zt_WeaponMobileSwitcher::ChangeWeapon(bool forward) {
  zt_IMobileGun* gun = GunManager();
  if (!gun) return;
  if (Data && Data->isChating) return;
  const int slot = forward ? gun->SwitchNext() : gun->SwitchPrevious();
  ShowGun(gun->GunIDInSlot(slot));
}
