// What one player costs the network: two devices in a team match, the first player running in a
// circle, turning and holding the trigger of its automatic weapon; the figure is the bytes its
// client sends per simulated second (state stream, shots, and whatever else the match sends).
#include <string>

#include <benchmark/benchmark.h>

#include "assembly/device_assembly.h"
#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "combat/player_network.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/map_scenes.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "platform/physics/character_controller.h"
#include "platform/sim/simulation.h"

namespace {

using platform::net::Value;

// Takes two devices through connecting, entering one room and joining opposite teams, all in
// simulated time. The constructor can end without a player, in which case owner and guns stay null
// and Second() must not be called.
struct Match {
  Match() : sim(platform::SimulationOptions{.seed = 5, .dataDir = std::string(ZT_SOURCE_DIR) + "/data"}) {
    for (int i = 0; i < 2; ++i) {
      const std::string name = i == 0 ? "p0" : "p1";
      platform::Device& d = sim.AddDevice(name, [](platform::Device& device) {
        zt_GameData::Instance()->useCountDownOnStart = false;
        // A capsule stands in for the legs, so only the shots and the stream move anything.
        device.AddBinding<zt_ICharacterContributor>(zt_MapScenes::CharacterContributor([](platform::GameObject& character) {
          character.SetTag("Player");
          character.AddComponent<platform::CharacterController>();
        }));
        zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.combat = true, .replication = true});
      });
      devices[i] = &d;
      sim.client(d).Connect({.gameVersion = "1.0", .region = "eu", .nickname = name});
      // Waits at most 5 simulated seconds for each client, and goes on either way.
      sim.RunUntil([&] { return sim.client(d).IsConnectedAndReady(); }, 5.0);
    }
    using namespace PropertiesKeys;
    const platform::net::Table room{{GameModeKey, Value("TDM")},      {SceneNameKey, Value("ArenaSmall")}, {CustomSceneName, Value("ArenaSmall")},
                                    {TimeRoomKey, Value(600)},        {RoomGoal, Value(500)},             {RoomRoundKey, Value(0)},
                                    {TeamSelectionKey, Value(false)}, {RoomFriendlyFire, Value(false)},   {MaxPing, Value(300)},
                                    {RoomPassword, Value("")},        {WithBotsKey, Value(false)}};
    sim.client(*devices[0]).CreateRoom("room", platform::net::RoomOptions{.maxPlayers = 8, .customProperties = room});
    // The room needs simulated time to come into being before the second device asks to join it by
    // name.
    sim.RunFor(1.0);
    sim.client(*devices[1]).JoinRoom("room");
    sim.RunFor(1.0);
    devices[0]->Run([] { zt_RoomMenu::Instance()->JoinTeam(1); });
    devices[1]->Run([] { zt_RoomMenu::Instance()->JoinTeam(2); });
    sim.RunFor(4.0);
    // The local player is looked up inside Run on the first device, after 4 simulated seconds
    // given to the team joins and the spawn.
    owner = devices[0]->Run([] { return zt_GameManager::Instance()->LocalPlayer.get(); });
    if (owner) guns = owner->GetComponentInChildren<zt_GunManager>(true);
  }

  std::uint64_t BytesSent() { return sim.client(*devices[0]).Traffic().bytesSent; }
  // Sums over all guns of the player, skipping empty references, and gives 0 when no gun manager
  // was found. The count is cumulative, so callers compare two readings.
  int Shots() const {
    int n = 0;
    if (!guns) return n;
    for (const auto& gun : guns->AllGuns)
      if (const auto* g = gun.get()) n += g->ShotsFired;
    return n;
  }

  // One simulated second of running, turning and firing.
  void Second() {
    // Adding a half rounds to the nearest frame count. A quotient of 59.999 would otherwise be cut
    // to 59 and the second would come out one frame short.
    const int frames = static_cast<int>(1.0 / sim.frameTime() + 0.5);
    for (int f = 0; f < frames; ++f) {
      devices[0]->Run([&] {
        // At 3 degrees and 0.1 units per frame the circle closes after 120 frames and 12 units of
        // path, a radius of about 1.9 units, so the player stays near its spawn point.
        angle += 3.f;
        owner->transform().SetRotation(platform::Euler(0.f, angle, 0.f));
        // The move follows the rotation because forward() is to be read from the new heading.
        owner->transform().Translate(owner->transform().forward() * 0.1f);
        // The trigger is set again before every step, so the weapon sees it held through the whole
        // second.
        guns->SetFire(true);
      });
      sim.Step();
    }
  }

  platform::Simulation sim;
  platform::Device* devices[2] = {nullptr, nullptr};
  platform::GameObject* owner = nullptr;
  zt_GunManager* guns = nullptr;
  float angle = 0.f;
};

void BM_OneMovingFiringPlayerBytesPerSecond(benchmark::State& state) {
  Match match;
  // Second() uses both pointers without checking them, so a failed spawn has to end the benchmark
  // here.
  if (!match.owner || !match.guns) {
    state.SkipWithError("the match did not spawn a player");
    return;
  }
  // Both readings are taken after setup, which keeps the traffic of connecting, joining and
  // spawning out of the figures.
  const std::uint64_t before = match.BytesSent();
  const int shotsBefore = match.Shots();
  std::int64_t seconds = 0;
  for (auto _ : state) {
    match.Second();
    ++seconds;
  }
  const double bytes = static_cast<double>(match.BytesSent() - before);
  state.counters["bytes_per_second"] = bytes / static_cast<double>(seconds);
  state.counters["shots_per_second"] = static_cast<double>(match.Shots() - shotsBefore) / static_cast<double>(seconds);
  state.counters["simulated_seconds"] = static_cast<double>(seconds);
}
// The time reported is the cost of simulating one second, while the network figures are in the
// counters. Twenty iterations average them over 20 simulated seconds.
BENCHMARK(BM_OneMovingFiringPlayerBytesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
