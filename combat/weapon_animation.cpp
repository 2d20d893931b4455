/*
 * Plays a reload that inserts rounds one at a time, as a sequence that pauses between steps. Each
 * round reaches the gun only after its insert time has passed, so an interrupted reload keeps the
 * rounds already loaded. A cancel request ends the loop early but still plays the closing
 * animation and reports the finish to the gun.
 */
#include "combat/weapon_animation.h"

#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"

zt_Gun* zt_WeaponAnimation::Gun() const { return GetComponent<zt_Gun>(); }

void zt_WeaponAnimation::SplitReload(float /*reloadTime*/, int n) {
  // Cleared before the sequence starts, or an old request would stop this reload before its first
  // round.
  cancelRequested_ = false;
  running_ = true;
  StartSequence(SplitReloadSequence(n));
}

void zt_WeaponAnimation::OnDisable() {
  // Sequences stop with the object; a later reload must not inherit a stale cancel.
  running_ = false;
  cancelRequested_ = false;
}

platform::Sequence zt_WeaponAnimation::SplitReloadSequence(int n) {
  auto* anim = GetComponent<platform::Animator>();
  auto* audio = GetComponent<platform::AudioSource>();
  zt_Gun* gun = Gun();
  const std::string name = gun ? gun->Info.Name : gameObject().name();
  auto* head = gun && gun->isInitialized() ? gameObject().GetComponentInParent<zt_GunManager>() : nullptr;
  auto headPlay = [head](const char* state) {
    if (head && head->HeadAnimator) head->HeadAnimator->Play(state);
  };
  if (anim) anim->Play("StartReload");
  if (audio && audio->isActiveAndEnabled()) audio->PlayOneShot(name + " reload 0");
  co_await platform::WaitSeconds{StartReloadLength};
  bool cancelled = false;
  for (int i = 0; i < n; ++i) {
    // Checked only between rounds, so a cancel during an insert still lets that round in.
    if (cancelRequested_) {
      cancelled = true;
      break;
    }
    if (anim) anim->Play("InsertBullet");
    headPlay("3");
    if (audio && audio->isActiveAndEnabled()) audio->PlayOneShot(name + " reload 1");
    co_await platform::WaitSeconds{InsertSpeed};
    if (gun) gun->AddBullet(1);
  }
  // Catches a request made during the last insert, after the loop's final check, so the closing
  // sound is skipped then too.
  if (cancelRequested_) cancelled = true;
  if (anim) anim->Play("AfterReload");
  headPlay("0");
  if (!cancelled && audio && audio->isActiveAndEnabled()) audio->PlayOneShot(name + " reload 2");
  co_await platform::WaitSeconds{AfterReloadLength};
  running_ = false;
  cancelRequested_ = false;
  // Reached after a cancel as well, so the gun hears of the end either way.
  if (gun) gun->FinishReload();
}
