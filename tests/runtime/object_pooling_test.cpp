/*
 * Exercises the object pool and the two timed components that go with it. The fixture registers a
 * ring of three bullets and one of two decals, and Take asks the pool for the next copy by name.
 * Timed tests advance the device in ticks of 0.02 s and look at the object before and after its
 * lifetime should have run out.
 */
#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "runtime/object_pooling.h"

namespace {

using platform::GameObject;
using platform::Vec3;

class PoolingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.templates().Register("Bullet", [](GameObject&) {});
    device.templates().Register("Decal", [](GameObject& o) { o.AddComponent<DecalDestroyer>().lifeTime = 1.f; });
    device.Run([&] {
      auto& obj = device.scene().CreateObject("Pool");
      // The object stays inactive until RegistreOnStart is filled in, so that the pool finds its
      // list complete when it wakes.
      obj.SetActive(false);
      pool = &obj.AddComponent<zt_ObjectPooling>();
      pool->RegistreOnStart = {{"bullet", "Bullet", 3}, {"decal", "Decal", 2}};
      obj.SetActive(true);
    });
  }
  GameObject* Take(const std::string& name, Vec3 at = Vec3(0)) {
    return device.Run([&] { return pool->Instantiate(name, at, platform::Identity()); });
  }

  platform::Device device;
  zt_ObjectPooling* pool = nullptr;
};

TEST_F(PoolingTest, RingHandsOutItsCopiesInTurnAndReusesActiveOnes) {
  GameObject* first = Take("bullet", {1, 0, 0});
  GameObject* second = Take("bullet");
  GameObject* third = Take("bullet");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(&first->transform().parent()->gameObject(), &pool->gameObject());
  // The ring holds three, so the fourth request comes round to the first copy. It is still active
  // and is moved to the new position all the same.
  GameObject* again = Take("bullet", {5, 6, 7});
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->transform().position(), Vec3(5, 6, 7));
}

TEST_F(PoolingTest, DestroyedCopyIsReplacedAndTheRingKeepsItsLength) {
  GameObject* first = Take("bullet");
  Take("bullet");
  Take("bullet");
  device.Run([&] { device.scene().Destroy(*first); });
  // Destruction takes effect at the end of a tick, so the slot is really empty when the ring comes
  // back to it.
  device.Tick(0.02);
  GameObject* replacement = Take("bullet", {2, 0, 0});
  ASSERT_NE(replacement, nullptr);
  EXPECT_TRUE(replacement->activeSelf());
  EXPECT_EQ(pool->PoolObjectList[0].PoolList.size(), 3u);
  // Four requests move the index 1, 2, 0, 1. The replacement filled slot 0, so the list still has
  // three entries.
  EXPECT_EQ(pool->PoolObjectList[0].CurrentPool, 1);
}

TEST_F(PoolingTest, UnknownNameMissingTemplateAndEmptyRingAreReported) {
  EXPECT_EQ(Take("rocket"), nullptr);
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "Object rocket has not been register for pooling."));
  device.Run([&] {
    pool->RegisterObject("ghost", "NoSuchTemplate", 2);
    pool->RegisterObject("empty", "Bullet", 0);
  });
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Warning,
                                    "Can't pooled the prefab for: ghost because the prefab has not been assigned."));
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Warning, "'empty'"));
  // Only the bullet and decal rings are there: neither the missing template nor the length of zero
  // added one.
  EXPECT_EQ(pool->PoolObjectList.size(), 2u);
  EXPECT_EQ(Take("empty"), nullptr);
}

TEST_F(PoolingTest, DecalGoesBackToThePoolAfterItsLifetimeEvenWhenParentedElsewhere) {
  GameObject* wall = device.Run([&] { return &device.scene().CreateObject("wall"); });
  GameObject* decal = Take("decal");
  device.Run([&] { decal->transform().SetParent(&wall->transform()); });
  for (int i = 0; i < 40; ++i) device.Tick(0.02);  // 0.8 s
  EXPECT_TRUE(decal->activeSelf());
  // Fifteen more ticks add 0.3 s, which makes 1.1 s in total and passes the lifetime of 1 s.
  for (int i = 0; i < 15; ++i) device.Tick(0.02);
  EXPECT_FALSE(decal->activeSelf());
  EXPECT_EQ(&decal->transform().parent()->gameObject(), &pool->gameObject());
}

TEST_F(PoolingTest, ReshownDecalGetsItsFullLifetime) {
  GameObject* decal = Take("decal");
  // Taking the second of the two decals brings the ring back to the first, so the next request
  // returns `decal` again.
  Take("decal");
  for (int i = 0; i < 40; ++i) device.Tick(0.02);  // 0.8 s into the first showing
  device.Run([&] { decal->SetActive(false); });
  EXPECT_EQ(Take("decal"), decal);
  // Had the first showing's 0.8 s been carried over, the total would be 1.3 s and the decal would
  // already be hidden.
  for (int i = 0; i < 25; ++i) device.Tick(0.02);  // 0.5 s into the second showing
  EXPECT_TRUE(decal->activeSelf());
}

TEST(DestroyAfterTest, ObjectIsDestroyedAfterItsDelay) {
  platform::Device device;
  platform::Ref<GameObject> obj;
  device.Run([&] {
    auto& o = device.scene().CreateObject("smoke");
    o.AddComponent<DestroyAfter>().destroyAfter = 0.5f;
    obj = platform::Ref<GameObject>(o);
  });
  // Twenty ticks make 0.4 s, short of the 0.5 s delay; ten more make 0.6 s. The Ref tests false
  // once its object is destroyed, so it can be asked after the object has gone.
  for (int i = 0; i < 20; ++i) device.Tick(0.02);
  EXPECT_TRUE(obj);
  for (int i = 0; i < 10; ++i) device.Tick(0.02);
  EXPECT_FALSE(obj);
}

}  // namespace
