#pragma once
// The walkable surface of a map, built once from its static triangle geometry when the scene loads,
// and the questions game code asks of it: the nearest point on the surface, a path between two
// points, a straight walk along the surface, a random point near a place.
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Random;

// A mesh that cannot be built. The message says why without naming the map, so a loader can prefix
// it with the map's name.
class NavMeshError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Defaults suit human-sized agents on maps measured in metres.
struct NavMeshSettings {
  // Horizontal voxel size (m); finer is more exact and slower to build. Walls are kept the agent's
  // radius rounded up to whole cells away, and floor edges one cell more.
  float cellSize = 0.25f;
  float cellHeight = 0.1f;      // vertical voxel size (m)
  float agentHeight = 2.0f;     // headroom an agent needs (m)
  float agentRadius = 0.5f;     // walls are kept this far away (m)
  float agentMaxClimb = 0.4f;   // highest step an agent walks up (m)
  float agentMaxSlope = 45.f;   // steepest walkable surface (degrees)
  int regionMinSize = 8;        // walkable patches smaller than this many cells squared are dropped
  int regionMergeSize = 20;     // patches smaller than this many cells squared merge into neighbours
  float edgeMaxLength = 12.f;   // longest polygon edge along walls (m)
  float edgeMaxError = 1.3f;    // how far simplified walls may stray from the voxels (cells)
  float detailSampleDistance = 6.f;   // height detail sampling (cells); below 0.9 no detail
  float detailSampleMaxError = 1.f;   // height detail tolerance (cells)
  // How far from a requested destination the nearest surface point is looked for (m, each axis).
  float destinationSearchExtent = 5.f;
  int maxSearchNodes = 4096;    // path search budget
};

// Triangle soup: every three indices name one triangle. A triangle (a, b, c) is a floor when
// (b - a) x (c - a) points up; the helpers in nav_geometry.h wind their faces that way.
struct NavMeshBuildInput {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  NavMeshSettings settings;
};

struct NavHit {
  Vec3 position{0.f};
  float distance = 0.f;
};

struct NavRaycastHit {
  Vec3 position{0.f};   // where the walk along the surface is blocked
  Vec3 normal{0.f};     // of the blocking edge, horizontal
  float distance = 0.f; // from the start, along the ground
};

enum class NavPathStatus {
  PathComplete,  // ends at the destination
  PathPartial,   // ends at the reachable surface point nearest to the destination
  PathInvalid,   // no path: the start or the destination is not near the surface
};

struct NavPath {
  std::vector<Vec3> corners;  // the start first, the end last; empty when invalid
  NavPathStatus status = NavPathStatus::PathInvalid;
  float Length() const;
};

class NavMesh {
 public:
  // Throws NavMeshError when the input is malformed or has no walkable surface.
  explicit NavMesh(const NavMeshBuildInput& input);
  ~NavMesh();
  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;

  const NavMeshSettings& settings() const;
  int polygonCount() const;
  // The box the mesh was built in (the geometry's, with headroom above).
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;

  // The surface point nearest to `point` (straight-line distance), when one lies within maxDistance.
  std::optional<NavHit> SamplePosition(const Vec3& point, float maxDistance) const;

  // The start must be near the surface (within the agent's radius sideways and its height up or
  // down). A destination off the surface is replaced by the nearest surface point within
  // destinationSearchExtent, and the path to it is partial when that point is more than about the
  // agent's radius away. A destination on surface that cannot be reached (another island) gives a
  // partial path to the reachable point nearest to it.
  NavPath CalculatePath(const Vec3& from, const Vec3& to) const;

  // Walks the surface straight from `from` toward `to`; the first wall in the way, or nothing when
  // the way is clear. A start off the surface is blocked at once.
  std::optional<NavRaycastHit> Raycast(const Vec3& from, const Vec3& to) const;

  // A point on the surface within `radius` (horizontally) of `center`, connected to the surface
  // near `center`, drawn from `random` so one seed gives the same points. Nothing when `center` is
  // not near the surface.
  std::optional<Vec3> RandomPointInCircle(const Vec3& center, float radius, Random& random) const;

  // Engine side: the library objects behind the mesh, for the agents in this folder.
  struct Native;
  Native& native() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace platform
