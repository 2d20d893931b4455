/*
 * Builds navigation meshes from small box, ramp and triangle maps and checks what paths, position
 * samples, raycasts and random points give back on them. The queries on the walled floor share one
 * mesh, while the island, ramp and build tests make their own, since there the input itself is
 * under test. Expected positions are derived from the map's dimensions and the default settings,
 * and compared with a tolerance of about a cell because the surface's edges fall on whole cells.
 * The last tests cover inputs that must be refused, repeated and parallel builds of one input, and
 * the default agent's size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "nav_fixtures.h"
#include "platform/core/random.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh.h"

namespace platform::test {
namespace {

using ::testing::HasSubstr;

// Leaves height out, so a point on the voxelized surface can be compared in plan with one given at
// y = 0; where height matters the tests check y separately.
float Horizontal(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// One mesh is built before the suite's first test and deleted after its last, so the build is paid
// for once. The tests reach it through a const reference, which keeps them independent of the
// order they run in.
class WallMeshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mesh_ = new NavMesh(FloorWithWall()); }
  static void TearDownTestSuite() {
    delete mesh_;
    mesh_ = nullptr;
  }
  const NavMesh& mesh() const { return *mesh_; }
  static NavMesh* mesh_;
};
NavMesh* WallMeshTest::mesh_ = nullptr;

TEST_F(WallMeshTest, PathGoesAroundTheWall) {
  const Vec3 from{-5.f, 0.f, 0.f}, to{5.f, 0.f, 0.f};
  const NavPath path = mesh().CalculatePath(from, to);
  ASSERT_EQ(path.status, NavPathStatus::PathComplete);
  // Start, end and at least one turn between them.
  ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the wall";
  EXPECT_LT(Horizontal(path.corners.front(), from), 0.05f);
  EXPECT_LT(Horizontal(path.corners.back(), to), 0.05f);
  for (std::size_t i = 1; i < path.corners.size(); ++i)
    EXPECT_FALSE(SegmentCrossesWall(path.corners[i - 1], path.corners[i])) << "segment " << i;
  // Around an end of the wall (|z| >= 6 plus the agent's radius) and no further than needed.
  const float around = 2.f * std::hypot(5.f, 6.5f);
  // 2 * hypot(5, 6.5) is about 16.4 m, the way over a single turn at x = 0, z = 6.5 or -6.5. The
  // real path has to round the wall's thickness as well, hence the larger margin upward: 15.9 to
  // 17.4 m is accepted.
  EXPECT_GT(path.Length(), around - 0.5f);
  EXPECT_LT(path.Length(), around + 1.0f);
  for (const Vec3& c : path.corners) EXPECT_NEAR(c.y, 0.f, 0.2f);
}

// A destination off the surface is pulled onto it, and the status tells how far that went. With
// the surface starting at x = 1.0, a target at 0.6 is 0.4 m short, less than the agent's radius,
// and still counts as reached; one at 0.2 is 0.8 m short and gives a partial path.
TEST_F(WallMeshTest, DestinationsOffTheSurface) {
  struct Case {
    const char* what;
    Vec3 to;
    NavPathStatus status;
    Vec3 end;  // expected end of the path (horizontal), when there is one
  };
  const Case cases[] = {
      {"on the floor", {5.f, 0.f, 3.f}, NavPathStatus::PathComplete, {5.f, 0.f, 3.f}},
      {"against the wall, within the agent's radius", {0.6f, 0.f, 0.f}, NavPathStatus::PathComplete, {kSurfaceFromWall, 0.f, 0.f}},
      {"above the floor within the agent's height", {5.f, 1.5f, 3.f}, NavPathStatus::PathComplete, {5.f, 0.f, 3.f}},
      {"inside the wall", {0.2f, 1.f, 0.f}, NavPathStatus::PathPartial, {kSurfaceFromWall, 0.f, 0.f}},
      {"beyond the floor's edge", {12.f, 0.f, 0.f}, NavPathStatus::PathPartial, {kSurfaceEdge, 0.f, 0.f}},
      {"far off the map", {60.f, 0.f, 0.f}, NavPathStatus::PathInvalid, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NavPath path = mesh().CalculatePath({-5.f, 0.f, 0.f}, c.to);
    EXPECT_EQ(path.status, c.status);
    // An invalid path carries no corners, so the check of its end below must not run.
    if (c.status == NavPathStatus::PathInvalid) {
      EXPECT_TRUE(path.corners.empty());
      continue;
    }
    ASSERT_FALSE(path.corners.empty());
    // A target inside the wall may be pulled to either side, so x is folded to its absolute value
    // before comparing.
    EXPECT_LT(Horizontal(MirrorX(path.corners.back()), c.end), kEdgeTolerance);
  }
}

// Unlike a destination, a start is not moved out of the wall to make a partial path. The starts
// lie inside the wall, 5 m above the floor and 10 m beyond its edge; the destination is on the
// surface, so the start alone decides the result.
TEST_F(WallMeshTest, StartOffTheSurfaceHasNoPath) {
  for (const Vec3 from : {Vec3{0.f, 0.f, 0.f}, Vec3{-5.f, 5.f, 0.f}, Vec3{-20.f, 0.f, 0.f}}) {
    const NavPath path = mesh().CalculatePath(from, {5.f, 0.f, 0.f});
    EXPECT_EQ(path.status, NavPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
  }
}

TEST_F(WallMeshTest, SamplePositionWithinAndBeyondTheRadius) {
  struct Case {
    const char* what;
    Vec3 point;
    float radius;
    bool found;
    Vec3 at;
    float distance;
  };
  // The two points inside the wall differ in radius alone: from x = 0.1 the surface at 1.0 is 0.9
  // m away, out of reach at 0.5 and in reach at 2.
  const Case cases[] = {
      {"on the floor", {3.f, 0.f, 3.f}, 0.5f, true, {3.f, 0.f, 3.f}, 0.f},
      {"above the floor, in reach", {3.f, 1.f, 3.f}, 1.5f, true, {3.f, 0.f, 3.f}, 1.f},
      {"above the floor, out of reach", {3.f, 3.f, 3.f}, 1.5f, false, {}, 0.f},
      {"beside the floor's edge", {10.5f, 0.f, 0.f}, 2.f, true, {kSurfaceEdge, 0.f, 0.f}, 10.5f - kSurfaceEdge},
      {"inside the wall, small radius", {0.1f, 0.f, 0.f}, 0.5f, false, {}, 0.f},
      {"inside the wall, large radius", {0.1f, 0.f, 0.f}, 2.f, true, {kSurfaceFromWall, 0.f, 0.f}, kSurfaceFromWall - 0.1f},
      {"negative radius", {3.f, 0.f, 3.f}, -1.f, false, {}, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hit = mesh().SamplePosition(c.point, c.radius);
    ASSERT_EQ(hit.has_value(), c.found);
    if (!hit) continue;
    EXPECT_LE(hit->distance, c.radius);
    // The distance is the full 3D one, height included: a point 1 m above the floor reports about
    // 1, although it moves nowhere in plan.
    EXPECT_NEAR(hit->distance, glm::length(hit->position - c.point), 1e-4f);
    EXPECT_NEAR(hit->distance, c.distance, kEdgeTolerance);
    EXPECT_LT(Horizontal(MirrorX(hit->position), c.at), kEdgeTolerance);
    EXPECT_NEAR(hit->position.y, 0.f, 0.2f);
  }
  // A NaN coordinate must come back as no hit, not as some position.
  EXPECT_FALSE(mesh().SamplePosition({std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f}, 5.f));
}

TEST_F(WallMeshTest, RaycastStopsAtTheWall) {
  // The ray starts at x = -5 and the surface ends at x = -1, so about 4 m are travelled.
  const auto blocked = mesh().Raycast({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
  ASSERT_TRUE(blocked.has_value());
  EXPECT_NEAR(blocked->position.x, -kSurfaceFromWall, kEdgeTolerance);
  EXPECT_NEAR(blocked->distance, 5.f - kSurfaceFromWall, kEdgeTolerance);
  EXPECT_LT(blocked->normal.x, -0.9f) << "the wall's face looks back at the start";

  // No value means the whole segment is clear. At z = -8 the ray passes the wall's end, where the
  // surface begins at z = -6.5.
  EXPECT_FALSE(mesh().Raycast({-5.f, 0.f, -8.f}, {5.f, 0.f, -8.f}).has_value()) << "past the wall's end the way is clear";

  // A start off the surface counts as blocked at once, with distance 0, so it can't be mistaken
  // for a clear way.
  const auto offMesh = mesh().Raycast({-30.f, 0.f, 0.f}, {-5.f, 0.f, 0.f});
  ASSERT_TRUE(offMesh.has_value());
  EXPECT_EQ(offMesh->distance, 0.f);
}

TEST_F(WallMeshTest, RandomPointsAreOnTheSurfaceInsideTheCircleAndRepeatable) {
  // Two generators with the same seed are drawn from in step; the pairs stay equal only while a
  // call's result and its use of the generator depend on nothing else.
  Random first(42), second(42);
  const Vec3 center{-3.f, 0.f, 0.f};
  bool sawSpread = false;
  for (int i = 0; i < 100; ++i) {
    const auto a = mesh().RandomPointInCircle(center, 4.f, first);
    const auto b = mesh().RandomPointInCircle(center, 4.f, second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_LE(Horizontal(*a, center), 4.f + 1e-4f);
    EXPECT_FALSE(InsideWallFootprint(*a));
    // The circle reaches from x = -7 to x = 1 but no further than 4 m along z, while the wall runs
    // to 6 m, so there is no way round it inside the circle.
    EXPECT_LT(a->x, 0.f) << "the wall's far side is not connected within the circle";
    const auto onMesh = mesh().SamplePosition(*a, 0.05f);
    EXPECT_TRUE(onMesh) << a->x << "," << a->y << "," << a->z;
    // Guards against points that cluster at the center: at least one of the 100 must lie beyond
    // half the radius.
    sawSpread = sawSpread || Horizontal(*a, center) > 2.f;
  }
  EXPECT_TRUE(sawSpread);
  Random r(1);
  EXPECT_FALSE(mesh().RandomPointInCircle({40.f, 0.f, 0.f}, 2.f, r));
}

TEST(NavMeshIslandTest, UnreachableIslandGivesAPartialPathToTheNearestReachablePoint) {
  NavMeshBuildInput in = Floor();
  AddBox(in, {15.f, -0.5f, -3.f}, {20.f, 0.f, 3.f});  // 5 m of void between the floor and the island
  const NavMesh mesh(in);
  // Detour finds the island's polygon but no way onto it, so it returns the path toward the
  // explored polygon nearest to the destination.
  const NavPath path = mesh.CalculatePath({-5.f, 0.f, 0.f}, {17.f, 0.f, 0.f});
  ASSERT_EQ(path.status, NavPathStatus::PathPartial);
  ASSERT_FALSE(path.corners.empty());
  // The path ends at the floor's edge facing the island, at the destination's own z.
  EXPECT_NEAR(path.corners.back().x, kSurfaceEdge, kEdgeTolerance);
  EXPECT_NEAR(path.corners.back().z, 0.f, 0.25f);
  // The island itself is surface.
  EXPECT_TRUE(mesh.SamplePosition({17.f, 0.f, 0.f}, 0.2f));
}

TEST(NavMeshRampTest, RampsAreClimbedUpToTheSlopeLimit) {
  struct Case {
    float degrees;
    NavPathStatus status;
  };
  for (const Case c : {Case{20.f, NavPathStatus::PathComplete}, Case{60.f, NavPathStatus::PathPartial}}) {
    SCOPED_TRACE(c.degrees);
    const float height = 2.f;
    // The run follows from the fixed 2 m rise: about 5.5 m at 20 degrees and 1.15 m at 60. The
    // platform and the destination shift with it, so the ramp always meets the platform's edge.
    const float run = height / std::tan(glm::radians(c.degrees));
    NavMeshBuildInput in = Floor();
    // A platform 2 m up at the far end of the ramp, reached only over the ramp.
    AddBox(in, {-2.f, 0.f, 2.f + run}, {2.f, height, 8.f + run});
    AddRamp(in, {0.f, 0.f, 2.f}, {0.f, height, 2.f + run}, 3.f);
    const NavMesh mesh(in);
    const Vec3 top{0.f, height, 5.f + run};
    const NavPath path = mesh.CalculatePath({0.f, 0.f, -5.f}, top);
    EXPECT_EQ(path.status, c.status);
    ASSERT_FALSE(path.corners.empty());
    if (c.status == NavPathStatus::PathComplete) {
      // The end must be on top of the platform, not on the floor at the same place in plan.
      EXPECT_NEAR(path.corners.back().y, height, 0.2f);
    }
  }
}

TEST(NavMeshBuildTest, OrientedBoxesAreSolid) {
  NavMeshBuildInput in = Floor();
  // The wall of the fixture, turned 90 degrees: it now runs along x and blocks the way along z.
  AddOrientedBox(in, {0.f, 1.5f, 0.f}, {1.f, 3.f, 12.f}, Euler(0.f, 90.f, 0.f));
  const NavMesh mesh(in);
  EXPECT_TRUE(mesh.Raycast({0.f, 0.f, -5.f}, {0.f, 0.f, 5.f}).has_value());
  EXPECT_FALSE(mesh.Raycast({-8.f, 0.f, -5.f}, {-8.f, 0.f, 5.f}).has_value()) << "past the wall's end";
  // This ray shows that the rotation was applied: unturned, the box would span z = -6 to 6 at x =
  // 0 and stand in its way.
  EXPECT_FALSE(mesh.Raycast({-8.f, 0.f, -3.f}, {8.f, 0.f, -3.f}).has_value()) << "alongside the wall";
}

TEST(NavMeshBuildTest, InputThatCannotBeBuiltIsAClearError) {
  // Both helpers start from a floor that builds and change one thing, so a failure can be put down
  // to that change.
  const auto withSettings = [](auto change) {
    NavMeshBuildInput in = Floor();
    change(in.settings);
    return in;
  };
  const auto withInput = [](auto change) {
    NavMeshBuildInput in = Floor();
    change(in);
    return in;
  };
  // Both triangles stand upright, in the planes x = 0 and z = 0, so their normals have no vertical
  // part.
  NavMeshBuildInput wallOnly;
  AddTriangle(wallOnly, {0.f, 0.f, 0.f}, {0.f, 3.f, 0.f}, {0.f, 0.f, 3.f});
  AddTriangle(wallOnly, {0.f, 0.f, 0.f}, {3.f, 3.f, 0.f}, {3.f, 0.f, 0.f});
  // The radius of 0.5 m is taken off both long sides, 1 m in all, which leaves nothing of a 0.6 m
  // strip.
  NavMeshBuildInput tooNarrow;
  AddBox(tooNarrow, {0.f, -0.5f, 0.f}, {0.6f, 0.f, 10.f});  // narrower than the agent
  // The winding decides which way a triangle faces: (5, 0, 0) x (0, 0, 5) points along -y, so this
  // one is a ceiling, not a floor.
  NavMeshBuildInput upsideDown;
  AddTriangle(upsideDown, {0.f, 0.f, 0.f}, {5.f, 0.f, 0.f}, {0.f, 0.f, 5.f});

  struct Case {
    const char* what;
    NavMeshBuildInput input;
    const char* message;
  };
  // The index messages must name both the position and the value. In the huge map the floor stays
  // the same and the cells shrink: 20 m at 0.001 m is 20,000 cells a side, or 400 million columns.
  const Case cases[] = {
      {"empty", NavMeshBuildInput{}, "geometry is empty"},
      {"index count", withInput([](NavMeshBuildInput& in) { in.indices.pop_back(); }), "not a multiple of 3"},
      {"index past the end", withInput([](NavMeshBuildInput& in) { in.indices[4] = 999; }), "index 4 = 999"},
      {"negative index", withInput([](NavMeshBuildInput& in) { in.indices[0] = -1; }), "index 0 = -1"},
      {"vertex not finite", withInput([](NavMeshBuildInput& in) { in.vertices[2].y = std::numeric_limits<float>::infinity(); }),
       "vertex 2 is not a finite point"},
      {"only walls", wallOnly, "no triangle is a floor"},
      {"floor facing down", upsideDown, "no triangle is a floor"},
      {"narrower than the agent", tooNarrow, "no walkable area is left"},
      {"cell size", withSettings([](NavMeshSettings& s) { s.cellSize = 0.f; }), "cellSize"},
      {"slope", withSettings([](NavMeshSettings& s) { s.agentMaxSlope = 90.f; }), "agentMaxSlope"},
      {"agent height", withSettings([](NavMeshSettings& s) { s.agentHeight = -1.f; }), "agentHeight"},
      {"huge map", withSettings([](NavMeshSettings& s) { s.cellSize = 0.001f; }), "raise cellSize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      NavMesh mesh(c.input);
      ADD_FAILURE() << "built a mesh";
    } catch (const NavMeshError& e) {
      EXPECT_THAT(e.what(), HasSubstr("navigation mesh cannot be built"));
      // Matching the specific text shows that the intended check refused the input, not another
      // one that happened to fail first.
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// Meshes built from the same input share what was built; any change of the input must still give
// a mesh of its own.
TEST(NavMeshBuildTest, EachInputGivesItsOwnMeshEvenWhenBuiltBefore) {
  const Vec3 from{-5.f, 0.f, 0.f}, to{5.f, 0.f, 0.f};
  // Builds a mesh anew at every call. A missing hit becomes NaN, which is equal or near to
  // nothing, so the comparisons below fail instead of passing by chance.
  const auto wallHitX = [&](const NavMeshBuildInput& in) {
    const auto hit = NavMesh(in).Raycast(from, to);
    return hit ? hit->position.x : std::numeric_limits<float>::quiet_NaN();
  };
  const NavMeshBuildInput original = FloorWithWall();
  NavMeshBuildInput movedWall = original;
  const std::size_t floorVertices = Floor().vertices.size();
  // The wall's box is added after the floor's, so the vertices from floorVertices on are the
  // wall's. Moving them by 3 m puts its near face at x = 2.5 and the surface's end at 2.0.
  for (std::size_t i = floorVertices; i < movedWall.vertices.size(); ++i) movedWall.vertices[i].x += 3.f;
  NavMeshBuildInput widerAgent = original;
  widerAgent.settings.agentRadius = 1.f;

  const float first = wallHitX(original);
  EXPECT_NEAR(first, -kSurfaceFromWall, kEdgeTolerance);
  // Compared exactly, without a tolerance: the same input has to give the same mesh, not merely a
  // similar one.
  EXPECT_EQ(wallHitX(original), first) << "the same input, built again";
  EXPECT_NEAR(wallHitX(movedWall), 3.f - kSurfaceFromWall, kEdgeTolerance) << "one box moved";
  // A radius of 1 m ends the surface at x = -1.5 instead of -1.0, though the geometry is
  // unchanged.
  EXPECT_NEAR(wallHitX(widerAgent), -(kWallMax.x + 1.f), kEdgeTolerance) << "one setting changed";
  EXPECT_EQ(wallHitX(original), first) << "the first input again, after others";
  EXPECT_EQ(NavMesh(original).settings().agentRadius, NavMeshSettings{}.agentRadius);
  EXPECT_EQ(NavMesh(widerAgent).settings().agentRadius, 1.f);
}

TEST(NavMeshBuildTest, AFailedBuildFailsAgain) {
  NavMeshBuildInput tooNarrow;
  AddBox(tooNarrow, {0.f, -0.5f, 0.f}, {0.6f, 0.f, 10.f});
  // The second attempt makes sure that a failed build leaves nothing behind that a later one would
  // take for a finished mesh.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_THROW(NavMesh{tooNarrow}, NavMeshError);
  }
}

// Devices load their maps on several threads at once; each gets a working mesh of the same input.
TEST(NavMeshBuildTest, MeshesOfOneInputBuiltOnSeveralThreadsAgree) {
  NavMeshBuildInput in = Floor();
  AddBox(in, {-3.f, 0.f, -2.f}, {-2.f, 2.f, 4.f});  // an input no other test builds
  constexpr int kThreads = 4;
  // Sized before the threads start, so each writes to its own element and the vector never
  // reallocates; no lock is needed.
  std::vector<NavPath> paths(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&in, &paths, i] { paths[static_cast<std::size_t>(i)] = NavMesh(in).CalculatePath({-6.f, 0.f, 1.f}, {6.f, 0.f, 1.f}); });
  // The threads hold references to the input and the paths, so they must all have ended before the
  // results are read.
  for (auto& t : threads) t.join();
  ASSERT_EQ(paths[0].status, NavPathStatus::PathComplete);
  ASSERT_GE(paths[0].corners.size(), 3u) << "the box stands in the way";
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_EQ(paths[static_cast<std::size_t>(i)].status, paths[0].status);
    EXPECT_EQ(paths[static_cast<std::size_t>(i)].corners, paths[0].corners) << "thread " << i;
  }
}

TEST(NavMeshBuildTest, DefaultsSuitAHumanAgent) {
  const NavMesh mesh(Floor());
  EXPECT_GT(mesh.polygonCount(), 0);
  EXPECT_LE(mesh.boundsMin().x, -10.f);
  // The floor's top is at y = 0, so the bounds must leave at least the agent's height free above
  // it.
  EXPECT_GE(mesh.boundsMax().y, NavMeshSettings{}.agentHeight);
  // A doorway 1.5 m wide lets a 0.5 m radius agent through, an opening 0.8 m wide does not.
  for (const auto& [gap, passes] : {std::pair{1.5f, true}, std::pair{0.8f, false}}) {
    SCOPED_TRACE(gap);
    NavMeshBuildInput in = Floor();
    // The two walls reach the floor's edges and leave an opening centered on z = 0 as the one way
    // across. Less 0.5 m on either side, 1.5 m leaves a strip 0.5 m wide and 0.8 m leaves none;
    // the far side is still surface then, so the path is partial, not invalid.
    AddBox(in, {-0.5f, 0.f, -10.f}, {0.5f, 3.f, -gap / 2.f});
    AddBox(in, {-0.5f, 0.f, gap / 2.f}, {0.5f, 3.f, 10.f});
    const NavPath path = NavMesh(in).CalculatePath({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
    EXPECT_EQ(path.status, passes ? NavPathStatus::PathComplete : NavPathStatus::PathPartial);
  }
}

}  // namespace
}  // namespace platform::test
