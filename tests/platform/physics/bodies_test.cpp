/*
 * Steps rigid bodies and colliders through small scenes and compares the outcome with figures
 * worked out by hand. Most scenes use the fixture's world and advance in steps of 0.02 s, so 50
 * steps make one second. Game code acts through transforms and rigid bodies between steps, and the
 * results are read back from transforms, velocities and raycasts. Tolerances allow for the
 * difference between stepwise integration and the exact formulas. Further scenes run on devices of
 * their own, to compare two runs, to keep worlds apart and to tear one down while full.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace platform::test {
namespace {

TEST_F(PhysicsTest, BodyFallsUnderGravityAndLandsOnTheFloor) {
  Floor();
  GameObject& ball = Ball("Ball", {0.f, 5.f, 0.f});
  Steps(25);  // 0.5 s of free fall
  // The formula gives a drop of 1.226 m. Adding gravity to the velocity before each move would
  // give 9.81 * 0.0004 * 325 = 1.275 m, which the tolerance still admits.
  EXPECT_NEAR(ball.transform().position().y, 5.f - 0.5f * 9.81f * 0.25f, 0.06f);
  EXPECT_NEAR(ball.GetComponent<Rigidbody>()->velocity().y, -9.81f * 0.5f, 0.05f);
  Steps(150);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f) << "resting on the floor";
  EXPECT_NEAR(glm::length(ball.GetComponent<Rigidbody>()->velocity()), 0.f, 0.05f);
  EXPECT_NEAR(ball.transform().position().x, 0.f, 1e-3f);
}

TEST_F(PhysicsTest, ForceModes) {
  struct Case {
    ForceMode mode;
    Vec3 force;
    float expectedSpeed;  // after one step, mass 2
  };
  // Force and Impulse are divided by the mass, the other two are not; Force and Acceleration are
  // also scaled by the step. So 10 / 2 * 0.02 and 5 * 0.02 both give 0.1, while 1 / 2 and a plain
  // 0.5 both give 0.5.
  const Case cases[] = {
      {ForceMode::Force, {10, 0, 0}, 10.f / 2.f * 0.02f},
      {ForceMode::Acceleration, {5, 0, 0}, 5.f * 0.02f},
      {ForceMode::Impulse, {1, 0, 0}, 0.5f},
      {ForceMode::VelocityChange, {0.5f, 0, 0}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    GameObject& ball = Ball("Ball", {0.f, 10.f, 0.f});
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->SetMass(2.f);
    // Gravity is off so that the push is the only thing changing the velocity.
    rb->SetUseGravity(false);
    rb->AddForce(c.force, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    Steps(1);  // a force lasts one step only, an impulse is given once
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    scene().Destroy(ball);
    Steps(1);
  }
}

TEST_F(PhysicsTest, ImpulseMovesAndForceAtAnOffsetSpins) {
  GameObject& ball = Ball("Ball", {0.f, 10.f, 0.f});
  auto* rb = ball.GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // At the default mass of 1 this gives 3 m/s, so 50 steps carry the ball 3 m. The push goes
  // through the centre and must not cause spin.
  rb->AddForce({3, 0, 0}, ForceMode::Impulse);
  Steps(50);
  EXPECT_NEAR(ball.transform().position().x, 3.f, 0.05f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
  // An offset along x crossed with a push along z gives a torque along negative y, hence the
  // absolute value in the check.
  rb->AddForceAtPosition({0, 0, 1}, rb->position() + Vec3(1.f, 0.f, 0.f), ForceMode::Impulse);
  Steps(1);
  EXPECT_GT(std::abs(rb->angularVelocity().y), 0.1f);
  rb->SetVelocity({0, 0, 0});
  rb->SetConstraints(FreezeRotation);
  rb->AddTorque({0, 5, 0}, ForceMode::Impulse);
  // Clears the spin left by the offset push, which freezing alone is not assumed to do. From here
  // on the angular velocity must stay at zero.
  rb->SetAngularVelocity({0, 0, 0});
  Steps(5);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
}

TEST_F(PhysicsTest, DragSlowsExponentially) {
  GameObject& ball = Ball("Ball", {0.f, 10.f, 0.f});
  auto* rb = ball.GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetDrag(1.f);
  rb->SetVelocity({10, 0, 0});
  Steps(50);
  // After one second at drag 1 the speed is 10 / e = 3.68. Multiplying by 0.98 on each of the 50
  // steps would give 3.64, within the tolerance.
  EXPECT_NEAR(rb->velocity().x, 10.f * std::exp(-1.f), 0.05f);
}

TEST_F(PhysicsTest, KinematicSwitch) {
  Floor();
  GameObject& ball = Ball("Ball", {0.f, 5.f, 0.f});
  auto* rb = ball.GetComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  Steps(20);
  EXPECT_FLOAT_EQ(ball.transform().position().y, 5.f) << "a kinematic body does not fall";
  rb->AddForce({0, 100, 0}, ForceMode::Impulse);
  Steps(5);
  EXPECT_FLOAT_EQ(ball.transform().position().y, 5.f) << "nor take pushes";
  // Game code moves it; rays see it where it was put.
  ball.transform().SetPosition({0.f, 3.f, 0.f});
  Steps(1);
  // The ray starts at 10 and meets the top of the ball at 3 + 0.5, so the distance is 6.5.
  EXPECT_NEAR(world.Raycast({0, 10, 0}, {0, -1, 0})->distance, 6.5f, 1e-3f);
  // Unlike SetPosition this is a request to the body, and the position is checked after the step
  // that carries it out.
  rb->MovePosition({0.f, 4.f, 0.f});
  Steps(1);
  EXPECT_FLOAT_EQ(ball.transform().position().y, 4.f);
  rb->SetIsKinematic(false);
  // Two seconds are ample: falling 3.5 m takes about 0.85 s, and the rest is for settling.
  Steps(100);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f) << "dynamic again, it falls";
  rb->SetIsKinematic(true);
  ball.transform().SetPosition({0.f, 2.f, 0.f});
  Steps(10);
  EXPECT_FLOAT_EQ(ball.transform().position().y, 2.f);
  // The body was moved before the first of these ten steps and has stood still since, so its
  // velocity has gone back to zero.
  EXPECT_NEAR(glm::length(rb->velocity()), 0.f, 1e-5f);
}

TEST_F(PhysicsTest, TeleportingADynamicBodyThroughItsTransform) {
  Floor();
  GameObject& ball = Ball("Ball", {0.f, 0.5f, 0.f});
  Steps(10);
  ball.transform().SetPosition({4.f, 3.f, 0.f});
  Steps(1);
  EXPECT_NEAR(ball.transform().position().x, 4.f, 1e-4f);
  // One step of gravity from rest lowers the ball by about 0.004 m. The two bounds show that it
  // went on falling from the new place and was not pulled back to the old one.
  EXPECT_LT(ball.transform().position().y, 3.f);
  EXPECT_GT(ball.transform().position().y, 2.9f);
}

TEST_F(PhysicsTest, KinematicBodyPushesADynamicOne) {
  Floor();
  GameObject& ball = Ball("Ball", {0.f, 0.5f, 0.f});
  GameObject& pusher = Box("Pusher", {-2.f, 0.6f, 0.f}, {1.f, 1.f, 1.f});
  auto& rb = pusher.AddComponent<Rigidbody>();
  rb.SetIsKinematic(true);
  for (int i = 0; i < 100; ++i) {
    // Starts from the transform, so each step must have written the last move back. A hundred
    // moves of 0.05 m then take the pusher from -2 to 3.
    rb.MovePosition(pusher.transform().position() + Vec3(0.05f, 0.f, 0.f));
    Steps(1);
  }
  EXPECT_GT(ball.transform().position().x, 2.5f);
  EXPECT_NEAR(pusher.transform().position().x, 3.f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyVelocityIsItsMotionOverTheLastStep) {
  GameObject& mover = Box("Mover", {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f});
  auto& rb = mover.AddComponent<Rigidbody>();
  rb.SetIsKinematic(true);
  Steps(2);
  rb.MovePosition({0.1f, 1.f, 0.f});
  Steps(1);
  EXPECT_NEAR(rb.velocity().x, 5.f, 1e-3f) << "0.1 m in a step of 0.02 s";
  // Put elsewhere between steps, it keeps the last step's velocity until the next step.
  mover.transform().SetPosition({1.f, 1.f, 0.f});
  // Hands the new position to the world without a step, which must not be mistaken for motion
  // already made.
  world.SyncTransforms();
  EXPECT_NEAR(rb.velocity().x, 5.f, 1e-3f);
  Steps(1);
  // The jump counts as motion of the step that follows: (1.0 - 0.1) / 0.02 = 45.
  EXPECT_NEAR(rb.velocity().x, 45.f, 1e-2f);
  Steps(3);
  EXPECT_NEAR(glm::length(rb.velocity()), 0.f, 1e-5f) << "at rest over the last step";
  rb.MoveRotation(AngleAxis(10.f, {0.f, 1.f, 0.f}));
  Steps(1);
  // Ten degrees are 0.1745 rad, and over 0.02 s that makes about 8.73 rad/s.
  EXPECT_NEAR(rb.angularVelocity().y, glm::radians(10.f) / 0.02f, 1e-2f);
  EXPECT_NEAR(glm::length(rb.velocity()), 0.f, 1e-5f);
  Steps(1);
  EXPECT_NEAR(glm::length(rb.angularVelocity()), 0.f, 1e-4f);
}

TEST_F(PhysicsTest, CollidersBelowABodyMoveWithIt) {
  Floor();
  GameObject& crate = scene().CreateObject("Crate");
  crate.transform().SetPosition({0.f, 3.f, 0.f});
  GameObject& left = scene().CreateObject("Left", &crate.transform());
  left.transform().SetLocalPosition({-1.f, 0.f, 0.f});
  left.AddComponent<BoxCollider>();
  GameObject& right = scene().CreateObject("Right", &crate.transform());
  right.transform().SetLocalPosition({1.f, 0.f, 0.f});
  right.AddComponent<BoxCollider>();
  // The body comes after its colliders: they join it.
  auto& rb = crate.AddComponent<Rigidbody>();
  // Holds at once, with no step in between.
  EXPECT_EQ(left.GetComponent<Collider>()->attachedRigidbody(), &rb);
  // The boxes span -1.5 to -0.5 and 0.5 to 1.5 in x, so a ray at x = 1 can meet only the right
  // one.
  auto hit = world.Raycast({1.f, 10.f, 0.f}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, &right);
  EXPECT_EQ(hit->rigidbody, &rb);
  // The hit names the collider's own object as gameObject but the body's as transform, so the two
  // differ for a collider on a child.
  EXPECT_EQ(hit->transform, &crate.transform());
  Steps(150);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(left.transform().position().x, -1.f, 0.02f);
  hit = world.Raycast({-1.f, 10.f, 0.f}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, &left);
  // The crate rests at 0.5 and the box reaches 0.5 above that, so the ray from 10 travels 9.
  EXPECT_NEAR(hit->distance, 9.f, 0.03f);
  // Without its body the colliders are fixed where they are.
  rb.SetEnabled(false);
  EXPECT_EQ(left.GetComponent<Collider>()->attachedRigidbody(), nullptr);
  // The same distance as before: losing the body neither removes the collider from the world nor
  // moves it back to where it began.
  EXPECT_NEAR(world.Raycast({-1.f, 10.f, 0.f}, {0, -1, 0})->distance, 9.f, 0.03f);
}

TEST_F(PhysicsTest, SameInputsGiveTheSameSimulation) {
  // Builds and runs the whole scene on the device it is given, so the two runs share no objects or
  // world.
  const auto run = [](Device& d) {
    Device::Scope s(d);
    auto& w = d.Install(std::make_unique<PhysicsWorld>(d));
    GameObject& floor = d.scene().CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    std::vector<GameObject*> balls;
    for (int i = 0; i < 12; ++i) {
      GameObject& b = d.scene().CreateObject("Ball");
      // The small sideways offsets make the balls strike each other off centre, and the 1.1 m
      // spacing stacks them from 1 m up to 13.1 m.
      b.transform().SetPosition({0.3f * static_cast<float>(i % 3), 1.f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
      b.AddComponent<SphereCollider>();
      b.AddComponent<Rigidbody>();
      balls.push_back(&b);
    }
    for (int i = 0; i < 200; ++i) d.Tick(0.02);
    std::vector<Vec3> out;
    for (GameObject* b : balls) out.push_back(b->transform().position());
    (void)w;
    return out;
  };
  Device a, b;
  const auto first = run(a), second = run(b);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Compared exactly, with no tolerance: the runs must agree to the last bit that equality can
    // see.
    EXPECT_EQ(first[i], second[i]) << "ball " << i;
  }
  // The pile spread out: the run did something worth comparing.
  float spread = 0.f;
  for (const Vec3& p : first) spread = std::max(spread, std::abs(p.x) + std::abs(p.z));
  EXPECT_GT(spread, 0.5f);
}

TEST_F(PhysicsTest, TwoDevicesHaveSeparateWorlds) {
  Floor();
  Device other;
  {
    Device::Scope s(other);
    GameObject& wall = other.scene().CreateObject("OtherWall");
    wall.transform().SetPosition({0.f, 5.f, 0.f});
    wall.AddComponent<BoxCollider>();
  }
  // The other device's wall stands at y = 5, right in the path of this ray, and must not be seen
  // from here.
  EXPECT_EQ(world.Raycast({0, 10, 0}, {0, -1, 0})->gameObject->name(), "Floor");
  auto* otherWorld = other.Find<PhysicsWorld>();
  ASSERT_NE(otherWorld, nullptr);
  EXPECT_NE(otherWorld, &world);
  // Physics::Raycast names no world, so Run is what makes it look in the other device's.
  const auto hit = other.Run([&] { return Physics::Raycast({0, 10, 0}, {0, -1, 0}); });
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "OtherWall");
  // Only the wall counts; the fixture's floor belongs to the other world.
  EXPECT_EQ(otherWorld->colliderCount(), 1u);
}

TEST_F(PhysicsTest, LayerMatrixAndIgnoredPairs) {
  struct Case {
    const char* what;
    bool ignoreLayers;
    bool ignorePair;
    bool lands;
  };
  const Case cases[] = {
      {"colliding layers", false, false, true},
      {"ball's layer ignores the floor's", true, false, false},
      {"the pair ignored", false, true, false},
  };
  GameObject& floor = Floor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written in every case, also when false, because the setting outlives the ball and the third
    // case needs the second one undone.
    world.IgnoreLayerCollision(10, 0, c.ignoreLayers);
    GameObject& ball = Ball("Ball", {0.f, 2.f, 0.f}, 0.5f, 10);
    if (c.ignorePair) world.IgnoreCollision(*ball.GetComponent<Collider>(), *floor.GetComponent<Collider>());
    // The layers are given in the opposite order from the call above, so this also checks that the
    // setting is symmetric.
    EXPECT_EQ(world.GetIgnoreLayerCollision(0, 10), c.ignoreLayers);
    EXPECT_EQ(world.GetIgnoreCollision(*ball.GetComponent<Collider>(), *floor.GetComponent<Collider>()), c.ignorePair);
    Steps(100);
    if (c.lands) {
      EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f);
    } else {
      // Two seconds of free fall from 2 m end near -17.6, far below the limit.
      EXPECT_LT(ball.transform().position().y, -5.f);
    }
    scene().Destroy(ball);
    Steps(1);
  }
}

TEST_F(PhysicsTest, IgnoringAPairAfterContactLetsGo) {
  GameObject& floor = Floor();
  GameObject& ball = Ball("Ball", {0.f, 0.5f, 0.f});
  Steps(20);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f);
  // The ball is already resting on the floor, so an existing contact has to be dropped, not just
  // new ones refused.
  world.IgnoreCollision(*ball.GetComponent<Collider>(), *floor.GetComponent<Collider>());
  Steps(50);
  EXPECT_LT(ball.transform().position().y, -1.f);
}

TEST_F(PhysicsTest, BodyWithoutCollidersStillFalls) {
  Floor();
  GameObject& o = scene().CreateObject("Ghost");
  o.transform().SetPosition({0, 2, 0});
  o.AddComponent<Rigidbody>();
  Steps(50);
  EXPECT_LT(o.transform().position().y, -1.f) << "nothing to land with";
  // A length of 9 stops the ray at y = 1, short of the floor, so a hit could only come from the
  // ghost.
  EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, -1, 0}, 9.f));
}

TEST_F(PhysicsTest, RefusesABadMass) {
  GameObject& ball = Ball("Ball", {0, 3, 0});
  auto* rb = ball.GetComponent<Rigidbody>();
  rb->SetMass(0.f);
  rb->SetMass(-3.f);
  // Both calls leave the default mass in place instead of clamping it or storing the bad value.
  EXPECT_EQ(rb->mass(), 1.f);
  EXPECT_TRUE(device.log().Contains(LogLevel::Error, "mass above 0"));
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

// A device switched off mid-match: its scene goes without callbacks, parents before children, and
// the world must not reach into objects already gone (the sanitizer build checks this).
TEST(PhysicsTeardown, DeviceGoesAwayWithBodiesTriggersAndControllersInside) {
  // Held by pointer so that the device can be destroyed at a chosen moment, with its scene still
  // populated.
  auto device = std::make_unique<Device>();
  {
    Device::Scope scope(*device);
    device->Install(std::make_unique<PhysicsWorld>(*device));
    GameObject& floor = device->scene().CreateObject("Floor");
    floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    for (int i = 0; i < 3; ++i) {
      GameObject& crate = device->scene().CreateObject("Crate");
      crate.transform().SetPosition({static_cast<float>(i), 2.f, 0.f});
      crate.AddComponent<Rigidbody>();
      GameObject& part = device->scene().CreateObject("Part", &crate.transform());
      // The collider sits on a child while the body is on the parent, so teardown has to cope with
      // links across objects.
      part.AddComponent<BoxCollider>();
      GameObject& sensor = device->scene().CreateObject("Sensor", &crate.transform());
      sensor.AddComponent<SphereCollider>().SetIsTrigger(true);
    }
    GameObject& player = device->scene().CreateObject("Player");
    player.transform().SetPosition({0, 1.6f, 3});
    player.AddComponent<CharacterController>();
    GameObject& head = device->scene().CreateObject("Head", &player.transform());
    head.AddComponent<SphereCollider>();
  }
  for (int i = 0; i < 30; ++i) device->Tick(0.02);
  // Makes sure that there is something in the world to tear down.
  EXPECT_GT(device->Find<PhysicsWorld>()->colliderCount(), 0u);
  // Runs after the scope above has ended, so teardown cannot count on that scope being active.
  device.reset();
}

}  // namespace
}  // namespace platform::test
