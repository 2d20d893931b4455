#pragma once
// A number per type, drawn once per process on its first use, so that a look-up by type can be an
// index instead of a search. Numbers are dense within a family (any tag type: the class that keeps
// the look-up), so each family's table grows only with the types it is asked about.
#include <atomic>
#include <cstddef>

namespace platform {

template <typename Family>
std::size_t NextTypeKey() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

template <typename Family, typename T>
std::size_t TypeKey() {
  static const std::size_t key = NextTypeKey<Family>();
  return key;
}

}  // namespace platform
