/*
 * Runs several simulated devices in one process and drives each through its own lobby objects.
 * AddPlayer sets the game data, assembles the device, loads the menu scene and waits for the
 * lobby; the order of these calls gives each device the index that the helpers take. Singletons
 * are reached through On, which runs a callable on the chosen device, so an Instance() call
 * outside it is not tied to that device. Work that needs the network finishes only as sim
 * advances, so tests follow an action with RunUntil or RunFor before checking its outcome.
 */
#pragma once
// Devices that start in the real lobby scene: each connects through the lobby, creates or finds
// rooms through its screen and goes on to the waiting room and the map the way a player does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assembly/device_assembly.h"
#include "lobby/kick_votation.h"
#include "lobby/lobby.h"
#include "lobby/lobby_ui.h"
#include "lobby/waiting_room.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/network_callbacks.h"
#include "platform/replication/network_bridge.h"
#include "platform/sim/simulation.h"
#include "tests/match/match_test_support.h"

namespace lobby_test {

// The defaults give a device with match and lobby parts that stops in the waiting room; tests
// override single fields with designated initializers.
struct LobbyOptions {
  LobbyJoinMethod join = LobbyJoinMethod::WaitingRoom;
  std::function<void(zt_GameData&)> tweak;
  zt_DeviceAssembly::Contents parts{.match = true, .lobby = true};
};

class LobbyFixture : public ::testing::Test {
 protected:
  // The fixed seed makes the simulation's random choices repeat from run to run.
  LobbyFixture() : sim(platform::SimulationOptions{.seed = 5, .dataDir = match_test::ShippedDataDir()}) {}

  // A device whose player is called `name`, in the lobby and connected.
  platform::Device& AddPlayer(const std::string& name, const LobbyOptions& options = {}) {
    // The options are captured by value, so the callback does not depend on the lifetime of the
    // caller's temporary.
    platform::Device& d = sim.AddDevice(name, [options](platform::Device& device) {
      zt_GameData* data = zt_GameData::Instance();
      ASSERT_NE(data, nullptr);
      data->lobbyJoinMethod = options.join;
      // Countdown and idle detection are switched off so that neither acts during long simulated
      // waits.
      data->useCountDownOnStart = false;
      data->DetectAFK = false;
      // Runs after the defaults above, so a test can override them, and before Assemble, so the
      // parts are built with the final values.
      if (options.tweak) options.tweak(*data);
      zt_DeviceAssembly::Assemble(device, options.parts);
    });
    devices.push_back(&d);
    sim.client(d).SetNickname(name);
    d.Run([&] { d.LoadSceneNow("MainMenu"); });
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. After
    // a failure the test goes on with a device that is not in the lobby.
    EXPECT_TRUE(sim.RunUntil([&] { return sim.client(d).InLobby(); }, 5.0)) << name << " did not reach the lobby";
    return d;
  }

  platform::net::NetworkClient& client(int i) { return sim.client(device(i)); }
  // at() throws on an index for which no player was added, instead of reading past the vector.
  platform::Device& device(int i) { return *devices.at(static_cast<std::size_t>(i)); }
  // decltype(auto) passes on exactly what Run returns, so a reference is not turned into a copy.
  template <typename F>
  decltype(auto) On(int i, F&& fn) {
    return device(i).Run(std::forward<F>(fn));
  }
  zt_Lobby& lobby(int i) { return *On(i, [] { return zt_Lobby::Instance(); }); }
  zt_LobbyUI& screen(int i) { return *On(i, [] { return zt_LobbyUI::Instance(); }); }
  zt_WaitingRoom& waiting(int i) { return *On(i, [] { return zt_WaitingRoom::Instance(); }); }
  zt_WaitingRoomUI& waitingScreen(int i) { return *On(i, [] { return zt_WaitingRoomUI::Instance(); }); }
  // Being in the room is not enough: the message queue must be running again and the map's game
  // manager must exist.
  bool InMap(int i) {
    return client(i).InRoom() && !client(i).IsQueuePaused() && On(i, [] { return zt_GameManager::Instance(); }) != nullptr;
  }
  bool InWaitingRoom(int i) {
    if (!client(i).InRoom() || device(i).sceneName() != "MainMenu") return false;
    // The screen may not exist yet while a test is polling, so null counts as not being there.
    auto* ui = On(i, [] { return zt_WaitingRoomUI::Instance(); });
    return ui && ui->shown;
  }
  bool BackInLobby(int i) { return device(i).sceneName() == "MainMenu" && client(i).InLobby() && On(i, [] { return zt_Lobby::Instance(); }) != nullptr; }

  // Device i creates a room through the lobby screen, with the lobby's current choices.
  void Create(int i, const std::string& name, const std::string& password = {}) {
    On(i, [&] {
      screen(i).ChangeRoomName(name);
      screen(i).passwordField = password;
      screen(i).CreateRoom();
    });
  }
  // Waits until every device's lobby lists the room.
  void SeeRoom(int i, const std::string& name) {
    // A failed assertion here returns only from SeeRoom; the calling test carries on.
    ASSERT_TRUE(sim.RunUntil([&] { return lobby(i).roomCache.count(name) > 0; }, 5.0)) << "device " << i << " never listed " << name;
  }
  // The pointer refers into roomRows and is good only until the rows change, so look the row up
  // again after simulated time has passed.
  const zt_RoomInfo* Row(int i, const std::string& name) {
    for (const auto& row : screen(i).roomRows)
      if (row.room.name == name) return &row;
    return nullptr;
  }
  void JoinListed(int i, const std::string& name) {
    SeeRoom(i, name);
    const zt_RoomInfo* row = Row(i, name);
    ASSERT_NE(row, nullptr);
    // Joining works on a copy, so it does not matter if the list is rebuilt during the call.
    const zt_RoomInfo copy = *row;
    On(i, [&] { copy.JoinRoom(); });
  }

  platform::Simulation sim;
  std::vector<platform::Device*> devices;
};

}  // namespace lobby_test
