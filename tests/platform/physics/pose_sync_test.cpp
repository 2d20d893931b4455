// The world copies only what changed since its last pass; these cases change poses and layers in
// every way the game does and check that the world still answers from where things are now.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace platform::test {
namespace {

constexpr int kHitBoxLayer = 9;
constexpr int kGhostLayer = 10;

class PoseSyncTest : public PhysicsTest {
 protected:
  // What a ray along +z through `at` hits first ("" for nothing).
  std::string HitAt(const Vec3& at, int mask = kAllLayers) {
    const auto hit = world.Raycast(at - Vec3(0.f, 0.f, 5.f), {0.f, 0.f, 1.f}, 10.f, mask);
    return hit ? hit->collider->gameObject().name() : "";
  }
};

// A head hit box two levels below its root, as a player's, and a car to carry it off.
TEST_F(PoseSyncTest, HitBoxesFollowEveryKindOfMoveBetweenPasses) {
  GameObject& player = scene().CreateObject("Player");
  GameObject& spine = scene().CreateObject("Spine", &player.transform());
  spine.transform().SetLocalPosition({0.f, 1.f, 0.f});
  GameObject& head = scene().CreateObject("Head", &spine.transform());
  head.transform().SetLocalPosition({0.f, 0.7f, 0.f});
  head.SetLayer(kHitBoxLayer);
  head.AddComponent<SphereCollider>().SetRadius(0.2f);
  GameObject& car = scene().CreateObject("Car");
  car.transform().SetPosition({0.f, 0.f, 20.f});
  // A second collider on the head's object: each body of one transform follows it.
  GameObject& helmet = scene().CreateObject("Helmet", &head.transform());
  helmet.transform().SetLocalPosition({0.f, 0.25f, 0.f});
  helmet.AddComponent<BoxCollider>().SetSize(Vec3(0.1f));
  helmet.AddComponent<SphereCollider>().SetRadius(0.05f);

  struct Case {
    const char* what;
    std::function<void()> change;
    Vec3 head;  // where the head is afterwards
  };
  const std::vector<Case> cases{
      {"the root moves twice with nothing read between", [&] { player.transform().SetPosition({3, 0, 0}); player.transform().SetPosition({6, 0, 0}); }, {6, 1.7f, 0}},
      {"the root moves once more", [&] { player.transform().SetPosition({7, 0, 0}); }, {7, 1.7f, 0}},
      {"the spine rises", [&] { spine.transform().SetLocalPosition({0, 2, 0}); }, {7, 2.7f, 0}},
      {"the root turns half round", [&] { player.transform().SetRotation(Euler(0, 0, 180)); }, {7, -2.7f, 0}},
      {"the head takes the car as its parent", [&] { head.transform().SetParent(&car.transform(), false); head.transform().SetLocalPosition({0, 1, 0}); }, {0, 1, 20}},
      {"the car drives on", [&] { car.transform().SetPosition({-4, 0, 20}); }, {-4, 1, 20}},
      {"the old root moves: the head stays", [&] { player.transform().SetPosition({0, 0, 0}); }, {-4, 1, 20}},
  };
  Steps(1);
  ASSERT_EQ(HitAt({0, 1.7f, 0}), "Head");
  Vec3 before{0, 1.7f, 0};
  for (const Case& c : cases) {
    c.change();
    Steps(1);
    EXPECT_EQ(HitAt(c.head), "Head") << c.what;
    if (glm::length(c.head - before) > 1.f) {
      EXPECT_EQ(HitAt(before), "") << c.what << ": still found where it was";
    }
    // The helmet's two colliders sit a quarter metre above the head, wherever it went.
    const Vec3 up = head.transform().up() * 0.25f;
    EXPECT_EQ(world.RaycastAll(c.head + up - Vec3(0, 0, 5), {0, 0, 1}, 10.f).size(), 2u) << c.what;
    before = c.head;
  }
}

// A layer the world ignores against another is a change of the pairs the broadphase keeps: a ball
// resting on a block falls through it once the block is moved to such a layer, without moving.
TEST_F(PoseSyncTest, ALayerChangeAloneReachesTheBroadphase) {
  world.IgnoreLayerCollision(0, kGhostLayer);
  GameObject& block = Box("Block", {0.f, -0.5f, 0.f}, {4.f, 1.f, 4.f});
  GameObject& ball = Ball("Ball", {0.f, 0.5f, 0.f});
  Steps(50);
  ASSERT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
  block.SetLayer(kGhostLayer);
  Steps(50);
  EXPECT_LT(ball.transform().position().y, -1.f);
}

// Colliders that join a kinematic body after it entered the world move with it; a scripted move
// waits for the physics step even when a frame's sync comes first.
TEST_F(PoseSyncTest, LateChildrenOfABodyAndScriptedMovesFollowIt) {
  GameObject& cart = scene().CreateObject("Cart");
  auto& body = cart.AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  Steps(1);
  GameObject& crate = scene().CreateObject("Crate", &cart.transform());
  crate.transform().SetLocalPosition({0.f, 1.f, 0.f});
  crate.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
  Steps(1);
  ASSERT_EQ(HitAt({0, 1, 0}), "Crate");
  cart.transform().SetPosition({5.f, 0.f, 0.f});
  Steps(1);
  EXPECT_EQ(HitAt({5, 1, 0}), "Crate");
  EXPECT_EQ(HitAt({0, 1, 0}), "");
  body.MovePosition({9.f, 0.f, 0.f});
  world.SyncTransforms();
  EXPECT_EQ(HitAt({5, 1, 0}), "Crate") << "the move is made by the physics step";
  Steps(1);
  EXPECT_EQ(HitAt({9, 1, 0}), "Crate");
  EXPECT_NEAR(cart.transform().position().x, 9.f, 1e-5f);
}

}  // namespace
}  // namespace platform::test
