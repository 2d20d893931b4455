#pragma once
// A seeded random source with its own distributions, so that one seed gives the same sequence on
// every machine and standard library (the std:: distributions are implementation-defined).
#include <cstdint>
#include <span>
#include <stdexcept>

#include <glm/vec3.hpp>

namespace platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { Seed(seed); }

  void Seed(std::uint64_t seed);

  // Raw 64 bits (xoshiro256**).
  std::uint64_t Next();

  // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1].
  float Value();
  // Double in [0, 1).
  double Unit();
  bool Chance(double probability) { return Unit() < probability; }
  // A point inside the unit sphere, uniformly distributed by volume.
  glm::vec3 InsideUnitSphere();

  template <typename T>
  const T& Pick(std::span<const T> items) {
    if (items.empty()) throw std::invalid_argument("Random::Pick from an empty list");
    return items[static_cast<std::size_t>(Range(0, static_cast<int>(items.size())))];
  }

 private:
  std::uint64_t state_[4]{};
};

}  // namespace platform
