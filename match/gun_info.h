#pragma once
// The weapon descriptor: one row of the game's weapon table, looked up by gun ID (its index in the
// table). Data only; what a gun does with it belongs to the combat code.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "match/enum_names.h"

// For guns that switch fire mode, Machinegun means automatic, Burst semi and Pistol single shot.
enum class GunType : std::int32_t { Shotgun = 0, Machinegun = 1, Sniper = 2, Pistol = 3, Burst = 4, Grenade = 5, Knife = 6 };

inline constexpr std::array<zt_EnumEntry<GunType>, 7> kGunTypeNames{{{"Shotgun", GunType::Shotgun},
                                                                     {"Machinegun", GunType::Machinegun},
                                                                     {"Sniper", GunType::Sniper},
                                                                     {"Pistol", GunType::Pistol},
                                                                     {"Burst", GunType::Burst},
                                                                     {"Grenade", GunType::Grenade},
                                                                     {"Knife", GunType::Knife}}};

std::string ToString(GunType value);
std::optional<GunType> TryParseGunType(std::string_view text);

// The designer values of a weapon's first-person object. There is no editor-made weapon object to
// hold them here, so they ride with the weapon's row of the table and the gun copies them when it
// is set up.
struct zt_GunSettings {
  std::string BulletName = "bullet";  // pool name of the bullet object
  int bulletsPerClip = 50;
  int numberOfClips = 5;
  int maxNumberOfClips = 10;
  bool AutoReload = true;
  int pelletsPerShot = 10;
  float delayForSecondFireSound = 0.45f;
  int roundsPerBurst = 3;
  float lagBetweenShots = 0.5f;
  float impactForce = 50.0f;
  float bulletSpeed = 200.0f;
  float DelayFire = 0.85f;
  float baseSpread = 1.0f;
  float maxSpread = 4.0f;
  float spreadPerSecond = 0.2f;
  float decreaseSpreadPerSec = 0.5f;
  float RecoilAmount = 5.0f;
  float RecoilSpeed = 2.0f;
  bool CanAuto = true;
  bool CanSemi = true;
  bool CanSingle = true;
  bool SplitReloadAnimation = false;
  bool ThrowByAnimation = false;
  bool SoundReloadByAnim = false;
  float CrossHairScale = 8.0f;
  float AimFog = 50.0f;
  std::string grenade;  // template of the thrown projectile; grenades only
};

struct zt_GunInfo {
  std::string Name;
  GunType Type = GunType::Machinegun;
  int Damage = 0;
  float FireRate = 0.1f;  // seconds between shots
  float ReloadTime = 2.5f;
  int Range = 0;
  int Accuracy = 0;  // menus only
  int Weight = 0;    // menus only
  int Price = 0;
  int LevelUnlock = 0;
  std::string PickUpPrefab;  // template name of the dropped pick-up
  std::string GunIcon;       // image name
  zt_GunSettings FirstPerson;
};

// What a gun hands to each bullet it fires; one record is filled and reused per shot.
struct BulletData {
  std::string WeaponName;
  float Damage = 0.0f;
  glm::vec3 Position{0.0f};  // the shooter's root position; becomes the damage direction
  float ImpactForce = 0.0f;
  float MaxSpread = 0.0f;
  float Spread = 0.0f;
  float Speed = 0.0f;
  float LifeTime = 0.0f;  // the weapon's range
  int WeaponID = 0;
  bool isNetwork = false;  // visual-only bullets of remote players
};
