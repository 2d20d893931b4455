// The cost of moving one first-person character on the shipped full map (Outpost): one physics step
// of its controller (input, the ground cast and the capsule's move) while it runs and while it
// stands still, and one whole device frame of 0.02 s with that character in it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "assembly/device_assembly.h"
#include "match/map_data.h"
#include "match/ui_references.h"
#include "movement/first_person_controller.h"
#include "movement/map_world.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "runtime/update_manager.h"

namespace {

struct World {
  platform::Device device{platform::DeviceOptions{.name = "bench", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}};
  zt_FirstPersonController* player = nullptr;

  World() {
    device.Run([&] {
      zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.match = false, .movement = true});
      platform::Scene& scene = device.scene();
      scene.CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
      const auto map = device.resources().TryLoad<zt_MapData>(MapResourceName("Outpost")).value;
      if (map) zt_MovementContent::BuildMapWorld(scene, *map);
      scene.BeginConstruction();
      platform::GameObject& o = scene.CreateObject("Player");
      o.transform().SetPosition({10.f, 1.1f, -30.f});
      zt_MovementContent::AddMovementToCharacter(o);
      scene.EndConstruction();
      player = o.GetComponent<zt_FirstPersonController>();
      player->isControlable = true;
      zt_CursorState::Current().visible = false;
      platform::Input::Of(device).SetAxis("Vertical", 1.f);
      platform::Input::Of(device).PressKey(platform::KeyCode::LeftShift);
    });
    for (int i = 0; i < 60; ++i) device.Tick(0.02);
  }

  // Runs in a wide circle so the character keeps meeting open ground and, now and then, walls.
  void Turn() { player->transform().Rotate({0.f, 1.f, 0.f}); }
};

void BM_MovementStep(benchmark::State& state) {
  World w;
  platform::Device::Scope scope(w.device);
  w.device.mutableTime().deltaTime = w.device.mutableTime().fixedDeltaTime;
  for (auto _ : state) {
    w.Turn();
    w.player->OnFixedUpdate();
    benchmark::DoNotOptimize(w.player->m_MoveDir);
  }
}
BENCHMARK(BM_MovementStep);

// Most characters in a match stand still most of the time: the capsule asks the ground under it
// the same question every step.
void BM_StandingStep(benchmark::State& state) {
  World w;
  platform::Device::Scope scope(w.device);
  platform::Input::Of(w.device).SetAxis("Vertical", 0.f);
  platform::Input::Of(w.device).ReleaseKey(platform::KeyCode::LeftShift);
  for (int i = 0; i < 30; ++i) w.device.Tick(0.02);
  w.device.mutableTime().deltaTime = w.device.mutableTime().fixedDeltaTime;
  for (auto _ : state) {
    w.player->OnFixedUpdate();
    benchmark::DoNotOptimize(w.player->m_MoveDir);
  }
}
BENCHMARK(BM_StandingStep);

void BM_DeviceFrameWithOneMovingCharacter(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.device.Run([&] { w.Turn(); });
    w.device.Tick(0.02);
  }
}
BENCHMARK(BM_DeviceFrameWithOneMovingCharacter);

}  // namespace
