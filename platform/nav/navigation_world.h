#pragma once
// The navigation mesh of a device's current map. The map loader builds it when a scene loads and
// clears it when the map has none; agents and game code on the device find it through the device.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/device_service.h"
#include "platform/nav/nav_mesh.h"

namespace platform {

class Device;
class Random;

class NavigationWorld : public DeviceService {
 public:
  // The device's world, installed on first use.
  static NavigationWorld& Of(Device& device);

  // Replaces the mesh. Throws NavMeshError and keeps the current mesh when the input cannot be built.
  void Build(const NavMeshBuildInput& input);
  void Set(NavMesh mesh);
  void Clear();

  bool hasMesh() const { return mesh_ != nullptr; }
  const NavMesh* mesh() const { return mesh_.get(); }
  // Changes whenever the mesh is replaced or cleared, so agents know their polygons went stale.
  std::uint64_t generation() const { return generation_; }

  // The mesh's queries; with no mesh nothing is found and a raycast is blocked at its start.
  std::optional<NavHit> SamplePosition(const Vec3& point, float maxDistance) const;
  NavPath CalculatePath(const Vec3& from, const Vec3& to) const;
  std::optional<NavRaycastHit> Raycast(const Vec3& from, const Vec3& to) const;
  std::optional<Vec3> RandomPointInCircle(const Vec3& center, float radius, Random& random) const;

 private:
  std::unique_ptr<NavMesh> mesh_;
  std::uint64_t generation_ = 0;
};

}  // namespace platform
