/*
 * Puts several simulated devices into one room for tests that derive from it. MakeRoom has to come
 * first: it adds the devices, connects their clients and returns once everyone sees everyone.
 * After that an index selects a device and its client alike, On runs code as that device, and the
 * test advances the shared simulation itself.
 */
#pragma once
// A room on the simulation harness: the first device creates it, the others join.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/properties_keys.h"
#include "platform/sim/simulation.h"

namespace match_test {

class RoomFixture : public ::testing::Test {
 protected:
  explicit RoomFixture(platform::SimulationOptions options = {.seed = 5}) : sim(std::move(options)) {}

  void MakeRoom(int players, platform::net::Table properties = DefaultRoomProperties()) {
    for (int i = 0; i < players; ++i) {
      platform::Device& d = sim.AddDevice("p" + std::to_string(i));
      devices.push_back(&d);
      client(i).Connect({.gameVersion = "1.0", .region = "eu", .nickname = "p" + std::to_string(i)});
    }
    // The waits keep the steps in order: clients must be ready before the room is created, and the
    // room must exist before the others join. ASSERT_TRUE returns from the enclosing function, so
    // this helper has to stay void.
    ASSERT_TRUE(sim.RunUntil([&] { return AllReady(); }, 5.0));
    client(0).CreateRoom("room", platform::net::RoomOptions{.maxPlayers = 8, .customProperties = properties});
    ASSERT_TRUE(sim.RunUntil([&] { return client(0).InRoom(); }, 5.0));
    for (int i = 1; i < players; ++i) client(i).JoinRoom("room");
    ASSERT_TRUE(sim.RunUntil([&] { return AllInRoom(); }, 5.0));
  }

public:
  // Public and static so that a plain TEST without a fixture object can start from the same
  // complete table and spoil one entry at a time.
  static platform::net::Table DefaultRoomProperties() {
    using namespace PropertiesKeys;
    using platform::net::Value;
    return {{GameModeKey, Value("TDM")}, {SceneNameKey, Value("ArenaSmall")}, {CustomSceneName, Value("Arena")},
            {TimeRoomKey, Value(300)},   {RoomGoal, Value(50)},               {RoomRoundKey, Value(1)},
            {TeamSelectionKey, Value(false)}, {RoomFriendlyFire, Value(false)}, {MaxPing, Value(300)},
            {RoomPassword, Value("")},   {WithBotsKey, Value(false)}};
  }

protected:
  platform::net::NetworkClient& client(int i) { return sim.client(*devices.at(static_cast<std::size_t>(i))); }
  platform::Device& device(int i) { return *devices.at(static_cast<std::size_t>(i)); }
  template <typename F>
  decltype(auto) On(int i, F&& fn) {
    return device(i).Run(std::forward<F>(fn));
  }
  bool AllReady() {
    for (std::size_t i = 0; i < devices.size(); ++i)
      if (!client(static_cast<int>(i)).IsConnectedAndReady()) return false;
    return true;
  }
  // Being in the room is not enough: a client may be in before it has heard of later arrivals, so
  // its player list must also match the number of devices.
  bool AllInRoom() {
    for (std::size_t i = 0; i < devices.size(); ++i)
      if (!client(static_cast<int>(i)).InRoom() || client(static_cast<int>(i)).PlayerList().size() != devices.size()) return false;
    return true;
  }

  platform::Simulation sim;
  std::vector<platform::Device*> devices;
};

}  // namespace match_test
