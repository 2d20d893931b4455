/*
 * Finds the device's record and fills its keyboard part at most once for each frame number.
 */
#include "movement/movement_input.h"

#include "platform/core/device.h"
#include "platform/input/input.h"

zt_MovementInput& zt_MovementInput::Of(platform::Device& device) { return device.State<zt_MovementInput>(); }

zt_MovementInput& zt_MovementInput::Current() { return Of(platform::Device::Current()); }

void zt_MovementInput::Refresh(platform::Device& device) {
  if (isMobile) return;
  const std::int64_t frame = device.time().frameCount;
  if (frame == sampledFrame_) return;
  // Stamped before the input lookup, so later calls in this frame return early even when no
  // service was found.
  sampledFrame_ = frame;
  platform::Input* input = device.Find<platform::Input>();
  if (!input) {
    // Clears what an earlier frame left, so no held key sticks.
    Axis = platform::Vec2(0.f);
    Run = Crouch = CrouchDown = JumpDown = false;
    return;
  }
  Axis = {input->GetAxis("Horizontal"), input->GetAxis("Vertical")};
  Run = input->GetKey(RunKey);
  Crouch = input->GetKey(CrouchKey);
  CrouchDown = input->GetKeyDown(CrouchKey);
  JumpDown = input->GetKeyDown(JumpKey);
}
