#pragma once
// Whole matches on the simulation harness: devices assembled with the parts a test needs, which
// enter a map scene the way the lobby sends them (the incoming queue paused while the scene loads),
// and kills posted the way the killer's client posts them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assembly/device_assembly.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/kill_feed_message.h"
#include "match/map_scenes.h"
#include "match/match_time_manager.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/room_settings.h"
#include "match/score_modes.h"
#include "match/ui_references.h"
#include "platform/sim/simulation.h"
#include "runtime/event_handler.h"
#include "tests/match/match_test_support.h"

namespace match_test {

struct MatchOptions {
  LobbyJoinMethod join = LobbyJoinMethod::DirectToMap;
  bool countdown = true;
  int countDownTime = 7;
  // Applied to the device's settings before anything runs.
  std::function<void(zt_GameData&)> tweak;
  // What the device is assembled with.
  zt_DeviceAssembly::Contents parts;
  // Runs in the device's scope once it is assembled (test-only components, bindings, hooks...).
  std::function<void(platform::Device&)> setup;
};

inline platform::net::Table MatchRoom(const std::string& mode, int seconds, int goal, RoundStyle style, const std::string& map = "ArenaSmall",
                                      bool autoTeams = false) {
  using namespace PropertiesKeys;
  using platform::net::Value;
  return {{GameModeKey, Value(mode)},        {SceneNameKey, Value(map)},           {CustomSceneName, Value(map)},
          {TimeRoomKey, Value(seconds)},     {RoomGoal, Value(goal)},              {RoomRoundKey, Value(static_cast<int>(style))},
          {TeamSelectionKey, Value(autoTeams)}, {RoomFriendlyFire, Value(false)}, {MaxPing, Value(300)},
          {RoomPassword, Value("")},         {WithBotsKey, Value(false)}};
}

class MatchFixture : public ::testing::Test {
 protected:
  MatchFixture() : sim(platform::SimulationOptions{.seed = 11, .dataDir = ShippedDataDir()}) {}

  // A connected device that loads the room's map as soon as it is in the room.
  platform::Device& AddPlayer(const std::string& nickname, const MatchOptions& options = {}) {
    platform::Device& d = sim.AddDevice(nickname, [options](platform::Device& device) {
      zt_GameData* data = zt_GameData::Instance();
      ASSERT_NE(data, nullptr);
      data->lobbyJoinMethod = options.join;
      data->useCountDownOnStart = options.countdown;
      data->CountDownTime = options.countDownTime;
      if (options.tweak) options.tweak(*data);
      zt_DeviceAssembly::Assemble(device, options.parts);
      if (options.setup) options.setup(device);
    });
    devices.push_back(&d);
    sim.client(d).Connect({.gameVersion = "1.0", .region = "eu", .nickname = nickname});
    EXPECT_TRUE(sim.RunUntil([&] { return sim.client(d).IsConnectedAndReady(); }, 5.0));
    return d;
  }

  void Host(int i, const platform::net::Table& room) {
    client(i).CreateRoom("room", platform::net::RoomOptions{.maxPlayers = 8, .customProperties = room});
    ASSERT_TRUE(sim.RunUntil([&] { return InMap(i); }, 5.0));
    sim.RunFor(0.1);
  }
  void Join(int i) {
    client(i).JoinRoom("room");
    ASSERT_TRUE(sim.RunUntil([&] { return InMap(i); }, 5.0)) << client(i).LastError();
    sim.RunFor(0.1);
  }
  // Hosts with device 0 and lets every other device join, each with its own options.
  void StartMatch(int players, const platform::net::Table& room, const MatchOptions& options = {}) {
    for (int i = 0; i < players; ++i) AddPlayer("p" + std::to_string(i), options);
    Host(0, room);
    for (int i = 1; i < players; ++i) Join(i);
  }

  bool InMap(int i) { return client(i).InRoom() && gm(i) != nullptr && !client(i).IsQueuePaused(); }

  // The weather of every device's link from now on.
  void SetWeather(const platform::net::LinkWeather& weather) {
    for (platform::Device* d : devices) sim.service().SetWeather(sim.client(*d).Id(), weather);
  }
  // The seconds until device i's round clock runs out.
  double SecondsLeft(int i) { return timer(i)->m_Reference + timer(i)->RoundDuration - client(i).ServerTime(); }

  platform::net::NetworkClient& client(int i) { return sim.client(device(i)); }
  platform::Device& device(int i) { return *devices.at(static_cast<std::size_t>(i)); }
  template <typename F>
  decltype(auto) On(int i, F&& fn) {
    return device(i).Run(std::forward<F>(fn));
  }
  zt_GameManager* gm(int i) { return On(i, [] { return zt_GameManager::Instance(); }); }
  zt_MatchTimeManager* timer(int i) { return On(i, [] { return zt_MatchTimeManager::Instance(); }); }
  zt_UIReferences* ui(int i) { return On(i, [] { return zt_UIReferences::Instance(); }); }
  zt_RoomMenu* menu(int i) { return On(i, [] { return zt_RoomMenu::Instance(); }); }
  template <typename T>
  T* Find(int i) {
    return device(i).scene().FindObjectOfType<T>(true);
  }

  void JoinTeam(int i, int id) { On(i, [&] { zt_RoomMenu::Instance()->JoinTeam(id); }); }
  // Every device picks a team by hand: team ids in device order (0 = the free-for-all team).
  void JoinTeams(const std::vector<int>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) JoinTeam(static_cast<int>(i), ids[i]);
    sim.RunFor(0.3);
  }

  bool ClockRunning(int i) { return timer(i)->Initialized && timer(i)->TimeState == RoomTimeState::Started; }
  void RunUntilClockRuns() {
    ASSERT_TRUE(sim.RunUntil([&] {
      for (std::size_t i = 0; i < devices.size(); ++i)
        if (!ClockRunning(static_cast<int>(i))) return false;
      return true;
    }, 15.0));
  }

  // Client `killer` kills client `victim` as the damage model credits it: the killer's client adds
  // its kill and score, tells the mode, fires its local kill event and sends the feed entry; the
  // victim's client adds its death.
  void Kill(int killer, int victim, bool headshot = false, int gunID = 0) {
    const std::string victimName = client(victim).Nickname();
    On(killer, [&] {
      auto& c = platform::NetworkBridge::Current().client();
      zt_GameData* data = zt_GameData::Instance();
      const auto local = c.LocalPlayer();
      zt_Extensions::PostKill(local, 1);
      zt_Extensions::PostScore(local, data->ScoreReward.ScorePerKill + (headshot ? data->ScoreReward.ScorePerHeadShot : 0));
      auto* controller = zt_GameManager::Instance();
      if (headshot) ++controller->Headshots;
      controller->OnLocalPlayerKill();
      zt_EventHandler::FireLocalKillEvent(KillInfo{c.Nickname(), victimName, data->GetWeapon(gunID).Name, headshot});
      zt_KillFeedMessage::SendKillMessageEvent(c.Nickname(), victimName, gunID, zt_Extensions::GetPlayerTeam(local), headshot);
    });
    On(victim, [&] {
      zt_Extensions::PostDeaths(platform::NetworkBridge::Current().client().LocalPlayer(), 1);
      zt_EventHandler::PlayerLocalDeathEvent();
    });
  }

  platform::Simulation sim;
  std::vector<platform::Device*> devices;
};

}  // namespace match_test
