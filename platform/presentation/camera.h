#pragma once
// A pin-hole camera: what it looks at and where world points land on the screen. Nothing is drawn.
// Screen points are pixels from the bottom-left corner, y up, with z the distance in front of the
// camera along its forward axis (negative behind it), so callers tell visible points by z > 0.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Device;

struct CameraRay {
  Vec3 origin{0.f};
  Vec3 direction{0.f, 0.f, 1.f};  // unit length
};

class Camera : public Component {
 public:
  static constexpr const char* kMainTag = "MainCamera";

  float fieldOfView = 60.f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  // Cameras draw from low depth to high, the highest on top.
  float depth = 0.f;

  // The first active, enabled camera whose object is tagged kMainTag; null when there is none.
  static Camera* Main(Device& device);

  // The input service's screen, or 1280x720 on a device without one.
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

  Vec3 WorldToScreenPoint(const Vec3& world) const;
  // As WorldToScreenPoint, with x and y in 0..1 across the screen.
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  // The world point at screen (x, y) and distance z in front of the camera.
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  CameraRay ScreenPointToRay(Vec2 screen) const;

 private:
  float TanHalfFov() const;
};

}  // namespace platform
