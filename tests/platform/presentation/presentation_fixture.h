/*
 * Gives each test a device of its own; Add creates an object and attaches a component inside
 * device.Run, and Tick advances by 0.1 unless told otherwise.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/core/device.h"
#include "platform/core/game_object.h"

namespace platform::test {

class PresentationTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.1;
  Device device{DeviceOptions{.name = "presentation"}};

  template <typename T>
  T& Add(const std::string& objectName) {
    return device.Run([&]() -> T& { return device.scene().CreateObject(objectName).AddComponent<T>(); });
  }
  void Tick(double dt = kFrame) { device.Tick(dt); }
};

}  // namespace platform::test
