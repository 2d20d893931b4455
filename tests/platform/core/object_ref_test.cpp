/*
 * Checks that a Ref follows the lifetime of its target: it reaches a live one, reads as null once
 * the target is destroyed, and ends the process with a message when followed after that. Target
 * takes part by exposing a Lifetime member through lifetime().
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/object_ref.h"

namespace platform::test {
namespace {

struct Target {
  int value = 7;
  Lifetime life;
  const Lifetime& lifetime() const { return life; }
};

TEST(ObjectRefTest, ReachesALiveTargetAndGoesNullWhenItIsDestroyed) {
  auto target = std::make_unique<Target>();
  Ref<Target> ref(*target);
  Ref<Target> copy = ref;
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->value, 7);
  (*ref).value = 9;
  EXPECT_EQ(copy->value, 9);
  EXPECT_TRUE(ref == target.get());

  target.reset();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(copy);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_TRUE(ref == Ref<Target>(nullptr));
}

TEST(ObjectRefTest, ACopiedTargetHasALifetimeOfItsOwn) {
  auto original = std::make_unique<Target>();
  // The implicit copy also copies life, so Lifetime itself must give the copy a separate life;
  // otherwise destroying the duplicate would clear toOriginal as well.
  auto duplicate = std::make_unique<Target>(*original);
  Ref<Target> toOriginal(*original), toDuplicate(*duplicate);
  duplicate.reset();
  EXPECT_TRUE(toOriginal);
  EXPECT_FALSE(toDuplicate);
}

TEST(ObjectRefDeathTest, ReachingThroughADeadOrNullReferenceStopsWithAMessage) {
  auto target = std::make_unique<Target>();
  Ref<Target> dead(*target);
  target.reset();
  Ref<Target> null;
  EXPECT_DEATH((void)dead->value, "reference whose target was destroyed");
  EXPECT_DEATH((void)(*dead).value, "reference whose target was destroyed");
  EXPECT_DEATH((void)null->value, "reference whose target was destroyed");
}

}  // namespace
}  // namespace platform::test
