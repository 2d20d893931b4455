/*
 * Drives the first-person controller with simulated keys, axes and touch input and measures the
 * outcome in the physics world: speed, state, capsule, jumps, falls and sounds. Each test spawns a
 * player in a simple room, applies input, advances the device by time or single frames, and reads
 * positions and the controller's fields. Keys and axes stay as set until released, so tests that
 * run several cases clear the input and destroy the player between them. Expected numbers are
 * worked out from the controller's own settings where possible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "movement_fixture.h"

namespace movement_test {
namespace {

using platform::KeyCode;
using platform::Vec2;
using platform::Vec3;

// Leaves out the height, so falling, jumping or settling on the floor does not count as walking.
float Horizontal(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

class ControllerTest : public MovementTest {
 protected:
  ControllerTest() { Room(); }

  // Average horizontal speed over `seconds` once the player has got going.
  float MeasuredSpeed(double seconds = 1.0) {
    // The first 0.4 s are thrown away so that starting up does not lower the average. The result
    // is straight-line distance over time, which equals the speed only while the player keeps one
    // direction.
    RunFor(0.4);
    const Vec3 from = Position();
    RunFor(seconds);
    return Horizontal(Position() - from) / static_cast<float>(seconds);
  }
};

// Walking backwards and strafing move at 3.5 but report Idle, and the run key has no effect on a
// strafe. On touch there is no run key: the stick at 0.8 walks and at 1 runs.
TEST_F(ControllerTest, SpeedsAndStatesOfTheInputRoads) {
  struct Case {
    const char* what;
    bool mobile;
    Vec2 axis;
    bool run;
    float speed;  // with the default weapon weight of 1
    PlayerState state;
    int wire;  // the state's network value
  };
  const Case cases[] = {
      {"desktop walk", false, {0, 1}, false, 3.5f, PlayerState::Walking, 1},
      {"desktop run", false, {0, 1}, true, 7.f, PlayerState::Running, 2},
      {"desktop backwards", false, {0, -1}, false, 3.5f, PlayerState::Idle, 0},
      {"desktop strafe with the run key", false, {1, 0}, true, 3.5f, PlayerState::Idle, 0},
      {"stick at its forward rest", true, {0, 0.8f}, false, 3.5f, PlayerState::Walking, 1},
      {"stick pushed all the way", true, {0, 1}, false, 7.f, PlayerState::Running, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zt_MovementInput& record = zt_MovementInput::Of(device);
    // Set before the spawn, so the new player starts out with the right kind of input.
    record.isMobile = c.mobile;
    auto& p = Spawn({0.f, 0.f, -10.f});
    if (c.mobile) {
      record.SetStick(c.axis);
    } else {
      input().SetAxis("Horizontal", c.axis.x);
      input().SetAxis("Vertical", c.axis.y);
      if (c.run) input().PressKey(KeyCode::LeftShift);
    }
    // The touch speed is compared as it stands, so 0.8 on the stick must still give the full 3.5
    // and not 2.8. On desktop the speed is scaled by the larger axis, which is 1 in every row of
    // the table.
    EXPECT_NEAR(MeasuredSpeed(), c.speed * (c.mobile ? 1.f : std::max(std::abs(c.axis.x), std::abs(c.axis.y))), 0.1f);
    EXPECT_EQ(p.State, c.state);
    EXPECT_EQ(static_cast<int>(p.State), c.wire);
    EXPECT_TRUE(p.isGrounded());

    // Both kinds of input are cleared whichever was used, because held input would carry over into
    // the next case's player.
    input().ClearAxis("Horizontal");
    input().ClearAxis("Vertical");
    input().ReleaseKey(KeyCode::LeftShift);
    record.SetStick({0.f, 0.f});
    RunFor(0.5);
    EXPECT_EQ(p.State, PlayerState::Idle) << "no input";
    device.scene().Destroy(p.gameObject());
    RunFor(0.1);
  }
}

TEST_F(ControllerTest, RunningWidensTheViewAndWalkingNarrowsItAgain) {
  auto& p = Spawn({0.f, 0.f, -10.f});
  input().SetAxis("Vertical", 1.f);
  input().PressKey(KeyCode::LeftShift);
  RunFor(1.5);
  EXPECT_NEAR(p.RunFov, 8.f, 0.05f);
  input().ReleaseKey(KeyCode::LeftShift);
  RunFor(1.5);
  EXPECT_NEAR(p.RunFov, 0.f, 0.05f);
}

TEST_F(ControllerTest, WeaponWeightFromTheWeaponTableSlowsThePlayer) {
  auto& p = Spawn({0.f, 0.f, -10.f});
  zt_GameData* data = zt_GameData::Instance();
  ASSERT_NE(data, nullptr);
  ASSERT_GT(data->AllWeapons.size(), 2u);
  // The weight is changed before the weapon event, because the controller takes it from the table
  // when told of the new weapon. With the default weight of 1 the same sum gives 4.5 - 1 = 3.5,
  // the normal walking speed.
  data->AllWeapons[2].Weight = 3;
  zt_EventHandler::ChangeWeaponEvent(2);
  EXPECT_EQ(p.WeaponWeight, 3);
  input().SetAxis("Vertical", 1.f);
  EXPECT_NEAR(MeasuredSpeed(), 2.f, 0.1f) << "4.5 - 3 is clamped to the lower bound of 2";
  EXPECT_FLOAT_EQ(p._speed, 2.f);
}

TEST_F(ControllerTest, CrouchingLowersTheCapsuleAndTheCameraAndSlowsDown) {
  auto& p = Spawn({0.f, 0.f, -10.f});
  std::vector<bool> changes;
  p.onCrouchChanged.Add([&](bool c) { changes.push_back(c); });
  input().PressKey(KeyCode::C);
  RunFor(1.0);
  EXPECT_TRUE(p.Crounching);
  EXPECT_EQ(p.State, PlayerState::Crouching);
  EXPECT_FLOAT_EQ(capsule().height(), 1.4f);
  // The centre drops by half of the 0.6 m taken off the height. The bottom is then at -0.3 - 0.7 =
  // -1, where a 2 m capsule around zero also ends, so the feet stay on the floor.
  EXPECT_EQ(capsule().center(), Vec3(0.f, -0.3f, 0.f));
  EXPECT_NEAR(p.CameraRoot->transform().localPosition().y, 0.2f, 0.01f);
  input().SetAxis("Vertical", 1.f);
  // With the default weight of 1 this is 3 - 1 = 2, exactly the lower bound.
  EXPECT_NEAR(MeasuredSpeed(), 2.f, 0.1f) << "crouch speed 3 less the weight, at least 2";
  EXPECT_EQ(p.State, PlayerState::Crouching) << "walking crouched stays crouched";

  input().ClearAxis("Vertical");
  input().ReleaseKey(KeyCode::C);
  RunFor(1.0);
  EXPECT_FALSE(p.Crounching);
  EXPECT_EQ(p.State, PlayerState::Idle);
  EXPECT_FLOAT_EQ(capsule().height(), 2.f);
  EXPECT_NEAR(p.CameraRoot->transform().localPosition().y, 0.8f, 0.01f);
  // One notice for each real change: holding the key for many frames must not repeat it.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// With KeepToCrouch off, a press flips the stance and the release does nothing. The touch button
// flips it as well, and its effect is checked right after Fire, with no frame run in between.
TEST_F(ControllerTest, CrouchKeyTogglesWithoutKeepToCrouchAndTheTouchButtonToggles) {
  auto& p = Spawn({0.f, 0.f, -10.f});
  p.KeepToCrouch = false;
  input().PressKey(KeyCode::C);
  input().ReleaseKey(KeyCode::C);
  RunFor(0.2);
  EXPECT_TRUE(p.Crounching) << "one press crouches and releasing keeps it";
  input().PressKey(KeyCode::C);
  input().ReleaseKey(KeyCode::C);
  RunFor(0.2);
  EXPECT_FALSE(p.Crounching);

  zt_MovementInput& record = zt_MovementInput::Of(device);
  record.isMobile = true;
  record.OnCrouch.Fire();
  EXPECT_TRUE(p.Crounching);
  EXPECT_EQ(p.State, PlayerState::Crouching);
  record.OnJump.Fire();
  EXPECT_FALSE(p.m_Jump) << "no jump while crouched";
  record.OnCrouch.Fire();
  EXPECT_EQ(p.State, PlayerState::Idle);
  record.OnJump.Fire();
  EXPECT_TRUE(p.m_Jump);
}

TEST_F(ControllerTest, AJumpRisesToItsHeightAndLandsWithASmallImpact) {
  auto& p = Spawn({0.f, 0.f, 0.f});
  const float ground = Position().y;
  // Landings are counted as a difference, so an impact from the spawn itself is not taken for the
  // jump's.
  const int impactsBefore = smallImpacts;
  input().PressKey(KeyCode::Space);
  input().ReleaseKey(KeyCode::Space);
  float top = ground;
  bool sawJumping = false;
  // Steps frame by frame because the highest point and the jumping state are passed through on the
  // way and would be missed by checking only at the end.
  for (int i = 0; i < 120; ++i) {
    device.Tick(kFrame);
    top = std::max(top, Position().y);
    sawJumping = sawJumping || p.State == PlayerState::Jumping;
  }
  // v^2 / 2g with the world's gravity doubled.
  const float expected = p.m_JumpSpeed * p.m_JumpSpeed / (2.f * 9.81f * p.m_GravityMultiplier);
  EXPECT_NEAR(top - ground, expected, 0.12f);
  EXPECT_TRUE(sawJumping);
  EXPECT_EQ(p.State, PlayerState::Idle);
  EXPECT_FALSE(p.m_Jumping);
  EXPECT_TRUE(p.isGrounded());
  EXPECT_NEAR(Position().y, ground, 0.02f);
  EXPECT_EQ(smallImpacts - impactsBefore, 1);
  EXPECT_EQ(Played(p.m_JumpSound), 1);
  EXPECT_EQ(p.FallDamageCount, 0);
}

// The sound count stands for the number of jumps. The second press comes 0.5 s after the first and
// must be ignored for good, not kept and carried out after landing; the third comes 2.5 s after
// the first and is accepted.
TEST_F(ControllerTest, TwoJumpPressesHalfASecondApartJumpOnce) {
  auto& p = Spawn({0.f, 0.f, 0.f});
  input().PressKey(KeyCode::Space);
  input().ReleaseKey(KeyCode::Space);
  RunFor(0.5);
  input().PressKey(KeyCode::Space);
  input().ReleaseKey(KeyCode::Space);
  RunFor(2.0);
  EXPECT_EQ(Played(p.m_JumpSound), 1);
  input().PressKey(KeyCode::Space);
  input().ReleaseKey(KeyCode::Space);
  RunFor(1.0);
  EXPECT_EQ(Played(p.m_JumpSound), 2) << "later than JumpMinRate a press jumps again";
}

TEST_F(ControllerTest, SlidesAlongAWallItWalksInto) {
  zt_MovementContent::BuildMapWorld(device.scene(), [] {
    zt_MapData map;
    map.Name = "Wall";
    map.Geometry.push_back(Box("Wall", {0.f, 2.f, 3.f}, {30.f, 4.f, 1.f}));  // face at z = 2.5
    return map;
  }());
  // At 45 degrees a walk of 3.5 m/s is about 2.5 m/s along each axis. The wall is reached in about
  // a second, and even three seconds cannot take the player past its end at x = 15.
  auto& p = Spawn({-5.f, 0.f, 0.f}, 45.f);  // facing the wall at 45 degrees
  input().SetAxis("Vertical", 1.f);
  RunFor(3.0);
  const Vec3 at = Position();
  EXPECT_LE(at.z, 2.5f - capsule().radius() + 0.01f) << "never through the wall";
  EXPECT_GT(at.z, 1.8f) << "pressed against it";
  EXPECT_GT(at.x, -5.f + 4.f) << "slid along it";
  EXPECT_TRUE(p.isGrounded());
  EXPECT_EQ(p.State, PlayerState::Walking);
}

// The drops lie on both sides of the safe distance. Damage is the share of the fatal height in
// percent and is not capped: with a fatal distance of 15 m, a 4 m fall gives about 27 and a 20 m
// fall about 133.
TEST_F(ControllerTest, FallDamageOnlyAboveTheSafeDistance) {
  struct Case {
    float drop;  // metres above the floor the player is let go
    bool hurts;
  };
  const Case cases[] = {{1.5f, false}, {2.8f, false}, {4.f, true}, {7.5f, true}, {15.f, true}, {20.f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    auto& p = Spawn({0.f, 0.f, 0.f});
    const std::vector<float>& received = RecordFallDamage(p);
    Teleport({0.f, c.drop, 0.f});
    ASSERT_TRUE(UntilLanded());
    if (c.hurts) {
      // Exactly one report per landing. It is an assertion because the next lines read the first
      // element.
      ASSERT_EQ(received.size(), 1u);
      EXPECT_NEAR(p.LastFallHeight, c.drop, 0.25f);
      EXPECT_NEAR(received[0], p.LastFallHeight / p.DeathFallDistance * 100.f, 1e-3f);
      EXPECT_FLOAT_EQ(p.LastFallDamage, received[0]);
    } else {
      EXPECT_TRUE(received.empty());
      EXPECT_EQ(p.FallDamageCount, 0);
    }
    device.scene().Destroy(p.gameObject());
    RunFor(0.1);
  }
}

TEST_F(ControllerTest, WalkingOffALedgeHurtsFromTheLedgesHeight) {
  zt_MovementContent::BuildMapWorld(device.scene(), [] {
    zt_MapData map;
    map.Name = "Ledge";
    // Centred at 3 m and 6 m tall, the block has its top at 6 m, where the player is put, and its
    // edge 2 m ahead.
    map.Geometry.push_back(Box("Block", {0.f, 3.f, 0.f}, {4.f, 6.f, 4.f}));
    return map;
  }());
  auto& p = Spawn({0.f, 6.f, 0.f});
  input().SetAxis("Vertical", 1.f);
  // The axis is held until the feet are well below the edge, so the player surely walks off and is
  // not stopped on the brink.
  ASSERT_TRUE(RunUntil([&] { return FeetY() < 1.f; }, 5.0));
  input().ClearAxis("Vertical");
  ASSERT_TRUE(RunUntil([&] { return p.isGrounded(); }, 5.0));
  RunFor(0.1);
  ASSERT_EQ(p.FallDamageCount, 1);
  // Measured from where the capsule's round bottom leaves the edge, a little below its top.
  EXPECT_GT(p.LastFallHeight, 5.f);
  EXPECT_LE(p.LastFallHeight, 6.05f);
  EXPECT_NEAR(p.LastFallDamage, p.LastFallHeight / 15.f * 100.f, 1e-3f);
}

// No damage recorder is attached here. A 9 m fall is worth about 60 of 100, so the stored value
// must be above 50 even if the measured height is slightly less than the drop.
TEST_F(ControllerTest, WithoutAHealthHookTheDamageIsLoggedAndKept) {
  auto& p = Spawn({0.f, 0.f, 0.f});
  Teleport({0.f, 9.f, 0.f});
  ASSERT_TRUE(UntilLanded());
  EXPECT_EQ(p.FallDamageCount, 1);
  EXPECT_GT(p.LastFallDamage, 50.f);
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Info, "Fall damage"));
}

TEST_F(ControllerTest, NoFallDamageWhenTheSettingIsOff) {
  auto& p = Spawn({0.f, 0.f, 0.f});
  p.FallDamage = false;
  Teleport({0.f, 9.f, 0.f});
  ASSERT_TRUE(UntilLanded());
  EXPECT_EQ(p.FallDamageCount, 0);
  EXPECT_GE(Played(p.m_LandSound), 2) << "the landing is heard instead";
}

TEST_F(ControllerTest, AJumpPlatformThrowsThePlayerAndItsLandingDoesNotHurt) {
  Pad({0.f, 0.f, 0.f}, 14.f);
  auto& p = Spawn({0.f, 0.f, -4.f});
  const std::vector<float>& received = RecordFallDamage(p);
  input().SetAxis("Vertical", 1.f);
  float top = Position().y;
  // Either flag shows that the pad has thrown the player, so the wait does not depend on which of
  // them is seen first.
  ASSERT_TRUE(RunUntil([&] { return p.hasPlatformJump || p.m_Jumping; }, 3.0));
  // Still walking: over the pad and down beyond it, so it throws once.
  for (int i = 0; i < 240; ++i) {
    device.Tick(kFrame);
    top = std::max(top, Position().y);
  }
  input().ClearAxis("Vertical");
  RunFor(0.2);
  // With gravity doubled this is 196 / 39.24, or about 5 m.
  const float expected = 14.f * 14.f / (2.f * 9.81f * p.m_GravityMultiplier);
  EXPECT_NEAR(top - 1.08f, expected, 0.5f) << "about 5 m up";
  // Shows that the height would be enough for damage on an ordinary fall; without this the empty
  // damage list would prove nothing.
  EXPECT_GT(top - 1.08f, p.SafeFallDistance);
  EXPECT_TRUE(p.isGrounded());
  EXPECT_TRUE(received.empty()) << "a platform's landing never hurts";
  EXPECT_FALSE(p.JumpInmune) << "the immunity is spent on that landing";
  EXPECT_EQ(Played("JumpPlatform"), 1);
}

// Input is given while blocked and then the block is lifted. The axis and the crouch key are still
// held, so walking and crouching begin afterwards without a new press.
TEST_F(ControllerTest, InputIsIgnoredWhileChattingOrWithTheCursorFree) {
  struct Case {
    const char* what;
    bool chatting;
    bool cursorFree;
  };
  const Case cases[] = {{"typing a chat line", true, false}, {"cursor free", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = Spawn({0.f, 0.f, 0.f});
    zt_GameData::Instance()->isChating = c.chatting;
    zt_CursorState::Current().visible = c.cursorFree;
    const Vec3 from = Position();
    input().SetAxis("Vertical", 1.f);
    input().PressKey(KeyCode::Space);
    input().ReleaseKey(KeyCode::Space);
    input().PressKey(KeyCode::C);
    RunFor(1.0);
    EXPECT_LT(Horizontal(Position() - from), 0.01f);
    EXPECT_FALSE(p.m_Jump);
    EXPECT_FALSE(p.Crounching);
    EXPECT_NEAR(Position().y, from.y, 0.02f);

    zt_GameData::Instance()->isChating = false;
    zt_CursorState::Current().visible = false;
    RunFor(1.0);
    // The player is now crouched, so about 2 m/s is the speed to expect, and 1 m in a second is a
    // modest demand.
    EXPECT_GT(Horizontal(Position() - from), 1.f) << "moves again afterwards";
    EXPECT_TRUE(p.Crounching);
    input().ClearAxis("Vertical");
    input().ReleaseKey(KeyCode::C);
    device.scene().Destroy(p.gameObject());
    RunFor(0.1);
  }
}

TEST_F(ControllerTest, ControlStartsWithTheMatchAndEndsWithTheRound) {
  auto& p = Spawn({0.f, 0.f, 0.f});
  // Turned off by hand to get the state before the match, in which held input must not move the
  // player.
  p.isControlable = false;
  input().SetAxis("Vertical", 1.f);
  Vec3 from = Position();
  RunFor(1.0);
  EXPECT_LT(Horizontal(Position() - from), 0.01f) << "before the match starts";
  zt_EventHandler::CallOnMatchStart();
  EXPECT_TRUE(p.isControlable);
  RunFor(1.0);
  EXPECT_GT(Horizontal(Position() - from), 2.f);
  zt_EventHandler::OnRoundEndEvent();
  EXPECT_TRUE(p.Finish);
  // Measured afresh, since the player has walked since the first position was taken. The axis is
  // still held, so only the end of the round can keep the player still.
  from = Position();
  RunFor(1.0);
  EXPECT_LT(Horizontal(Position() - from), 0.01f) << "after the round";
}

TEST_F(ControllerTest, FootstepsPlayWhileWalkingOnTheGround) {
  auto& p = Spawn({0.f, 0.f, -10.f});
  const auto& journal = platform::AudioJournal::Of(device);
  // Taken after the spawn, so sounds made while spawning do not count against the silence of
  // standing still.
  const auto before = journal.total();
  RunFor(1.0);
  EXPECT_EQ(journal.total(), before) << "standing still is silent";
  input().SetAxis("Vertical", 1.f);
  RunFor(3.0);  // about 10 m at 3.5 m/s
  int steps = 0;
  std::string previous;
  for (const auto& s : journal.sounds()) {
    // The journal holds every sound of the device, so only clips whose name begins with the
    // footstep prefix are counted.
    if (s.clip.rfind("Footstep Default", 0) != 0) continue;
    ++steps;
    EXPECT_NE(s.clip, previous) << "never the same clip twice in a row";
    EXPECT_FLOAT_EQ(s.volume, p.FootStepVolume);
    previous = s.clip;
  }
  // Five to eight steps over about 10.5 m means one step every 1.3 to 2.1 m.
  EXPECT_GE(steps, 5);
  EXPECT_LE(steps, 8);
}

}  // namespace
}  // namespace movement_test
