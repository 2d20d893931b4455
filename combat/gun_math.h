#pragma once
// The arithmetic of a gun as pure steps: fire timing, spread, aim accuracy, recoil, ammunition and
// fire modes. The gun components only wire these to the engine, so tests call them directly.
#include <string>

#include "match/gun_info.h"
#include "match/match_enums.h"
#include "platform/core/math.h"

namespace zt_GunMath {

// --- fire timing ---
struct FireSchedule {
  int shots = 0;
  double nextFireTime = 0.0;
};
// The automatic routine of one frame: after a pause the clock is caught up to one frame ago, then a
// shot is due every `fireRate` until the next one lies in the future. It never schedules more
// shots than `roundsLeft` (an empty magazine ends the loop) or `maxShots`, and a rate of 0 or less
// schedules nothing, since such a loop would never catch up with the clock.
FireSchedule ScheduleShots(double now, double frameTime, double nextFireTime, float fireRate, int roundsLeft, int maxShots);
// Whether more than `fireRate` has passed since `nextFireTime`.
bool FireRatePassed(double now, double nextFireTime, float fireRate);

// --- spread ---
struct SpreadBounds {
  float base = 0.f;
  float max = 0.f;
};
// Aiming tightens the cone (a sniper's to almost nothing); a reload or hip fire restores it.
SpreadBounds AimSpreadBounds(GunType type, bool aiming, bool reloading, float defaultBase, float defaultMax);
// One frame of spread: grows per frame while firing (half as fast crouched), shrinks otherwise,
// and stays between the lower bound (halved crouched) and the maximum. Not scaled by frame time.
float StepSpread(float spread, bool firing, bool crouching, float spreadPerFrame, float decreasePerFrame, const SpreadBounds& bounds);
// The sideways deviation a bullet adds to its flight: (r1 * spread, r2 * spread, 1) with r1, r2
// from [-maxSpread, maxSpread], in the bullet's own axes.
platform::Vec3 BulletDeviation(float r1, float r2, float spread);

// --- recoil ---
// The kick of one shot, capped at `maxRecoil` and never below 0.
float KickRecoil(float recoil, float amount, float maxRecoil);
// One frame of the rig's easing toward `targetPitch` (degrees): the fraction clamp(dt * speed).
float EaseRecoilPitch(float currentPitch, float targetPitch, float frameTime, float speed);

// --- ammunition ---
struct Magazine {
  int bulletsLeft = 0;
  int reserve = 0;  // magazines under Clips, rounds under Bullets
};
// The refill at the end of an ordinary reload. Under Clips the magazine was taken at its start and
// the rounds left in the old one are lost; under Bullets only the missing rounds move.
Magazine RefillAfterReload(AmmunitionType ammo, const Magazine& before, int bulletsPerClip);
// Rounds a round-by-round reload inserts.
int RoundsToInsert(const Magazine& m, int bulletsPerClip);
// An ammunition kit: under Clips the reserve grows up to the cap (never beyond, never cut back if
// it was above); under Bullets a grenade gains projectiles and any other gun whole magazines plus
// loose rounds. Knives take nothing.
int ReserveAfterPickUp(AmmunitionType ammo, GunType type, int reserve, int maxNumberOfClips, int bulletsPerClip, int bullets, int clips,
                       int projectiles);
// The reserve a dropped gun carries, in magazines.
int ReserveInClips(AmmunitionType ammo, int reserve, int bulletsPerClip);

// --- permissions ---
struct FireState {
  int bulletsLeft = 0;
  int reserve = 0;
  int bulletsPerClip = 0;
  bool canFire = true;
  bool reloading = false;
  bool running = false;
  bool fireWhileRunning = true;
};
bool CanFireNow(const FireState& s);
bool CanReloadNow(const FireState& s);

// --- fire modes and presentation ---
// The next mode of the fire-mode switch: auto -> semi -> single -> auto, skipping modes the gun
// lacks. A type outside the cycle, or a gun with no other mode, stays as it is.
GunType NextFireMode(GunType current, bool canAuto, bool canSemi, bool canSingle);
std::string FireModeLabel(GunType type);
int CrosshairStyle(GunType type);
// The replicated first-person state.
int FPStateOf(bool reloading, bool firing, bool aiming, bool running);

}  // namespace zt_GunMath
