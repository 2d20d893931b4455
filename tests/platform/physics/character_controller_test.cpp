/*
 * Drives a character capsule with Move calls against boxes and ramps, then checks where its feet
 * end up, which collision flags come back and whether it counts as grounded. The fixture lays a
 * floor whose top is y = 0. Walk alternates one move with one device tick, so the free distance is
 * the move count times the step, and the limits in the checks follow from that product. Tests that
 * loop over a case table reuse one world, so each pass destroys its objects and ticks once before
 * the next pass builds on the same spot.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace platform::test {
namespace {

class ControllerTest : public PhysicsTest {
 protected:
  ControllerTest() { Floor(); }

  // Walks `count` moves of `step` (with a little downward push, as the game's stick-to-ground).
  void Walk(CharacterController& cc, const Vec3& step, int count) {
    for (int i = 0; i < count; ++i) {
      cc.Move(step + Vec3(0.f, -0.05f, 0.f));
      Steps(1);
    }
  }

  // A ramp whose top face starts at floor level at x = 1 and rises toward +x at `degrees`.
  void Ramp(float degrees) {
    const float t = glm::radians(degrees);
    // The near top corner of the box is (-5, 0.5) from its centre before turning. Rotated by t it
    // is (-5 cos t - 0.5 sin t, -5 sin t + 0.5 cos t), and subtracting that from (1, 0) gives this
    // centre. At 30 degrees that is about (5.58, 2.07).
    const Vec3 c{1.f + 5.f * std::cos(t) + 0.5f * std::sin(t), 5.f * std::sin(t) - 0.5f * std::cos(t), 0.f};
    GameObject& o = Box("Ramp", c, {10.f, 1.f, 4.f});
    o.transform().SetRotation(Euler(0.f, 0.f, degrees));
    // Hands the rotation to the world now, because the first Move after this comes with no tick
    // between.
    world.SyncTransforms();
  }
};

TEST_F(ControllerTest, StandsAndIsGrounded) {
  struct Case {
    const char* what;
    Vec3 feet;
    Vec3 motion;
    bool grounded;
  };
  // Feet at y = 0 already hover one skin width above the floor, because Character adds it. The
  // last case has 0.3 to fall and asks for 1, so the floor has to cut the move short.
  const Case cases[] = {
      {"pushed down onto the floor", {0, 0, 0}, {0, -0.1f, 0}, true},
      {"standing still", {0, 0, 0}, {0, 0, 0}, true},
      {"walking", {0, 0, 0}, {0.1f, -0.05f, 0}, true},
      {"high in the air", {0, 3, 0}, {0, -0.1f, 0}, false},
      {"jumping off the floor", {0, 0, 0}, {0, 0.5f, 0}, false},
      {"falling the last bit onto the floor", {0, 0.3f, 0}, {0, -1.f, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterController& cc = Character("Runner", c.feet);
    const unsigned flags = cc.Move(c.motion);
    EXPECT_EQ(cc.isGrounded(), c.grounded);
    EXPECT_EQ((flags & CollisionBelow) != 0, c.grounded);
    if (c.grounded) {
      EXPECT_NEAR(Feet(cc).y, cc.skinWidth(), 0.01f) << "rests its skin above the floor";
    }
    // The tick completes the destruction; otherwise the next case's capsule would start inside
    // this one.
    scene().Destroy(cc.gameObject());
    Steps(1);
  }
}

TEST_F(ControllerTest, FallsOnlyAsFarAsTheFloor) {
  CharacterController& cc = Character("Runner", {0.f, 2.f, 0.f});
  Steps(1);  // a frame of 0.02 s for the velocity
  // The move asks for five times the free height and would end far below the one metre thick floor
  // if only its end point were tested.
  const unsigned flags = cc.Move({0.f, -10.f, 0.f});
  EXPECT_TRUE(flags & CollisionBelow);
  EXPECT_NEAR(Feet(cc).y, cc.skinWidth(), 0.01f);
  // Velocity comes from the distance really covered, not the one asked for: 2 m down in 0.02 s is
  // -100 m/s, where the requested 10 m would give -500.
  EXPECT_NEAR(cc.velocity().y, (cc.skinWidth() - (2.f + cc.skinWidth())) / 0.02f, 0.5f) << "displacement over the frame time";
}

TEST_F(ControllerTest, SlidesAlongAWallMetAt45Degrees) {
  Box("Wall", {0.f, 1.f, 3.f}, {20.f, 2.f, 1.f});  // face at z = 2.5
  CharacterController& cc = Character("Runner", {0.f, 0.f, 1.f});
  unsigned flags = 0;
  for (int i = 0; i < 40; ++i) {
    // Flags are gathered over all moves because the early ones touch no wall: the centre has 1 m
    // to go from z = 1 before the capsule of radius 0.5 meets the face, about 14 moves.
    flags |= cc.Move({0.07f, -0.05f, 0.07f});
    Steps(1);
  }
  const Vec3 p = cc.transform().position();
  EXPECT_TRUE(flags & CollisionSides);
  EXPECT_LE(p.z, 2.5f - cc.radius());
  EXPECT_GT(p.z, 2.5f - cc.radius() - cc.skinWidth() - 0.02f) << "pressed against the wall";
  EXPECT_NEAR(p.x, 40 * 0.07f, 0.1f) << "the part along the wall is kept";
  EXPECT_NEAR(Feet(cc).y, cc.skinWidth(), 0.01f);
}

TEST_F(ControllerTest, StopsAtAWallMetHeadOnAndIntoACorner) {
  Box("Wall", {0.f, 1.f, 3.f}, {20.f, 2.f, 1.f});
  Box("Side", {2.f, 1.f, 0.f}, {1.f, 2.f, 10.f});  // face at x = 1.5
  CharacterController& cc = Character("Runner", {0.f, 0.f, 1.f});
  // Both faces are 1 m of travel away, x from 0 to 1 and z from 1 to 2, so the capsule meets them
  // at about the same move. Unblocked it would end at x = 4, z = 5.
  Walk(cc, {0.1f, 0.f, 0.1f}, 40);
  const Vec3 p = cc.transform().position();
  EXPECT_LE(p.x, 1.5f - cc.radius());
  EXPECT_LE(p.z, 2.5f - cc.radius());
  EXPECT_GT(p.x, 0.85f);
  EXPECT_GT(p.z, 1.85f);
}

TEST_F(ControllerTest, ClimbsLowStepsOnly) {
  struct Case {
    float height;
    bool climbs;
  };
  // The heights bracket the step limit, which must lie between 0.3 and 0.45.
  for (const Case c : {Case{0.1f, true}, Case{0.3f, true}, Case{0.45f, false}, Case{0.6f, false}}) {
    SCOPED_TRACE(c.height);
    // Centring the box at half its height rests its underside on the floor. It spans x 2 to 6, so
    // a walk of 40 * 0.09 = 3.6 ends on top of it if the step is climbed.
    GameObject& step = Box("Step", {4.f, c.height * 0.5f, 0.f}, {4.f, c.height, 4.f});  // near face at x = 2
    CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
    Walk(cc, {0.09f, 0.f, 0.f}, 40);
    if (c.climbs) {
      EXPECT_GT(cc.transform().position().x, 3.f);
      EXPECT_NEAR(Feet(cc).y, c.height + cc.skinWidth(), 0.02f);
      EXPECT_TRUE(cc.isGrounded());
    } else {
      EXPECT_LE(cc.transform().position().x, 2.f - cc.radius() + 0.01f);
      EXPECT_NEAR(Feet(cc).y, cc.skinWidth(), 0.02f);
    }
    scene().Destroy(cc.gameObject());
    scene().Destroy(step);
    Steps(1);
  }
}

TEST_F(ControllerTest, WalksUpGentleSlopesOnly) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case c : {Case{20.f, true}, Case{30.f, true}, Case{60.f, false}, Case{75.f, false}}) {
    SCOPED_TRACE(c.degrees);
    Ramp(c.degrees);
    CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
    Walk(cc, {0.09f, 0.f, 0.f}, 50);
    const float x = cc.transform().position().x;
    if (c.climbs) {
      EXPECT_GT(x, 3.5f);
      // The face itself is at (x - 1) * tan at this x, so the bound lies a little below it and
      // fails only for a capsule that has sunk into the ramp. At 30 degrees and x = 3.5 the bound
      // is 0.85 and the face 1.44.
      EXPECT_GT(Feet(cc).y, (x - 1.5f) * std::tan(glm::radians(c.degrees)) - 0.3f) << "on the slope, not through it";
      EXPECT_TRUE(cc.isGrounded());
    } else {
      EXPECT_LT(x, 1.2f);
      EXPECT_LT(Feet(cc).y, 0.4f);
    }
    scene().Destroy(cc.gameObject());
    // Ramp returns no reference, so the box is looked up by name. It must go before the next case
    // adds another of that name.
    scene().Destroy(*scene().Find("Ramp"));
    Steps(1);
  }
}

TEST_F(ControllerTest, CrouchingFitsUnderALowCeiling) {
  Box("Ceiling", {4.f, 2.1f, 0.f}, {4.f, 1.f, 4.f});  // underside at 1.6, near face at x = 2
  struct Case {
    const char* what;
    float height;
    Vec3 center;
    bool passes;
  };
  // Both shapes keep the same lowest point: 0 - 1.0 when standing and -0.3 - 0.7 when crouched.
  // Only the top comes down, from 2.0 to 1.4 above the feet, which clears the underside at 1.6.
  const Case cases[] = {
      {"standing", 2.f, {0, 0, 0}, false},
      {"crouched", 1.4f, {0, -0.3f, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
    cc.SetHeight(c.height);
    cc.SetCenter(c.center);
    Walk(cc, {0.09f, 0.f, 0.f}, 40);
    if (c.passes) {
      EXPECT_GT(cc.transform().position().x, 3.f);
    } else {
      EXPECT_LT(cc.transform().position().x, 2.f);
    }
    EXPECT_NEAR(Feet(cc).y, cc.skinWidth(), 0.02f);
    // The capsule's top is where rays find it.
    const auto top = world.Raycast(cc.WorldCenter() + Vec3(0, 3, 0), {0, -1, 0}, 2.9f);
    // Only the standing capsule can be checked this way, as it stops short of the ceiling. The
    // crouched one ends beneath it, and the ray from 3 m above its centre meets the ceiling first.
    if (!c.passes) {
      ASSERT_TRUE(top);
      EXPECT_NEAR(top->point.y, cc.WorldCenter().y + c.height * 0.5f, 0.01f);
    }
    scene().Destroy(cc.gameObject());
    Steps(1);
  }
}

TEST_F(ControllerTest, StandingUpUnderACeilingPushesOutOnTheNextMove) {
  Box("Ceiling", {0.f, 2.1f, 0.f}, {4.f, 1.f, 4.f});  // underside at 1.6
  CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
  cc.SetHeight(1.4f);
  cc.SetCenter({0, -0.3f, 0});
  cc.Move({0, -0.05f, 0});
  // The full capsule needs 2 m and the gap is 1.6, so no height frees it from both boxes. The
  // checks therefore ask only for feet not below the floor and a finite position.
  cc.SetHeight(2.f);
  cc.SetCenter({0, 0, 0});
  cc.Move({0, -0.05f, 0});
  // It cannot sink into the floor, and is not left stuck in both.
  EXPECT_GE(Feet(cc).y, -0.01f);
  EXPECT_TRUE(std::isfinite(cc.transform().position().y));
}

TEST_F(ControllerTest, DisabledControllerIsOutOfTheWorld) {
  CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
  const Vec3 at = cc.transform().position();
  ASSERT_TRUE(world.Raycast(at + Vec3(0, 0, -3), {0, 0, 1}, 5.f));
  cc.SetEnabled(false);
  EXPECT_EQ(cc.Move({1, 0, 0}), CollisionNone);
  EXPECT_EQ(cc.transform().position(), at);
  // No tick runs after SetEnabled, so the capsule has to leave the queries, and return to them, at
  // once.
  EXPECT_FALSE(world.Raycast(at + Vec3(0, 0, -3), {0, 0, 1}, 5.f));
  cc.SetEnabled(true);
  EXPECT_TRUE(world.Raycast(at + Vec3(0, 0, -3), {0, 0, 1}, 5.f));
}

TEST_F(ControllerTest, NotBlockedByItsOwnHitBoxesButByOthers) {
  CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
  GameObject& chest = scene().CreateObject("Chest", &cc.transform());
  // The box reaches 0.3 + 0.25 = 0.55 ahead of the centre, beyond the capsule's radius of 0.5, so
  // it is in front in the walking direction and would stop its owner if it counted as an obstacle.
  chest.transform().SetLocalPosition({0.3f, 0.3f, 0.f});
  chest.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.3f});
  CharacterController& other = Character("Other", {3.f, 0.f, 0.f});
  Walk(cc, {0.1f, 0.f, 0.f}, 40);
  // Two upright capsules touch when their centres are two radii apart, here at x = 2, although the
  // walk asks for 4.
  EXPECT_LE(cc.transform().position().x, 3.f - 2.f * cc.radius());
  EXPECT_GT(cc.transform().position().x, 1.8f);
  EXPECT_NEAR(chest.transform().position().x, cc.transform().position().x + 0.3f, 1e-4f);
  (void)other;
}

TEST_F(ControllerTest, IgnoredLayersDoNotBlock) {
  Box("Glass", {2.f, 1.f, 0.f}, {1.f, 2.f, 4.f}, 12);
  CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
  cc.gameObject().SetLayer(9);
  world.IgnoreLayerCollision(9, 12);
  Walk(cc, {0.1f, 0.f, 0.f}, 40);
  // The box spans x 1.5 to 2.5, so a centre beyond 3.5 has gone right through it.
  EXPECT_GT(cc.transform().position().x, 3.5f);
}

// A character standing still asks the ground the same question every frame, and its answers are
// kept: whatever changes under it or about it must still be seen. After each change its next move
// must land exactly where a new character at the same place lands.
TEST_F(ControllerTest, StandingStillSeesEveryChangeOfTheGroundAndItself) {
  struct Case {
    const char* what;
    void (*change)(GameObject& platform, CharacterController& cc);
    bool grounded;
  };
  const Case cases[] = {
      {"nothing changed", [](GameObject&, CharacterController&) {}, true},
      {"the platform lowered within reach", [](GameObject& p, CharacterController&) { p.transform().Translate({0.f, -0.03f, 0.f}); }, true},
      {"the platform lowered out of reach", [](GameObject& p, CharacterController&) { p.transform().Translate({0.f, -0.3f, 0.f}); }, false},
      {"the platform raised into the feet", [](GameObject& p, CharacterController&) { p.transform().Translate({0.f, 0.04f, 0.f}); }, true},
      {"the platform tilted", [](GameObject& p, CharacterController&) { p.transform().SetRotation(Euler(0.f, 0.f, 12.f)); }, true},
      {"the platform made thinner from the top",
       [](GameObject& p, CharacterController&) {
         // A box shrinks about its centre, which lowers the top by 0.03 and lifts the underside by
         // as much. The shift then brings the underside back to 0 and the top to 0.94.
         p.GetComponent<BoxCollider>()->SetSize({4.f, 0.94f, 4.f});
         p.transform().Translate({0.f, -0.03f, 0.f});
       },
       true},
      {"the platform taken away", [](GameObject& p, CharacterController&) { p.SetActive(false); }, false},
      {"the capsule made thinner", [](GameObject&, CharacterController& cc) { cc.SetRadius(0.3f); }, true},
      {"the capsule made shorter", [](GameObject&, CharacterController& cc) { cc.SetHeight(1.9f); }, true},
  };
  const Vec3 push{0.f, -0.05f, 0.f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& platform = Box("Platform", {0.f, 0.5f, 0.f}, {4.f, 1.f, 4.f});
    CharacterController& cc = Character("Stander", {0.f, 1.f, 0.f});
    for (int i = 0; i < 4; ++i) {
      cc.Move(push);
      Steps(1);
    }
    c.change(platform, cc);
    // The next Move follows without a tick, so the changed platform must reach the world here.
    world.SyncTransforms();
    const Vec3 before = cc.transform().position();
    // Read before the character is destroyed, so that the fresh one gets the same shape, including
    // any change the case made.
    const float radius = cc.radius(), height = cc.height();
    const unsigned flags = cc.Move(push);
    const Vec3 after = cc.transform().position();
    EXPECT_EQ((flags & CollisionBelow) != 0, c.grounded);
    if (c.grounded) {
      EXPECT_LT(Feet(cc).y, 1.3f) << "still stands on the platform";
    }

    scene().Destroy(cc.gameObject());
    Steps(1);
    // Built without Character, which would place it from its feet; this one must start at the
    // exact centre the old one had.
    CharacterController& fresh = scene().CreateObject("Fresh").AddComponent<CharacterController>();
    fresh.SetRadius(radius);
    fresh.SetHeight(height);
    fresh.transform().SetPosition(before);
    EXPECT_EQ(fresh.Move(push), flags);
    // Compared exactly, not within a tolerance: the same move from the same place must give the
    // same result, so even a slightly outdated ground answer shows up.
    EXPECT_EQ(fresh.transform().position(), after);

    scene().Destroy(fresh.gameObject());
    scene().Destroy(platform);
    Steps(1);
  }
}

TEST_F(ControllerTest, WorksUnderAParent) {
  GameObject& root = scene().CreateObject("Root");
  root.transform().SetPosition({10.f, 0.f, 0.f});
  root.transform().SetRotation(Euler(0.f, 90.f, 0.f));
  GameObject& o = scene().CreateObject("Runner", &root.transform());
  auto& cc = o.AddComponent<CharacterController>();
  // This is a world position under a moved and turned parent. The centre at 1.2 leaves the feet
  // 0.2 above the floor, less than the 1 m move down.
  o.transform().SetPosition({10.f, 1.2f, 0.f});
  cc.Move({0.f, -1.f, 0.f});
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_NEAR(o.transform().position().y, 1.f + cc.skinWidth(), 0.01f);
  EXPECT_NEAR(o.transform().position().x, 10.f, 1e-4f);
}

}  // namespace
}  // namespace platform::test
