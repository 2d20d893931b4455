#pragma once
// The ordered steps of a frame's update; what each one is for is written with the frame order in
// device.cpp. A dispatcher calls every component of one phase before any component of the next,
// and those of one phase in the order they registered.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

enum class UpdatePhase : std::uint8_t { Input, Movement, Action, Resolution, Replication };

inline constexpr std::size_t kUpdatePhaseCount = 5;

const char* ToString(UpdatePhase phase);

// The engine's per-frame passes over components: a component takes part in those whose call its
// class overrides. A call the class merely inherits names Component's own; an override out of
// reach of the adder counts as one, as does every pass of a component whose class is not known.
enum ComponentPass : std::uint8_t { kUpdatePass = 1, kFixedUpdatePass = 2, kLateUpdatePass = 4, kEveryPass = 7 };

class Component;

template <typename T>
constexpr std::uint8_t PassesOf() {
  std::uint8_t passes = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; }) passes |= kUpdatePass;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; }) passes |= kFixedUpdatePass;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; }) passes |= kLateUpdatePass;
  return passes;
}

}  // namespace platform
