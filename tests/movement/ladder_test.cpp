/*
 * Drives a player onto, along and off a ladder with injected input, frame by frame, and checks the
 * player's state together with the ladder's own. The constructor builds block and ladder; a test
 * then spawns the player, sets the axis and ticks until a condition holds or a time limit runs
 * out. Entering the ladder starts a carry, so tests wait for both MoveToStarted and HasPending to
 * clear before they measure climbing. The last test spawns no player and looks only at where
 * triggers and points lie.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "movement_fixture.h"

namespace movement_test {
namespace {

using platform::KeyCode;
using platform::Vec3;

// A block 4.5 high whose south face is at z = 0.5, a ladder at its foot facing it (north, yaw 0),
// the player a few steps south of it.
class LadderTest : public MovementTest {
 protected:
  static constexpr float kRoof = 4.5f;

  LadderTest() {
    // Centred at half its height, the block spans y from 0 to 4.5; 10 deep around z = 5.5, it
    // begins at z = 0.5.
    Room({Box("Block", {0.f, kRoof * 0.5f, 5.5f}, {6.f, kRoof, 10.f})});
    ladder = &Ladder({0.f, 0.f, 0.f}, 0.f, kRoof);
  }

  // Walks north into the ladder's foot and climbs while forward is held.
  void WalkIntoTheLadder() {
    Spawn({0.f, 0.f, -3.f});
    // Still held on return, so the climb goes on until the caller clears or reverses the axis.
    input().SetAxis("Vertical", 1.f);
    ASSERT_TRUE(RunUntil([&] { return player->isClimbing; }, 3.0));
  }

  zt_Ladder* ladder = nullptr;
};

TEST_F(LadderTest, ClimbsUpAndLeavesOntoTheTop) {
  WalkIntoTheLadder();
  auto& p = *player;
  EXPECT_EQ(p.State, PlayerState::Climbing);
  EXPECT_EQ(static_cast<int>(p.State), 5);
  EXPECT_EQ(p.m_Ladder.get(), ladder);
  EXPECT_EQ(ladder->InsertionPoint.get(), ladder->BottomCollider.get());

  float highest = Position().y;
  // Spawn's landing may already have been counted, so only the increase from here is checked.
  const int impactsBefore = smallImpacts;
  ASSERT_TRUE(RunUntil([&] {
    highest = std::max(highest, Position().y);
    return !p.isClimbing && !p.MoveToStarted;
  }, 12.0));
  EXPECT_FALSE(ladder->CanUse()) << "not usable right after leaving it at the top";
  input().ClearAxis("Vertical");
  RunFor(0.5);
  EXPECT_NEAR(FeetY(), kRoof, 0.15f) << "standing on the top";
  EXPECT_GT(Position().z, 0.5f) << "past the ladder, over the block";
  EXPECT_TRUE(p.isGrounded());
  EXPECT_EQ(p.State, PlayerState::Idle);
  EXPECT_FALSE(ladder->HasPending);
  EXPECT_GE(smallImpacts - impactsBefore, 1) << "the move onto the top ends with a bump";
  EXPECT_EQ(p.FallDamageCount, 0);
  RunFor(1.5);
  EXPECT_TRUE(ladder->CanUse());
}

TEST_F(LadderTest, ClimbingSpeedIsTheClimbSpeed) {
  WalkIntoTheLadder();
  ASSERT_TRUE(RunUntil([&] { return !player->MoveToStarted && !ladder->HasPending; }, 3.0));
  RunFor(0.2);
  const float from = Position().y;
  RunFor(0.8);
  // RunFor(0.8) comes to 48 frames of 1/60 s, exactly the 0.8 s divided by here.
  EXPECT_NEAR((Position().y - from) / 0.8f, player->m_ClimbSpeed, 0.1f);
  EXPECT_LT(Position().z, 0.5f - 0.5f + 0.01f) << "in front of the rungs";
}

TEST_F(LadderTest, ClimbsDownFromTheTopAndStopsAtTheFoot) {
  Spawn({0.f, kRoof, 3.f});
  auto& p = *player;
  p.transform().SetRotation(platform::Euler(0.f, 180.f, 0.f));  // facing the ladder's top
  input().SetAxis("Vertical", 1.f);
  ASSERT_TRUE(RunUntil([&] { return p.isClimbing; }, 4.0));
  EXPECT_EQ(ladder->InsertionPoint.get(), ladder->TopCollider.get());
  // Index 1 is the middle point: entry from above carries the player down to it, past the top
  // trigger.
  EXPECT_EQ(ladder->CurrentPoint, 1);
  ASSERT_TRUE(RunUntil([&] { return !p.MoveToStarted && !ladder->HasPending; }, 3.0));
  EXPECT_LT(FeetY(), kRoof - 1.f) << "carried down to the middle";
  input().SetAxis("Vertical", -1.f);  // down the ladder
  ASSERT_TRUE(RunUntil([&] { return !p.isClimbing; }, 8.0));
  EXPECT_EQ(p.State, PlayerState::Idle);
  input().ClearAxis("Vertical");
  ASSERT_TRUE(UntilLanded());
  EXPECT_NEAR(FeetY(), 0.f, 0.15f);
  EXPECT_EQ(p.FallDamageCount, 0) << "a ladder is no fall";
}

TEST_F(LadderTest, AJumpLeavesTheLadderAwayFromTheWall) {
  WalkIntoTheLadder();
  auto& p = *player;
  ASSERT_TRUE(RunUntil([&] { return !p.MoveToStarted && !ladder->HasPending; }, 3.0));
  RunFor(1.0);
  // With no axis held, the push away from the wall can come only from the jump.
  input().ClearAxis("Vertical");
  const Vec3 before = Position();
  input().PressKey(KeyCode::Space);
  input().ReleaseKey(KeyCode::Space);
  RunFor(0.1);
  EXPECT_FALSE(p.isClimbing);
  EXPECT_NE(p.State, PlayerState::Climbing);
  EXPECT_TRUE(p.m_Jumping);
  EXPECT_LT(Position().z, before.z - 0.3f) << "pushed back, away from the ladder";
  EXPECT_GT(Position().y, before.y);
  EXPECT_FALSE(ladder->CanUse());
  ASSERT_TRUE(UntilLanded());
  EXPECT_FALSE(p.isClimbing) << "not taken back by the ladder on the way down";
}

TEST_F(LadderTest, TheTriggersAreNamedAndStayApart) {
  ASSERT_TRUE(ladder->TopCollider);
  ASSERT_TRUE(ladder->BottomCollider);
  EXPECT_EQ(ladder->TopCollider->gameObject().name(), "TopTrigger");
  EXPECT_EQ(ladder->BottomCollider->gameObject().name(), "BottomTrigger");
  // Each point keeps a standing capsule out of both triggers, or a carry would count as an entry.
  for (float h : {2.5f, 4.5f, 10.5f}) {
    zt_Ladder& l = Ladder({10.f, 0.f, 0.f}, 90.f, h);
    const auto top = l.TopCollider->bounds();
    const auto bottom = l.BottomCollider->bounds();
    const float middle = l.Points[1]->transform().position().y;
    // A player's origin is 1 above its feet, so a capsule at the middle point reaches from middle
    // - 1 to middle + 1.
    EXPECT_GT(middle - 1.f, bottom.max.y) << h;
    EXPECT_LT(middle + 1.f, top.min.y) << h;
    EXPECT_GT(l.Points[2]->transform().position().y - 1.f, h) << h;
    // Removed so that the next height can be built on the same spot.
    device.scene().Destroy(l.gameObject());
    RunFor(0.05);
  }
}

}  // namespace
}  // namespace movement_test
