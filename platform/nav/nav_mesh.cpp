/*
 * Turns triangle geometry into a single-tile Detour navigation mesh by way of Recast, and answers
 * nearest-point, path, ray and random-point queries on it. Constructing a NavMesh validates and
 * builds through a process-wide cache, so equal inputs share one finished mesh, while each NavMesh
 * has its own query object and filter. Queries first snap their starting point to the surface with
 * Nearest and go on from the polygon found. The query object and the path buffer change even
 * inside const methods, so one NavMesh must not be queried from two threads at once.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <string>

#include "platform/core/random.h"
#include "platform/nav/nav_native.h"

namespace platform {
namespace {

using nav_detail::Plan;
using nav_detail::PolyPoint;
using nav_detail::Ptr;
using nav_detail::ToVec;

// BuildMesh sets this flag on walkable polygons and Build makes the query filter require it; a
// polygon without it is invisible to queries.
constexpr unsigned short kWalkableFlag = 1;
// One tile holds the whole map; beyond this many cells the voxel grid alone would take hundreds of
// megabytes, which a map file must not be able to ask for.
constexpr long long kMaxGridCells = 16LL * 1024 * 1024;

// Recast reports why a step failed only through its log.
class BuildContext : public rcContext {
 public:
  // Passing true switches logging on; with it off, doLog would not be called and errors would stay
  // empty.
  BuildContext() : rcContext(true) {}
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    errors.append(msg, static_cast<std::size_t>(len));
  }
};

[[noreturn]] void Fail(const std::string& why) { throw NavMeshError("navigation mesh cannot be built: " + why); }

[[noreturn]] void FailStep(const char* step, const BuildContext& ctx) {
  Fail(std::string(step) + " failed" + (ctx.errors.empty() ? "" : " (" + ctx.errors + ")"));
}

// A cellSize of 0 ends as "setting cellSize = 0.000000 must be above 0" after the prefix that Fail
// adds.
void CheckSetting(bool ok, const char* field, float value, const char* rule) {
  if (!ok) Fail("setting " + std::string(field) + " = " + std::to_string(value) + " " + rule);
}

// Runs before any geometry reaches Recast, and throws on the first broken rule. The conditions
// state what must hold rather than what must not, so a NaN setting fails them too: every
// comparison with NaN is false.
void Validate(const NavMeshBuildInput& in) {
  const NavMeshSettings& s = in.settings;
  CheckSetting(s.cellSize > 0.f && std::isfinite(s.cellSize), "cellSize", s.cellSize, "must be above 0");
  CheckSetting(s.cellHeight > 0.f && std::isfinite(s.cellHeight), "cellHeight", s.cellHeight, "must be above 0");
  CheckSetting(s.agentHeight > 0.f && std::isfinite(s.agentHeight), "agentHeight", s.agentHeight, "must be above 0");
  CheckSetting(s.agentRadius >= 0.f && std::isfinite(s.agentRadius), "agentRadius", s.agentRadius, "must be 0 or more");
  CheckSetting(s.agentMaxClimb >= 0.f && std::isfinite(s.agentMaxClimb), "agentMaxClimb", s.agentMaxClimb, "must be 0 or more");
  CheckSetting(s.agentMaxSlope >= 0.f && s.agentMaxSlope < 90.f, "agentMaxSlope", s.agentMaxSlope, "must be in [0, 90)");
  CheckSetting(s.regionMinSize >= 0, "regionMinSize", static_cast<float>(s.regionMinSize), "must be 0 or more");
  CheckSetting(s.regionMergeSize >= 0, "regionMergeSize", static_cast<float>(s.regionMergeSize), "must be 0 or more");
  CheckSetting(s.edgeMaxLength >= 0.f, "edgeMaxLength", s.edgeMaxLength, "must be 0 or more");
  CheckSetting(s.edgeMaxError >= 0.f, "edgeMaxError", s.edgeMaxError, "must be 0 or more");
  CheckSetting(s.destinationSearchExtent >= 0.f, "destinationSearchExtent", s.destinationSearchExtent, "must be 0 or more");
  // Detour accepts at most 65535 search nodes for one query, so a larger value would only fail
  // later, when the query is prepared.
  CheckSetting(s.maxSearchNodes > 0 && s.maxSearchNodes <= 65535, "maxSearchNodes", static_cast<float>(s.maxSearchNodes), "must be in [1, 65535]");

  if (in.vertices.empty() || in.indices.empty()) Fail("the geometry is empty");
  if (in.indices.size() % 3 != 0) Fail("the index count " + std::to_string(in.indices.size()) + " is not a multiple of 3");
  for (std::size_t i = 0; i < in.vertices.size(); ++i) {
    const Vec3& v = in.vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) Fail("vertex " + std::to_string(i) + " is not a finite point");
  }
  // A signed 64-bit count lets an int index be compared with it without a signed and unsigned mix.
  // With 4 vertices the indices 0 to 3 pass, and -1 and 4 do not.
  const auto count = static_cast<long long>(in.vertices.size());
  for (std::size_t i = 0; i < in.indices.size(); ++i) {
    if (in.indices[i] < 0 || in.indices[i] >= count)
      Fail("index " + std::to_string(i) + " = " + std::to_string(in.indices[i]) + " is outside the " + std::to_string(count) + " vertices");
  }
}

struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

// The box starts inside out, so the first vertex taken in sets all four sides.
struct PolygonBox {
  float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
};

PolygonBox BoxOf(const dtMeshTile& tile, const dtPoly& poly) {
  PolygonBox box;
  for (int j = 0; j < poly.vertCount; ++j) {
    const float* v = &tile.verts[poly.verts[j] * 3];
    box.minX = std::min(box.minX, v[0]);
    box.maxX = std::max(box.maxX, v[0]);
    box.minZ = std::min(box.minZ, v[2]);
    box.maxZ = std::max(box.maxZ, v[2]);
  }
  return box;
}

// Runs the Recast steps in their required order, each reading what the one before it left:
// triangles become voxel spans, then open floor cells, regions, outlines, and convex polygons with
// height detail, which Detour packs into one tile. A failing step throws, and the unique_ptr
// owners free whatever was built up to then.
std::shared_ptr<const nav_detail::BuiltMesh> BuildMesh(const NavMeshBuildInput& in) {
  Validate(in);
  const NavMeshSettings& s = in.settings;
  BuildContext ctx;

  const int nverts = static_cast<int>(in.vertices.size());
  const int ntris = static_cast<int>(in.indices.size() / 3);
  const float* verts = Ptr(in.vertices.front());  // glm::vec3 is three packed floats
  static_assert(sizeof(Vec3) == 3 * sizeof(float));

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the voxel grid does not grant the agent
  // more room or reach than it has. With cellHeight 0.2, a height of 1.9 becomes 10 cells and a
  // climb of 0.5 becomes 2; with cellSize 0.3, a radius of 0.4 becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The setting is the side of a square in cells while Recast wants an area, so 8 becomes 64
  // cells.
  cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
  cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // A distance of 0 tells Recast to add no height samples inside polygons. Otherwise the setting
  // counts in cells: 6 with cellSize 0.3 samples every 1.8 units.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
  // This only raises triangles that are flat enough to walkable and leaves the others as they are,
  // which is why areas starts out filled with RC_NULL_AREA.
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, in.indices.data(), ntris, areas.data());
  bool anyWalkable = false;
  for (unsigned char a : areas) anyWalkable = anyWalkable || a != RC_NULL_AREA;
  if (!anyWalkable) Fail("no triangle is a floor (none faces up at " + std::to_string(s.agentMaxSlope) + " degrees or less)");
  rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
  // Headroom above the highest floor, so a flat map still has space to stand in.
  cfg.bmax[1] += s.agentHeight;
  // The size is checked in double before rcCalcGridSize turns it into int, so a huge map cannot
  // overflow on the way to the test. A grid of 8192 x 2048 cells is exactly the limit and still
  // passes.
  const double cellsX = std::ceil((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs);
  const double cellsZ = std::ceil((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs);
  if (cellsX * cellsZ > static_cast<double>(kMaxGridCells))
    Fail("the map is " + std::to_string(static_cast<long long>(cellsX)) + " x " + std::to_string(static_cast<long long>(cellsZ)) +
         " cells, above the limit of " + std::to_string(kMaxGridCells) + "; raise cellSize");
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // rcCalcGridSize rounds to the nearest cell, so a map narrower than half a cell ends up with a
  // size of 0.
  if (cfg.width == 0 || cfg.height == 0) Fail("the geometry has no horizontal extent");

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) FailStep("allocating the voxel grid", ctx);
  // Steep triangles are rasterized as well, with the null area: they are not floor, but their
  // spans still stand in the way as walls and ceilings.
  if (!rcRasterizeTriangles(&ctx, verts, nverts, in.indices.data(), areas.data(), ntris, *solid, cfg.walkableClimb)) FailStep("rasterizing", ctx);
  // This filter makes low obstacles such as kerbs walkable again, so it has to come before the
  // ledge filter, whose results it would otherwise undo.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) FailStep("compacting the voxel grid", ctx);
  // The compact grid holds what the later steps need, so the voxel grid's memory is released
  // before they allocate their own.
  solid.reset();
  // Erosion has to come before the distance field and the regions, since both work from the areas
  // it clears; later, polygons would reach right up to the walls.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) FailStep("keeping the agent radius from walls", ctx);
  if (!rcBuildDistanceField(&ctx, *chf)) FailStep("building the distance field", ctx);
  // The 0 is the border size: with one tile for the whole map there is no neighbour to overlap.
  // The regions are grown from the distance field built just before.
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) FailStep("building regions", ctx);

  std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) FailStep("tracing contours", ctx);
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) FailStep("building polygons", ctx);
  if (pmesh->npolys == 0)
    Fail("no walkable area is left once the agent's height, radius and climb are applied (" + std::to_string(ntris) + " triangles)");
  // Vertex indices in a tile are 16-bit, and Detour would refuse the data without a reason;
  // failing here can name the setting to change.
  if (pmesh->nverts >= 0xffff) Fail("the map needs " + std::to_string(pmesh->nverts) + " vertices, more than one mesh tile holds; raise cellSize");
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  // Heights are sampled from the compact grid, so chf has to live until this step is done.
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) FailStep("building height detail", ctx);
  // Recast leaves the polygon flags at 0, which the query filter would reject, so they must be set
  // before packing copies them.
  for (int i = 0; i < pmesh->npolys; ++i)
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->flags[i] = kWalkableFlag;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // These three are in world units, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) Fail("packing the polygons for queries failed");

  auto built = std::make_shared<nav_detail::BuiltMesh>();
  built->mesh.reset(dtAllocNavMesh());
  if (!built->mesh) {
    dtFree(data);
    Fail("out of memory");
  }
  // With DT_TILE_FREE_DATA the mesh takes over data once init succeeds and frees it together with
  // the tile. Until then it belongs to this function, hence the dtFree on each failing path.
  if (dtStatusFailed(built->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    Fail("loading the polygons for queries failed");
  }
  built->polygonCount = pmesh->npolys;
  built->bmin = ToVec(pmesh->bmin);
  built->bmax = ToVec(pmesh->bmax);
  // Detour's public getTile is the const overload, so the mesh is read through a const reference
  // to select it.
  const dtNavMesh& packed = *built->mesh;
  built->tile = packed.getTile(0);
  if (built->tile && built->tile->header) {
    const dtMeshTile& tile = *built->tile;
    // Four floats per polygon in the order minX, maxX, minZ, maxZ, so polygon 3 occupies floats 12
    // to 15. HorizontalGap reads them back by that layout.
    built->polygonBoxes.reserve(static_cast<std::size_t>(tile.header->polyCount) * 4);
    for (int p = 0; p < tile.header->polyCount; ++p) {
      const PolygonBox box = BoxOf(tile, tile.polys[p]);
      built->polygonBoxes.insert(built->polygonBoxes.end(), {box.minX, box.maxX, box.minZ, box.maxZ});
    }
  }
  return built;
}

// Every device of a process loads the same maps, and a build is pure: the meshes built from one
// exact input (byte for byte) are one mesh. The first to ask builds it; others asking meanwhile,
// from any thread, wait for that build rather than repeat it. A failed build is not kept.
class BuiltMeshCache {
 public:
  // Returns the mesh for this input, building it on the calling thread if no entry exists. The
  // lock covers only the list, not the build, so maps with different inputs can be built at the
  // same time.
  std::shared_ptr<const nav_detail::BuiltMesh> Get(const NavMeshBuildInput& in) {
    std::string key = KeyOf(in);
    const std::size_t hash = std::hash<std::string>{}(key);
    std::shared_future<std::shared_ptr<const nav_detail::BuiltMesh>> pending;
    std::promise<std::shared_ptr<const nav_detail::BuiltMesh>> promise;
    std::uint64_t id = 0;
    {
      std::lock_guard lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // The hash rules out most entries cheaply, but the full key decides, so a hash collision
        // cannot hand out another map's mesh.
        if (it->hash != hash || it->key != key) continue;
        pending = it->built;
        entries_.splice(entries_.begin(), entries_, it);  // most recently used first
        break;
      }
      if (!pending.valid()) {
        id = ++lastId_;
        // The entry goes in before the build starts and under the same lock as the search, which
        // is what makes a second caller find it and wait.
        entries_.push_front(Entry{id, hash, std::move(key), promise.get_future().share()});
        // Drops the least recently used entry, even one still being built. Its waiters hold copies
        // of the future and its users hold the shared_ptr, so eviction costs at most a repeated
        // build.
        if (entries_.size() > kMaxEntries) entries_.pop_back();
      }
    }
    // Blocks until the building thread is done, and rethrows its exception if that build failed.
    if (pending.valid()) return pending.get();
    try {
      auto built = BuildMesh(in);
      promise.set_value(built);
      return built;
    } catch (...) {
      // The entry goes before the waiters wake, so one that retries at once starts a new build
      // instead of finding this failure. It is removed by id because, after an eviction, the same
      // key may already belong to another thread's build.
      Forget(id);
      promise.set_exception(std::current_exception());
      throw;
    }
  }

 private:
  // Maps differ in few places; a handful of them covers any process.
  static constexpr std::size_t kMaxEntries = 8;
  using Future = std::shared_future<std::shared_ptr<const nav_detail::BuiltMesh>>;
  struct Entry {
    std::uint64_t id;  // of the build that fills it
    std::size_t hash;
    std::string key;
    Future built;
  };

  template <class T>
  static void Append(std::string& key, const T* data, std::size_t count) {
    key.append(reinterpret_cast<const char*>(data), count * sizeof(T));
  }
  // The key is made of raw bytes, so 0 and -0 count as different inputs; that costs a second build
  // but cannot mix up two meshes.
  static std::string KeyOf(const NavMeshBuildInput& in) {
    // A new setting must join the key, or meshes built with different values would be taken as one.
    static_assert(sizeof(NavMeshSettings) == 14 * 4, "every setting is part of the key");
    std::string key;
    key.reserve(sizeof(NavMeshSettings) + 2 * sizeof(std::size_t) + in.vertices.size() * sizeof(Vec3) + in.indices.size() * sizeof(int));
    const NavMeshSettings& s = in.settings;
    for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope, s.edgeMaxLength, s.edgeMaxError,
                    s.detailSampleDistance, s.detailSampleMaxError, s.destinationSearchExtent})
      Append(key, &f, 1);
    for (int i : {s.regionMinSize, s.regionMergeSize, s.maxSearchNodes}) Append(key, &i, 1);
    // The counts mark where vertices end and indices begin; without them, two inputs that split
    // the same bytes differently would share a key.
    const std::size_t counts[2] = {in.vertices.size(), in.indices.size()};
    Append(key, counts, 2);
    if (!in.vertices.empty()) Append(key, &in.vertices.front().x, in.vertices.size() * 3);
    Append(key, in.indices.data(), in.indices.size());
    return key;
  }
  void Forget(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    entries_.remove_if([id](const Entry& e) { return e.id == id; });
  }

  std::mutex mutex_;
  std::list<Entry> entries_;
  std::uint64_t lastId_ = 0;
};

BuiltMeshCache& Cache() {
  // A function-local static is initialized once even when several threads arrive together.
  static BuiltMeshCache cache;
  return cache;
}

// Wraps the shared mesh in the parts that belong to one NavMesh. native->mesh is a plain pointer
// into native->built, so built must be held for as long as mesh or the query is used.
std::unique_ptr<NavMesh::Native> Build(const NavMeshBuildInput& in) {
  auto native = std::make_unique<NavMesh::Native>();
  native->settings = in.settings;
  native->built = Cache().Get(in);
  native->mesh = native->built->mesh.get();
  native->query.reset(dtAllocNavMeshQuery());
  if (!native->query || dtStatusFailed(native->query->init(native->mesh, in.settings.maxSearchNodes))) Fail("preparing the query failed");
  native->filter.setIncludeFlags(kWalkableFlag);
  native->filter.setExcludeFlags(0);
  native->polygonCount = native->built->polygonCount;
  native->bmin = native->built->bmin;
  native->bmax = native->built->bmax;
  return native;
}

// Collects the exact nearest point over every polygon the box touches, rather than Detour's
// nearest-polygon pick, which favours the polygon under the point over a closer one beside it.
class NearestCollector : public dtPolyQuery {
 public:
  // Keeps references to the query and the mesh, so a collector must not outlive the call it is
  // made for.
  NearestCollector(const dtNavMeshQuery& query, const nav_detail::BuiltMesh& built, const Vec3& center, const Vec3& halfExtents)
      : query_(query), built_(built), center_(center), halfExtents_(halfExtents) {}
  // Detour may deliver the polygons in several batches; best and bound_ carry over from one to the
  // next. With sideways gaps of 3, 0 and 5, the second polygon is measured first, and if it lies
  // at distance 1 the other two are skipped.
  void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
    for (int start = 0; start < count; start += kChunk) {
      const int n = std::min(kChunk, count - start);
      // The nearest point lies on the polygon, so it is no nearer sideways than the polygon's
      // outline. The polygon nearest sideways is measured first; any polygon that then cannot beat
      // a measured distance is not measured at all (the margin covers rounding). The pick still
      // goes in the order given, so of equally near polygons the same one wins.
      float gaps[kChunk];
      int first = 0;
      for (int i = 0; i < n; ++i) {
        gaps[i] = HorizontalGap(*tile, *polys[start + i]);
        if (gaps[i] < gaps[first]) first = i;
      }
      const std::optional<Measured> early = Measure(refs[start + first]);
      for (int i = 0; i < n; ++i) {
        std::optional<Measured> m;
        if (i == first) {
          m = early;
        } else {
          if (gaps[i] > bound_ * (1.f + 1e-4f) + 1e-4f) continue;
          m = Measure(refs[start + i]);
        }
        // The strict comparison keeps the earlier of two equally near polygons.
        if (m && (!best || m->distance < best->distance)) best = PolyPoint{refs[start + i], m->point, m->distance};
      }
    }
  }
  std::optional<PolyPoint> best;

 private:
  static constexpr int kChunk = 64;
  struct Measured {
    Vec3 point;
    float distance;
  };

  // The polygon's nearest point, when it lies in the box; every distance found bounds the rest.
  std::optional<Measured> Measure(dtPolyRef ref) {
    float closest[3];
    if (dtStatusFailed(query_.closestPointOnPoly(ref, Ptr(center_), closest, nullptr))) return std::nullopt;
    const Vec3 p = ToVec(closest);
    // A polygon whose bounds touch the box may still have its nearest point outside it.
    const Vec3 off = glm::abs(p - center_);
    if (off.x > halfExtents_.x + 1e-4f || off.y > halfExtents_.y + 1e-4f || off.z > halfExtents_.z + 1e-4f) return std::nullopt;
    const float d = glm::length(p - center_);
    // Reached only for points inside the box, so a polygon turned away above cannot rule out a
    // valid one that is farther off.
    bound_ = std::min(bound_, d);
    return Measured{p, d};
  }

  // Sideways distance from the centre to the polygon's box (kept with the mesh for its one tile).
  float HorizontalGap(const dtMeshTile& tile, const dtPoly& poly) const {
    PolygonBox box;
    // The polygon's position in the tile's array is its number in polygonBoxes. If the tile or the
    // range does not match, the box is worked out from the vertices instead.
    const std::ptrdiff_t index = &poly - tile.polys;
    if (&tile == built_.tile && index >= 0 && static_cast<std::size_t>(index) * 4 + 3 < built_.polygonBoxes.size()) {
      const float* b = &built_.polygonBoxes[static_cast<std::size_t>(index) * 4];
      box = PolygonBox{b[0], b[1], b[2], b[3]};
    } else {
      box = BoxOf(tile, poly);
    }
    // At most one of the two differences is positive, and between the sides both are not, which
    // gives 0. For a box from 2 to 5 and a centre at 7, the largest of -5, 0 and 2 is 2.
    const float dx = std::max({box.minX - center_.x, 0.f, center_.x - box.maxX});
    const float dz = std::max({box.minZ - center_.z, 0.f, center_.z - box.maxZ});
    return std::sqrt(dx * dx + dz * dz);
  }

  const dtNavMeshQuery& query_;
  const nav_detail::BuiltMesh& built_;
  Vec3 center_;
  Vec3 halfExtents_;
  float bound_ = FLT_MAX;  // the least distance measured so far, in any order
};

float HorizontalDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

// Adds up the straight pieces between corners, height included: (0,0,0), (3,0,4), (3,2,4) gives 5
// + 2 = 7. No corners or a single one gives 0.
float NavPath::Length() const {
  float total = 0.f;
  for (std::size_t i = 1; i < corners.size(); ++i) total += glm::length(corners[i] - corners[i - 1]);
  return total;
}

// Half extents for finding the surface under an agent. It may stand against a wall while the
// surface stops short by the radius rounded up to whole cells: radius 0.4 with cellSize 0.3 erodes
// 0.6, and the 0.7 searched here still reaches it.
Vec3 NavMesh::Native::AgentExtents() const {
  const float side = settings.agentRadius + settings.cellSize;
  return {side, settings.agentHeight, side};
}

Vec3 NavMesh::Native::DestinationExtents() const {
  const float e = settings.destinationSearchExtent;
  return {e, std::max(e, settings.agentHeight), e};
}

// Gives the nearest surface point within a box, not a sphere, so a caller that needs a true radius
// has to check the distance itself. Empty when the centre is not finite or no polygon has its
// nearest point in the box.
std::optional<PolyPoint> NavMesh::Native::Nearest(const Vec3& center, const Vec3& halfExtents) const {
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) return std::nullopt;
  NearestCollector collector(*query, *built, center, halfExtents);
  query->queryPolygons(Ptr(center), Ptr(halfExtents), &filter, &collector);
  return collector.best;
}

// Finds the polygons to cross and where on the last one to stop. An empty result means there is no
// surface near the destination, while a plan marked PathInvalid means the search itself failed.
// startRef must be the polygon that start was snapped to, as Nearest returns them.
std::optional<Plan> NavMesh::Native::PlanPath(dtPolyRef startRef, const Vec3& start, const Vec3& destination) const {
  const auto target = Nearest(destination, DestinationExtents());
  if (!target) return std::nullopt;
  Plan plan;
  plan.target = target->point;
  // The buffer is kept between calls to save allocating it for each search; the plan gets its own
  // copy of the part that was filled.
  pathScratch.resize(nav_detail::kMaxPathPolys);
  int count = 0;
  const dtStatus status = query->findPath(startRef, target->ref, Ptr(start), Ptr(target->point), &filter, pathScratch.data(), &count,
                                          nav_detail::kMaxPathPolys);
  plan.polys.assign(pathScratch.begin(), pathScratch.begin() + std::clamp(count, 0, nav_detail::kMaxPathPolys));
  if (dtStatusFailed(status) || plan.polys.empty()) {
    plan.polys.clear();
    plan.status = NavPathStatus::PathInvalid;
    return plan;
  }
  const bool reachedTargetPoly = plan.polys.back() == target->ref;
  plan.end = target->point;
  // When the target polygon is not reached, the path ends on the last polygon found, at its point
  // closest to the target. If that lookup fails, the end stays at the target point.
  if (!reachedTargetPoly) {
    float closest[3];
    if (dtStatusSucceed(query->closestPointOnPoly(plan.polys.back(), Ptr(target->point), closest, nullptr))) plan.end = ToVec(closest);
  }
  // The surface keeps agentRadius away from walls, so a destination placed against a wall is still
  // reached when the agent stands at the surface's edge.
  const bool targetOnSurface = HorizontalDistance(target->point, destination) <= settings.agentRadius + settings.cellSize &&
                               std::abs(target->point.y - destination.y) <= settings.agentHeight;
  // Reaching the last polygon is not enough: the destination must also be about where the surface
  // is. With radius 0.5 and cellSize 0.2, a destination 0.6 beside the surface at the same height
  // still counts as complete, and one 2 away is partial.
  const bool complete = reachedTargetPoly && !dtStatusDetail(status, DT_PARTIAL_RESULT) && targetOnSurface;
  plan.status = complete ? NavPathStatus::PathComplete : NavPathStatus::PathPartial;
  return plan;
}

// Pulls the path tight inside the plan's polygons, leaving the start, the turning points and the
// end. At most kMaxCorners are returned; a failed call leaves count at 0 and so gives an empty
// list, which CalculatePath reports as PathInvalid.
std::vector<Vec3> NavMesh::Native::Corners(const Vec3& start, const Plan& plan) const {
  float verts[nav_detail::kMaxCorners * 3];
  int count = 0;
  query->findStraightPath(Ptr(start), Ptr(plan.end), plan.polys.data(), static_cast<int>(plan.polys.size()), verts, nullptr, nullptr, &count,
                          nav_detail::kMaxCorners, 0);
  std::vector<Vec3> corners;
  corners.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) corners.push_back(ToVec(&verts[static_cast<std::size_t>(i) * 3]));
  return corners;
}

NavMesh::NavMesh(const NavMeshBuildInput& input) : native_(Build(input)) {}
// The destructor and the moves are defined here, where Native is a complete type, because deleting
// one requires that.
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

const NavMeshSettings& NavMesh::settings() const { return native_->settings; }
int NavMesh::polygonCount() const { return native_->polygonCount; }
Vec3 NavMesh::boundsMin() const { return native_->bmin; }
Vec3 NavMesh::boundsMax() const { return native_->bmax; }

std::optional<NavHit> NavMesh::SamplePosition(const Vec3& point, float maxDistance) const {
  // Written as a negation so that NaN is turned away along with negative distances.
  if (!(maxDistance >= 0.f)) return std::nullopt;
  const auto hit = native_->Nearest(point, Vec3(maxDistance));
  // The search box reaches beyond the sphere at its corners. With maxDistance 2, a point 1.5 away
  // in both x and z is in the box but 2.12 away, so it is dropped here.
  if (!hit || hit->distance > maxDistance) return std::nullopt;
  return NavHit{hit->point, hit->distance};
}

// Snaps the start, plans over polygons, then turns the plan into corners. Each early return hands
// back the NavPath as default-constructed, with no corners; a partial path is returned with its
// corners.
NavPath NavMesh::CalculatePath(const Vec3& from, const Vec3& to) const {
  NavPath path;
  const auto start = native_->Nearest(from, native_->AgentExtents());
  if (!start) return path;
  const auto plan = native_->PlanPath(start->ref, start->point, to);
  if (!plan || plan->status == NavPathStatus::PathInvalid) return path;
  path.status = plan->status;
  path.corners = native_->Corners(start->point, *plan);
  if (path.corners.empty()) path.status = NavPathStatus::PathInvalid;
  return path;
}

std::optional<NavRaycastHit> NavMesh::Raycast(const Vec3& from, const Vec3& to) const {
  const auto start = native_->Nearest(from, native_->AgentExtents());
  // A start off the surface counts as blocked on the spot: distance 0 and a zero normal, so
  // callers must not take the normal to be of unit length.
  if (!start) return NavRaycastHit{from, Vec3(0.f), 0.f};
  float t = 0.f;
  float normal[3] = {0.f, 0.f, 0.f};
  dtPolyRef visited[nav_detail::kMaxPathPolys];
  int visitedCount = 0;
  const dtStatus status = native_->query->raycast(start->ref, Ptr(start->point), Ptr(to), &native_->filter, &t, normal, visited, &visitedCount,
                                                  nav_detail::kMaxPathPolys);
  if (dtStatusFailed(status)) return NavRaycastHit{start->point, Vec3(0.f), 0.f};
  if (t == FLT_MAX) return std::nullopt;  // reached `to` without crossing a wall
  // t is the fraction of the way from the snapped start to the target: 0.4 of a 10-unit ray is a
  // hit 4 units along.
  Vec3 hit = start->point + (to - start->point) * t;
  if (visitedCount > 0) {
    // The straight line between the two points may run above or below the ground, so y is taken
    // from the last polygon crossed. If that fails, the height on the line stays.
    float h = hit.y;
    if (dtStatusSucceed(native_->query->getPolyHeight(visited[visitedCount - 1], Ptr(hit), &h))) hit.y = h;
  }
  return NavRaycastHit{hit, ToVec(normal), HorizontalDistance(hit, start->point)};
}

std::optional<Vec3> NavMesh::RandomPointInCircle(const Vec3& center, float radius, Random& random) const {
  if (!(radius >= 0.f)) return std::nullopt;
  const Native& n = *native_;
  const Vec3 ext = n.AgentExtents();
  // The box is widened to the radius so that a centre off the surface can still find floor inside
  // the circle.
  const auto origin = n.Nearest(center, Vec3(std::max(ext.x, radius), ext.y, std::max(ext.z, radius)));
  if (!origin) return std::nullopt;

  // Detour's own random query wants a context-free generator; choosing the polygon here keeps the
  // draw on the caller's seeded source.
  constexpr int kMaxPolys = 256;
  dtPolyRef refs[kMaxPolys];
  int count = 0;
  // The search spreads from the origin's polygon through connected neighbours, so floor behind a
  // wall with no link inside the circle is not drawn from. If it finds nothing, the origin point
  // is the answer.
  if (dtStatusFailed(n.query->findPolysAroundCircle(origin->ref, Ptr(origin->point), radius, &n.filter, refs, nullptr, nullptr, &count, kMaxPolys)) ||
      count == 0)
    return origin->point;

  std::vector<float> areas(static_cast<std::size_t>(count));
  float total = 0.f;
  for (int i = 0; i < count; ++i) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    n.mesh->getTileAndPolyByRefUnsafe(refs[i], &tile, &poly);
    float area = 0.f;
    // Cuts the polygon into a fan around vertex 0. dtTriArea2D gives twice the triangle's area,
    // which does not matter because the areas serve only as relative weights.
    for (int j = 2; j < poly->vertCount; ++j)
      area += std::abs(dtTriArea2D(&tile->verts[poly->verts[0] * 3], &tile->verts[poly->verts[j - 1] * 3], &tile->verts[poly->verts[j] * 3]));
    areas[static_cast<std::size_t>(i)] = area;
    total += area;
  }

  constexpr int kAttempts = 8;
  dtPolyRef chosen = refs[0];
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Larger polygons are drawn more often, in proportion to area. With areas 2, 6 and 2 and a
    // pick of 5, the first takes off 2 and the remaining 3 falls in the second.
    float pick = static_cast<float>(random.Unit()) * total;
    // Starting from the last polygon covers a pick that rounding carries past the end, and a total
    // of 0.
    int index = count - 1;
    for (int i = 0; i < count; ++i) {
      if (pick < areas[static_cast<std::size_t>(i)]) {
        index = i;
        break;
      }
      pick -= areas[static_cast<std::size_t>(i)];
    }
    chosen = refs[index];
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    n.mesh->getTileAndPolyByRefUnsafe(chosen, &tile, &poly);
    float verts[DT_VERTS_PER_POLYGON * 3];
    // The tile stores vertices by index, but the random point function wants them packed one after
    // another.
    for (int j = 0; j < poly->vertCount; ++j) dtVcopy(&verts[j * 3], &tile->verts[poly->verts[j] * 3]);
    float scratch[DT_VERTS_PER_POLYGON];
    float point[3];
    // Two statements rather than two arguments, because the order in which arguments are evaluated
    // is not fixed and the same seed would not have to give the same point. Each attempt takes
    // three draws.
    const auto s = static_cast<float>(random.Unit());
    const auto t = static_cast<float>(random.Unit());
    dtRandomPointInConvexPoly(verts, poly->vertCount, scratch, s, t, point);
    float h = point[1];
    if (dtStatusSucceed(n.query->getPolyHeight(chosen, point, &h))) point[1] = h;
    // Polygons crossing the circle's edge would otherwise give points outside it.
    if (HorizontalDistance(ToVec(point), center) <= radius) return ToVec(point);
  }
  // After eight misses, the last polygon drawn supplies its point closest to the origin, so the
  // call ends after a bounded number of draws.
  float closest[3];
  if (dtStatusSucceed(n.query->closestPointOnPoly(chosen, Ptr(origin->point), closest, nullptr))) return ToVec(closest);
  return origin->point;
}

}  // namespace platform
