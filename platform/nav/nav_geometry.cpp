/*
 * Appends flat-sided shapes to a navigation build input as separate triangles. Boxes and ramps are
 * cut into quads, AddFacing settles each quad's winding from the direction it must face, and
 * AddTriangle writes the result. Nothing here clears the input, so calls accumulate.
 */
#include "platform/nav/nav_geometry.h"

#include <array>
#include <stdexcept>

namespace platform {
namespace {

// Appends the quad a-b-c-d (in order around its edge) wound so that it faces along `outward`.
void AddFacing(NavMeshBuildInput& input, Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Vec3& outward) {
  // Swapping b and d walks the same loop backwards and so flips the normal. For (0,0,0), (1,0,0),
  // (1,0,1), (0,0,1) the cross product is (0,-1,0), so a quad meant to face up is swapped.
  if (glm::dot(glm::cross(b - a, c - a), outward) < 0.f) std::swap(b, d);
  AddTriangle(input, a, b, c);
  AddTriangle(input, a, c, d);
}

// Each face lists its corners around the edge, such as 0, 1, 3, 2; the order 0, 1, 2, 3 would
// cross over itself.
void AddCorners(NavMeshBuildInput& input, const std::array<Vec3, 8>& p, const std::array<Vec3, 3>& axes) {
  // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z of the box's own axes.
  AddFacing(input, p[0], p[1], p[3], p[2], -axes[2]);
  AddFacing(input, p[4], p[5], p[7], p[6], axes[2]);
  AddFacing(input, p[0], p[1], p[5], p[4], -axes[1]);
  AddFacing(input, p[2], p[3], p[7], p[6], axes[1]);
  AddFacing(input, p[0], p[2], p[6], p[4], -axes[0]);
  AddFacing(input, p[1], p[3], p[7], p[5], axes[0]);
}

}  // namespace

void AddTriangle(NavMeshBuildInput& input, const Vec3& a, const Vec3& b, const Vec3& c) {
  // Vertices are not shared between triangles: with 6 already stored, the new one uses 6, 7 and 8.
  const int base = static_cast<int>(input.vertices.size());
  input.vertices.insert(input.vertices.end(), {a, b, c});
  input.indices.insert(input.indices.end(), {base, base + 1, base + 2});
}

void AddBox(NavMeshBuildInput& input, const Vec3& min, const Vec3& max) {
  // The absolute value keeps the size positive when min and max are given the wrong way round.
  AddOrientedBox(input, (min + max) * 0.5f, glm::abs(max - min), Identity());
}

void AddOrientedBox(NavMeshBuildInput& input, const Vec3& center, const Vec3& size, const Quat& rotation) {
  const std::array<Vec3, 3> axes{rotation * kRight, rotation * kUp, rotation * kForward};
  const Vec3 half = size * 0.5f;
  std::array<Vec3, 8> p{};
  for (int i = 0; i < 8; ++i) {
    const float sx = (i & 1) ? 1.f : -1.f, sy = (i & 2) ? 1.f : -1.f, sz = (i & 4) ? 1.f : -1.f;
    p[static_cast<std::size_t>(i)] = center + axes[0] * (sx * half.x) + axes[1] * (sy * half.y) + axes[2] * (sz * half.z);
  }
  AddCorners(input, p, axes);
}

void AddRamp(NavMeshBuildInput& input, const Vec3& bottom, const Vec3& top, float width) {
  const Vec3 run(top.x - bottom.x, 0.f, top.z - bottom.z);
  if (glm::length(run) < 1e-6f) throw std::invalid_argument("AddRamp: the bottom and top edges are directly above each other");
  // Horizontal and square to the run: a run along +z with width 4 puts the corners 2 to each side
  // in x.
  const Vec3 side = glm::normalize(glm::cross(kUp, run)) * (width * 0.5f);
  AddFacing(input, bottom - side, bottom + side, top + side, top - side, kUp);
}

}  // namespace platform
