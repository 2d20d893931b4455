/*
 * Computes fire timing, spread, recoil, ammunition, permissions and fire modes from plain values.
 * The functions keep no state: each returns a new value, and the caller has to store it and pass
 * it in again, as with the next fire time or the magazine. Ammunition follows one convention
 * throughout, in which the reserve counts magazines under Clips and rounds under Bullets.
 */
#include "combat/gun_math.h"

#include <algorithm>
#include <cmath>

#include "match/game_texts.h"

namespace zt_GunMath {

FireSchedule ScheduleShots(double now, double frameTime, double nextFireTime, float fireRate, int roundsLeft, int maxShots) {
  FireSchedule out{0, nextFireTime};
  // Written as a negated comparison so that a NaN rate is turned away too.
  if (!(fireRate > 0.f) || roundsLeft <= 0 || maxShots <= 0) return out;
  if (now - fireRate > out.nextFireTime) out.nextFireTime = now - frameTime;
  const int limit = std::min(roundsLeft, maxShots);
  // With now 10.00, a next time of 9.95 and a rate of 0.02 in a 0.05 frame, shots fall at 9.95,
  // 9.97 and 9.99, and the next is due at 10.01. If the limit ends the loop first, the next time
  // stays in the past.
  while (out.nextFireTime < now && out.shots < limit) {
    ++out.shots;
    out.nextFireTime += fireRate;
  }
  return out;
}

// The comparison is strict: with a time of 5 and a rate of 0.5, exactly 5.5 is still too early.
bool FireRatePassed(double now, double nextFireTime, float fireRate) { return now - nextFireTime > fireRate; }

SpreadBounds AimSpreadBounds(GunType type, bool aiming, bool reloading, float defaultBase, float defaultMax) {
  if (aiming && !reloading) {
    if (type == GunType::Sniper) return {0.01f, 0.01f};
    return {defaultBase * 0.5f, defaultMax * 0.5f};
  }
  return {defaultBase, defaultMax};
}

float StepSpread(float spread, bool firing, bool crouching, float spreadPerFrame, float decreasePerFrame, const SpreadBounds& bounds) {
  if (firing)
    spread += crouching ? spreadPerFrame * 0.5f : spreadPerFrame;
  else
    spread -= decreasePerFrame;
  // Crouching lowers only the floor: bounds of 0.2 and 3 allow 0.1 to 3. std::clamp requires its
  // low bound not to exceed the high one.
  const float low = crouching ? bounds.base * 0.5f : bounds.base;
  // A maximum below the floor (designer data) must not invert the clamp.
  return std::clamp(spread, low, std::max(low, bounds.max));
}

platform::Vec3 BulletDeviation(float r1, float r2, float spread) { return {r1 * spread, r2 * spread, 1.f}; }

float KickRecoil(float recoil, float amount, float maxRecoil) { return std::clamp(recoil + amount, 0.f, std::max(0.f, maxRecoil)); }

float EaseRecoilPitch(float currentPitch, float targetPitch, float frameTime, float speed) {
  // Capped at 1 so that a long frame lands on the target instead of passing it: 0.1 s at speed 20
  // gives 2, used as 1.
  const float t = std::clamp(frameTime * speed, 0.f, 1.f);
  return currentPitch + (targetPitch - currentPitch) * t;
}

Magazine RefillAfterReload(AmmunitionType ammo, const Magazine& before, int bulletsPerClip) {
  Magazine m = before;
  if (ammo == AmmunitionType::Clips) {
    m.bulletsLeft = bulletsPerClip;
    return m;
  }
  // With 12 of 30 rounds loaded and 10 in reserve, 10 move, leaving 22 and 0. The outer max keeps
  // an overfull magazine from giving rounds back.
  const int moved = std::max(0, std::min(m.reserve, bulletsPerClip - m.bulletsLeft));
  m.bulletsLeft += moved;
  m.reserve -= moved;
  return m;
}

int RoundsToInsert(const Magazine& m, int bulletsPerClip) { return std::max(0, std::min(m.reserve, bulletsPerClip - m.bulletsLeft)); }

int ReserveAfterPickUp(AmmunitionType ammo, GunType type, int reserve, int maxNumberOfClips, int bulletsPerClip, int bullets, int clips,
                       int projectiles) {
  if (type == GunType::Knife) return reserve;
  // Tested before the grenade case, so a grenade under Clips gains magazines up to the cap. With a
  // cap of 5, a reserve of 4 plus 3 becomes 5.
  if (ammo == AmmunitionType::Clips) {
    if (reserve < maxNumberOfClips) reserve = std::min(reserve + clips, maxNumberOfClips);
    return reserve;
  }
  if (type == GunType::Grenade) return reserve + projectiles;
  return reserve + bulletsPerClip * clips + bullets;
}

// Whole magazines only: the division drops the remainder. The size check also prevents a division
// by zero.
int ReserveInClips(AmmunitionType ammo, int reserve, int bulletsPerClip) {
  if (ammo == AmmunitionType::Clips || bulletsPerClip <= 0) return reserve;
  return reserve / bulletsPerClip;
}

bool CanFireNow(const FireState& s) { return s.bulletsLeft >= 1 && s.canFire && !s.reloading && (s.fireWhileRunning || !s.running); }

bool CanReloadNow(const FireState& s) { return s.bulletsLeft < s.bulletsPerClip && s.reserve >= 1 && !s.running && !s.reloading; }

// Each case tries its nearest successor first, then the one after. A gun with only auto and single
// goes from Machinegun to Pistol and back.
GunType NextFireMode(GunType current, bool canAuto, bool canSemi, bool canSingle) {
  switch (current) {
    case GunType::Machinegun:
      if (canSemi) return GunType::Burst;
      if (canSingle) return GunType::Pistol;
      return current;
    case GunType::Pistol:
      if (canAuto) return GunType::Machinegun;
      if (canSemi) return GunType::Burst;
      return current;
    case GunType::Burst:
      if (canSingle) return GunType::Pistol;
      if (canAuto) return GunType::Machinegun;
      return current;
    default:
      return current;
  }
}

std::string FireModeLabel(GunType type) {
  switch (type) {
    case GunType::Machinegun:
      return std::string(zt_GameTexts::FireTypeAuto);
    case GunType::Burst:
      return std::string(zt_GameTexts::FireTypeSemi);
    case GunType::Shotgun:
    case GunType::Sniper:
    case GunType::Pistol:
      return std::string(zt_GameTexts::FireTypeSingle);
    default:
      return "--";
  }
}

int CrosshairStyle(GunType type) {
  switch (type) {
    case GunType::Knife:
      return 1;
    case GunType::Shotgun:
      return 2;
    case GunType::Grenade:
      return 3;
    default:
      return 0;
  }
}

// The order of the tests is the priority: reloading beats everything, and firing while aiming must
// be tested before firing alone, or 9 could not be returned.
int FPStateOf(bool reloading, bool firing, bool aiming, bool running) {
  if (reloading) return 2;
  if (firing && aiming) return 9;
  if (firing) return 1;
  if (aiming) return 3;
  if (running) return 4;
  return 0;
}

}  // namespace zt_GunMath
