#pragma once
// Building blocks for navigation geometry: map loaders and tests describe floors, walls and ramps as
// boxes and strips, and these append the triangles with floors facing up.
#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace platform {

// One triangle as given: it is a floor when (b - a) x (c - a) points up.
void AddTriangle(NavMeshBuildInput& input, const Vec3& a, const Vec3& b, const Vec3& c);

// A closed axis-aligned box (floor slab, wall, crate) with every face pointing out.
void AddBox(NavMeshBuildInput& input, const Vec3& min, const Vec3& max);

// A closed box of full size `size` centred at `center`, turned by `rotation`.
void AddOrientedBox(NavMeshBuildInput& input, const Vec3& center, const Vec3& size, const Quat& rotation);

// A flat strip `width` wide rising from the middle of its lower edge `bottom` to the middle of its
// upper edge `top`, facing up. `bottom` and `top` must differ horizontally.
void AddRamp(NavMeshBuildInput& input, const Vec3& bottom, const Vec3& top, float width);

}  // namespace platform
