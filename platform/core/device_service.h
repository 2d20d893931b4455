#pragma once
// A service installed on a device (networking client, web client, physics world...) that takes part
// in the device's frame. Each hook runs under the device's scope.
namespace platform {

class DeviceService {
 public:
  virtual ~DeviceService() = default;
  // Start of the frame: deliver what arrived (network messages, web replies).
  virtual void BeforeFrame() {}
  // After the components' FixedUpdate of one physics step: simulate and report contacts.
  virtual void PhysicsStep(double /*step*/) {}
  // End of the frame, after LateUpdate and before deferred destruction.
  virtual void AfterFrame() {}
};

}  // namespace platform
