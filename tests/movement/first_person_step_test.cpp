/*
 * Pins the number rules of a single first-person movement step: how input becomes a state and a
 * base speed, how weapon weight slows it, how the move vector is built, and how a fall is tracked
 * and turned into damage. No match or scene is started; each test passes plain values in and
 * checks the values that come back. State between calls lives in the caller's hands, as the
 * previous move vector, the eased view angle or a FallTrack. A FallTrack therefore has to go
 * through BeginFall before TrackFall or FallDamageOf is called on it.
 */
#include <gtest/gtest.h>

#include "movement/first_person_step.h"

namespace movement_test {
namespace {

using namespace zt_FirstPersonStep;
using platform::Vec2;
using platform::Vec3;

// The weight is subtracted first and the result is then held between 2 and 10. For example 8 - 7 =
// 1 is raised to 2, and 5 - (-20) = 25 is cut to 10, so a negative weight cannot break the upper
// bound.
TEST(EffectiveSpeedTest, BaseSpeedLessWeaponWeightWithinTwoAndTen) {
  struct Case {
    float base;
    int weight;
    float expected;
  };
  const Case cases[] = {
      {8.f, 7, 2.f},    // a heavy weapon never stops the player
      {12.f, 0, 10.f},  // nor does a light one make him faster than 10
      {4.5f, 1, 3.5f},  // walking with the default weight
      {8.f, 1, 7.f},    // running with it
      {0.f, 1, 2.f},    // no control: the lower bound
      {5.f, -20, 10.f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EffectiveSpeed(c.base, c.weight), c.expected) << c.base << " - " << c.weight;
}

// On desktop only a forward axis gives Walking or Running, while the stick also walks when pulled
// back. Crouching and Climbing outlast any input in these rows, and Jumping outlasts a lack of
// input while not grounded. An Idle result still carries the walking base speed, so strafing moves
// the player although the state says Idle.
TEST(ReadInputTest, StatesFollowTheInputOnEachRoad) {
  struct Case {
    const char* what;
    bool mobile;
    Vec2 axis;
    bool run;
    PlayerState before;
    bool grounded;
    bool crouched;
    PlayerState expected;
    float baseSpeed;
  };
  const zt_FirstPersonTuning t;
  const Case cases[] = {
      {"desktop forward walks", false, {0, 1}, false, PlayerState::Idle, true, false, PlayerState::Walking, t.WalkSpeed},
      {"desktop forward with run runs", false, {0, 1}, true, PlayerState::Idle, true, false, PlayerState::Running, t.m_RunSpeed},
      {"desktop run key without forward", false, {0, -1}, true, PlayerState::Walking, true, false, PlayerState::Idle, t.WalkSpeed},
      {"desktop strafing reports idle", false, {1, 0}, false, PlayerState::Walking, true, false, PlayerState::Idle, t.WalkSpeed},
      {"desktop backwards reports idle", false, {0, -1}, false, PlayerState::Walking, true, false, PlayerState::Idle, t.WalkSpeed},
      {"no input in the air keeps the jump", false, {0, 0}, false, PlayerState::Jumping, false, false, PlayerState::Jumping, t.WalkSpeed},
      {"forward in the air walks", false, {0, 1}, false, PlayerState::Jumping, false, false, PlayerState::Walking, t.WalkSpeed},
      {"crouched stays crouched", false, {0, 1}, true, PlayerState::Crouching, true, true, PlayerState::Crouching, t.m_CrouchSpeed},
      {"climbing is left alone", false, {0, 1}, true, PlayerState::Climbing, false, false, PlayerState::Climbing, t.WalkSpeed},
      {"stick at four fifths walks", true, {0, 0.8f}, false, PlayerState::Idle, true, false, PlayerState::Walking, t.WalkSpeed},
      {"stick beyond four fifths runs", true, {0, 0.81f}, false, PlayerState::Idle, true, false, PlayerState::Running, t.m_RunSpeed},
      {"stick sideways idles", true, {0.5f, 0}, false, PlayerState::Walking, true, false, PlayerState::Idle, t.WalkSpeed},
      {"stick backwards walks", true, {0, -0.5f}, false, PlayerState::Idle, true, false, PlayerState::Walking, t.WalkSpeed},
      {"stick at rest idles", true, {0, 0}, false, PlayerState::Walking, true, false, PlayerState::Idle, t.WalkSpeed},
      {"stick at rest in the air keeps the jump", true, {0, 0}, false, PlayerState::Jumping, false, false, PlayerState::Jumping, t.WalkSpeed},
      {"stick pushed crouched", true, {0, 1}, false, PlayerState::Crouching, true, true, PlayerState::Crouching, t.m_CrouchSpeed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = ReadInput(t, c.before, c.grounded, c.crouched, InputSample{c.axis, c.run, c.mobile});
    EXPECT_EQ(out.state, c.expected);
    EXPECT_FLOAT_EQ(out.baseSpeed, c.baseSpeed);
    // Holds for every row, mobile ones included, where the stick is scaled up before it is cut.
    // The small excess allows for float rounding in the normalisation.
    EXPECT_LE(glm::length(out.input), 1.0001f);
  }
}

TEST(ReadInputTest, InputLongerThanOneIsNormalisedAndTheStickScaled) {
  const zt_FirstPersonTuning t;
  const auto diagonal = ReadInput(t, PlayerState::Idle, true, false, InputSample{{1, 1}, false, false});
  EXPECT_NEAR(diagonal.input.x, 0.7071f, 1e-4f);
  EXPECT_NEAR(diagonal.input.y, 0.7071f, 1e-4f);
  const auto stick = ReadInput(t, PlayerState::Idle, true, false, InputSample{{0, 0.6f}, false, true});
  EXPECT_FLOAT_EQ(stick.input.y, 0.75f) << "the stick's forward value is scaled by 1.25";
  const auto full = ReadInput(t, PlayerState::Idle, true, false, InputSample{{0, 1}, false, true});
  EXPECT_FLOAT_EQ(full.input.y, 1.f) << "and then normalised";
}

// Each call closes a share of the remaining gap, 0.12 of it for a 0.02 s frame. The value
// therefore nears 8 without a fixed end time, and 200 frames leave a gap far below the tolerance.
// Without the clamp, a one second frame would overshoot the target.
TEST(RunFovTest, EasesTowardEightWhileRunningAndBack) {
  float fov = 0.f;
  for (int i = 0; i < 200; ++i) fov = EaseRunFov(fov, true, 0.02f);
  EXPECT_NEAR(fov, kRunFov, 1e-3f);
  EXPECT_NEAR(EaseRunFov(0.f, true, 0.02f), 8.f * 0.12f, 1e-5f);
  EXPECT_FLOAT_EQ(EaseRunFov(8.f, false, 1.f), 0.f) << "a long frame clamps the factor to 1";
}

// One query is changed from block to block, so every case inherits the fields set before it and
// the order of the blocks matters.
TEST(MoveStepTest, GroundAirAndTakeOff) {
  const zt_FirstPersonTuning t;
  MoveQuery q;
  q.input = {0.f, 1.f};
  q.speed = 3.5f;
  q.grounded = true;
  auto ground = Move(t, Vec3(0.f), q);
  EXPECT_FLOAT_EQ(ground.moveDir.z, 3.5f);
  EXPECT_FLOAT_EQ(ground.moveDir.y, -t.m_StickToGroundForce);
  EXPECT_FALSE(ground.tookOff);

  q.grounded = false;
  // In the air the previous vertical speed of 2 carries over and loses one step of gravity,
  // whereas on the ground it is replaced by the constant push downwards.
  auto air = Move(t, Vec3(0.f, 2.f, 0.f), q);
  EXPECT_FLOAT_EQ(air.moveDir.z, 3.5f * t.AirControlMultiplier);
  EXPECT_NEAR(air.moveDir.y, 2.f - 9.81f * t.m_GravityMultiplier * 0.02f, 1e-5f);

  q.grounded = true;
  q.jumpPending = true;
  EXPECT_FLOAT_EQ(Move(t, Vec3(0.f), q).moveDir.y, t.m_JumpSpeed);
  q.platformJumpPending = true;
  q.platformJumpForce = 14.f;
  // The jump is still pending here from the case above, so both requests compete and the
  // platform's force of 14 must be the one that counts.
  const auto thrown = Move(t, Vec3(0.f), q);
  EXPECT_TRUE(thrown.tookOff);
  EXPECT_FLOAT_EQ(thrown.moveDir.y, 14.f) << "a platform's throw wins over a jump";

  q.jumpPending = q.platformJumpPending = false;
  q.heldToGround = true;
  q.grounded = false;
  // The previous vertical speed is only the push that held the player to the ground. It must be
  // dropped on leaving the ledge, or the fall would begin with that speed already built up.
  const auto walkedOff = Move(t, Vec3(0.f, -t.m_StickToGroundForce, 0.f), q);
  EXPECT_NEAR(walkedOff.moveDir.y, -9.81f * t.m_GravityMultiplier * 0.02f, 1e-5f) << "a fall starts at rest";
  q.heldToGround = false;
  q.grounded = false;
  // A pending jump alone must not lift the player; the query that jumped above also had grounded
  // set.
  const auto stillFalling = Move(t, Vec3(0.f, -5.f, 0.f), MoveQuery{.dt = 0.02f, .jumpPending = true});
  EXPECT_FALSE(stillFalling.tookOff) << "no jump off thin air";
}

// The wanted move is laid into the plane of the ground. Forward (0, 0, 1) on this slope turns into
// the direction (0, 0.5, 0.5), which is at right angles to the normal and climbs.
TEST(MoveStepTest, DesiredMoveFollowsASlope) {
  const zt_FirstPersonTuning t;
  MoveQuery q;
  q.input = {0.f, 1.f};
  q.speed = 4.f;
  q.grounded = true;
  q.groundNormal = glm::normalize(Vec3(0.f, 1.f, -1.f));  // rising toward +z at 45 degrees
  const auto out = Move(t, Vec3(0.f), q);
  EXPECT_NEAR(glm::dot(out.desiredMove, *q.groundNormal), 0.f, 1e-5f);
  EXPECT_GT(out.desiredMove.y, 0.f);
}

// The apex is the highest height seen since BeginFall, whose own start height counts too. In the
// ledge case all later samples are lower than 6, so a track that was not reset from -40 would end
// at 5.9 instead.
TEST(FallTrackTest, ApexOfAJumpAndOfAWalkOffALedge) {
  FallTrack jump;
  BeginFall(jump, 1.f, 0.0);
  for (float h : {1.2f, 1.6f, 1.9f, 1.8f, 1.2f, 0.5f}) TrackFall(jump, h);
  EXPECT_FLOAT_EQ(jump.HigherPointOnJump, 1.9f);
  EXPECT_EQ(jump.JumpDirection, -1);

  FallTrack ledge;
  ledge.HigherPointOnJump = -40.f;  // whatever an earlier fall left
  BeginFall(ledge, 6.f, 0.0);
  for (float h : {5.9f, 5.0f, 3.f}) TrackFall(ledge, h);
  EXPECT_FLOAT_EQ(ledge.HigherPointOnJump, 6.f);
}

// Damage is the drop from apex to landing divided by 15, times 100, and it is not capped: a drop
// of 20 gives about 133. Both limits are strict, so a drop of exactly 3 gives nothing.
TEST(FallDamageTest, OnlyAboveTheSafeDistanceAndAfterALongEnoughFall) {
  struct Case {
    float apex;
    float landing;
    double seconds;
    std::optional<float> expected;
  };
  const zt_FirstPersonTuning t;
  const Case cases[] = {
      {3.f, 0.f, 1.0, std::nullopt},        // the safe distance itself does not hurt
      {2.f, 0.f, 1.0, std::nullopt},
      {4.5f, 0.f, 1.0, 30.f},               // 4.5 / 15 of full damage
      {15.f, 0.f, 2.0, 100.f},
      {21.f, 1.f, 2.0, 20.f / 15.f * 100.f},
      {10.f, 0.f, 0.39, std::nullopt},      // not longer than 0.4 s
      {10.f, 0.f, 0.41, 10.f / 15.f * 100.f},
      {0.f, 5.f, 1.0, std::nullopt},        // landing higher than the start
  };
  for (const Case& c : cases) {
    FallTrack track;
    // The start height serves as the apex, so no TrackFall is needed. Starting the clock at 10
    // rather than 0 shows that the elapsed time is what counts.
    BeginFall(track, c.apex, 10.0);
    const auto damage = FallDamageOf(t, track, c.landing, 10.0 + c.seconds);
    ASSERT_EQ(damage.has_value(), c.expected.has_value()) << c.apex << " -> " << c.landing << " in " << c.seconds;
    if (damage) {
      EXPECT_NEAR(*damage, *c.expected, 1e-3f);
    }
  }
}

// Crouching takes 0.6 off the height and lowers the centre by half of that, which keeps the feet
// in place: 0 - 1 and -0.3 - 0.7 are both -1.
TEST(PostureTest, StandingAndCrouched) {
  const auto standing = PostureFor(false, 0.8f);
  EXPECT_FLOAT_EQ(standing.height, 2.f);
  EXPECT_EQ(standing.center, Vec3(0.f));
  EXPECT_FLOAT_EQ(standing.cameraHeight, 0.8f);
  const auto crouched = PostureFor(true, 0.8f);
  EXPECT_FLOAT_EQ(crouched.height, 1.4f);
  EXPECT_EQ(crouched.center, Vec3(0.f, -0.3f, 0.f));
  EXPECT_FLOAT_EQ(crouched.cameraHeight, 0.2f);
  EXPECT_FLOAT_EQ(PostureEase(0.5f), 1.f);
}

}  // namespace
}  // namespace movement_test
