#pragma once
// What the player asks of the character's legs, in one place per device. On desktop builds the
// keyboard writes it (sampled once per frame, so every physics step and the frame's update read the
// same keys); on phones the on-screen stick writes the axis and the touch buttons fire OnCrouch and
// OnJump. The first-person controller reads only this record, never the devices behind it.
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/input/key_code.h"

namespace platform {
class Device;
}

struct zt_MovementInput {
  // Which road the controller's rules follow: false, the keyboard rules; true, the stick and the
  // touch buttons.
  bool isMobile = false;

  platform::KeyCode RunKey = platform::KeyCode::LeftShift;
  platform::KeyCode CrouchKey = platform::KeyCode::C;
  platform::KeyCode JumpKey = platform::KeyCode::Space;

  // x right, y forward. Desktop: the "Horizontal" and "Vertical" axes. Phones: the stick as it is
  // pushed, -1..1 on each axis (the controller scales the forward part itself).
  platform::Vec2 Axis{0.f};
  bool Run = false;         // desktop: the run key is held
  bool Crouch = false;      // desktop: the crouch key is held
  bool CrouchDown = false;  // desktop: the crouch key went down this frame
  bool JumpDown = false;    // desktop: the jump key went down this frame

  // The touch buttons (phones).
  platform::Multicast<> OnCrouch;
  platform::Multicast<> OnJump;

  static zt_MovementInput& Of(platform::Device& device);
  static zt_MovementInput& Current();

  // Brings the keyboard's part up to date with the device's current frame; does nothing on phones
  // or when this frame was already read.
  void Refresh(platform::Device& device);
  // The stick's seam: where the touch controls put the stick each frame.
  void SetStick(const platform::Vec2& stick) { Axis = stick; }

 private:
  std::int64_t sampledFrame_ = -1;
};
