#pragma once
// Vector maths in the engine's convention: x right, y up, z forward; angles in degrees where game
// code speaks of angles.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline constexpr Vec3 kForward{0.f, 0.f, 1.f};
inline constexpr Vec3 kUp{0.f, 1.f, 0.f};
inline constexpr Vec3 kRight{1.f, 0.f, 0.f};

inline Quat Identity() { return Quat(1.f, 0.f, 0.f, 0.f); }

// Rotation applied as z, then x, then y (roll, pitch, yaw), in degrees.
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
// The inverse of Euler, each angle in [0, 360).
Vec3 EulerAngles(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation whose forward axis points along `forward` with `up` as close to up as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat Slerp(const Quat& a, const Quat& b, float t);
float Angle(const Quat& a, const Quat& b);
// Unsigned angle in degrees between two directions.
float Angle(const Vec3& a, const Vec3& b);

float Distance(const Vec3& a, const Vec3& b);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta);
Vec3 Normalized(const Vec3& v);  // zero stays zero
float Clamp01(float v);
float LerpFloat(float a, float b, float t);
float MoveTowardsFloat(float current, float target, float maxDelta);
float Repeat(float t, float length);
// Signed difference b - a wrapped to [-180, 180].
float DeltaAngle(float a, float b);

}  // namespace platform
