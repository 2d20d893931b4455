// Costs of the bots: one frame of the master's device in a team match of eight bots on the larger
// map (brains, navigation, stream), the map's navigation build at scene load, and the statistics
// text a newcomer receives for sixteen bots, written and read back.
#include <benchmark/benchmark.h>

#include <string>

#include "assembly/device_assembly.h"
#include "bots/ai_manager.h"
#include "bots/bot_content.h"
#include "bots/bots_stats.h"
#include "match/game_data.h"
#include "match/map_scenes.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/sim/simulation.h"

namespace {

using platform::net::Value;

// Builds the custom properties the host passes to CreateRoom. The map name goes in under both
// scene keys, so one argument sets both.
platform::net::Table BotRoom(const std::string& map) {
  using namespace PropertiesKeys;
  return {{GameModeKey, Value("TDM")},  {SceneNameKey, Value(map)},  {CustomSceneName, Value(map)},   {TimeRoomKey, Value(3600)},
          {RoomGoal, Value(1000)},      {RoomRoundKey, Value(1)},    {TeamSelectionKey, Value(false)}, {RoomFriendlyFire, Value(false)},
          {MaxPing, Value(300)},        {RoomPassword, Value("")},   {WithBotsKey, Value(true)}};
}

// Setup runs before the loop and stays out of the timing; one iteration is one simulation step.
// The steps all advance the same match, so the result averages over changing play, not one
// repeated frame.
void BM_MasterFrameWithEightBots(benchmark::State& state) {
  platform::Simulation sim(platform::SimulationOptions{.seed = 3, .dataDir = std::string(ZT_SOURCE_DIR) + "/data"});
  platform::Device& d = sim.AddDevice("host", [](platform::Device& device) {
    zt_GameData* data = zt_GameData::Instance();
    data->lobbyJoinMethod = LobbyJoinMethod::DirectToMap;
    data->useCountDownOnStart = false;
    zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.bots = true});
  });
  auto& client = sim.client(d);
  client.Connect({.gameVersion = "1.0", .region = "eu", .nickname = "host"});
  // Creating the room needs a ready connection, so the simulation runs until the client reports
  // one, with 5.0 as the limit.
  sim.RunUntil([&] { return client.IsConnectedAndReady(); }, 5.0);
  client.CreateRoom("room", platform::net::RoomOptions{.maxPlayers = 8, .customProperties = BotRoom("Outpost")});
  sim.RunFor(10.0);  // the bots are out and busy
  for (auto _ : state) sim.Step();
  // A missing manager gives a count of 0, which shows in the results that the frames were measured
  // without bots.
  const auto* roster = d.Run([] { return zt_AIMananger::Instance(); });
  state.counters["bots"] = roster ? static_cast<double>(roster->AllBots.size()) : 0.0;
}
BENCHMARK(BM_MasterFrameWithEightBots)->Unit(benchmark::kMicrosecond);

void BM_BuildOutpostNavigation(benchmark::State& state) {
  platform::Device d(platform::DeviceOptions{.dataDir = std::string(ZT_SOURCE_DIR) + "/data"});
  d.Run([&] {
    // The map is loaded once ahead of the loop, so only the navigation build is timed.
    auto map = d.resources().TryLoad<zt_MapData>(MapResourceName("Outpost"));
    for (auto _ : state) benchmark::DoNotOptimize(zt_BotContent::BuildMapNavigation(d, *map.value));
  });
}
BENCHMARK(BM_BuildOutpostNavigation)->Unit(benchmark::kMillisecond);

void BM_StatisticsTextOfSixteenBots(benchmark::State& state) {
  std::vector<BotsStats> table;
  // Odd indices go to Team1 and even ones to Team2, eight bots each. For i = 15 the row is Bot15,
  // 15, 30, 750, Team1, 1015.
  for (int i = 0; i < 16; ++i) table.push_back(BotsStats{"Bot" + std::to_string(i), i, 2 * i, 50 * i, i % 2 ? Team::Team1 : Team::Team2, 1001 + i});
  for (auto _ : state) {
    // Encode and Parse share one iteration, so the reported time is the full round trip.
    const std::string text = zt_BotsStatsText::Encode(table);
    benchmark::DoNotOptimize(zt_BotsStatsText::Parse(text));
  }
}
BENCHMARK(BM_StatisticsTextOfSixteenBots);

}  // namespace
