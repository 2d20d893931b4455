/*
 * Builds and takes apart rotations, and does the interpolation, stepping and angle wrapping that
 * go with them. Degrees are turned into radians and back at the edges of these functions.
 * Degenerate input such as a zero vector mostly gets a fixed answer instead of a division by zero.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

Quat AngleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(glm::radians(degrees), Normalized(axis)); }

Quat Euler(float x, float y, float z) {
  return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}

Vec3 EulerAngles(const Quat& q) {
  // Decompose R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  const float sx = std::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  // Near x = ±90 the y and z turns share one axis and cannot be told apart, so z is set to 0 and y
  // takes the entire turn.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  auto wrap = [](float rad) { return Repeat(glm::degrees(rad), 360.f); };
  return {wrap(x), wrap(y), wrap(z)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 z = Normalized(forward);
  if (glm::length(z) == 0.f) return Identity();
  Vec3 x = glm::cross(up, z);
  // An `up` parallel to `forward` gives no sideways axis, so another is tried: world up, or right
  // when `forward` is itself close to vertical.
  if (glm::length(x) < 1e-6f) x = glm::cross(std::abs(z.y) < 0.99f ? kUp : kRight, z);
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps rounding from
  // making acos return NaN.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return glm::degrees(2.f * std::acos(d));
}

float Angle(const Vec3& a, const Vec3& b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (la == 0.f || lb == 0.f) return 0.f;
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f)));
}

float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  if (len <= maxDistanceDelta || len == 0.f) return target;
  return current + d / len * maxDistanceDelta;
}

Vec3 Normalized(const Vec3& v) {
  const float len = glm::length(v);
  return len > 1e-12f ? v / len : Vec3(0.f);
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float LerpFloat(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float MoveTowardsFloat(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.f, length); }

float DeltaAngle(float a, float b) {
  // From 350 to 10, b - a is -340, which Repeat turns into 20; from 10 to 350 it gives 340, which
  // becomes -20.
  float d = Repeat(b - a, 360.f);
  if (d > 180.f) d -= 360.f;
  return d;
}

}  // namespace platform
