/*
 * Builds what weapons need in three separate steps: templates registered on the device, pools
 * registered in a scene, and a camera rig with guns created under a character. Guns, default
 * loadouts and bullet pools all come from the game data's weapon table, and a weapon's index in
 * that table is its identity: loadouts store it and guns carry it as GunID. The bullet pools refer
 * to the bullet template by its key, so both registrations must use the same one.
 */
#include "combat/weapon_content.h"

#include "combat/bullet.h"
#include "combat/decal_impacts.h"
#include "combat/weapon_animation.h"
#include "combat/weapon_auto_fire.h"
#include "combat/weapon_recoil.h"
#include "match/game_data.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"
#include "runtime/object_pooling.h"

namespace zt_WeaponContent {
namespace {

// Prefers the first weapon of the type that has both price 0 and unlock level 0, and returns its
// table index. Otherwise the first of that type wins, whatever it costs; -1 means there is none.
// With pistols at index 2 (price 500) and index 5 (price 0, level 0) the result is 5.
int FirstOfType(const std::vector<zt_GunInfo>& weapons, GunType type) {
  int any = -1;
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    if (weapons[i].Type != type) continue;
    if (weapons[i].Price == 0 && weapons[i].LevelUnlock == 0) return static_cast<int>(i);
    if (any < 0) any = static_cast<int>(i);
  }
  return any;
}

}  // namespace

zt_GunManager::LoadOut DefaultLoadOut() {
  // Slots stay -1 without game data or a matching weapon, so readers must check before indexing.
  zt_GunManager::LoadOut out{-1, -1, -1, -1};
  const zt_GameData* data = zt_GameData::Instance();
  if (!data) return out;
  const auto& weapons = data->AllWeapons;
  out.primary = FirstOfType(weapons, GunType::Machinegun);
  if (out.primary < 0) out.primary = FirstOfType(weapons, GunType::Burst);
  out.secondary = FirstOfType(weapons, GunType::Pistol);
  out.Special = FirstOfType(weapons, GunType::Grenade);
  out.Knife = FirstOfType(weapons, GunType::Knife);
  return out;
}

zt_GunManager& BuildArsenal(platform::GameObject& character) {
  platform::Scene& scene = character.scene();
  platform::GameObject& camera = scene.CreateObject("FPCamera", &character.transform());
  camera.transform().SetLocalPosition({0.f, kEyeHeight, 0.f});
  // The recoil rig sits between the camera object and the weapon view, so a kick tilts view and
  // guns together without touching the camera object's own rotation.
  platform::GameObject& rig = scene.CreateObject("RecoilRig", &camera.transform());
  rig.AddComponent<zt_Recoil>();
  platform::GameObject& view = scene.CreateObject("WeaponCamera", &rig.transform());
  platform::GameObject& weapons = scene.CreateObject("Weapons", &view.transform());
  auto& manager = weapons.AddComponent<zt_GunManager>();
  manager.ViewCamera = platform::Ref<platform::GameObject>(view);
  manager.HeadAnimator = platform::Ref<platform::Animator>(weapons.AddComponent<platform::Animator>());
  weapons.AddComponent<platform::AudioSource>();
  manager.AutoFireAssist = platform::Ref<zt_AutoWeaponFire>(weapons.AddComponent<zt_AutoWeaponFire>());
  platform::GameObject& trow = scene.CreateObject("TrowPoint", &character.transform());
  trow.transform().SetLocalPosition({0.f, 1.f, 1.f});
  manager.TrowPoint = platform::Ref<platform::GameObject>(trow);

  const zt_GameData* data = zt_GameData::Instance();
  const std::size_t count = data ? data->AllWeapons.size() : 0;
  // Guns are appended in table order, one per entry, so AllGuns[i] has GunID i; skipping an entry
  // would break that match.
  for (std::size_t i = 0; i < count; ++i) {
    platform::GameObject& o = scene.CreateObject(data->AllWeapons[i].Name, &weapons.transform());
    auto& gun = o.AddComponent<zt_Gun>();
    gun.GunID = static_cast<int>(i);
    o.AddComponent<platform::Animator>();
    o.AddComponent<platform::AudioSource>().playOnAwake = false;
    o.AddComponent<zt_WeaponAnimation>();
    platform::GameObject& muzzle = scene.CreateObject("Muzzle", &o.transform());
    muzzle.transform().SetLocalPosition({0.1f, -0.1f, 0.6f});
    gun.muzzlePoint = platform::Ref<platform::GameObject>(muzzle);
    o.SetActive(false);
    manager.AllGuns.emplace_back(gun);
  }
  const zt_GunManager::LoadOut loadout = DefaultLoadOut();
  manager.ClassLoadOut = {loadout, loadout, loadout, loadout};
  return manager;
}

void RegisterTemplates(platform::Device& device) {
  device.templates().Register(kBulletTemplate, [](platform::GameObject& o) {
    auto& bullet = o.AddComponent<zt_Bullet>();
    platform::GameObject& trail = o.scene().CreateObject("Trail", &o.transform());
    bullet.Trail = platform::Ref<platform::GameObject>(trail);
  });
  zt_Decals::RegisterDecalTemplates(device);
}

void RegisterPools(platform::Scene& scene) {
  // Without a pooling component in the scene nothing is registered, decals included.
  zt_ObjectPooling* pooling = scene.FindObjectOfType<zt_ObjectPooling>(true);
  if (!pooling) return;
  // Every bullet pool name the weapon table uses gets a ring.
  std::vector<std::string> names;
  // Weapons with the same bullet name share one ring, and grenades and knives add none. Three guns
  // with two distinct names make two rings of 96.
  if (const zt_GameData* data = zt_GameData::Instance())
    for (const zt_GunInfo& w : data->AllWeapons)
      if (w.Type != GunType::Grenade && w.Type != GunType::Knife && std::find(names.begin(), names.end(), w.FirstPerson.BulletName) == names.end())
        names.push_back(w.FirstPerson.BulletName);
  for (const std::string& name : names) pooling->RegisterObject(name, kBulletTemplate, kBulletsPerRing);
  zt_Decals::RegisterDecalPools(scene);
}

}  // namespace zt_WeaponContent
