#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/simulation.h"

namespace platform::test {
namespace {

// A shout to the other players, as a user's press before a frame may send one.
struct Shout {
  static constexpr std::string_view kName = "Shout";
  static constexpr net::Sender kSender = net::Sender::Anyone;
  std::string text;
  static constexpr auto Fields() { return std::tuple{net::Field("text", &Shout::text)}; }
};

struct Listener : Component {
  std::vector<std::string> heard;
  void Awake() override {
    GetComponent<NetworkView>()->RegisterRpc<Shout>(*this, [this](const Shout& m, const RpcInfo& info) {
      heard.push_back(m.text + " from " + std::to_string(info.senderActor));
    });
  }
};

void RegisterListener(Device& d) {
  d.templates().Register("Listener", [](GameObject& o) {
    o.AddComponent<NetworkView>();
    o.AddComponent<Listener>();
  });
}

// Four players in a room under bad weather; before every step each shouts twice from its own
// object. Returns the service's traffic, what every copy heard and what the preparing saw.
std::string PreparedRun(int threads) {
  std::string traffic;  // outlives the simulation, whose last leavers are logged too
  Simulation sim{SimulationOptions{.seed = 5, .weather = {.latency = 0.03, .jitter = 0.02, .loss = 0.1}}};
  sim.SetThreads(threads);
  sim.service().SetTrafficLog([&](const net::TrafficRecord& r) { traffic += net::ToString(r) + "\n"; });
  std::vector<Device*> players;
  for (const char* name : {"a", "b", "c", "d"}) {
    players.push_back(&sim.AddDevice(name, RegisterListener));
    sim.client(*players.back()).Connect({.gameVersion = "1", .region = "eu", .nickname = name});
  }
  EXPECT_TRUE(sim.RunUntil([&] {
    for (Device* d : players)
      if (!sim.client(*d).IsConnectedAndReady()) return false;
    return true;
  }, 5.0));
  sim.client(*players[0]).CreateRoom("r", net::RoomOptions{.maxPlayers = 4});
  EXPECT_TRUE(sim.RunUntil([&] { return sim.client(*players[0]).InRoom(); }, 5.0));
  for (std::size_t i = 1; i < players.size(); ++i) sim.client(*players[i]).JoinRoom("r");
  EXPECT_TRUE(sim.RunUntil([&] {
    for (Device* d : players)
      if (!sim.client(*d).InRoom()) return false;
    return true;
  }, 5.0));
  std::map<const Device*, GameObject*> own;
  for (Device* d : players) own[d] = d->Run([] { return NetworkBridge::Current().Instantiate("Listener", Vec3(0), Identity()); });
  sim.RunFor(0.5);

  // Written by each device's own preparation only, read after the step.
  std::map<const Device*, std::string> seen;
  for (Device* d : players) seen[d];
  int prepared = 0;
  for (int step = 0; step < 20; ++step) {
    sim.Step(
        [&](Device& d) {
          // Before the step's tick: the device has ticked every earlier frame and no more.
          seen.at(&d) += std::to_string(d.time().frameCount - sim.frames()) + (sim.Stepping() || threads == 1 ? "" : "?");
          d.Run([&] {
            for (int k = 0; k < 2; ++k)
              own.at(&d)->GetComponent<NetworkView>()->RPC(Shout{d.name() + std::to_string(step) + "." + std::to_string(k)}, net::RpcTarget::Others);
          });
        },
        [&] { ++prepared; });
  }
  sim.RunFor(1.0);
  EXPECT_EQ(prepared, 20);
  std::string out = traffic;
  for (Device* d : players) {
    out += d->name() + " prepared " + seen[d] + " heard:";
    for (Listener* l : d->scene().FindObjectsOfType<Listener>())
      for (const std::string& h : l->heard) out += " " + h;
    out += "\n";
  }
  return out;
}

TEST(SimulationThreadsTest, PreparedStepsOnThreadsGiveTheRunOfOneThread) {
  const std::string one = PreparedRun(1);
  EXPECT_NE(one.find("a prepared 00000000000000000000 heard:"), std::string::npos) << one.substr(one.size() - 400);
  EXPECT_NE(one.find("b0.1 from 2"), std::string::npos);
  for (int threads : {2, 3, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    EXPECT_EQ(PreparedRun(threads), one);
  }
}

TEST(SimulationThreadsTest, AFailureWhilePreparingComesOutOfTheStepAndLaterStepsRunAsUsual) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    Simulation sim;
    sim.SetThreads(threads);
    for (const char* name : {"a", "b", "c", "d"}) sim.AddDevice(name);
    int prepared = 0;
    EXPECT_THROW(sim.Step(
                     [&](Device& d) {
                       if (&d == &sim.device(2)) throw std::runtime_error("the press failed");
                     },
                     [&] { ++prepared; }),
                 std::runtime_error);
    // Nothing after the failing preparation ran: neither the caller's part nor the frame.
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(sim.frames(), 0);
    EXPECT_EQ(sim.device(0).time().frameCount, 0);
    // The service takes requests as usual again: every device connects.
    for (std::size_t i = 0; i < sim.deviceCount(); ++i)
      sim.client(sim.device(i)).Connect({.gameVersion = "1", .region = "eu", .nickname = sim.device(i).name()});
    EXPECT_TRUE(sim.RunUntil([&] {
      for (std::size_t i = 0; i < sim.deviceCount(); ++i)
        if (!sim.client(sim.device(i)).IsConnectedAndReady()) return false;
      return true;
    }, 5.0));
    EXPECT_EQ(sim.device(3).time().frameCount, sim.frames());
  }
}

}  // namespace
}  // namespace platform::test
