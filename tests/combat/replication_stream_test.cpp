/*
 * Checks the player state's wire format and the smoothing of copies without running a match. The
 * format tests write a sample state, damage or shorten the list of values, and read it back
 * through Read, which returns nothing and fills an error text when it refuses. The interpolation
 * tests call the step functions with fixed times and distances. The last group drives a single
 * transform component by hand: Receive sets its target and Apply moves it there frame by frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "combat/player_sync.h"
#include "platform/core/device.h"

namespace {

using platform::Vec3;
using platform::net::Value;
using platform::net::ValueList;

// The damaged cases below start from this state, so it must be valid itself; otherwise their
// refusals would say nothing about the item they replace.
zt_PlayerSyncState Sample() {
  zt_PlayerSyncState s;
  s.HeadPos = {1.f, 2.f, 3.f};
  s.HeadRot = platform::Euler(10.f, 20.f, 0.f);
  s.State = PlayerState::Running;
  s.Grounded = false;
  s.GunID = 4;
  s.FPState = PlayerFPState::FireAiming;
  s.Velocity = {0.f, -1.f, 5.f};
  return s;
}

TEST(ReplicationStream, WritesTheSevenItemsInTheirWireOrderAndReadsThemBack) {
  platform::NetworkStream out;
  const zt_PlayerSyncState s = Sample();
  s.Write(out);
  ASSERT_EQ(out.Count(), 7u);
  const ValueList& v = out.Values();
  EXPECT_EQ(v[0].AsVec3(), s.HeadPos);
  EXPECT_EQ(v[1].AsQuat(), s.HeadRot);
  // The numbers are spelled out instead of cast from the enum because they are what travels:
  // renumbering PlayerState or PlayerFPState fails here.
  EXPECT_EQ(v[2].AsInt(), 2);   // Running
  EXPECT_EQ(v[3].AsBool(), false);
  EXPECT_EQ(v[4].AsInt(), 4);
  EXPECT_EQ(v[5].AsInt(), 9);   // FireAiming
  EXPECT_EQ(v[6].AsVec3(), s.Velocity);

  platform::NetworkStream in(v);
  std::string error;
  const auto back = zt_PlayerSyncState::Read(in, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, s);
}

// One item to spoil: index is its place among the seven items, and mentions is the part of the
// error text that must name it.
struct BadItem {
  const char* name;
  int index;
  Value value;
  const char* mentions;
};

// A refused state must still use up its seven items, because other components read from the same
// stream after it. If Read stopped at a bad item 2, the next reader would get item 3, the grounded
// flag, in place of its own value.
TEST(ReplicationStream, AMalformedItemIsRefusedByNameAndTheRestOfTheStreamIsNotShifted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Some of these have the right type and fail on the value alone: the NaN position, the zero
  // quaternion and the numbers outside an enum. First-person state 5 lies between valid numbers,
  // so a plain range check would let it through.
  const BadItem cases[] = {
      {"head position of another type", 0, Value(1), "head target position"},
      {"head position not finite", 0, Value(Vec3(nan, 0.f, 0.f)), "head target position"},
      {"zero rotation", 1, Value(platform::Quat(0.f, 0.f, 0.f, 0.f)), "head target rotation"},
      {"state beyond Climbing", 2, Value(6), "movement state"},
      {"negative state", 2, Value(-1), "movement state"},
      {"grounded as an int", 3, Value(1), "grounded"},
      {"gun id as a float", 4, Value(1.5f), "gun identifier"},
      {"first-person state 5 is a gap", 5, Value(5), "first-person state"},
      {"velocity missing", 6, Value(), "velocity"},
  };
  for (const BadItem& c : cases) {
    SCOPED_TRACE(c.name);
    platform::NetworkStream out;
    Sample().Write(out);
    ValueList values = out.Values();
    values[static_cast<std::size_t>(c.index)] = c.value;
    values.push_back(Value("after"));
    platform::NetworkStream in(values);
    std::string error;
    EXPECT_FALSE(zt_PlayerSyncState::Read(in, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(in.ReceiveNext().AsString(), "after");
  }
}

TEST(ReplicationStream, AShortStreamIsRefusedNotReadAsGarbage) {
  // Both items present are valid, so the refusal can come only from the missing third.
  platform::NetworkStream in(ValueList{Value(Vec3(1.f)), Value(platform::Identity())});
  std::string error;
  EXPECT_FALSE(zt_PlayerSyncState::Read(in, error));
  EXPECT_FALSE(error.empty());
}

struct Step {
  const char* name;
  Vec3 from, to;
  float dt;
  Vec3 expected;
};

// The fraction covered is dt times the lerp speed, held between 0 and 1. A sixtieth of a second
// gives 10 / 60, a sixth, so a gap of 1.2 moves 0.2; half a second gives 5, held at 1. The
// long-frame case has a gap of 2, below the teleport distance of 3, so it is the clamp that lands
// it on the target.
TEST(ReplicationInterpolation, PositionStepsAreAFractionOfTheGapOrATeleport) {
  zt_SyncModel model;  // lerp speed 10, teleport beyond 3
  const Step cases[] = {
      {"a sixtieth of a second covers a sixth", {0, 0, 0}, {0, 0, 1.2f}, 1.f / 60.f, {0, 0, 0.2f}},
      {"no time, no move", {1, 0, 0}, {2, 0, 0}, 0.f, {1, 0, 0}},
      {"a long frame lands on the target, never past it", {0, 0, 0}, {0, 0, 2}, 0.5f, {0, 0, 2}},
      {"a negative frame time does not move backwards", {0, 0, 0}, {0, 0, 2}, -1.f, {0, 0, 0}},
      {"a jump beyond the teleport distance is taken at once", {0, 0, 0}, {0, 0, 3.5f}, 1.f / 60.f, {0, 0, 3.5f}},
  };
  for (const Step& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 got = zt_PlayerSync::StepPosition(c.from, c.to, c.dt, model);
    EXPECT_NEAR(glm::length(got - c.expected), 0.f, 1e-5f);
  }
  zt_SyncModel noTeleport;
  // Zero switches teleporting off: a gap of 60 is then covered by a sixth, which is 10, instead of
  // at once.
  noTeleport.TeleportIfDistanceGreaterThan = 0.f;
  EXPECT_NEAR(zt_PlayerSync::StepPosition({0, 0, 0}, {0, 0, 60}, 1.f / 60.f, noTeleport).z, 10.f, 1e-4f);
}

TEST(ReplicationInterpolation, HeadFractionIsClampedToZeroAndOne) {
  zt_SyncModel model;
  // 0.05 seconds at speed 10 gives one half.
  EXPECT_FLOAT_EQ(zt_PlayerSync::HeadFraction(0.05f, model), 0.5f);
  EXPECT_FLOAT_EQ(zt_PlayerSync::HeadFraction(1.f, model), 1.f);
  EXPECT_FLOAT_EQ(zt_PlayerSync::HeadFraction(-0.1f, model), 0.f);
}

class TransformSyncTest : public ::testing::Test {
 protected:
  TransformSyncTest() : scope(device) {
    platform::GameObject& o = device.scene().CreateObject("copy");
    o.transform().SetPosition({5.f, 0.f, 5.f});
    sync = &o.AddComponent<zt_PlayerTransformSync>();
  }
  void Receive(const ValueList& values) {
    platform::NetworkStream in(values);
    sync->OnSerializeView(in, platform::StreamInfo{});
  }
  platform::Device device;
  // Keeps the device current while a test runs. It must stay declared after device, so that it is
  // built later and destroyed first.
  platform::Device::Scope scope;
  zt_PlayerTransformSync* sync = nullptr;
};

// Before the first update there is no target. Starting away from the origin makes a pull towards a
// zeroed target visible.
TEST_F(TransformSyncTest, ACopyThatHasReceivedNothingStaysWhereItWasMade) {
  for (int i = 0; i < 30; ++i) sync->Apply(1.f / 60.f);
  EXPECT_EQ(sync->transform().position(), Vec3(5.f, 0.f, 5.f));
}

TEST_F(TransformSyncTest, ABrokenPoseIsIgnoredAndTheLastGoodOneStaysTheTarget) {
  Receive({Value(Vec3(5.f, 0.f, 6.f)), Value(platform::Euler(0.f, 90.f, 0.f))});
  Receive({Value(Vec3(std::numeric_limits<float>::infinity(), 0.f, 0.f)), Value(platform::Identity())});
  Receive({Value("nonsense")});
  EXPECT_EQ(sync->UpdatesReceived, 1);
  EXPECT_EQ(sync->UpdatesRefused, 2);
  EXPECT_TRUE(device.log().Contains("is not a finite position and rotation"));
  // Two seconds of frames, enough to close the gap of one unit and the quarter turn left by the
  // one accepted pose.
  for (int i = 0; i < 120; ++i) sync->Apply(1.f / 60.f);
  EXPECT_NEAR(glm::length(sync->transform().position() - Vec3(5.f, 0.f, 6.f)), 0.f, 1e-3f);
  EXPECT_NEAR(platform::Angle(sync->transform().rotation(), platform::Euler(0.f, 90.f, 0.f)), 0.f, 0.1f);
}

TEST_F(TransformSyncTest, TheOwnerWritesLocalPositionThenLocalRotation) {
  sync->transform().SetRotation(platform::Euler(0.f, 45.f, 0.f));
  platform::NetworkStream out;
  sync->OnSerializeView(out, platform::StreamInfo{});
  ASSERT_EQ(out.Count(), 2u);
  // The object has no parent, so its local position equals the world position it was given.
  EXPECT_EQ(out.Values()[0].AsVec3(), Vec3(5.f, 0.f, 5.f));
  EXPECT_NEAR(platform::Angle(out.Values()[1].AsQuat(), platform::Euler(0.f, 45.f, 0.f)), 0.f, 1e-3f);
}

}  // namespace
