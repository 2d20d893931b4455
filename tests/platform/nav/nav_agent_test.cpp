/*
 * Checks agents that walk over a navigation mesh: planning, motion, stopping, warping, and what
 * happens when the mesh or the agent changes underneath. The fixture builds a floor with a wall,
 * spawns agents and advances one device in frames of a thirtieth of a second; a frame moves an
 * agent along its path and normally writes the result to its transform. Many tests send an agent
 * across the wall, where the straight line is 10 units and the way round is longer than 15. The
 * last tests compare separate devices, for independence and for repeatable motion.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "nav_fixtures.h"
#include "platform/core/device.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_world.h"

namespace platform::test {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr float kDt = static_cast<float>(kFrame);

// Leaves height out: the agent is placed on the mesh surface, which need not match the y a test
// asks for.
float Horizontal(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

class NavAgentTest : public ::testing::Test {
 protected:
  // The mesh comes first so that a spawned agent stands on it at once and can take a destination
  // without a frame in between.
  void SetUp() override { NavigationWorld::Of(device).Build(FloorWithWall()); }

  NavMeshAgent& Spawn(const Vec3& at, Device& on) {
    return on.Run([&]() -> NavMeshAgent& {
      GameObject& object = on.scene().CreateObject("bot");
      // Placed before the agent component is added; a later move would only be picked up by the
      // next frame.
      object.transform().SetPosition(at);
      return object.AddComponent<NavMeshAgent>();
    });
  }
  NavMeshAgent& Spawn(const Vec3& at) { return Spawn(at, device); }
  // Passes on the agent's answer, which is false when the target is refused and the old path
  // stays.
  bool SetDestination(NavMeshAgent& agent, const Vec3& to) { return device.Run([&] { return agent.SetDestination(to); }); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) device.Tick(kFrame);
  }
  // Runs frames until the agent stands still with its path done, at most `limit` frames.
  int RunToArrival(NavMeshAgent& agent, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      device.Tick(kFrame);
      // Distance alone is not enough: the agent can be within reach of the stopping point and
      // still be moving.
      if (agent.remainingDistance() <= agent.stoppingDistance() + 0.01f && glm::length(agent.velocity()) == 0.f) return i;
    }
    return -1;
  }

  Device device{DeviceOptions{.name = "nav"}};
};

TEST_F(NavAgentTest, WalksAroundTheWallAndStopsWithinStoppingDistance) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  agent.SetStoppingDistance(0.5f);
  const Vec3 goal{5.f, 0.f, 0.f};
  ASSERT_TRUE(SetDestination(agent, goal));
  EXPECT_TRUE(agent.hasPath());
  EXPECT_FALSE(agent.pathPending());
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::PathComplete);
  EXPECT_GT(agent.remainingDistance(), 15.f);
  EXPECT_LT(Horizontal(agent.destination(), goal), 0.05f);

  Transform& t = agent.transform();
  float lastRemaining = agent.remainingDistance();
  Vec3 last = t.position();
  bool arrived = false;
  for (int frame = 0; frame < 600 && !arrived; ++frame) {
    device.Tick(kFrame);
    const Vec3 now = t.position();
    // Checks the whole step and not just the end point, since a step could jump from one side of
    // the wall to the other.
    ASSERT_FALSE(SegmentCrossesWall(last, now)) << "frame " << frame;
    ASSERT_LE(Horizontal(last, now), agent.speed() * kDt + 1e-4f) << "frame " << frame;
    ASSERT_LE(agent.remainingDistance(), lastRemaining + 1e-4f) << "frame " << frame;
    EXPECT_EQ(now, agent.nextPosition());
    lastRemaining = agent.remainingDistance();
    last = now;
    arrived = agent.remainingDistance() <= agent.stoppingDistance() + 1e-3f;
  }
  ASSERT_TRUE(arrived);
  EXPECT_LE(Horizontal(t.position(), goal), 0.5f + 0.01f);
  // Together with the line above this pins the resting place to between 0.4 and 0.51 from the
  // goal.
  EXPECT_GT(Horizontal(t.position(), goal), 0.4f) << "it stops at the stopping distance, not at the goal";

  const Vec3 stoppedAt = t.position();
  Frames(10);
  EXPECT_EQ(t.position(), stoppedAt);
  EXPECT_EQ(agent.velocity(), Vec3(0.f));
  EXPECT_TRUE(agent.hasPath()) << "arrival keeps the path; ResetPath drops it";
  device.Run([&] { agent.ResetPath(); });
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.f);
  EXPECT_EQ(agent.destination(), agent.nextPosition());
}

TEST_F(NavAgentTest, StopsAtTheStoppingDistanceWithOrWithoutBraking) {
  struct Case {
    bool braking;
    float stop;
  };
  // With a stopping distance of 2 and a goal at x 8 the agent must rest near x 6, within 0.01.
  // Without braking a frame's full step could carry it past that point, so the last step has to be
  // cut short.
  for (const Case c : {Case{true, 0.f}, Case{true, 2.f}, Case{false, 0.f}, Case{false, 0.5f}, Case{false, 2.f}}) {
    SCOPED_TRACE(testing::Message() << "braking " << c.braking << ", stop " << c.stop);
    NavMeshAgent& agent = Spawn({-8.f, 0.f, -8.f});
    agent.SetAutoBraking(c.braking);
    agent.SetStoppingDistance(c.stop);
    const Vec3 goal{8.f, 0.f, -8.f};
    ASSERT_TRUE(SetDestination(agent, goal));
    ASSERT_GE(RunToArrival(agent), 0);
    EXPECT_NEAR(Horizontal(agent.transform().position(), goal), c.stop, 0.01f) << "no overshoot past the stopping point";
    device.Run([&] { device.scene().Destroy(agent.gameObject()); });
    Frames(1);
  }
}

TEST_F(NavAgentTest, SpeedAndAccelerationShapeTheMotion) {
  NavMeshAgent& agent = Spawn({-8.f, 0.f, -8.f});
  agent.SetSpeed(4.f);
  agent.SetAcceleration(8.f);
  ASSERT_TRUE(SetDestination(agent, {8.f, 0.f, -8.f}));  // straight along the open side
  std::vector<float> speeds;
  // 180 frames are 6 seconds. The 16 units take about 4 at top speed, which leaves time to speed
  // up, brake and stand still before the last sample.
  for (int i = 0; i < 180; ++i) {
    device.Tick(kFrame);
    speeds.push_back(glm::length(agent.velocity()));
  }
  EXPECT_NEAR(speeds[0], 8.f * kDt, 0.01f) << "one frame of acceleration from rest";
  // Reaching 4 at 8 per second takes 0.5 s, or 15 frames; sample 30 is well past that.
  EXPECT_NEAR(speeds[30], 4.f, 0.01f) << "top speed after half a second";
  EXPECT_EQ(speeds.back(), 0.f) << "arrived";
  for (std::size_t i = 1; i < speeds.size(); ++i) EXPECT_LE(speeds[i], 4.f + 1e-3f);
  // Auto-braking slows the approach instead of stopping dead from full speed.
  int slowing = 0;
  // Adds 1 for each sample between standstill and 3.5. It starts at 31, after top speed was
  // reached, so that the frames of speeding up at the start are not counted as braking.
  for (std::size_t i = 31; i < speeds.size(); ++i) slowing += speeds[i] > 0.f && speeds[i] < 3.5f;
  EXPECT_GT(slowing, 2);
}

TEST_F(NavAgentTest, FacesWhereItWalksWhenAsked) {
  NavMeshAgent& a = Spawn({-8.f, 0.f, -8.f});
  NavMeshAgent& b = Spawn({-8.f, 0.f, 8.f});
  b.SetUpdateRotation(false);
  ASSERT_TRUE(SetDestination(a, {8.f, 0.f, -8.f}));
  ASSERT_TRUE(SetDestination(b, {8.f, 0.f, 8.f}));
  Frames(30);
  EXPECT_LT(Angle(a.transform().forward(), kRight), 1.f) << "turned toward +x";
  EXPECT_LT(Angle(b.transform().forward(), kForward), 1e-3f) << "kept its heading";
  Frames(1);
  // The turn rate bounds a reversal.
  ASSERT_TRUE(SetDestination(a, {-8.f, 0.f, -8.f}));
  for (int i = 0; i < 5; ++i) {
    const Quat before = a.transform().rotation();
    device.Tick(kFrame);
    EXPECT_LE(Angle(before, a.transform().rotation()), a.angularSpeed() * kDt + 0.1f);
  }
}

TEST_F(NavAgentTest, StopHoldsItAndResumeCarriesOn) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  ASSERT_TRUE(SetDestination(agent, {5.f, 0.f, 0.f}));
  Frames(20);
  device.Run([&] { agent.Stop(); });
  EXPECT_TRUE(agent.isStopped());
  EXPECT_EQ(agent.velocity(), Vec3(0.f));
  const Vec3 held = agent.transform().position();
  const float remaining = agent.remainingDistance();
  Frames(30);
  EXPECT_EQ(agent.transform().position(), held);
  EXPECT_EQ(agent.remainingDistance(), remaining);
  EXPECT_TRUE(agent.hasPath());
  device.Run([&] { agent.Resume(); });
  Frames(1);
  EXPECT_GT(Horizontal(agent.transform().position(), held), 0.f);
  EXPECT_GE(RunToArrival(agent), 0);
  EXPECT_LT(Horizontal(agent.transform().position(), {5.f, 0.f, 0.f}), 0.05f);
}

TEST_F(NavAgentTest, NewDestinationReplans) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  ASSERT_TRUE(SetDestination(agent, {5.f, 0.f, 0.f}));
  Frames(15);
  ASSERT_TRUE(SetDestination(agent, {-5.f, 0.f, 8.f}));
  // The new goal is 8 from the spawn point, so a value under 9 fits the new plan and not the way
  // round the wall; it is read before any further frame.
  EXPECT_LT(agent.remainingDistance(), 9.f);
  EXPECT_GE(RunToArrival(agent), 0);
  EXPECT_LT(Horizontal(agent.transform().position(), {-5.f, 0.f, 8.f}), 0.05f);
}

// The corners ahead are kept between frames while nothing changes; each kind of change must show
// in them at once, also while the agent stands still.
TEST_F(NavAgentTest, CornersFollowEveryChangeOfThePath) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  ASSERT_TRUE(SetDestination(agent, {5.f, 0.f, 0.f}));
  agent.Stop();
  Frames(3);
  const std::vector<Vec3> around = agent.pathCorners();
  ASSERT_GE(around.size(), 3u) << "around the wall";
  EXPECT_EQ(agent.pathCorners(), around) << "standing still";

  ASSERT_TRUE(SetDestination(agent, {-5.f, 0.f, 6.f}));
  ASSERT_EQ(agent.pathCorners().size(), 2u) << "a straight walk";
  EXPECT_LT(Horizontal(agent.pathCorners().back(), {-5.f, 0.f, 6.f}), 0.05f);

  ASSERT_TRUE(device.Run([&] { return agent.Warp({-2.f, 0.f, 6.f}); }));
  EXPECT_LT(Horizontal(agent.pathCorners().front(), {-2.f, 0.f, 6.f}), 0.05f);
  // From x -2 to the goal at x -5 is 3 units; the move below to x -4 leaves 1.
  EXPECT_NEAR(agent.remainingDistance(), 3.f, 0.1f);

  agent.transform().SetPosition({-4.f, 0.f, 6.f});  // moved from outside
  // A transform set from outside is noticed in the next frame, unlike a warp, which shows at once.
  Frames(1);
  EXPECT_NEAR(agent.remainingDistance(), 1.f, 0.1f);
  EXPECT_LT(Horizontal(agent.pathCorners().front(), {-4.f, 0.f, 6.f}), 0.05f);

  agent.Resume();
  Frames(3);
  const Vec3 walked = agent.transform().position();
  EXPECT_LT(walked.x, -4.05f) << "walking on";
  EXPECT_LT(Horizontal(agent.pathCorners().front(), walked), 1e-3f);
  EXPECT_NEAR(agent.remainingDistance(), Horizontal(walked, {-5.f, 0.f, 6.f}), 0.05f);

  device.Run([&] { agent.ResetPath(); });
  EXPECT_TRUE(agent.pathCorners().empty());
}

// Walking on, the agent keeps the corners it has not passed instead of finding them every frame:
// they must stay those a fresh plan from where it stands gives, also once it has turned a corner.
TEST_F(NavAgentTest, CornersKeptWhileWalkingAreThoseOfAFreshPlan) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  const Vec3 goal{5.f, 0.f, 0.f};
  ASSERT_TRUE(SetDestination(agent, goal));
  const std::size_t aroundTheWall = agent.pathCorners().size();
  ASSERT_GE(aroundTheWall, 3u);
  bool turned = false;
  for (int frame = 0; frame < 240 && agent.remainingDistance() > 0.5f; ++frame) {
    Frames(1);
    const std::vector<Vec3> kept = agent.pathCorners();
    // Serves as the reference: the same goal planned anew from the agent's present position.
    const std::vector<Vec3> fresh = NavigationWorld::Of(device).CalculatePath(agent.transform().position(), goal).corners;
    ASSERT_EQ(kept.size(), fresh.size()) << "frame " << frame;
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_LT(glm::length(kept[i] - fresh[i]), 0.01f) << "frame " << frame << " corner " << i;
    // Fewer corners than at the start mean one has been passed. Without this check the loop could
    // succeed on the first leg alone and never test what happens after a turn.
    turned = turned || kept.size() < aroundTheWall;
  }
  EXPECT_TRUE(turned) << "never passed a corner";
}

// Sent back to where it was going just before, the agent takes that path up again from where it
// stands: the same corners as a fresh plan, and it gets there.
TEST_F(NavAgentTest, SentBackToTheEarlierDestinationTakesUpItsPath) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  const Vec3 around{5.f, 0.f, 0.f}, straight{-5.f, 0.f, 6.f};
  ASSERT_TRUE(SetDestination(agent, around));
  Frames(5);
  // The path to the first goal is put aside, not dropped, when the second is accepted.
  ASSERT_TRUE(SetDestination(agent, straight));
  ASSERT_TRUE(agent.hasEarlierPath());
  EXPECT_EQ(agent.earlierDestination(), around);
  Frames(2);
  ASSERT_TRUE(SetDestination(agent, around));
  EXPECT_EQ(agent.requestedDestination(), around);
  EXPECT_EQ(agent.earlierDestination(), straight);
  const std::vector<Vec3> taken = agent.pathCorners();
  const std::vector<Vec3> fresh = NavigationWorld::Of(device).CalculatePath(agent.transform().position(), around).corners;
  ASSERT_EQ(taken.size(), fresh.size());
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_LT(glm::length(taken[i] - fresh[i]), 0.01f) << "corner " << i;
  EXPECT_GE(RunToArrival(agent), 0);
  EXPECT_LT(Horizontal(agent.transform().position(), around), 0.05f);
}

// What makes the earlier path's polygons stale forgets it.
TEST_F(NavAgentTest, EarlierPathForgottenWhenItCannotHold) {
  // Each case gives a name for failure messages and an action that invalidates stored path data:
  // an explicit reset, a jump to another place, or a rebuilt mesh. The last one works on the
  // device and ignores the agent it is handed.
  const std::vector<std::pair<const char*, std::function<void(NavMeshAgent&)>>> cases = {
      {"reset", [](NavMeshAgent& a) { a.ResetPath(); }},
      {"warp", [](NavMeshAgent& a) { a.Warp({-4.f, 0.f, 1.f}); }},
      {"new mesh", [this](NavMeshAgent&) { NavigationWorld::Of(device).Build(FloorWithWall()); }},
  };
  for (const auto& [what, forget] : cases) {
    NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
    ASSERT_TRUE(SetDestination(agent, {5.f, 0.f, 0.f}));
    ASSERT_TRUE(SetDestination(agent, {-5.f, 0.f, 6.f}));
    ASSERT_TRUE(agent.hasEarlierPath()) << what;
    device.Run([&] { forget(agent); });
    Frames(1);
    EXPECT_FALSE(agent.hasEarlierPath()) << what;
  }
}

TEST_F(NavAgentTest, DestinationOffTheSurface) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  ASSERT_TRUE(SetDestination(agent, {-5.f, 0.f, 5.f}));
  // Nothing of the mesh near it: refused, and the current path stays.
  EXPECT_FALSE(SetDestination(agent, {60.f, 0.f, 0.f}));
  EXPECT_TRUE(agent.hasPath());
  EXPECT_LT(Horizontal(agent.destination(), {-5.f, 0.f, 5.f}), 0.05f);
  // Inside the wall: the agent walks to the nearest point it can stand on.
  ASSERT_TRUE(SetDestination(agent, {-0.2f, 1.f, 2.f}));
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::PathPartial);
  EXPECT_GE(RunToArrival(agent), 0);
  EXPECT_NEAR(agent.transform().position().x, -kSurfaceFromWall, kEdgeTolerance);
  EXPECT_NEAR(agent.transform().position().z, 2.f, 0.25f);
}

TEST_F(NavAgentTest, WarpMovesAtOnceAndReplans) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  ASSERT_TRUE(SetDestination(agent, {5.f, 0.f, 0.f}));
  const float before = agent.remainingDistance();
  // The height of 0.3 is not kept: the agent is set down on the mesh. From z 4 the goal at z 0 is
  // 4 away, hence the bound of 4.5 below.
  ASSERT_TRUE(device.Run([&] { return agent.Warp({5.f, 0.3f, 4.f}); }));
  EXPECT_LT(Horizontal(agent.transform().position(), {5.f, 0.f, 4.f}), 0.05f);
  EXPECT_NEAR(agent.transform().position().y, 0.f, 0.2f) << "put on the surface";
  EXPECT_LT(agent.remainingDistance(), 4.5f);
  EXPECT_LT(agent.remainingDistance(), before);
  EXPECT_EQ(agent.velocity(), Vec3(0.f));

  const Vec3 at = agent.transform().position();
  // No mesh lies near this point, so the warp fails and changes nothing; the path survives too, as
  // the walk to arrival below shows.
  EXPECT_FALSE(device.Run([&] { return agent.Warp({40.f, 0.f, 0.f}); }));
  EXPECT_EQ(agent.transform().position(), at);
  EXPECT_GE(RunToArrival(agent), 0);
  EXPECT_LT(Horizontal(agent.transform().position(), {5.f, 0.f, 0.f}), 0.05f);
}

TEST_F(NavAgentTest, FollowsTheTransformWhenMovedFromOutside) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  ASSERT_TRUE(SetDestination(agent, {-5.f, 0.f, 8.f}));
  Frames(5);
  // A teleport to the wall's far side, as a streamed pose would do.
  device.Run([&] { agent.transform().SetPosition({5.f, 0.f, 0.f}); });
  Frames(1);
  EXPECT_LT(Horizontal(agent.nextPosition(), {5.f, 0.f, 0.f}), 0.05f);
  // The direct line is the root of 10 squared plus 8 squared, about 12.8, so the path must be
  // longer than about 13.1.
  EXPECT_GT(agent.remainingDistance(), Horizontal({5.f, 0.f, 0.f}, {-5.f, 0.f, 8.f}) + 0.3f) << "the way back goes round the wall";
  EXPECT_GE(RunToArrival(agent), 0);
  EXPECT_LT(Horizontal(agent.transform().position(), {-5.f, 0.f, 8.f}), 0.05f);
}

TEST_F(NavAgentTest, WithoutUpdatePositionOnlyTheSimulationMoves) {
  NavMeshAgent& agent = Spawn({-8.f, 0.f, -8.f});
  agent.SetUpdatePosition(false);
  const Vec3 start = agent.transform().position();
  ASSERT_TRUE(SetDestination(agent, {8.f, 0.f, -8.f}));
  // With position updates off, nextPosition runs ahead of the transform, and the gap must not be
  // mistaken for an outside move that pulls the agent back.
  Frames(20);
  EXPECT_EQ(agent.transform().position(), start);
  EXPECT_GT(agent.nextPosition().x, start.x + 1.f);
}

TEST_F(NavAgentTest, DisabledOrDestroyedAgentStopsMoving) {
  NavMeshAgent& byObject = Spawn({-5.f, 0.f, -3.f});
  NavMeshAgent& byComponent = Spawn({-5.f, 0.f, 3.f});
  NavMeshAgent& destroyed = Spawn({-5.f, 0.f, 0.f});
  for (NavMeshAgent* a : {&byObject, &byComponent, &destroyed}) ASSERT_TRUE(SetDestination(*a, {5.f, 0.f, a->transform().position().z}));
  Frames(10);
  GameObject& object = byObject.gameObject();
  const Vec3 objectAt = object.transform().position();
  const Vec3 componentAt = byComponent.transform().position();
  // A reference that turns empty when its object is destroyed; the plain reference to that agent
  // may not be used after the destruction.
  Ref<GameObject> gone(destroyed.gameObject());
  device.Run([&] {
    object.SetActive(false);
    byComponent.SetEnabled(false);
    device.scene().Destroy(destroyed.gameObject());
  });
  Frames(30);
  EXPECT_EQ(object.transform().position(), objectAt);
  EXPECT_EQ(byComponent.transform().position(), componentAt);
  EXPECT_FALSE(gone);
  for (NavMeshAgent* a : {&byObject, &byComponent}) {
    EXPECT_EQ(a->velocity(), Vec3(0.f));
    EXPECT_FALSE(a->hasPath()) << "disabling drops the path";
  }
  // Enabled again, it stands where it was and takes new orders.
  device.Run([&] { byComponent.SetEnabled(true); });
  EXPECT_TRUE(byComponent.isOnNavMesh());
  EXPECT_EQ(byComponent.transform().position(), componentAt);
  ASSERT_TRUE(SetDestination(byComponent, {-5.f, 0.f, 8.f}));
  EXPECT_GE(RunToArrival(byComponent), 0);
}

TEST_F(NavAgentTest, MeshReplacedOrClearedUnderTheAgent) {
  NavMeshAgent& agent = Spawn({-5.f, 0.f, 0.f});
  ASSERT_TRUE(SetDestination(agent, {5.f, 0.f, 0.f}));
  Frames(5);
  // The wall comes down: the agent keeps its destination and now walks straight.
  NavigationWorld::Of(device).Build(Floor());
  Frames(1);
  EXPECT_TRUE(agent.hasPath());
  EXPECT_NEAR(agent.remainingDistance(), Horizontal(agent.nextPosition(), {5.f, 0.f, 0.f}), 0.05f);
  NavigationWorld::Of(device).Clear();
  const Vec3 at = agent.transform().position();
  Frames(5);
  EXPECT_EQ(agent.transform().position(), at);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.hasPath());
  EXPECT_FALSE(SetDestination(agent, {5.f, 0.f, 0.f}));
}

TEST_F(NavAgentTest, FailedBuildKeepsTheCurrentMesh) {
  auto& world = NavigationWorld::Of(device);
  const auto generation = world.generation();
  // An empty input cannot be built and throws. The old mesh has to stay in use, so it may only be
  // replaced once a build has succeeded.
  EXPECT_THROW(world.Build(NavMeshBuildInput{}), NavMeshError);
  EXPECT_TRUE(world.hasMesh());
  EXPECT_EQ(world.generation(), generation);
  EXPECT_EQ(world.CalculatePath({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f}).status, NavPathStatus::PathComplete);
}

TEST_F(NavAgentTest, AgentPlacedOffTheSurfaceJoinsItWhenMovedOnto) {
  NavMeshAgent& agent = Spawn({0.f, 5.f, 30.f});
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(SetDestination(agent, {5.f, 0.f, 0.f}));
  Frames(2);
  EXPECT_EQ(agent.transform().position(), Vec3(0.f, 5.f, 30.f)) << "left alone off the surface";
  // Moving the transform onto the floor is enough: the agent joins the mesh in the next frame
  // without being added again.
  device.Run([&] { agent.transform().SetPosition({-5.f, 0.f, 0.f}); });
  Frames(1);
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_TRUE(SetDestination(agent, {5.f, 0.f, 0.f}));
}

TEST(NavDevicesTest, EachDeviceHasItsOwnNavigationWorld) {
  Device walled{DeviceOptions{.name = "walled"}}, open{DeviceOptions{.name = "open"}}, bare{DeviceOptions{.name = "bare"}};
  NavigationWorld::Of(walled).Build(FloorWithWall());
  NavigationWorld::Of(open).Build(Floor());
  EXPECT_EQ(walled.Find<NavigationWorld>(), &NavigationWorld::Of(walled));
  EXPECT_NE(walled.Find<NavigationWorld>(), open.Find<NavigationWorld>());
  EXPECT_EQ(bare.Find<NavigationWorld>(), nullptr);

  const auto spawn = [](Device& d) -> NavMeshAgent& {
    return d.Run([&]() -> NavMeshAgent& {
      GameObject& o = d.scene().CreateObject("bot");
      o.transform().SetPosition({-5.f, 0.f, 0.f});
      return o.AddComponent<NavMeshAgent>();
    });
  };
  NavMeshAgent& a = spawn(walled);
  NavMeshAgent& b = spawn(open);
  NavMeshAgent& c = spawn(bare);
  const Vec3 goal{5.f, 0.f, 0.f};
  EXPECT_TRUE(walled.Run([&] { return a.SetDestination(goal); }));
  EXPECT_TRUE(open.Run([&] { return b.SetDestination(goal); }));
  EXPECT_FALSE(bare.Run([&] { return c.SetDestination(goal); }));
  EXPECT_FALSE(c.isOnNavMesh());
  EXPECT_GT(a.remainingDistance(), 15.f);
  EXPECT_NEAR(b.remainingDistance(), 10.f, 0.05f);
  // The devices are ticked in turn, so state shared between them by mistake would show in the
  // positions below.
  for (int i = 0; i < 30; ++i) {
    walled.Tick(kFrame);
    open.Tick(kFrame);
    bare.Tick(kFrame);
  }
  EXPECT_GT(std::abs(a.transform().position().z), 1.f) << "heading round the wall";
  EXPECT_NEAR(b.transform().position().z, 0.f, 0.01f) << "straight across";
  EXPECT_EQ(c.transform().position(), Vec3(-5.f, 0.f, 0.f));
}

TEST(NavDeterminismTest, SameInputsGiveTheSameMotion) {
  // Sets up a new device, mesh and agents for each call, so the second run does not start from
  // what the first left behind.
  const auto run = [] {
    Device device{DeviceOptions{.name = "run"}};
    NavigationWorld::Of(device).Build(FloorWithWall());
    std::vector<Vec3> trace;
    device.Run([&] {
      for (int k = 0; k < 3; ++k) {
        GameObject& o = device.scene().CreateObject("bot");
        // For k 0, 1 and 2 the agents start at z -3, 0 and 3 and head for 3, 0 and -3 at speeds 3,
        // 4 and 5, so their routes cross.
        o.transform().SetPosition({-5.f, 0.f, static_cast<float>(k * 3 - 3)});
        auto& agent = o.AddComponent<NavMeshAgent>();
        agent.SetSpeed(3.f + static_cast<float>(k));
        agent.SetDestination({5.f, 0.f, static_cast<float>(3 - k * 3)});
      }
    });
    // Fetched once, so each frame samples the agents in the same order; the comparison needs
    // sample i of both runs to belong to the same agent and frame.
    const auto agents = device.scene().FindObjectsOfType<NavMeshAgent>();
    for (int i = 0; i < 200; ++i) {
      // Uneven frames, every third one of 0.05 s and the others of about 0.017 s, but the same
      // pattern in both runs.
      device.Tick(i % 3 == 0 ? 1.0 / 20.0 : 1.0 / 60.0);
      for (auto* a : agents) trace.push_back(a->transform().position());
    }
    return trace;
  };
  const auto first = run();
  const auto second = run();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "sample " << i;
  EXPECT_NE(first.front(), first.back());
}

}  // namespace
}  // namespace platform::test
