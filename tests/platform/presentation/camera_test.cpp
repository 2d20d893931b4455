/*
 * Checks the Camera's mapping between world and screen, and how the main camera is chosen. Screen
 * points are in pixels with the origin at the bottom left, and z holds the depth in front of the
 * camera, which lets a screen point be turned back into a world point. The screen size comes from
 * the device's Input service, with 1280x720 as the default. Degenerate views and points in the
 * camera's plane must still give finite numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/input/input.h"
#include "platform/presentation/camera.h"
#include "presentation_fixture.h"

namespace platform::test {
namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct ProjectionCase {
  const char* name;
  Vec3 cameraPosition;
  Vec3 cameraEuler;
  Vec3 world;
  // x and y in pixels, z as depth along the camera's view.
  Vec3 screen;
};

// 90 degrees of vertical view on 1280x720: one unit of height at distance 1 fills half the screen
// height, and a unit of width 9/16 of half the width.
TEST_F(PresentationTest, WorldPointsProjectThroughAPinHole) {
  // At 90 degrees a point's offset is its sideways distance over its depth, times half the height,
  // 360. For (10, 0, 10) that gives 640 + 360 = 1000; for (-2, -1, 4) it gives -180 and -90 from
  // the centre.
  const std::vector<ProjectionCase> cases = {
      {"straight ahead is the centre", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}, {640.f, 360.f, 10.f}},
      {"up at 45 degrees is the top edge", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 10.f, 10.f}, {640.f, 720.f, 10.f}},
      {"right at 45 degrees", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {10.f, 0.f, 10.f}, {1000.f, 360.f, 10.f}},
      {"left and down", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {-2.f, -1.f, 4.f}, {640.f - 180.f, 360.f - 90.f, 4.f}},
      {"behind has negative depth", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, -5.f}, {640.f, 360.f, -5.f}},
      {"the camera's own position", {1.f, 2.f, 3.f}, {0.f, 0.f, 0.f}, {1.f, 2.f, 8.f}, {640.f, 360.f, 5.f}},
      {"a camera turned right sees +x ahead", {0.f, 0.f, 0.f}, {0.f, 90.f, 0.f}, {10.f, 0.f, 0.f}, {640.f, 360.f, 10.f}},
      {"a camera turned around has +z behind", {0.f, 0.f, 0.f}, {0.f, 180.f, 0.f}, {0.f, 0.f, 3.f}, {0.f, 0.f, -3.f}},
      {"a camera turned right sees +z on its left", {0.f, 0.f, 0.f}, {0.f, 90.f, 0.f}, {2.f, 0.f, 1.f}, {640.f - 180.f, 360.f, 2.f}},
  };
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device d{DeviceOptions{.name = c.name}};
    Camera& cam = d.Run([&]() -> Camera& {
      GameObject& o = d.scene().CreateObject("cam");
      o.transform().SetPosition(c.cameraPosition);
      o.transform().SetEulerAngles(c.cameraEuler);
      return o.AddComponent<Camera>();
    });
    cam.fieldOfView = 90.f;
    const Vec3 s = cam.WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.z, c.screen.z, 1e-3f);
    // Behind the camera only the depth is compared, so the x and y given in those rows have no
    // effect.
    if (c.screen.z > 0.f) ExpectNear(s, c.screen);
  }
}

TEST_F(PresentationTest, ScreenPointsGoBackToTheWorld) {
  Camera& cam = device.Run([&]() -> Camera& {
    GameObject& o = device.scene().CreateObject("cam");
    o.transform().SetPosition({3.f, 1.f, -2.f});
    o.transform().SetEulerAngles({10.f, 30.f, 0.f});
    return o.AddComponent<Camera>();
  });
  for (const Vec3& p : {Vec3{0.f, 0.f, 5.f}, Vec3{4.f, 3.f, 9.f}, Vec3{8.f, -1.f, 2.f}}) {
    const Vec3 s = cam.WorldToScreenPoint(p);
    ASSERT_GT(s.z, 0.f);
    // The round trip works because s.z carries the depth; x and y alone would fix only a ray, not
    // a point on it.
    ExpectNear(cam.ScreenToWorldPoint(s), p);
  }
  const CameraRay centre = cam.ScreenPointToRay({640.f, 360.f});
  // The middle of the screen must look exactly along the camera's forward axis, whatever its
  // rotation.
  ExpectNear(centre.direction, cam.transform().forward(), 1e-5f);
  ExpectNear(centre.origin, cam.transform().position(), 1e-5f);
}

TEST_F(PresentationTest, TheScreenIsTheInputServicesOrTheDefault) {
  Camera& cam = Add<Camera>("cam");
  EXPECT_EQ(cam.pixelWidth(), 1280);
  EXPECT_EQ(cam.pixelHeight(), 720);
  // On a square screen the view is as wide as it is high, so a point 45 degrees to the right lands
  // on the right edge: 400 + 400 = 800.
  Input::Of(device).SetScreenSize(800, 800);
  cam.fieldOfView = 90.f;
  ExpectNear(cam.WorldToScreenPoint({1.f, 0.f, 1.f}), {800.f, 400.f, 1.f});
}

TEST_F(PresentationTest, TheMainCameraIsTheActiveTaggedOne) {
  Camera& weapon = Add<Camera>("weapon camera");
  // A camera without the tag does not count, even when it is the only one.
  EXPECT_EQ(Camera::Main(device), nullptr);
  Camera& first = Add<Camera>("player camera");
  Camera& second = Add<Camera>("room camera");
  first.gameObject().SetTag(Camera::kMainTag);
  second.gameObject().SetTag(Camera::kMainTag);
  // With two tagged cameras the one added first wins; once it is disabled, the second takes over.
  EXPECT_EQ(Camera::Main(device), &first);
  device.Run([&] { first.SetEnabled(false); });
  EXPECT_EQ(Camera::Main(device), &second);
  EXPECT_NE(Camera::Main(device), &weapon);
}

TEST_F(PresentationTest, AFieldOfViewWithoutProjectionStaysFinite) {
  Camera& cam = Add<Camera>("cam");
  // Half of these angles gives a tangent of zero, without bound, or negative, none of which makes
  // a usable projection scale.
  for (float fov : {0.f, 180.f, -30.f}) {
    SCOPED_TRACE(fov);
    cam.fieldOfView = fov;
    const Vec3 s = cam.WorldToScreenPoint({0.5f, 0.5f, 2.f});
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
  }
  cam.fieldOfView = 60.f;
  // This point lies in the camera's own plane, so its depth is 0 and a plain division by depth
  // would not be finite.
  const Vec3 inPlane = cam.WorldToScreenPoint({1.f, 0.f, 0.f});
  EXPECT_TRUE(std::isfinite(inPlane.x));
  EXPECT_EQ(inPlane.z, 0.f);
}

}  // namespace
}  // namespace platform::test
