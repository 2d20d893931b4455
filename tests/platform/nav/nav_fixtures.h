#pragma once
// Small maps shared by the navigation tests.
#include <cmath>

#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh.h"

namespace platform::test {

// A 20 m x 20 m floor whose top is at y = 0.
inline NavMeshBuildInput Floor() {
  NavMeshBuildInput in;
  AddBox(in, {-10.f, -0.5f, -10.f}, {10.f, 0.f, 10.f});
  return in;
}

// The floor with a wall 1 m thick and 3 m high across its middle, from z = -6 to z = 6.
inline constexpr Vec3 kWallMin{-0.5f, 0.f, -6.f};
inline constexpr Vec3 kWallMax{0.5f, 3.f, 6.f};
inline NavMeshBuildInput FloorWithWall() {
  NavMeshBuildInput in = Floor();
  AddBox(in, kWallMin, kWallMax);
  return in;
}

// Where the surface ends with the default settings: walls are kept the agent's radius away, the
// floor's open edges one cell more.
inline const float kSurfaceFromWall = kWallMax.x + NavMeshSettings{}.agentRadius;
inline const float kSurfaceEdge = 10.f - NavMeshSettings{}.agentRadius - NavMeshSettings{}.cellSize;

// Voxels round the surface's edges to whole cells, either way depending on where the grid falls.
inline const float kEdgeTolerance = NavMeshSettings{}.cellSize + 0.05f;

// Positions compared with the wall's sides, which mirror each other across x = 0.
inline Vec3 MirrorX(const Vec3& p) { return {std::abs(p.x), p.y, p.z}; }

inline bool InsideWallFootprint(const Vec3& p) { return p.x > kWallMin.x && p.x < kWallMax.x && p.z > kWallMin.z && p.z < kWallMax.z; }

// Whether the straight segment a-b crosses the wall's footprint (sampled every 5 cm).
inline bool SegmentCrossesWall(const Vec3& a, const Vec3& b) {
  const int steps = static_cast<int>(glm::length(b - a) / 0.05f) + 1;
  for (int i = 0; i <= steps; ++i)
    if (InsideWallFootprint(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)))) return true;
  return false;
}

}  // namespace platform::test
