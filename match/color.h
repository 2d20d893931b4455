#pragma once
// Interface and team colours are RGBA floats in 0..1. glm::vec4 already names its components
// r, g, b, a and is what the settings reader reads a colour into.
#include <glm/vec4.hpp>

using Color = glm::vec4;
