/*
 * Checks the physics world's scene queries (rays, lines, sphere casts, overlaps) on small scenes
 * with exactly known geometry, then mesh colliders, static geometry building and layer names.
 * QueryTest lays a fixed row of colliders along +x on top of PhysicsTest, so expected hits can be
 * worked out by hand; tests on PhysicsTest itself build their own objects. Many queries run
 * without a step or sync before them, so they also rely on newly added colliders being found at
 * once. A collider moved later keeps its old pose in queries until a sync, a frame or a step,
 * unless auto sync is on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics_fixture.h"
#include "platform/physics/static_geometry.h"

namespace platform::test {
namespace {

// Layer numbers, not masks: a query mask is built as 1 << layer, so the wall's mask is 256 and the
// hit box's 512.
constexpr int kWallLayer = 8;
constexpr int kHitBoxLayer = 9;

// The tolerance applies to each axis separately, not to the distance between the points. The
// checks are non-fatal, so one wrong axis does not hide the others.
void ExpectNear(const Vec3& got, const Vec3& want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// A floor, a trigger volume at x = 2 (faces at 1.5 and 2.5), a metal wall at x = 5 (faces at 4.5
// and 5.5), a far wall at x = 9, and a character whose head hit box is a child two levels down.
class QueryTest : public PhysicsTest {
 protected:
  // The order of creation matters: OverlapSphere's results are compared in order of entry, so
  // Floor, Trigger, Wall and FarWall must be added in this sequence.
  QueryTest() {
    Floor().SetTag("Wood");
    // The last argument makes this a trigger, so a query with Ignore passes through it and reaches
    // the wall.
    Box("Trigger", {2.f, 1.f, 0.f}, {1.f, 2.f, 1.f}, 0, true);
    // Being 4 long in z, the wall ends at z = 2 and z = -2, which the sphere cast at z = 2.3
    // depends on.
    GameObject& wall = Box("Wall", {5.f, 1.f, 0.f}, {1.f, 2.f, 4.f}, kWallLayer);
    wall.SetTag("Metal");
    // Not on the wall layer, so a mask without that layer still finds it behind the wall.
    Box("FarWall", {9.f, 1.f, 0.f}, {1.f, 2.f, 4.f});
    GameObject& player = scene().CreateObject("Player");
    // The player has no collider of its own; it is there to be the root that a hit on the head
    // reports.
    player.transform().SetPosition({0.f, 0.f, 5.f});
    GameObject& spine = scene().CreateObject("Spine", &player.transform());
    spine.transform().SetLocalPosition({0.f, 1.f, 0.f});
    GameObject& head = scene().CreateObject("Head", &spine.transform());
    // The local offsets add up to a world position of (0, 1 + 0.7, 5), so rays meant for the head
    // travel at y = 1.7.
    head.transform().SetLocalPosition({0.f, 0.7f, 0.f});
    head.SetLayer(kHitBoxLayer);
    head.SetTag("BodyPart");
    auto& cap = head.AddComponent<CapsuleCollider>();
    // With radius 0.2 the capsule's near side lies at z = 4.8, which a ray from z = 3 meets after
    // 1.8.
    cap.SetRadius(0.2f);
    cap.SetHeight(0.6f);
  }
};

// The rows share one scene, which no row changes, so they can be reordered or extended freely. The
// expected numbers follow from the box faces given above the fixture.
TEST_F(QueryTest, RaycastCases) {
  struct Case {
    const char* what;
    Vec3 origin, direction;
    float maxDistance;
    int mask;
    QueryTriggerInteraction triggers;
    const char* object;  // nullptr: no hit
    // Rows that expect no hit leave this and the fields after it empty, as the loop moves on
    // before reading them.
    Vec3 point, normal;
    float distance;
    // The topmost ancestor of the object hit. It differs from the object only for the head, whose
    // root is Player.
    const char* root;
  };
  const auto ignore = QueryTriggerInteraction::Ignore, collide = QueryTriggerInteraction::Collide, global = QueryTriggerInteraction::UseGlobal;
  // Clears bit 8 alone, so the ray passes the wall's face at 4.5 and stops at FarWall's at 8.5.
  const int notWalls = kAllLayers & ~(1 << kWallLayer);
  // Distances are in world units whatever the direction's length: a direction of length 7 still
  // gives 5 from y = 5 to the floor. A ray that starts inside a collider does not report it, so
  // from x = 5 the first hit is FarWall after 8.5 - 5 = 3.5. A zero direction, a negative distance
  // and a NaN origin each give no hit.
  const Case cases[] = {
      {"straight down onto the floor", {0, 5, 0}, {0, -1, 0}, kInfinity, kAllLayers, ignore, "Floor", {0, 0, 0}, {0, 1, 0}, 5.f, "Floor"},
      {"direction need not be unit length", {0, 5, 0}, {0, -7, 0}, kInfinity, kAllLayers, ignore, "Floor", {0, 0, 0}, {0, 1, 0}, 5.f, "Floor"},
      {"sideways past the trigger to the wall", {0, 1, 0}, {1, 0, 0}, kInfinity, kAllLayers, ignore, "Wall", {4.5f, 1, 0}, {-1, 0, 0}, 4.5f, "Wall"},
      {"triggers asked for", {0, 1, 0}, {1, 0, 0}, kInfinity, kAllLayers, collide, "Trigger", {1.5f, 1, 0}, {-1, 0, 0}, 1.5f, "Trigger"},
      {"the world's default hits triggers", {0, 1, 0}, {1, 0, 0}, kInfinity, kAllLayers, global, "Trigger", {1.5f, 1, 0}, {-1, 0, 0}, 1.5f, "Trigger"},
      {"the wall's layer masked out", {0, 1, 0}, {1, 0, 0}, kInfinity, notWalls, ignore, "FarWall", {8.5f, 1, 0}, {-1, 0, 0}, 8.5f, "FarWall"},
      {"only the wall's layer", {0, 1, 0}, {1, 0, 0}, kInfinity, 1 << kWallLayer, collide, "Wall", {4.5f, 1, 0}, {-1, 0, 0}, 4.5f, "Wall"},
      {"too short to reach", {0, 1, 0}, {1, 0, 0}, 4.4f, kAllLayers, ignore, nullptr, {}, {}, 0.f, nullptr},
      {"just long enough", {0, 1, 0}, {1, 0, 0}, 4.51f, kAllLayers, ignore, "Wall", {4.5f, 1, 0}, {-1, 0, 0}, 4.5f, "Wall"},
      {"from the back side", {12, 1, 0}, {-1, 0, 0}, kInfinity, kAllLayers, ignore, "FarWall", {9.5f, 1, 0}, {1, 0, 0}, 2.5f, "FarWall"},
      {"starting inside the wall", {5, 1, 0}, {1, 0, 0}, kInfinity, kAllLayers, ignore, "FarWall", {8.5f, 1, 0}, {-1, 0, 0}, 3.5f, "FarWall"},
      {"a hit box reports the character's root", {0, 1.7f, 3}, {0, 0, 1}, kInfinity, kAllLayers, ignore, "Head", {0, 1.7f, 4.8f}, {0, 0, -1}, 1.8f, "Player"},
      {"hit boxes masked out", {0, 1.7f, 3}, {0, 0, 1}, 10.f, 1 << kWallLayer, ignore, nullptr, {}, {}, 0.f, nullptr},
      {"into the sky", {0, 1, 0}, {0, 1, 0}, kInfinity, kAllLayers, collide, nullptr, {}, {}, 0.f, nullptr},
      {"zero direction", {0, 5, 0}, {0, 0, 0}, kInfinity, kAllLayers, collide, nullptr, {}, {}, 0.f, nullptr},
      {"negative distance", {0, 5, 0}, {0, -1, 0}, -1.f, kAllLayers, collide, nullptr, {}, {}, 0.f, nullptr},
      {"non-finite origin", {std::numeric_limits<float>::quiet_NaN(), 5, 0}, {0, -1, 0}, kInfinity, kAllLayers, collide, nullptr, {}, {}, 0.f, nullptr},
  };
  for (const Case& c : cases) {
    // Adds the row's description to each failure below, which would otherwise show only the shared
    // source position.
    SCOPED_TRACE(c.what);
    const auto hit = world.Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
    if (!c.object) {
      // The streamed message is evaluated only when the expectation fails, that is when hit holds
      // a value, so it may be dereferenced here.
      EXPECT_FALSE(hit.has_value()) << "hit " << hit->gameObject->name();
      continue;
    }
    // A fatal check, since the lines below dereference hit. It leaves the whole test, so rows
    // after a missing hit are not run.
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->gameObject->name(), c.object);
    EXPECT_EQ(hit->collider->gameObject().name(), c.object);
    ExpectNear(hit->point, c.point);
    ExpectNear(hit->normal, c.normal);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_EQ(hit->root().gameObject().name(), c.root);
  }
}

TEST_F(QueryTest, HitCarriesTheSurfaceTag) {
  const auto floor = world.Raycast({0, 5, 0}, {0, -1, 0});
  // Triggers must be ignored here, or the trigger at x = 1.5 would be hit before the metal wall.
  const auto wall = world.Raycast({0, 1, 0}, {1, 0, 0}, kInfinity, kAllLayers, QueryTriggerInteraction::Ignore);
  ASSERT_TRUE(floor && wall);
  EXPECT_TRUE(floor->gameObject->CompareTag("Wood"));
  EXPECT_TRUE(wall->gameObject->CompareTag("Metal"));
}

TEST_F(QueryTest, RaycastAllIsNearestFirstOncePerCollider) {
  // The ray crosses two faces of each box, yet each collider gives one hit, at the face where the
  // ray enters.
  const auto hits = world.RaycastAll({0, 1, 0}, {1, 0, 0}, kInfinity, kAllLayers, QueryTriggerInteraction::Collide);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject->name(), "Trigger");
  EXPECT_EQ(hits[1].gameObject->name(), "Wall");
  EXPECT_EQ(hits[2].gameObject->name(), "FarWall");
  EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
  EXPECT_NEAR(hits[1].distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hits[2].distance, 8.5f, 1e-3f);
  // Within 6 units and without triggers only the wall at 4.5 is left, as FarWall starts at 8.5.
  EXPECT_EQ(world.RaycastAll({0, 1, 0}, {1, 0, 0}, 6.f, kAllLayers, QueryTriggerInteraction::Ignore).size(), 1u);
}

TEST_F(QueryTest, LinecastStopsAtItsEnd) {
  // The segment ends 0.1 before the wall's face at x = 4.5.
  EXPECT_FALSE(world.Linecast({0, 1, 0}, {4.4f, 1, 0}, kAllLayers, QueryTriggerInteraction::Ignore));
  const auto hit = world.Linecast({0, 1, 0}, {7, 1, 0}, kAllLayers, QueryTriggerInteraction::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "Wall");
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  // Start and end coincide, so there is no direction to cast along and the result is no hit.
  EXPECT_FALSE(world.Linecast({1, 1, 1}, {1, 1, 1}));
}

TEST_F(QueryTest, SphereCastTravelsUntilTheSphereTouches) {
  const auto hit = world.SphereCast({0, 1, 0}, 0.5f, {1, 0, 0}, kInfinity, kAllLayers, QueryTriggerInteraction::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "Wall");
  // The distance is how far the centre travels: 4.5 - 0.5 = 4.0. The hit point lies on the wall's
  // face instead, at x = 4.5, so the two differ by the radius.
  EXPECT_NEAR(hit->distance, 4.0f, 0.02f);
  EXPECT_NEAR(hit->point.x, 4.5f, 0.02f);
  ExpectNear(hit->normal, {-1, 0, 0}, 0.02f);
  // Starting 0.3 above the floor with radius 0.5: the floor it starts in is not reported.
  const auto low = world.SphereCast({0, 0.3f, 0}, 0.5f, {1, 0, 0}, 3.f, kAllLayers, QueryTriggerInteraction::Collide);
  ASSERT_TRUE(low);
  EXPECT_EQ(low->gameObject->name(), "Trigger");
  // The trigger's face is touched after 1.5 - 0.5 = 1.0. Were the floor reported, it would come
  // first, since the sphere already overlaps it at the start.
  EXPECT_NEAR(low->distance, 1.0f, 0.02f);
  // Downward, as a ground probe does.
  const auto ground = world.SphereCast({0, 1, 0}, 0.05f, {0, -1, 0}, 1.f);
  ASSERT_TRUE(ground);
  // The sphere touches down after 1 - 0.05 = 0.95, just inside the maximum distance of 1.
  EXPECT_NEAR(ground->distance, 0.95f, 0.01f);
  ExpectNear(ground->normal, {0, 1, 0}, 0.01f);
  // Passing beside the wall within its radius: a ray would miss, the sphere does not.
  EXPECT_FALSE(world.Raycast({0, 1, 2.3f}, {1, 0, 0}, 10.f, 1 << kWallLayer));
  // The wall ends at z = 2, so the path at z = 2.3 leaves a gap of 0.3, less than the radius of
  // 0.5.
  EXPECT_TRUE(world.SphereCast({0, 1, 2.3f}, 0.5f, {1, 0, 0}, 10.f, 1 << kWallLayer));
}

TEST_F(QueryTest, OverlapSphereFindsWhatItTouches) {
  struct Case {
    const char* what;
    Vec3 center;
    float radius;
    int mask;
    QueryTriggerInteraction triggers;
    std::vector<std::string> names;  // in order of entry into the world
  };
  // Colliders count as solid, so a sphere wholly inside the wall still finds it. Between the
  // walls, radius 2.1 around x = 7 reaches from 4.9 to 9.1 and down to y = -1.1, touching both
  // walls and the floor but not the trigger, which ends at 2.5. Just short of the wall, 3.9 + 0.5
  // = 4.4 stays below the face at 4.5.
  const Case cases[] = {
      {"floor and trigger", {2, 0.2f, 0}, 0.5f, kAllLayers, QueryTriggerInteraction::Collide, {"Floor", "Trigger"}},
      {"triggers left out", {2, 0.2f, 0}, 0.5f, kAllLayers, QueryTriggerInteraction::Ignore, {"Floor"}},
      {"floating in the air", {0, 3, 0}, 1.f, kAllLayers, QueryTriggerInteraction::Collide, {}},
      {"wholly inside the wall", {5, 1, 0}, 0.1f, kAllLayers, QueryTriggerInteraction::Collide, {"Wall"}},
      {"between both walls", {7, 1, 0}, 2.1f, kAllLayers, QueryTriggerInteraction::Collide, {"Floor", "Wall", "FarWall"}},
      {"walls masked out", {7, 1, 0}, 2.1f, 1 << kHitBoxLayer, QueryTriggerInteraction::Collide, {}},
      {"the head", {0, 1.7f, 5}, 0.1f, kAllLayers, QueryTriggerInteraction::Collide, {"Head"}},
      {"just short of the wall", {3.9f, 1, 0}, 0.5f, 1 << kWallLayer, QueryTriggerInteraction::Collide, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names;
    for (Collider* col : world.OverlapSphere(c.center, c.radius, c.mask, c.triggers)) names.push_back(col->gameObject().name());
    // Comparing whole vectors checks the order and the absence of duplicates as well as the names.
    EXPECT_EQ(names, c.names);
    // CheckSphere has to agree with OverlapSphere: true exactly when the list of names is not
    // empty.
    EXPECT_EQ(world.CheckSphere(c.center, c.radius, c.mask, c.triggers), !c.names.empty());
  }
}

TEST_F(PhysicsTest, CollidersPosedRightAfterTheyAreAddedAreFound) {
  GameObject& o = scene().CreateObject("Late");
  // Added before the position is set, with no step or sync afterwards, so the query itself must
  // take up the later pose. The default radius of 0.5 puts the near side at 5 - 0.5 = 4.5.
  o.AddComponent<SphereCollider>();
  o.transform().SetPosition({0.f, 0.f, 5.f});
  const auto hit = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
}

// A segment said to come near nothing is one every ray along finds nothing on; one that hits is
// always said to come near. Whatever was just added, posed or moved away counts as it now stands.
TEST_F(PhysicsTest, MayHitAlongNeverHidesAHit) {
  // Spans -1 to 1 on each axis.
  GameObject& box = Box("Box", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f});
  Steps(1);
  // The parameter near is the answer expected of MayHitAlong for this segment. Linecast runs on
  // the same segment to show whether there is a real hit to hide.
  const auto check = [&](const char* what, const Vec3& a, const Vec3& b, bool near) {
    SCOPED_TRACE(what);
    const bool hits = world.Linecast(a, b).has_value();
    const bool may = world.MayHitAlong(a, b);
    EXPECT_EQ(may, near);
    // The rule itself: a hit implies may. The reverse is not required, so may without a hit passes
    // here.
    EXPECT_TRUE(may || !hits) << "a ray along it hits";
  };
  check("through the box", {-5, 0, 0}, {5, 0, 0}, true);
  check("ending inside the box", {-5, 0, 0}, {0, 0, 0}, true);
  // A ray does not report the collider it starts in, so this is a segment where MayHitAlong can
  // say true although nothing is hit.
  check("starting inside the box", {0, 0, 0}, {0, 0, 5}, true);
  check("far beside the box", {-5, 0, 50}, {5, 0, 50}, false);
  check("far beyond and flying away", {100, 40, 0}, {104, 40, 0}, false);
  check("reversed", {5, 0, 0}, {-5, 0, 0}, true);

  box.transform().SetPosition({0.f, 0.f, 50.f});
  // The box has been through a step already, so its move is synced explicitly before the check.
  world.SyncTransforms();
  check("where the box was moved to", {-5, 0, 50}, {5, 0, 50}, true);

  GameObject& late = scene().CreateObject("Late");
  late.AddComponent<SphereCollider>();
  // Puts the sphere in the middle of the segment from x = 100 to 104 that was empty above. The
  // next check runs without a sync, so an answer based only on older poses would fail it.
  late.transform().SetPosition({102.f, 40.f, 0.f});
  check("through a sphere just added and posed", {100, 40, 0}, {104, 40, 0}, true);
  Steps(1);
  check("through it once synced", {100, 40, 0}, {104, 40, 0}, true);
  // After a step without the sphere, the same segment must count as empty again, so its old place
  // may not linger.
  late.SetActive(false);
  Steps(1);
  check("where it was before it left", {100, 40, 0}, {104, 40, 0}, false);
}

TEST_F(QueryTest, CollidersFollowTheirTransforms) {
  // After this first frame the wall no longer counts as newly added, so the move below stays
  // unseen until poses are read again.
  device.Tick(0.01);
  GameObject* wall = scene().Find("Wall");
  wall->transform().SetPosition({3.5f, 1.f, 0.f});
  // Poses are read at frame and step starts (or on request), not on every query.
  EXPECT_NEAR(world.Raycast({0, 1, 0}, {1, 0, 0}, kInfinity, 1 << kWallLayer)->distance, 4.5f, 1e-3f);
  world.SyncTransforms();
  // The wall is 1 deep in x, so its near face is half a unit before its centre: 3.5 - 0.5 = 3.0.
  EXPECT_NEAR(world.Raycast({0, 1, 0}, {1, 0, 0}, kInfinity, 1 << kWallLayer)->distance, 3.0f, 1e-3f);
  wall->transform().SetPosition({6.5f, 1.f, 0.f});
  device.Tick(0.01);  // a frame without a physics step
  EXPECT_NEAR(world.Raycast({0, 1, 0}, {1, 0, 0}, kInfinity, 1 << kWallLayer)->distance, 6.0f, 1e-3f);
  // From here on each query sees the moves made before it, so the checks below need no sync or
  // frame in between.
  world.SetAutoSyncTransforms(true);
  wall->transform().SetPosition({4.5f, 1.f, 0.f});
  EXPECT_NEAR(world.Raycast({0, 1, 0}, {1, 0, 0}, kInfinity, 1 << kWallLayer)->distance, 4.0f, 1e-3f);
  // Scale and rotation: the wall doubled in x and turned a quarter about y becomes 4 deep in x.
  wall->transform().SetLocalScale({2.f, 1.f, 1.f});
  wall->transform().SetRotation(Euler(0.f, 90.f, 0.f));
  // After the turn the side of length 4 lies along x, so the near face is at 4.5 - 2 = 2.5. The
  // doubled side, now 2 long, lies along z, so the second ray goes from z = -5 to z = -1, a
  // distance of 4.
  EXPECT_NEAR(world.Raycast({0, 1, 0}, {1, 0, 0}, kInfinity, 1 << kWallLayer)->distance, 2.5f, 1e-3f);
  EXPECT_NEAR(world.Raycast({4.5f, 1, -5}, {0, 0, 1}, kInfinity, 1 << kWallLayer)->distance, 4.0f, 1e-3f);
}

TEST_F(QueryTest, AmbientAccessorUsesTheRunningDevice) {
  // Physics::Raycast is given no world and finds it through the device that is running. Run
  // provides that for the length of the lambda and passes its result back.
  const auto hit = device.Run([] { return Physics::Raycast({0, 5, 0}, {0, -1, 0}); });
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "Floor");
}

TEST_F(PhysicsTest, MeshColliderIsHitOnItsTriangles) {
  GameObject& ramp = scene().CreateObject("Ramp");
  ramp.transform().SetPosition({0, 0, 0});
  auto& mesh = ramp.AddComponent<MeshCollider>();
  // Two triangles making a 2 x 2 square at height 1, then a second square at height 3.
  ASSERT_TRUE(mesh.SetMesh({{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, 3, -1}, {1, 3, -1}, {1, 3, 1}},
                           {0, 2, 1, 0, 3, 2, 4, 6, 5}));
  const auto below = world.Raycast({0.5f, 0, 0.2f}, {0, 1, 0});
  ASSERT_TRUE(below);
  EXPECT_NEAR(below->distance, 1.f, 1e-3f);
  ExpectNear(below->normal, {0, -1, 0});  // facing the ray whichever way the triangle winds
  // Starting at y = 2, between the two heights, the ray can only meet the lower square.
  const auto above = world.Raycast({0.5f, 2, 0.2f}, {0, -1, 0});
  ASSERT_TRUE(above);
  EXPECT_NEAR(above->distance, 1.f, 1e-3f);
  ExpectNear(above->normal, {0, 1, 0});
  // The index counts triangles in the order of the index list. Triangles 0 and 1 form the lower
  // square, and either is accepted.
  EXPECT_GE(above->triangleIndex, 0);
  EXPECT_LE(above->triangleIndex, 1);
  // From above, the upper level is met first. Triangle 2 covers the half where z is at most x, and
  // (0.5, -0.5) lies in it.
  const auto top = world.Raycast({0.5f, 5, -0.5f}, {0, -1, 0});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->triangleIndex, 2);
}

TEST_F(PhysicsTest, MeshColliderRefusesBrokenMeshes) {
  GameObject& o = scene().CreateObject("Broken");
  auto& mesh = o.AddComponent<MeshCollider>();
  // A valid mesh goes in first, so that the refusals below can be shown to leave it in place.
  ASSERT_TRUE(mesh.SetMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 2}));
  // Three vertices allow indices 0 to 2, so 3 is out of range. The next two calls fail on an
  // incomplete triangle and on an infinite coordinate.
  EXPECT_FALSE(mesh.SetMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 3}));
  EXPECT_FALSE(mesh.SetMesh({{-1, 0, -1}, {1, 0, -1}}, {0, 1}));
  EXPECT_FALSE(mesh.SetMesh({{-1, 0, -1}, {1, std::numeric_limits<float>::infinity(), -1}, {0, 0, 1}}, {0, 1, 2}));
  EXPECT_EQ(mesh.indices().size(), 3u);  // the first mesh stays
  EXPECT_TRUE(world.Raycast({0, 1, 0}, {0, -1, 0}));
  // One line for each refusal at least. The check is fatal because back() on an empty log is
  // undefined.
  ASSERT_GE(device.log().Lines().size(), 3u);
  EXPECT_NE(device.log().Lines().back().text.find("Broken"), std::string::npos);
}

TEST_F(PhysicsTest, StaticGeometryBuildsTaggedColliders) {
  StaticGeometry g;
  // A centre at y = -0.5 and a height of 1 put the ground's top at y = 0.
  g.boxes.push_back({.name = "Ground", .center = {0, -0.5f, 0}, .size = {20, 1, 20}, .tag = "Dirt"});
  g.boxes.push_back({.name = "Crate", .center = {3, 0.5f, 0}, .size = {1, 1, 1}, .rotation = Euler(0, 45, 0), .layer = 4, .tag = "Wood"});
  g.meshes.push_back({.name = "Roof", .vertices = {{-5, 4, -5}, {5, 4, -5}, {5, 4, 5}, {-5, 4, 5}}, .indices = {0, 1, 2, 0, 2, 3}, .tag = "Metal"});
  GameObject& root = AddStaticGeometry(scene(), g, "Map");
  EXPECT_EQ(root.transform().childCount(), 3);
  const auto ground = world.Raycast({-3, 1, 0}, {0, -1, 0});
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->gameObject->tag(), "Dirt");
  // Compares addresses: the hit's root must be the very transform of the object that
  // AddStaticGeometry returned.
  EXPECT_EQ(&ground->root(), &root.transform());
  const auto crate = world.Raycast({0, 0.5f, 0}, {1, 0, 0});
  ASSERT_TRUE(crate);
  EXPECT_EQ(crate->gameObject->tag(), "Wood");
  // Turned by 45 degrees, the unit crate points half its diagonal at the ray: sqrt(0.5) is about
  // 0.707, so the hit comes at about 2.293.
  EXPECT_NEAR(crate->distance, 3.f - std::sqrt(0.5f), 1e-3f);  // the crate's corner faces the ray
  // Goes up through (0, 0), on the diagonal that the roof's two triangles share, so a gap along
  // that edge would show as a miss.
  const auto roof = world.Raycast({0, 1, 0}, {0, 1, 0});
  ASSERT_TRUE(roof);
  EXPECT_EQ(roof->gameObject->tag(), "Metal");
}

TEST_F(PhysicsTest, StaticGeometryRejectsBadEntriesByName) {
  struct Case {
    const char* what;
    StaticGeometry geometry;
    // Only a part of the expected message, searched for within the full text.
    const char* message;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In the first row box A is accepted and the second one fails, so the message must give position
  // 1. The row with a bad index fails at position 2 of the index list, which holds 3 where only
  // vertices 0 to 2 exist.
  const Case cases[] = {
      {"zero size", {.boxes = {{.name = "A"}, {.name = "Flat", .size = {1, 0, 1}}}}, "static box 1 ('Flat'): size"},
      {"non-finite center", {.boxes = {{.name = "Lost", .center = {nan, 0, 0}}}}, "static box 0 ('Lost'): center"},
      {"layer out of range", {.boxes = {{.name = "L", .layer = 32}}}, "layer 32"},
      {"index out of range", {.meshes = {{.name = "M", .vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, .indices = {0, 1, 3}}}}, "static mesh 0 ('M'): index 2 is 3"},
      {"partial triangle", {.meshes = {{.name = "M", .vertices = {{0, 0, 0}, {1, 0, 0}}, .indices = {0, 1}}}}, "not a multiple of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = scene().ObjectCount();
    try {
      AddStaticGeometry(scene(), c.geometry);
      // Reached only when nothing was thrown, which would otherwise let the row pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const StaticGeometryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Valid entries ahead of the bad one, such as box A, must leave no objects behind either.
    EXPECT_EQ(scene().ObjectCount(), before) << "nothing is built from bad geometry";
  }
}

TEST_F(PhysicsTest, LayerNamesAndMasks) {
  world.SetLayerName(9, "Player");
  world.SetLayerName(8, "Wall");
  EXPECT_EQ(world.NameToLayer("Default"), 0);
  EXPECT_EQ(world.NameToLayer("Player"), 9);
  EXPECT_EQ(world.NameToLayer("Nothing"), -1);
  EXPECT_EQ(world.LayerToName(8), "Wall");
  // An unknown name adds no bit to the mask: 512 | 256 = 768, with nothing for "Nothing".
  EXPECT_EQ(world.GetMask({"Player", "Wall", "Nothing"}), (1 << 9) | (1 << 8));
  world.SetLayerName(40, "Bad");
  // The refused layer number has to appear in the latest log line.
  EXPECT_NE(device.log().Lines().back().text.find("40"), std::string::npos);
}

}  // namespace
}  // namespace platform::test
