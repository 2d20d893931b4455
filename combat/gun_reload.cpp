// zt_Gun: reloads and ammunition.
#include <algorithm>

#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "combat/weapon_animation.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"

void zt_Gun::OnReload() {
  if (m_CanReload()) Reload(0.2f);
}

void zt_Gun::Reload(float delay) {
  // isReloading only turns true after the sequence's opening wait, so the running sequence is
  // checked too; otherwise a second press within OnReload's 0.2 seconds would start another
  // reload.
  if (isReloading || (reloadSeq_ && device().scheduler().IsRunning(reloadSeq_))) return;
  // A gun that is put away runs no sequences; its reload is asked for again once drawn.
  if (!gameObject().activeInHierarchy()) return;
  reloadSeq_ = StartSequence(ReloadSequence(delay));
}

platform::Sequence zt_Gun::ReloadSequence(float waitTime) {
  isAiming = false;
  isFiring = false;
  CanAim = false;
  CanFire = false;
  co_await platform::WaitSeconds{waitTime};
  // The reserve is judged after the wait. A resumed reload goes on even with an empty reserve.
  if (numberOfClips <= 0 && !inReloadMode) {
    CanAim = true;
    CanFire = true;
    co_return;
  }
  isReloading = true;
  if (Info.Type == GunType::Shotgun || SplitReloadAnimation) {
    // With Clips the reserve counts magazines, not rounds, so a whole magazine is passed as the
    // rounds at hand.
    const int n = zt_GunMath::RoundsToInsert({bulletsLeft, AmmoType == AmmunitionType::Bullets ? numberOfClips : bulletsPerClip}, bulletsPerClip);
    if (auto* anim = GetComponent<zt_WeaponAnimation>()) {
      // The sequence ends here with isReloading still set and firing still blocked; FinishReload
      // lifts both.
      anim->SplitReload(Info.ReloadTime, n);
      co_return;
    }
    // Without the round-by-round animation the rounds go in at once.
    AddBullet(n);
    FinishReload();
    co_return;
  }
  if (auto* anim = GetComponent<platform::Animator>()) anim->Play("Reload");
  if (!SoundReloadByAnim) PlaySound(ReloadSound, false);
  const bool resuming = inReloadMode;
  // The magazine is paid before the wait, and a resumed reload does not pay again.
  if (AmmoType == AmmunitionType::Clips && !resuming) --numberOfClips;
  co_await platform::WaitSeconds{Info.ReloadTime};
  const auto refilled = zt_GunMath::RefillAfterReload(AmmoType, {bulletsLeft, numberOfClips}, bulletsPerClip);
  bulletsLeft = refilled.bulletsLeft;
  numberOfClips = refilled.reserve;
  isReloading = false;
  inReloadMode = false;
  CanAim = true;
  CanFire = true;
}

void zt_Gun::AddBullet(int n) {
  if (n <= 0) return;
  if (AmmoType == AmmunitionType::Bullets) {
    // Loose rounds cannot exceed the reserve: with 4 of 8 loaded, n of 3 and 2 in reserve, the gun
    // ends at 6 and the reserve at 0.
    n = std::min(n, numberOfClips);
    numberOfClips -= n;
  }
  bulletsLeft = std::min(bulletsPerClip, bulletsLeft + n);
}

void zt_Gun::FinishReload() {
  // The round-by-round reload pays its magazine here, at its end, so one that was interrupted and
  // resumed still pays exactly once.
  if (AmmoType == AmmunitionType::Clips && numberOfClips > 0) --numberOfClips;
  isReloading = false;
  inReloadMode = false;
  CanAim = true;
  CanFire = true;
}

void zt_Gun::OnPickUpAmmo(int bullets, int t_clips, int projectiles) {
  if (Info.Type == GunType::Knife) return;
  const int before = numberOfClips;
  numberOfClips = zt_GunMath::ReserveAfterPickUp(AmmoType, Info.Type, numberOfClips, maxNumberOfClips, bulletsPerClip, bullets, t_clips, projectiles);
  if (AmmoType == AmmunitionType::Bullets) {
    // Counts what the reserve really gained, which can differ from the amount offered.
    const int gained = numberOfClips - before;
    const std::string notice = Info.Type == GunType::Grenade ? "+" + std::to_string(gained) + " " + Info.Name
                                                             : "+" + std::to_string(gained) + " " + Info.Name + " Bullets";
    device().log().Info(notice);
    LastAmmoNotice = notice;
  }
}
