/*
 * Reads named material properties without inserting the missing ones, and replaces a renderer's
 * materials while keeping the list non-empty, which material() needs to call front().
 */
#include "platform/presentation/renderer.h"

namespace platform {

Color Material::GetColor(std::string_view property) const {
  auto it = colors.find(property);
  return it == colors.end() ? Color::Clear() : it->second;
}

float Material::GetFloat(std::string_view property) const {
  auto it = floats.find(property);
  return it == floats.end() ? 0.f : it->second;
}

void Renderer::SetMaterials(std::vector<Material> materials) {
  materials_ = std::move(materials);
  if (materials_.empty()) materials_.emplace_back();
}

}  // namespace platform
