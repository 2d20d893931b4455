#pragma once
// Fixed map geometry from plain data: boxes and triangle meshes become scene objects with box and
// mesh colliders, so queries report them like any other collider (object, tag, layer, root).
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class GameObject;
class Scene;
class Transform;

struct StaticBox {
  std::string name = "Box";
  Vec3 center{0.f};
  Vec3 size{1.f};
  Quat rotation = Identity();
  int layer = 0;
  std::string tag = "Untagged";
};

struct StaticMesh {
  std::string name = "Mesh";
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle
  int layer = 0;
  std::string tag = "Untagged";
};

struct StaticGeometry {
  std::vector<StaticBox> boxes;
  std::vector<StaticMesh> meshes;
};

class StaticGeometryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds one object per box and mesh under a new root object named `rootName` (child of `parent`
// when given) and returns that root. Throws StaticGeometryError naming the entry and field, and
// builds nothing, when a size is not positive, a value is not finite, a layer is outside 0..31 or
// the mesh indices do not form whole triangles of its vertices.
GameObject& AddStaticGeometry(Scene& scene, const StaticGeometry& geometry, const std::string& rootName = "StaticGeometry",
                              Transform* parent = nullptr);

}  // namespace platform
