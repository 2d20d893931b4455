// Cost of the input service's share of a frame: ten fingers down and moving on a scene of 1,000
// components of which 20 are on-screen controls, and a finger coming down, which searches the scene
// for the control under it.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"

namespace {

struct Idle : platform::Component {};

void Populate(platform::Device& device) {
  device.Run([&] {
    for (int i = 0; i < 980; ++i) device.scene().CreateObject("prop").AddComponent<Idle>();
    for (int i = 0; i < 20; ++i) {
      auto& t = device.scene().CreateObject("control").AddComponent<platform::PointerTarget>();
      t.rect = {static_cast<float>(i * 60), 0.f, 50.f, 50.f};
    }
  });
}

void BM_InputFrameTenMovingFingers(benchmark::State& state) {
  platform::Device device;
  auto& input = device.Install(std::make_unique<platform::Input>(device));
  Populate(device);
  for (int f = 0; f < 10; ++f) input.BeginTouch(f, {static_cast<float>(f * 100), 300.f});
  input.BeforeFrame();
  float x = 0.f;
  device.Run([&] {
    for (auto _ : state) {
      x += 1.f;
      for (int f = 0; f < 10; ++f) input.MoveTouch(f, {static_cast<float>(f * 100) + x, 300.f});
      input.BeforeFrame();
      benchmark::DoNotOptimize(input.touchCount());
    }
  });
}
BENCHMARK(BM_InputFrameTenMovingFingers);

void BM_InputFingerDownAndUp(benchmark::State& state) {
  platform::Device device;
  auto& input = device.Install(std::make_unique<platform::Input>(device));
  Populate(device);
  device.Run([&] {
    for (auto _ : state) {
      input.BeginTouch(0, {1000.f, 20.f});
      input.BeforeFrame();
      input.EndTouch(0);
      input.BeforeFrame();
      input.BeforeFrame();
      benchmark::DoNotOptimize(input.touchCount());
    }
  });
}
BENCHMARK(BM_InputFingerDownAndUp);

}  // namespace
