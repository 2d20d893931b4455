#pragma once
// One device with its input service and a frame clock; tests inject and tick as a person would.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/device.h"
#include "platform/input/input.h"

namespace platform::test {

class InputTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.1;  // long frames keep axis arithmetic readable

  Device device{DeviceOptions{.name = "input"}};
  Input& input = device.Install(std::make_unique<Input>(device));

  void Tick(double dt = kFrame) { device.Tick(dt); }
};

}  // namespace platform::test
