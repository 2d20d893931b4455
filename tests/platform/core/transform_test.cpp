#include <gtest/gtest.h>

#include "platform/core/device.h"

namespace platform::test {
namespace {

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
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(&b.transform().root(), &a.transform());
  });
}

TEST(MathTest, EulerAndLookRotationAgree) {
  ExpectNear(EulerAngles(Euler(30, 45, 0)), {30, 45, 0});
  ExpectNear(LookRotation({1, 0, 0}) * kForward, {1, 0, 0});
  ExpectNear(LookRotation({0, 0, -1}) * kUp, {0, 1, 0});
  EXPECT_NEAR(DeltaAngle(350, 10), 20.f, 1e-4f);
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90.f, 1e-3f);
}

}  // namespace
}  // namespace platform::test
