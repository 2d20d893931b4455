/*
 * Maps points between world, viewport and screen space with a pin-hole model. A world point is
 * taken into the camera's local frame, then divided by its depth and the half-angle tangent; the
 * way back multiplies by the same factors, so both directions must keep sharing TanHalfFov and
 * aspect. The pixel size is asked of the device's Input on every call, so results follow the
 * current screen.
 */
#include "platform/presentation/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/device.h"
#include "platform/input/input.h"

namespace platform {

Camera* Camera::Main(Device& device) {
  for (Camera* c : device.scene().FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled() && c->gameObject().CompareTag(kMainTag)) return c;
  return nullptr;
}

int Camera::pixelWidth() const {
  const Input* input = gameObject().device().Find<Input>();
  return input ? input->screenWidth() : Input::kDefaultScreenWidth;
}

int Camera::pixelHeight() const {
  const Input* input = gameObject().device().Find<Input>();
  return input ? input->screenHeight() : Input::kDefaultScreenHeight;
}

float Camera::TanHalfFov() const {
  // A field of view of 0 or 180 degrees has no projection; keep it inside the open range.
  const float fov = std::clamp(fieldOfView, 1e-3f, 179.f);
  return std::tan(glm::radians(fov) * 0.5f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
  // A point in the camera's own plane has no screen position; a hair in front keeps it finite.
  float z = local.z;
  if (std::fabs(z) < 1e-6f) z = std::copysign(1e-6f, z);
  const float t = TanHalfFov();
  // Dividing by z * t makes the view's edge 1. With a field of view of 60, t is about 0.577, so a
  // point 10 ahead and 5.77 up gives y = 1 and viewport 1.0, the top edge.
  const float x = local.x / (z * t * aspect());
  const float y = local.y / (z * t);
  return {0.5f + 0.5f * x, 0.5f + 0.5f * y, local.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  const float t = TanHalfFov();
  const float nx = screen.x / static_cast<float>(pixelWidth()) * 2.f - 1.f;
  const float ny = screen.y / static_cast<float>(pixelHeight()) * 2.f - 1.f;
  const Vec3 local{nx * t * aspect() * screen.z, ny * t * screen.z, screen.z};
  return transform().position() + transform().rotation() * local;
}

CameraRay Camera::ScreenPointToRay(Vec2 screen) const {
  // Depth 1 fixes a second point on the ray; another positive depth would give the same direction
  // after normalizing.
  const Vec3 far = ScreenToWorldPoint({screen.x, screen.y, 1.f});
  return {transform().position(), glm::normalize(far - transform().position())};
}

}  // namespace platform
