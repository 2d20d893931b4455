#pragma once
// A light as inspectable state: whether it is on is the component's enabled flag.
#include "platform/core/component.h"
#include "platform/presentation/color.h"

namespace platform {

class Light : public Component {
 public:
  enum class Type { Directional, Point, Spot };

  Type type = Type::Point;
  Color color = Color::White();
  float intensity = 1.f;
  float range = 10.f;
  float spotAngle = 30.f;  // degrees
};

}  // namespace platform
