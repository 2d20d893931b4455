/*
 * Checks the arithmetic behind the guns with plain values, without a scene or a device: shot
 * timing, spread, recoil, ammunition, permissions, fire modes and the first-person state. The
 * functions take the current values and return the new ones, so tests over many frames must feed
 * each result into the next call. Tables run a list of cases through one function and print the
 * case on failure. Expected values are worked out by hand, which makes the rows a record of the
 * rules.
 */
#include <gtest/gtest.h>

#include "combat/gun_math.h"

using namespace zt_GunMath;

namespace {

// The fields from now to maxShots are the input; shots and nextAfter are the expected result. Both
// rounds and maxShots limit the shots of a single call.
struct ScheduleCase {
  const char* name;
  double now, frame, next;
  float rate;
  int rounds, maxShots;
  int shots;
  double nextAfter;
};

// With a positive rate the clock starts at the later of next and now - frame, then moves on by one
// rate per shot. In the first row that is 9.984 + 0.1 = 10.084. In the long frame, shots fall due
// at 9.7, 9.8 and 9.9; the fourth lands a hair past 10.0, because 0.1f is slightly more than 0.1,
// and waits for the next frame.
TEST(GunMathSchedule, Table) {
  const ScheduleCase cases[] = {
      // After a pause the clock restarts one frame ago: one shot now.
      {"first shot after a pause", 10.0, 0.016, 0.0, 0.1f, 30, 1000, 1, 10.0 - 0.016 + 0.1},
      // A frame three times the rate keeps the rate with three shots.
      {"long frame keeps the rate", 10.0, 0.3, 9.7, 0.1f, 30, 1000, 3, 10.0},
      {"rate not yet passed", 10.0, 0.016, 10.05, 0.1f, 30, 1000, 0, 10.05},
      // The empty magazine ends the loop instead of driving ammunition below zero.
      {"magazine runs dry mid-frame", 10.0, 1.0, 9.0, 0.1f, 2, 1000, 2, 9.2},
      {"empty magazine", 10.0, 1.0, 9.0, 0.1f, 0, 1000, 0, 9.0},
      // A rate of zero or less would never catch up with the clock: nothing is scheduled.
      {"zero rate", 10.0, 0.016, 0.0, 0.f, 30, 1000, 0, 0.0},
      {"negative rate", 10.0, 0.016, 0.0, -0.1f, 30, 1000, 0, 0.0},
      {"one per press", 10.0, 1.0, 9.0, 0.1f, 30, 1, 1, 9.1},
  };
  for (const auto& c : cases) {
    const FireSchedule s = ScheduleShots(c.now, c.frame, c.next, c.rate, c.rounds, c.maxShots);
    EXPECT_EQ(s.shots, c.shots) << c.name;
    // The rate is a float added to a double clock, so the times can't match exactly.
    EXPECT_NEAR(s.nextFireTime, c.nextAfter, 1e-5) << c.name;
  }
}

TEST(GunMathSchedule, HeldFireOverManyFramesMatchesTheRate) {
  // Ten seconds of held fire at 60 frames per second fire 10 / 0.09 shots, whatever the frames.
  double next = 0.0;
  int shots = 0;
  const double dt = 1.0 / 60.0;
  for (int frame = 1; frame <= 600; ++frame) {
    // The two limits of about a million never bind here, which leaves the rate alone to decide the
    // count.
    const auto s = ScheduleShots(frame * dt, dt, next, 0.09f, 1 << 20, 1 << 20);
    shots += s.shots;
    // Carrying the due time over keeps the remainder between frames. At 0.09 s a shot is due every
    // 5.4 frames; restarting the clock at each shot would stretch that to 6 frames and give 100
    // shots instead of about 111.
    next = s.nextFireTime;
  }
  EXPECT_NEAR(shots, 10.0 / 0.09, 1.5);
}

TEST(GunMathSpread, AimBounds) {
  // An aiming sniper gets 0.01 for both bounds whatever its own values are, while other guns have
  // theirs halved, as 1 and 4 become 0.5 and 2 below.
  EXPECT_FLOAT_EQ(AimSpreadBounds(GunType::Sniper, true, false, 2.5f, 6.f).base, 0.01f);
  EXPECT_FLOAT_EQ(AimSpreadBounds(GunType::Sniper, true, false, 2.5f, 6.f).max, 0.01f);
  EXPECT_FLOAT_EQ(AimSpreadBounds(GunType::Machinegun, true, false, 1.f, 4.f).base, 0.5f);
  EXPECT_FLOAT_EQ(AimSpreadBounds(GunType::Machinegun, true, false, 1.f, 4.f).max, 2.f);
  // Reloading spoils the aim.
  EXPECT_FLOAT_EQ(AimSpreadBounds(GunType::Machinegun, true, true, 1.f, 4.f).max, 4.f);
  EXPECT_FLOAT_EQ(AimSpreadBounds(GunType::Pistol, false, false, 1.f, 3.f).base, 1.f);
}

TEST(GunMathSpread, StaysWithinBoundsFiringOrNot) {
  const SpreadBounds bounds{1.f, 4.f};
  float spread = 1.f;
  // Growing by 0.2 a step, the spread needs 15 steps from 1 to 4, so the remaining steps press
  // against the upper bound. The way down works the same against the lower one.
  for (int i = 0; i < 100; ++i) {
    spread = StepSpread(spread, true, false, 0.2f, 0.5f, bounds);
    ASSERT_GE(spread, 1.f);
    ASSERT_LE(spread, 4.f);
  }
  EXPECT_FLOAT_EQ(spread, 4.f);
  for (int i = 0; i < 100; ++i) spread = StepSpread(spread, false, false, 0.2f, 0.5f, bounds);
  EXPECT_FLOAT_EQ(spread, 1.f);
  // Crouched, the spread grows half as fast and may fall to half the floor.
  EXPECT_FLOAT_EQ(StepSpread(1.f, true, true, 0.2f, 0.5f, bounds), 1.1f);
  // Only the growth is slowed by crouching: 1 less the full 0.5 gives 0.5, where a halved step
  // would stop at 0.75.
  EXPECT_FLOAT_EQ(StepSpread(1.f, false, true, 0.2f, 0.5f, bounds), 0.5f);
  // A designer maximum below the floor does not invert the clamp.
  EXPECT_FLOAT_EQ(StepSpread(3.f, true, false, 0.2f, 0.5f, {2.f, 1.f}), 2.f);
}

TEST(GunMathRecoil, KickIsCappedAndEasingConverges) {
  EXPECT_FLOAT_EQ(KickRecoil(0.f, 3.5f, 5.f), 3.5f);
  // 3.5 + 3.5 would be 7, so the cap of 5 applies. A negative kick in the next line is held at 0.
  EXPECT_FLOAT_EQ(KickRecoil(3.5f, 3.5f, 5.f), 5.f);
  EXPECT_FLOAT_EQ(KickRecoil(0.f, -2.f, 5.f), 0.f);
  // The step is the time multiplied by the speed: 0.1 * 2 covers a fifth of the way from 0 to -5.
  EXPECT_FLOAT_EQ(EaseRecoilPitch(0.f, -5.f, 0.1f, 2.f), -1.f);
  // A huge frame never overshoots the target.
  EXPECT_FLOAT_EQ(EaseRecoilPitch(0.f, -5.f, 10.f, 2.f), -5.f);
}

TEST(GunMathAmmo, Refill) {
  struct Case {
    const char* name;
    AmmunitionType ammo;
    Magazine before;
    int perClip;
    Magazine after;
  } cases[] = {
      // The magazine was taken when the reload began; the ten rounds left are lost.
      {"clips discard the old magazine", AmmunitionType::Clips, {10, 3}, 30, {30, 3}},
      {"bullets move only the missing rounds", AmmunitionType::Bullets, {10, 100}, 30, {30, 80}},
      {"bullets: a short reserve empties", AmmunitionType::Bullets, {10, 7}, 30, {17, 0}},
      {"bullets: no reserve", AmmunitionType::Bullets, {0, 0}, 30, {0, 0}},
      {"bullets: full magazine", AmmunitionType::Bullets, {30, 5}, 30, {30, 5}},
  };
  // For the bullets row, 30 - 10 = 20 rounds move and the reserve falls from 100 to 80. With 7 in
  // reserve all of them move, giving 17. The clips row leaves the reserve at 3, since its clip was
  // already paid for.
  for (const auto& c : cases) {
    const Magazine m = RefillAfterReload(c.ammo, c.before, c.perClip);
    EXPECT_EQ(m.bulletsLeft, c.after.bulletsLeft) << c.name;
    EXPECT_EQ(m.reserve, c.after.reserve) << c.name;
  }
  // Takes the smaller of the free space and the reserve: 8 - 3 = 5 rounds fit, but with 2 in
  // reserve just 2 go in.
  EXPECT_EQ(RoundsToInsert({3, 2}, 8), 2);
  EXPECT_EQ(RoundsToInsert({3, 20}, 8), 5);
  EXPECT_EQ(RoundsToInsert({8, 20}, 8), 0);
}

TEST(GunMathAmmo, PickUp) {
  using A = AmmunitionType;
  // Clips: up to the cap, never cut back when a reserve was already above it.
  EXPECT_EQ(ReserveAfterPickUp(A::Clips, GunType::Machinegun, 6, 8, 30, 0, 5, 0), 8);
  EXPECT_EQ(ReserveAfterPickUp(A::Clips, GunType::Machinegun, 9, 8, 30, 0, 5, 0), 9);
  // Loose rounds and clips are added together: 10 + 2 * 30 + 5 = 75. The cap from the clips rows
  // does not apply here.
  EXPECT_EQ(ReserveAfterPickUp(A::Bullets, GunType::Machinegun, 10, 8, 30, 5, 2, 3), 75);
  // A grenade does not follow that sum, which would give 1 + 2 * 1 + 5 = 8; it gains 3.
  EXPECT_EQ(ReserveAfterPickUp(A::Bullets, GunType::Grenade, 1, 3, 1, 5, 2, 3), 4);
  EXPECT_EQ(ReserveAfterPickUp(A::Bullets, GunType::Knife, 0, 0, 1, 5, 2, 3), 0);
  // Division rounds down, so 95 rounds count as 3 clips; a reserve already kept in clips is
  // returned unchanged.
  EXPECT_EQ(ReserveInClips(A::Bullets, 95, 30), 3);
  EXPECT_EQ(ReserveInClips(A::Clips, 4, 30), 4);
}

TEST(GunMathPermissions, FireAndReload) {
  // One loaded round is enough to fire, with no reserve needed. The next row shows the reverse: 5
  // in reserve do not help an empty magazine.
  EXPECT_TRUE(CanFireNow({1, 0, 30, true, false, false, true}));
  EXPECT_FALSE(CanFireNow({0, 5, 30, true, false, false, true}));
  EXPECT_FALSE(CanFireNow({5, 5, 30, true, true, false, true}));
  EXPECT_FALSE(CanFireNow({5, 5, 30, true, false, true, false}));
  EXPECT_TRUE(CanFireNow({5, 5, 30, true, false, true, true}));
  EXPECT_TRUE(CanReloadNow({5, 1, 30, true, false, false, true}));
  // A full magazine refuses the reload, and so does an empty reserve in the next row. The last row
  // has the same flags that still permitted firing above, so the two permissions differ.
  EXPECT_FALSE(CanReloadNow({30, 1, 30, true, false, false, true}));
  EXPECT_FALSE(CanReloadNow({5, 0, 30, true, false, false, true}));
  EXPECT_FALSE(CanReloadNow({5, 1, 30, true, false, true, true}));
}

// The cycle runs Machinegun, Burst, Pistol and round again, stepping over modes the gun does not
// allow. A gun with no other mode keeps its own, and Sniper stays outside the cycle even with
// every flag set.
TEST(GunMathFireMode, Cycle) {
  struct Case {
    GunType from;
    bool a, s, g;
    GunType to;
  } cases[] = {
      {GunType::Machinegun, true, true, true, GunType::Burst},  {GunType::Machinegun, true, false, true, GunType::Pistol},
      {GunType::Burst, true, true, true, GunType::Pistol},      {GunType::Burst, true, true, false, GunType::Machinegun},
      {GunType::Pistol, true, true, true, GunType::Machinegun}, {GunType::Pistol, false, true, true, GunType::Burst},
      {GunType::Pistol, false, false, true, GunType::Pistol},   {GunType::Sniper, true, true, true, GunType::Sniper},
  };
  for (const auto& c : cases) EXPECT_EQ(NextFireMode(c.from, c.a, c.s, c.g), c.to) << ToString(c.from);
  EXPECT_EQ(FireModeLabel(GunType::Machinegun), "AUTO");
  EXPECT_EQ(FireModeLabel(GunType::Burst), "SEMI");
  EXPECT_EQ(FireModeLabel(GunType::Sniper), "SINGLE");
  EXPECT_EQ(FireModeLabel(GunType::Knife), "--");
  EXPECT_EQ(CrosshairStyle(GunType::Knife), 1);
  EXPECT_EQ(CrosshairStyle(GunType::Shotgun), 2);
  EXPECT_EQ(CrosshairStyle(GunType::Grenade), 3);
  EXPECT_EQ(CrosshairStyle(GunType::Pistol), 0);
}

// The flags are ranked, since several can be set at once. The first overrides the rest; the second
// and third together have their own state, 9, instead of 1 or 3; the fourth shows through only
// when the others are off.
TEST(GunMathState, FPState) {
  EXPECT_EQ(FPStateOf(true, true, true, true), 2);
  EXPECT_EQ(FPStateOf(false, true, true, false), 9);
  EXPECT_EQ(FPStateOf(false, true, false, true), 1);
  EXPECT_EQ(FPStateOf(false, false, true, true), 3);
  EXPECT_EQ(FPStateOf(false, false, false, true), 4);
  EXPECT_EQ(FPStateOf(false, false, false, false), 0);
}

}  // namespace
