#pragma once
// The clocks a device frame exposes to game code. All values are simulated: a device advances only
// when its owner calls Device::Tick(dt).
#include <cstdint>

namespace platform {

struct Time {
  static constexpr double kFixedDeltaTime = 0.02;

  float deltaTime = 0.f;          // scaled frame time (the fixed step inside physics steps)
  float unscaledDeltaTime = 0.f;  // frame time before the time scale
  float fixedDeltaTime = static_cast<float>(kFixedDeltaTime);
  float timeScale = 1.f;
  double time = 0.0;               // scaled time since the device started
  double unscaledTime = 0.0;       // real (simulated) time since the device started
  double fixedTime = 0.0;          // time of the last physics step
  double levelLoadTime = 0.0;      // scaled time at which the current scene was loaded
  std::int64_t frameCount = 0;
  std::int64_t fixedStepCount = 0;
  bool inFixedStep = false;

  double timeSinceLevelLoad() const { return time - levelLoadTime; }
};

}  // namespace platform
