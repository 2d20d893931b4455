// Costs of navigation on a 100 m x 100 m map with pillars and walls: building its mesh, taking the
// one already built, one path query, one nearest-point query, and one device frame of 10 agents
// walking to random destinations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/core/device.h"
#include "platform/core/random.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_world.h"

namespace {

using platform::Vec3;

platform::NavMeshBuildInput Map100() {
  platform::NavMeshBuildInput in;
  platform::AddBox(in, {-50.f, -0.5f, -50.f}, {50.f, 0.f, 50.f});
  // 2 m pillars on a 10 m grid.
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j) {
      const Vec3 c(static_cast<float>(i) * 10.f + 5.f, 0.f, static_cast<float>(j) * 10.f + 5.f);
      platform::AddBox(in, c - Vec3(1.f, 0.f, 1.f), c + Vec3(1.f, 3.f, 1.f));
    }
  // Long walls with doorways, so paths have to find their way round.
  for (int k = -2; k <= 2; ++k) {
    const float z = static_cast<float>(k) * 20.f;
    platform::AddBox(in, {-45.f, 0.f, z - 0.5f}, {-3.f, 3.f, z + 0.5f});
    platform::AddBox(in, {3.f, 0.f, z - 0.5f}, {45.f, 3.f, z + 0.5f});
  }
  return in;
}

std::vector<Vec3> SurfacePoints(const platform::NavMesh& mesh, int count, std::uint64_t seed) {
  platform::Random random(seed);
  std::vector<Vec3> points;
  while (static_cast<int>(points.size()) < count) {
    const Vec3 p(random.Range(-48.f, 48.f), 0.f, random.Range(-48.f, 48.f));
    if (auto hit = mesh.SamplePosition(p, 2.f)) points.push_back(hit->position);
  }
  return points;
}

void BM_BuildMap100(benchmark::State& state) {
  auto input = Map100();
  for (auto _ : state) {
    // Meshes of one input share one build; a search setting the build does not read makes each
    // round's input new, so every round builds.
    input.settings.destinationSearchExtent += 1e-3f;
    platform::NavMesh mesh(input);
    benchmark::DoNotOptimize(mesh.polygonCount());
  }
}
BENCHMARK(BM_BuildMap100)->Unit(benchmark::kMillisecond);

// Every device after the first that loads the same map.
void BM_SharedMap100(benchmark::State& state) {
  const auto input = Map100();
  const platform::NavMesh first(input);
  for (auto _ : state) {
    platform::NavMesh mesh(input);
    benchmark::DoNotOptimize(mesh.polygonCount());
  }
}
BENCHMARK(BM_SharedMap100)->Unit(benchmark::kMicrosecond);

void BM_CalculatePath(benchmark::State& state) {
  const platform::NavMesh mesh(Map100());
  const auto points = SurfacePoints(mesh, 512, 7);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto path = mesh.CalculatePath(points[i % points.size()], points[(i + 1) % points.size()]);
    benchmark::DoNotOptimize(path.corners.data());
    i += 2;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculatePath);

void BM_SamplePosition(benchmark::State& state) {
  const platform::NavMesh mesh(Map100());
  platform::Random random(3);
  std::vector<Vec3> points;
  for (int k = 0; k < 512; ++k) points.emplace_back(random.Range(-50.f, 50.f), random.Range(0.f, 2.f), random.Range(-50.f, 50.f));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(mesh.SamplePosition(points[i++ % points.size()], 2.f));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePosition);

void BM_TenAgentsFrame(benchmark::State& state) {
  platform::Device device;
  auto& world = platform::NavigationWorld::Of(device);
  world.Build(Map100());
  const auto points = SurfacePoints(*world.mesh(), 1024, 11);
  std::vector<platform::NavMeshAgent*> agents;
  std::size_t next = 0;
  device.Run([&] {
    for (int k = 0; k < 10; ++k) {
      auto& object = device.scene().CreateObject("agent");
      object.transform().SetPosition(points[next++]);
      auto& agent = object.AddComponent<platform::NavMeshAgent>();
      agent.SetSpeed(6.f);
      agent.SetStoppingDistance(1.f);
      agent.SetDestination(points[next++ % points.size()]);
      agents.push_back(&agent);
    }
  });
  std::int64_t arrivals = 0;
  for (auto _ : state) {
    device.Tick(1.0 / 30.0);
    // Arrivals pick a new destination, as patrolling bots do; the re-plans are part of the cost.
    device.Run([&] {
      for (auto* agent : agents)
        if (agent->remainingDistance() <= agent->stoppingDistance() + 0.01f) {
          agent->SetDestination(points[next++ % points.size()]);
          ++arrivals;
        }
    });
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["arrivals_per_frame"] = static_cast<double>(arrivals) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TenAgentsFrame);

}  // namespace
