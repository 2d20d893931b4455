/*
 * Turns a description of boxes and meshes into game objects with colliders, all placed under one
 * new root object. The whole description is checked before the first object is created, so a bad
 * entry throws StaticGeometryError and leaves the scene as it was. Boxes are posed relative to the
 * root, so moving the root moves the whole set.
 */
#include "platform/physics/static_geometry.h"

#include <cmath>

#include "platform/core/scene.h"
#include "platform/physics/collider.h"

namespace platform {
namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Validate(const StaticGeometry& g) {
  const auto fail = [](const std::string& what) { throw StaticGeometryError(what); };
  for (std::size_t i = 0; i < g.boxes.size(); ++i) {
    const StaticBox& b = g.boxes[i];
    const std::string at = "static box " + std::to_string(i) + " ('" + b.name + "'): ";
    if (!Finite(b.center)) fail(at + "center is not finite");
    if (!Finite(b.size) || !(b.size.x > 0.f && b.size.y > 0.f && b.size.z > 0.f)) fail(at + "size needs three values above 0");
    // The quaternion need not be unit length, but one shorter than 1e-6 has no usable direction
    // and names no rotation.
    if (!std::isfinite(b.rotation.w) || !std::isfinite(b.rotation.x) || !std::isfinite(b.rotation.y) || !std::isfinite(b.rotation.z) ||
        glm::length(b.rotation) < 1e-6f)
      fail(at + "rotation is not a rotation");
    if (b.layer < 0 || b.layer > 31) fail(at + "layer " + std::to_string(b.layer) + " is outside 0..31");
  }
  for (std::size_t i = 0; i < g.meshes.size(); ++i) {
    const StaticMesh& m = g.meshes[i];
    const std::string at = "static mesh " + std::to_string(i) + " ('" + m.name + "'): ";
    // Three indices make one triangle: 6 pass, 7 fail, and an empty list passes.
    if (m.indices.size() % 3 != 0) fail(at + "indices count " + std::to_string(m.indices.size()) + " is not a multiple of 3");
    for (std::size_t v = 0; v < m.vertices.size(); ++v)
      if (!Finite(m.vertices[v])) fail(at + "vertex " + std::to_string(v) + " is not finite");
    // With 4 vertices, indices 0 to 3 pass and 4 fails. The sign is tested before the cast, which
    // would turn -1 into a huge number.
    for (std::size_t k = 0; k < m.indices.size(); ++k)
      if (m.indices[k] < 0 || static_cast<std::size_t>(m.indices[k]) >= m.vertices.size())
        fail(at + "index " + std::to_string(k) + " is " + std::to_string(m.indices[k]) + ", outside the " + std::to_string(m.vertices.size()) + " vertices");
    if (m.layer < 0 || m.layer > 31) fail(at + "layer " + std::to_string(m.layer) + " is outside 0..31");
  }
}

}  // namespace

GameObject& AddStaticGeometry(Scene& scene, const StaticGeometry& geometry, const std::string& rootName, Transform* parent) {
  Validate(geometry);
  GameObject& root = scene.CreateObject(rootName, parent);
  for (const StaticBox& b : geometry.boxes) {
    GameObject& o = scene.CreateObject(b.name, &root.transform());
    o.transform().SetLocalPosition(b.center);
    o.transform().SetLocalRotation(b.rotation);
    o.SetLayer(b.layer);
    o.SetTag(b.tag);
    o.AddComponent<BoxCollider>().SetSize(b.size);
  }
  for (const StaticMesh& m : geometry.meshes) {
    // Unlike a box, a mesh gets no local pose here, so its placement under the root comes from the
    // vertices.
    GameObject& o = scene.CreateObject(m.name, &root.transform());
    o.SetLayer(m.layer);
    o.SetTag(m.tag);
    o.AddComponent<MeshCollider>().SetMesh(m.vertices, m.indices);
  }
  return root;
}

}  // namespace platform
