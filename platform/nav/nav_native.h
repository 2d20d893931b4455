#pragma once
// Private to this folder: the Detour objects behind a NavMesh and the search steps the mesh and its
// agents share.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/nav/nav_mesh.h"

namespace platform {
namespace nav_detail {

inline constexpr int kMaxPathPolys = 1024;
inline constexpr int kMaxCorners = 256;

struct PolyPoint {
  dtPolyRef ref = 0;
  Vec3 point{0.f};
  float distance = 0.f;
};

struct Plan {
  NavPathStatus status = NavPathStatus::PathInvalid;
  Vec3 target{0.f};  // the surface point standing in for the requested destination
  Vec3 end{0.f};     // where the path ends (the target, or the nearest reachable point)
  std::vector<dtPolyRef> polys;
};

struct MeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

inline const float* Ptr(const Vec3& v) { return &v.x; }
inline Vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace nav_detail

namespace nav_detail {

// What a build makes of its input. Never changed once built, so every mesh built from the same input
// shares one, whatever thread it queries from; the search state lives in each mesh's own query.
struct BuiltMesh {
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  int polygonCount = 0;
  Vec3 bmin{0.f}, bmax{0.f};
  // The mesh's one tile, and each of its polygons' sideways box: min x, max x, min z, max z.
  const dtMeshTile* tile = nullptr;
  std::vector<float> polygonBoxes;
};

}  // namespace nav_detail

struct NavMesh::Native {
  NavMeshSettings settings;
  std::shared_ptr<const nav_detail::BuiltMesh> built;
  const dtNavMesh* mesh = nullptr;  // built's, read only
  std::unique_ptr<dtNavMeshQuery, nav_detail::QueryDeleter> query;
  dtQueryFilter filter;
  int polygonCount = 0;
  Vec3 bmin{0.f}, bmax{0.f};
  // Room for a path search's polygons, kept between searches (a mesh is queried on one thread).
  mutable std::vector<dtPolyRef> pathScratch;

  // Half sizes of the box in which an agent's position is looked up on the surface.
  Vec3 AgentExtents() const;
  Vec3 DestinationExtents() const;

  // Exactly the nearest surface point in the box, by straight-line distance.
  std::optional<nav_detail::PolyPoint> Nearest(const Vec3& center, const Vec3& halfExtents) const;
  // Nothing when the destination has no surface point near it.
  std::optional<nav_detail::Plan> PlanPath(dtPolyRef startRef, const Vec3& start, const Vec3& destination) const;
  std::vector<Vec3> Corners(const Vec3& start, const nav_detail::Plan& plan) const;
};

}  // namespace platform
