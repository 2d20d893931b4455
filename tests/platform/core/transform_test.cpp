/*
 * Checks world poses through parent chains, and the notes that watchers get when a pose or layer
 * changes. Transforms keep computed world values, so the central tests compute the same values
 * anew from the locals, using Local, FreshWorld and FreshRotation, and demand exact equality after
 * each change. The comparison holds only while both sides do the same arithmetic in the same
 * order, so a change to how Transform computes a pose may need the same change here. A last test
 * covers the angle helpers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/device.h"
#include "platform/core/random.h"

namespace platform::test {
namespace {

// For values that pass through sines, cosines or inverses, where rounding differs from the round
// numbers written in the tests.
void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(TransformTest, ChildPoseFollowsRotatedParent) {
  Device device;
  device.Run([&] {
    auto& parent = device.scene().CreateObject("parent");
    auto& child = device.scene().CreateObject("child", &parent.transform());
    parent.transform().SetPosition({10, 0, 0});
    // With the parent at x = 10 and turned this way, the child's local (0, 0, 2) becomes (2, 0, 0)
    // in the world, which gives 12.
    parent.transform().SetRotation(Euler(0, 90, 0));  // turns forward (+z) to +x
    child.transform().SetLocalPosition({0, 0, 2});
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().forward(), {1, 0, 0});
    ExpectNear(parent.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 2});

    child.transform().SetParent(nullptr);  // keeps the world pose
    ExpectNear(child.transform().position(), {12, 0, 0});
    child.transform().SetParent(&parent.transform(), true);
    ExpectNear(child.transform().localPosition(), {0, 0, 2});
  });
}

TEST(TransformTest, ParentingIntoOwnSubtreeIsIgnored) {
  Device device;
  device.Run([&] {
    auto& a = device.scene().CreateObject("a");
    auto& b = device.scene().CreateObject("b", &a.transform());
    // Would make a its own ancestor, and walks up the parents, such as root() or FreshWorld, would
    // never end. The call changes nothing, so a stays the root.
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(&b.transform().root(), &a.transform());
  });
}

// The pose as computed from the locals all the way from the root, with nothing kept.
glm::mat4 Local(const Transform& t) {
  // Applied to a point from right to left: scale, then rotation, then translation.
  return glm::translate(glm::mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation()) * glm::scale(glm::mat4(1.f), t.localScale());
}
glm::mat4 FreshWorld(const Transform& t) { return t.parent() ? FreshWorld(*t.parent()) * Local(t) : Local(t); }
// Normalized at each level below the root, while the root's rotation is taken as it is; doing it
// once at the end would round differently and break the exact comparison.
Quat FreshRotation(const Transform& t) { return t.parent() ? glm::normalize(FreshRotation(*t.parent()) * t.localRotation()) : t.localRotation(); }

// Kept world poses are exactly the fresh ones, bit for bit, whatever changed in between: a move of
// any ancestor, a new parent, a destroyed parent; read in any order, before and after.
TEST(TransformTest, KeptWorldPosesAreExactlyTheFreshOnesAfterEveryKindOfChange) {
  Device device;
  device.Run([&] {
    Scene& scene = device.scene();
    std::vector<GameObject*> chain;
    chain.push_back(&scene.CreateObject("root"));
    for (int i = 1; i < 5; ++i) chain.push_back(&scene.CreateObject("link" + std::to_string(i), &chain.back()->transform()));
    GameObject& other = scene.CreateObject("other");
    GameObject& side = scene.CreateObject("side", &chain[1]->transform());
    Random random(11);
    // Besides comparing, this reads each object's pose, so the kept values are filled in before
    // the next change and a missed update would show as a stale one.
    auto expectFresh = [&](const char* step) {
      for (GameObject* o : {chain[0], chain[1], chain[2], chain[3], chain[4], &side, &other}) {
        const Transform& t = o->transform();
        // The position is the parent's matrix applied to the local position, not the last column
        // of the object's own matrix.
        const Vec3 fresh = t.parent() ? Vec3(FreshWorld(*t.parent()) * glm::vec4(t.localPosition(), 1.f)) : t.localPosition();
        EXPECT_EQ(t.position(), fresh) << step << ": " << o->name();
        EXPECT_EQ(t.rotation(), FreshRotation(t)) << step << ": " << o->name();
        EXPECT_EQ(t.InverseTransformPoint({1, 2, 3}), Vec3(glm::inverse(FreshWorld(t)) * glm::vec4(1, 2, 3, 1))) << step << ": " << o->name();
      }
    };
    auto anyVec = [&] { return Vec3(random.Range(-5.f, 5.f), random.Range(-5.f, 5.f), random.Range(-5.f, 5.f)); };
    for (int round = 0; round < 40; ++round) {
      // Read the leaf first on odd rounds, the root first on even ones: either order must see the change.
      if (round % 2) (void)chain[4]->transform().position();
      // The link and the kind of change both follow round modulo 5, so over 40 rounds each link is
      // changed eight times; round 7, for example, turns chain[2] by way of case 2's scale step.
      Transform& moved = chain[static_cast<std::size_t>(round) % chain.size()]->transform();
      switch (round % 5) {
        case 0: moved.SetLocalPosition(anyVec()); break;
        case 1: moved.SetRotation(Euler(anyVec() * 30.f)); break;
        case 2: moved.SetLocalScale(Vec3(random.Range(0.5f, 2.f))); break;
        case 3: moved.SetPosition(anyVec()); break;
        case 4: moved.Rotate(anyVec() * 10.f); break;
      }
      expectFresh("move");
    }
    side.transform().SetParent(&other.transform());
    expectFresh("new parent");
    other.transform().SetLocalPosition({3, 0, 0});
    expectFresh("new parent moved");
    // With false the local values stay and the world pose jumps, so here the kept world values
    // must be dropped although no local value has changed.
    chain[2]->transform().SetParent(nullptr, false);
    expectFresh("unparented without keeping the pose");
    // By now side hangs from other and chain[2] has no parent, so neither is destroyed along with
    // chain[1]. ProcessDestroyed carries the destruction out at once instead of at the end of a
    // frame.
    scene.Destroy(*chain[1]);
    scene.ProcessDestroyed();
    chain[0]->transform().SetLocalPosition({9, 9, 9});
    for (GameObject* o : {chain[2], chain[3], chain[4]}) {
      EXPECT_EQ(o->transform().position(),
                o->transform().parent() ? Vec3(FreshWorld(*o->transform().parent()) * glm::vec4(o->transform().localPosition(), 1.f))
                                        : o->transform().localPosition());
    }
  });
}

// Compares bytes because == treats 0.f and -0.f as equal.
bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

// Kept world values agree with glm's to the bit, the signs of zeros included, for the poses that
// make zeros: turns by right angles, no turn, mirrored scales, positions on an axis.
TEST(TransformTest, KeptWorldPointsHaveGlmsBitsEvenForSignedZeros) {
  Device device;
  device.Run([&] {
    Scene& scene = device.scene();
    struct Pose {
      Vec3 position;
      Quat rotation;
      Vec3 scale;
    };
    // Quat takes w first, so Quat(-1, 0, 0, 0) is no turn at all, written with the opposite sign.
    // Two poses scale an axis by zero, which has no inverse, so this test does not call
    // InverseTransformPoint.
    const std::vector<Pose> poses{
        {{0.f, -0.f, 0.f}, Identity(), {1.f, 1.f, 1.f}},
        {{-0.f, 2.f, -3.f}, Euler(0, 90, 0), {-1.f, 1.f, 1.f}},
        {{1.5f, -0.f, 0.f}, Euler(0, 180, 0), {1.f, -2.f, 0.5f}},
        {{-0.f, -0.f, -0.f}, Quat(-1.f, 0.f, 0.f, 0.f), {-1.f, -1.f, -1.f}},
        {{0.25f, 0.f, -7.f}, Euler(90, 0, 0), {0.f, 1.f, 1.f}},
        {{3.f, 1.f, 2.f}, Euler(12, -33, 71), {1.f, -0.f, 3.f}},
    };
    for (std::size_t first = 0; first < poses.size(); ++first) {
      std::vector<GameObject*> chain;
      for (std::size_t k = 0; k < 4; ++k) {
        GameObject& o = scene.CreateObject("link", chain.empty() ? nullptr : &chain.back()->transform());
        // Wraps round the list: a chain from pose 4 uses poses 4, 5, 0 and 1. Across the six
        // chains each pose appears at each of the four depths.
        const Pose& p = poses[(first + k) % poses.size()];
        o.transform().SetLocalPosition(p.position);
        o.transform().SetLocalRotation(p.rotation);
        o.transform().SetLocalScale(p.scale);
        chain.push_back(&o);
      }
      for (GameObject* o : chain) {
        const Transform& t = o->transform();
        const Vec3 fresh = t.parent() ? Vec3(FreshWorld(*t.parent()) * glm::vec4(t.localPosition(), 1.f)) : t.localPosition();
        EXPECT_TRUE(SameBits(t.position(), fresh)) << "chain from pose " << first;
        // Asked a second time, so the answer that was kept by the first read is checked as well as
        // the computed one.
        EXPECT_TRUE(SameBits(t.position(), fresh)) << "kept, chain from pose " << first;
        for (const Vec3& local : {Vec3(0.f), Vec3(-0.f, 1.f, -0.f), Vec3(2.f, -3.f, 0.5f)})
          EXPECT_TRUE(SameBits(t.TransformPoint(local), Vec3(FreshWorld(t) * glm::vec4(local, 1.f)))) << "chain from pose " << first;
      }
    }
  });
}

// Counts the notes it is given; reads nothing, so the transforms keep every mark it does not clear.
struct CountingWatcher final : TransformWatcher {
  void TransformChanged() override { ++notes; }
  int notes = 0;
};

// A watcher hears of every change that can move its transform's world pose or its object's layer,
// once until it watches again, however far up the change is and whatever was read in between.
TEST(TransformTest, WatchersHearOfEveryChangeOnceUntilTheyWatchAgain) {
  Device device;
  device.Run([&] {
    Scene& scene = device.scene();
    GameObject& root = scene.CreateObject("root");
    GameObject& middle = scene.CreateObject("middle", &root.transform());
    GameObject& leaf = scene.CreateObject("leaf", &middle.transform());
    GameObject& elsewhere = scene.CreateObject("elsewhere");
    CountingWatcher watcher;
    Transform& watched = leaf.transform();
    watched.AddWatcher(watcher);
    struct Step {
      const char* what;
      std::function<void()> change;
      int notes;  // heard after the change, counting from 0 after the previous step's WatchAgain
    };
    // The steps build on each other: after "a new parent" the leaf follows elsewhere and no longer
    // middle, and setting the same pose counts as no change only because the step before put it
    // there. The step with the negative zero needs a comparison by bits, as == would see no
    // change.
    const std::vector<Step> steps{
        {"the root moves twice, nothing read between", [&] { root.transform().SetPosition({1, 0, 0}); root.transform().SetPosition({2, 0, 0}); }, 1},
        {"the root moves again after the watch", [&] { root.transform().SetLocalPosition({3, 0, 0}); }, 1},
        {"the root's pose is read, then the middle turns", [&] { (void)root.transform().position(); middle.transform().SetLocalRotation(Euler(0, 30, 0)); }, 1},
        {"the leaf's own scale", [&] { watched.SetLocalScale(Vec3(2.f)); }, 1},
        {"a new parent", [&] { watched.SetParent(&elsewhere.transform()); }, 1},
        {"the new parent moves", [&] { elsewhere.transform().SetLocalPosition({0, 5, 0}); }, 1},
        {"the new parent set to the pose it has: nothing",
         [&] {
           elsewhere.transform().SetLocalPosition({0, 5, 0});
           elsewhere.transform().SetPosition(elsewhere.transform().position());
           elsewhere.transform().SetRotation(elsewhere.transform().rotation());
           watched.SetLocalScale(watched.localScale());
         },
         0},
        {"a zero of the new parent's position turns negative", [&] { elsewhere.transform().SetLocalPosition({-0.f, 5, 0}); }, 1},
        {"the old parent moves: nothing", [&] { middle.transform().SetLocalPosition({0, 9, 0}); }, 0},
        {"the leaf's layer", [&] { leaf.SetLayer(4); }, 1},
        {"the same layer again: nothing", [&] { leaf.SetLayer(4); }, 0},
    };
    // Puts the watch in place for the first step; the call at the end of the loop does the same
    // for each step after it.
    watched.WatchAgain();
    for (const Step& step : steps) {
      watcher.notes = 0;
      step.change();
      EXPECT_EQ(watcher.notes, step.notes) << step.what;
      watched.WatchAgain();
    }
    // Without a new watch, changes far up are not told again.
    watcher.notes = 0;
    // The loop's last WatchAgain allows one note, so the first of these two moves uses it up and
    // the second goes unheard.
    elsewhere.transform().SetLocalPosition({0, 6, 0});
    elsewhere.transform().SetLocalPosition({0, 7, 0});
    EXPECT_EQ(watcher.notes, 1);
    watched.RemoveWatcher(watcher);
    // Watching again must not bring the removed watcher back, so the count stays at 1.
    watched.WatchAgain();
    elsewhere.transform().SetLocalPosition({0, 8, 0});
    EXPECT_EQ(watcher.notes, 1) << "a removed watcher hears nothing";
  });
}

TEST(MathTest, EulerAndLookRotationAgree) {
  ExpectNear(EulerAngles(Euler(30, 45, 0)), {30, 45, 0});
  ExpectNear(LookRotation({1, 0, 0}) * kForward, {1, 0, 0});
  ExpectNear(LookRotation({0, 0, -1}) * kUp, {0, 1, 0});
  // The shortest way from 350 to 10 degrees crosses zero: -340 plus a full turn is 20.
  EXPECT_NEAR(DeltaAngle(350, 10), 20.f, 1e-4f);
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90.f, 1e-3f);
}

}  // namespace
}  // namespace platform::test
