/*
 * Forwards navigation queries to one owned mesh, or gives a fixed answer while none is set. Build
 * installs its result through Set, and Set and Clear each advance the generation, so an agent can
 * compare a remembered count with the current one.
 */
#include "platform/nav/navigation_world.h"

#include "platform/core/device.h"

namespace platform {

NavigationWorld& NavigationWorld::Of(Device& device) {
  if (auto* world = device.Find<NavigationWorld>()) return *world;
  return device.Install(std::make_unique<NavigationWorld>());
}

// The mesh is constructed before Set runs, so an exception leaves both the old mesh and the
// generation untouched.
void NavigationWorld::Build(const NavMeshBuildInput& input) { Set(NavMesh(input)); }

void NavigationWorld::Set(NavMesh mesh) {
  mesh_ = std::make_unique<NavMesh>(std::move(mesh));
  ++generation_;
}

void NavigationWorld::Clear() {
  mesh_.reset();
  ++generation_;
}

std::optional<NavHit> NavigationWorld::SamplePosition(const Vec3& point, float maxDistance) const {
  return mesh_ ? mesh_->SamplePosition(point, maxDistance) : std::nullopt;
}

NavPath NavigationWorld::CalculatePath(const Vec3& from, const Vec3& to) const { return mesh_ ? mesh_->CalculatePath(from, to) : NavPath{}; }

std::optional<NavRaycastHit> NavigationWorld::Raycast(const Vec3& from, const Vec3& to) const {
  if (!mesh_) return NavRaycastHit{from, Vec3(0.f), 0.f};
  return mesh_->Raycast(from, to);
}

std::optional<Vec3> NavigationWorld::RandomPointInCircle(const Vec3& center, float radius, Random& random) const {
  return mesh_ ? mesh_->RandomPointInCircle(center, radius, random) : std::nullopt;
}

}  // namespace platform
