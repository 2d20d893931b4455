#pragma once
// The previous and next weapon buttons of the touch interface, with an icon of the weapon in hand.
#include <string>

#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/core/component.h"

class zt_GameManager;
class zt_GameData;
class zt_IMobileGun;
class zt_TouchGunLink;

// What an image shows: the sprite name, empty for nothing.
struct zt_IconImage {
  std::string sprite;
};

class zt_WeaponMobileSwitcher : public platform::Component {
 public:
  static constexpr double kTakeFirstDelay = 1.0;

  zt_IconImage PreviewImage;
  zt_GameManager* Manager = nullptr;
  const zt_GameData* Data = nullptr;

  // The local player's arsenal, through the character's link (null before the first spawn or
  // while the character carries none).
  zt_IMobileGun* GunManager() const;

  void ChangeWeapon(bool forward);
  void TakeFirst();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLocalSpawn();
  void ShowGun(int gunID);

  platform::Ref<zt_TouchGunLink> link_;
  platform::Subscription spawn_;
};
