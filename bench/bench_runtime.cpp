// Costs of the runtime services on a hot path: one dispatcher frame over 1,000 components, one event
// fired to 10 subscribers, one pooled object handed out.
#include <benchmark/benchmark.h>

#include "platform/core/device.h"
#include "runtime/event_handler.h"
#include "runtime/object_pooling.h"
#include "runtime/update_manager.h"

namespace {

// The cheapest possible update, so that the measured time is that of dispatching. DoNotOptimize
// keeps the compiler from removing the increment.
struct Busy : zt_ManagedBehaviour, zt_ManagedUpdate {
  int counter = 0;
  void OnUpdate() override { benchmark::DoNotOptimize(++counter); }
};

void BM_DispatcherFrame1000(benchmark::State& state) {
  platform::Device device;
  zt_UpdateManager* manager = nullptr;
  device.Run([&] {
    manager = &device.scene().CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
    for (int i = 0; i < 1000; ++i) device.scene().CreateObject("busy").AddComponent<Busy>();
  });
  device.Tick(0.016);  // starts the dispatcher
  device.Run([&] {
    // Calling the manager directly leaves the rest of the device's frame out of the measurement;
    // BM_DeviceFrame1000 times the full Tick over the same thousand components.
    for (auto _ : state) manager->Update();
  });
  // One iteration counts as 1000 items, so the reported rate is component updates per second.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DispatcherFrame1000);

// The first Tick, which starts the dispatcher, falls inside the timed loop here, unlike in
// BM_DispatcherFrame1000.
void BM_DeviceFrame1000(benchmark::State& state) {
  platform::Device device;
  device.Run([&] {
    device.scene().CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
    for (int i = 0; i < 1000; ++i) device.scene().CreateObject("busy").AddComponent<Busy>();
  });
  for (auto _ : state) device.Tick(1.0 / 60.0);
}
BENCHMARK(BM_DeviceFrame1000);

void BM_EventTo10Subscribers(benchmark::State& state) {
  platform::Device device;
  device.Run([&] {
    int sink = 0;
    // The subscribers hold a reference to the local sink, so every event has to be fired inside
    // this same lambda, while sink is alive.
    for (int i = 0; i < 10; ++i) zt_EventHandler::onLocalKill().Add([&sink](const KillInfo& k) { sink += k.byHeadShot; });
    const KillInfo info{"killer", "victim", "Rifle", true};
    for (auto _ : state) zt_EventHandler::FireLocalKillEvent(info);
    benchmark::DoNotOptimize(sink);
  });
}
BENCHMARK(BM_EventTo10Subscribers);

void BM_PooledHandOut(benchmark::State& state) {
  platform::Device device;
  device.templates().Register("Bullet", [](platform::GameObject&) {});
  device.Run([&] {
    auto& obj = device.scene().CreateObject("Pool");
    auto& pool = obj.AddComponent<zt_ObjectPooling>();
    // Objects are asked for under the pool name "bullet", while "Bullet" is the template
    // registered above; the two names differ in case and must each match their own registration.
    pool.RegisterObject("bullet", "Bullet", 64);
    float x = 0.f;
    for (auto _ : state) benchmark::DoNotOptimize(pool.Instantiate("bullet", platform::Vec3(x += 1.f, 0, 0), platform::Identity()));
  });
}
BENCHMARK(BM_PooledHandOut);

}  // namespace
