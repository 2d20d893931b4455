// The cost of the arsenal in a frame: a player holding the trigger of an automatic weapon on a
// range, with its bullets flying to a wall 40 m away and their marks from the pool.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "combat/bullet.h"
#include "combat/gun_manager.h"
#include "combat/weapon_content.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "runtime/object_pooling.h"
#include "runtime/update_manager.h"

namespace {

using namespace platform;

constexpr double kFrame = 1.0 / 60.0;

struct Range {
  Device device{DeviceOptions{.name = "bench", .seed = 3, .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}};
  zt_GunManager* manager = nullptr;
  zt_Gun* gun = nullptr;

  Range() {
    device.Run([&] {
      zt_GameData::Instance();
      zt_WeaponContent::RegisterTemplates(device);
      device.templates().Register("Shooter", [](GameObject& o) { zt_WeaponContent::BuildArsenal(o); });
      Scene& scene = device.scene();
      scene.CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
      scene.CreateObject("ObjectPooling").AddComponent<zt_ObjectPooling>();
      zt_WeaponContent::RegisterPools(scene);
      GameObject& floor = scene.CreateObject("Floor");
      floor.SetTag("Concrete");
      floor.transform().SetPosition({0.f, -0.5f, 0.f});
      floor.AddComponent<BoxCollider>().SetSize({100.f, 1.f, 100.f});
      GameObject& wall = scene.CreateObject("Wall");
      wall.SetTag("Metal");
      wall.transform().SetPosition({0.f, 2.f, 40.f});
      wall.AddComponent<BoxCollider>().SetSize({40.f, 6.f, 0.5f});
      GameObject* shooter = scene.Instantiate("Shooter", Vec3{0.f}, Identity());
      manager = shooter->GetComponentInChildren<zt_GunManager>();
    });
    for (int i = 0; i < 60; ++i) device.Tick(kFrame);
    gun = manager->GetCurrentWeapon();
    gun->AutoReload = false;
    device.Run([&] { manager->SetFire(true); });
  }
};

// One frame of held automatic fire (M4, 0.09 s between shots) with its bullets and marks.
void BM_AutomaticFireFrame(benchmark::State& state) {
  Range range;
  std::int64_t shots = 0;
  for (auto _ : state) {
    range.gun->bulletsLeft = range.gun->bulletsPerClip;  // a bottomless magazine: always firing
    const int before = range.gun->ShotsFired;
    range.device.Tick(kFrame);
    shots += range.gun->ShotsFired - before;
  }
  state.counters["shots/frame"] = benchmark::Counter(static_cast<double>(shots) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AutomaticFireFrame);

// The same frame without firing: what the arsenal costs while the player only holds the gun.
void BM_IdleArsenalFrame(benchmark::State& state) {
  Range range;
  range.device.Run([&] { range.manager->SetFire(false); });
  for (int i = 0; i < 120; ++i) range.device.Tick(kFrame);
  for (auto _ : state) range.device.Tick(kFrame);
}
BENCHMARK(BM_IdleArsenalFrame);

// Bullets in flight: one frame of N bullets travelling (no new shots), far from anything.
void BM_BulletsInFlight(benchmark::State& state) {
  Range range;
  const int n = static_cast<int>(state.range(0));
  range.device.Run([&] { range.manager->SetFire(false); });
  for (int i = 0; i < 120; ++i) range.device.Tick(kFrame);
  BulletData data;
  data.Speed = 1.f;  // slow enough to stay in flight for the whole measurement window
  auto launch = [&] {
    range.device.Run([&] {
      for (int i = 0; i < n; ++i)
        if (GameObject* o = zt_ObjectPooling::Instance()->Instantiate("bullet", Vec3{static_cast<float>(i % 10), 3.f, -10.f}, LookRotation({0.f, 0.f, -1.f})))
          o->GetComponent<zt_Bullet>()->SetUp(data);
    });
  };
  launch();
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 200 == 0) {
      state.PauseTiming();
      launch();
      state.ResumeTiming();
    }
    range.device.Tick(kFrame);
  }
}
BENCHMARK(BM_BulletsInFlight)->Arg(8)->Arg(32)->Arg(96);

}  // namespace
