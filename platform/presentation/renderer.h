#pragma once
// A drawn model as inspectable state: whether it shows (the component's enabled flag) and its
// materials, one per slot, with named colour and number properties.
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/presentation/color.h"

namespace platform {

struct Material {
  std::string name;
  Color color = Color::White();  // the main tint
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, float, std::less<>> floats;

  void SetColor(const std::string& property, const Color& value) { colors[property] = value; }
  bool HasColor(std::string_view property) const { return colors.find(property) != colors.end(); }
  // A property never set reads as clear black.
  Color GetColor(std::string_view property) const;
  void SetFloat(const std::string& property, float value) { floats[property] = value; }
  float GetFloat(std::string_view property) const;
};

class Renderer : public Component {
 public:
  // A renderer always has at least one material slot.
  Renderer() : materials_(1) {}

  Material& material() { return materials_.front(); }
  const Material& material() const { return materials_.front(); }
  const std::vector<Material>& materials() const { return materials_; }
  // An empty list leaves one default material, as a renderer never draws with none.
  void SetMaterials(std::vector<Material> materials);
  int materialCount() const { return static_cast<int>(materials_.size()); }

 private:
  std::vector<Material> materials_;
};

}  // namespace platform
