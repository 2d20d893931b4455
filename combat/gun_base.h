#pragma once
// The local player's first-person guns. zt_GunBase holds what every weapon shares; zt_Gun is the
// one component behind every kind (automatic, single shot, burst, shotgun, sniper, grenade, knife),
// chosen by its own fire type. The gun reads the commands its manager holds (fire and aim held,
// reload and fire-mode presses), never raw input, so touch buttons and the match runner's autopilot
// drive the same road.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "combat/gun_math.h"
#include "combat/weapon_seams.h"
#include "match/gun_info.h"
#include "match/match_enums.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/physics/physics_types.h"
#include "runtime/managed_behaviour.h"

class zt_GunManager;
class zt_WeaponAnimation;
namespace platform {
class Animator;
class AudioSource;
}  // namespace platform

class zt_GunBase : public zt_ManagedBehaviour {
 public:
  // The gun's own copy of its weapon-table row. Its Type is the current fire mode: the shared table
  // is read-only while the game runs, so the fire-mode switch writes here and nowhere else.
  zt_GunInfo Info;
  int GunID = 0;
  int bulletsLeft = 0;
  bool isAiming = false;
  bool isFiring = false;
};

class zt_Gun : public zt_GunBase, public zt_ManagedUpdate, public zt_GunSettings {
 public:
  // The designer values come from zt_GunSettings, copied from the weapon's row when initialised;
  // numberOfClips then holds the reserve: magazines under Clips, rounds under Bullets.
  std::vector<platform::Ref<platform::GameObject>> OnAmmoLauncher;
  platform::Ref<platform::GameObject> muzzlePoint;
  platform::Ref<platform::GameObject> muzzleFlash;
  // Presentation: clip lengths are art, the names are what tests and the audio journal see.
  float DrawTime = 0.5f;
  float KnifeAnimationLength = 0.5f;
  float ThrowAnimationLength = 1.2f;
  std::string FireSound = "fire";
  std::string DryFireSound = "dry_fire";
  std::string SecondFireSound = "second_fire";
  std::string TakeSound = "take";
  std::string SwitchModeSound = "fire_mode";
  std::string ReloadSound = "reload";

  // --- run-time state ---
  bool m_enable = true;
  float spread = 0.f;
  double nextFireTime = 0.0;
  bool isReloading = false;
  bool inReloadMode = false;
  bool CanFire = false;
  bool CanAim = false;
  bool isBursting = false;
  bool grenadeFired = false;
  bool alreadyKnife = false;
  bool activeGrenade = false;
  AmmunitionType AmmoType = AmmunitionType::Bullets;
  PlayerFPState FPState = PlayerFPState::Idle;
  platform::Vec3 firePosition{0.f};
  platform::Quat fireRotation = platform::Identity();
  BulletData BulletSettings;
  // The record of the next shot: this gun, its row and where its holder stands.
  void FillBulletSettings();
  float DefaultSpreat = 1.f;
  float DefaultMaxSpread = 4.f;
  std::string FireModeText;
  std::string LastAmmoNotice;  // the "+N ..." notice of the last ammunition kit
  int ShotsFired = 0;  // bullets and pellets spawned, for the replication stream and tests

  // --- set-up ---
  void Bind(zt_GunManager* manager);
  // Once per gun: game-wide ammunition type, designer values, then Setup(false).
  void Initialized();
  // Fills the magazine; when not initial under Bullets, turns a reserve of magazines into rounds.
  void Setup(bool initial);
  bool isInitialized() const { return initialized_; }

  // --- commands (from the gun manager) ---
  void OnFire();
  void OnReload();
  void Reload(float delay);
  void CycleFireMode();
  void OnPickUpAmmo(int bullets, int t_clips, int projectiles);
  void AddBullet(int n);
  void FinishReload();
  void FastKnifeFire(std::function<void()> callBack);
  void FastGrenadeFire(std::function<void()> callBack);
  float Knife_Fire(bool quickFire);
  void DisableWeapon(bool isFastKill);
  // Fires by type as the assist decides; grenades never.
  void AutoFire();

  bool FireRatePassed() const;
  bool m_CanFire() const;
  bool m_CanReload() const;
  GunType Type() const { return Info.Type; }
  int ShotsOf(int pellets) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Action; }
  void OnUpdate() override;

 private:
  double Now() const;
  bool PlayerRunning() const;
  bool PlayerCrouching() const;
  zt_IWeaponReplication* Replication() const;
  zt_IGunCrosshair* Crosshair() const;
  platform::Transform& Camera() const;
  platform::Vec3 MuzzlePosition() const;

  void AutomaticFire(int maxShots);
  void ShotgunFire();
  void SniperFire();
  void AfterShot(float reloadDelay);
  platform::Sequence BurstFire();
  platform::Sequence GrenadeFire(bool fastFire, std::function<void()> done);
  void ReleaseGrenade();
  platform::Sequence ReloadSequence(float waitTime);
  platform::Sequence DrawSequence();
  platform::Sequence KnifeReturn(float after, std::function<void()> callBack);
  void FireOneShot();
  // The spawn pose of a bullet and the point aimed at.
  platform::Vec3 GetBulletPosition(platform::Quat& rotation, platform::Vec3& aimPoint);
  std::optional<platform::RaycastHit> AimRay(float maxDistance) const;
  void Kick();
  void PlaySound(const std::string& clip, bool spreadPitch);
  void UpdateGrenadeModels();

  // Neighbours found when the gun is drawn (the scene search is too dear for every frame); a Ref to
  // the component that implements each interface tells whether it is still there.
  template <typename I>
  struct Link {
    platform::Ref<platform::Component> owner;
    I* target = nullptr;
    I* get() const { return owner ? target : nullptr; }
  };
  template <typename I>
  static Link<I> MakeLink(I* target) {
    return Link<I>{platform::Ref<platform::Component>(dynamic_cast<platform::Component*>(target)), target};
  }
  void FindNeighbours();
  Link<zt_IGunCrosshair> crosshair_;
  Link<zt_IWeaponReplication> replication_;

  zt_GunManager* manager_ = nullptr;
  bool initialized_ = false;
  platform::SequenceHandle reloadSeq_;
  platform::SequenceHandle burstSeq_;
  platform::SequenceHandle grenadeSeq_;
  platform::Subscription kitSub_, roundEndSub_;
};
