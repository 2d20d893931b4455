#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/sim/simulation.h"

namespace platform::test {
namespace {

using net::Value;
using net::ValueList;

// A networked object that counts its remote calls and streams its position.
struct Mover : Component, StreamObserver {
  std::vector<std::string> calls;
  Vec3 received{0.f};
  int reads = 0;
  void Awake() override {
    auto* view = GetComponent<NetworkView>();
    view->AddObserved(*this);
    view->RegisterRpc(*this, "Hit", [this](const ValueList& args, const RpcInfo& info) {
      calls.push_back(args.at(0).AsString() + " from " + std::to_string(info.senderActor));
    });
  }
  void OnSerializeView(NetworkStream& stream, const StreamInfo&) override {
    if (stream.IsWriting()) {
      stream.SendNext(Value(transform().position()));
    } else {
      received = stream.ReceiveNext().AsVec3();
      ++reads;
    }
  }
};

void RegisterTemplates(Device& d) {
  d.templates().Register("Mover", [](GameObject& o) {
    o.AddComponent<NetworkView>();
    o.AddComponent<Mover>();
  });
}

class ReplicationTest : public ::testing::Test {
 protected:
  Device& AddPlayer(const std::string& name) {
    Device& d = sim.AddDevice(name, RegisterTemplates);
    sim.client(d).Connect({.gameVersion = "1.0", .region = "eu", .nickname = name});
    return d;
  }
  void Join(Device& d, bool create) {
    if (create)
      sim.client(d).CreateRoom("room", net::RoomOptions{.maxPlayers = 4});
    else
      sim.client(d).JoinRoom("room");
    ASSERT_TRUE(sim.RunUntil([&] { return sim.client(d).InRoom(); }, 5.0)) << sim.client(d).LastError();
  }
  Mover* MoverOn(Device& d) {
    auto movers = d.scene().FindObjectsOfType<Mover>();
    return movers.empty() ? nullptr : movers.front();
  }

  Simulation sim{SimulationOptions{.seed = 3}};
};

TEST_F(ReplicationTest, CreatedObjectCallsAndStreamsReachEveryCopy) {
  Device& a = AddPlayer("a");
  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady() && sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  Join(b, false);

  GameObject* mine = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(1, 0, 0), Identity()); });
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(b) != nullptr; }, 2.0));
  NetworkView* copyView = MoverOn(b)->GetComponent<NetworkView>();
  EXPECT_EQ(copyView->viewId(), mine->GetComponent<NetworkView>()->viewId());
  EXPECT_FALSE(b.Run([&] { return copyView->isMine(); }));
  EXPECT_TRUE(a.Run([&] { return mine->GetComponent<NetworkView>()->isMine(); }));

  a.Run([&] { mine->GetComponent<NetworkView>()->RPC("Hit", net::RpcTarget::All, {Value("head")}); });
  a.Run([&] { mine->transform().SetPosition({4, 5, 6}); });
  sim.RunFor(0.5);
  const int actorA = sim.client(a).LocalActorNumber();
  EXPECT_EQ(MoverOn(a)->calls, (std::vector<std::string>{"head from " + std::to_string(actorA)}));
  EXPECT_EQ(MoverOn(b)->calls, MoverOn(a)->calls);
  EXPECT_EQ(MoverOn(b)->received, Vec3(4, 5, 6));
  EXPECT_GT(MoverOn(b)->reads, 2);
  EXPECT_EQ(MoverOn(a)->reads, 0);  // the owner writes, it never reads its own stream

  a.Run([&] { NetworkBridge::Current().Destroy(*mine); });
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(b) == nullptr && MoverOn(a) == nullptr; }, 2.0));
}

TEST_F(ReplicationTest, NewcomerGetsLiveObjectsAndBufferedCallsBeforeLiveTraffic) {
  Device& a = AddPlayer("a");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  GameObject* mine = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  a.Run([&] {
    mine->GetComponent<NetworkView>()->RPC("Hit", net::RpcTarget::AllBuffered, {Value("buffered")});
    mine->GetComponent<NetworkView>()->RPC("Hit", net::RpcTarget::All, {Value("missed")});
  });
  sim.RunFor(0.5);

  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(b, false);
  a.Run([&] { mine->GetComponent<NetworkView>()->RPC("Hit", net::RpcTarget::All, {Value("live")}); });
  sim.RunFor(0.5);
  ASSERT_NE(MoverOn(b), nullptr);
  EXPECT_EQ(MoverOn(b)->calls.size(), 2u);
  EXPECT_EQ(MoverOn(b)->calls.front().rfind("buffered", 0), 0u);
  EXPECT_EQ(MoverOn(b)->calls.back().rfind("live", 0), 0u);
}

TEST_F(ReplicationTest, LeavingPlayersObjectsAreDestroyedEverywhere) {
  Device& a = AddPlayer("a");
  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady() && sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  Join(b, false);
  b.Run([&] { NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(a) != nullptr; }, 2.0));
  sim.client(b).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(a) == nullptr && MoverOn(b) == nullptr; }, 2.0));
}

TEST_F(ReplicationTest, CallToAMethodNobodyAnswersIsLogged) {
  Device& a = AddPlayer("a");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  GameObject* mine = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  a.Run([&] { mine->GetComponent<NetworkView>()->RPC("Nope", net::RpcTarget::All); });
  sim.RunFor(0.2);
  EXPECT_TRUE(a.log().Contains(LogLevel::Error, "RPC method 'Nope' not found"));
}

// A scripted run with weather: two players, objects, calls and streams.
std::string TrafficOfScriptedRun(std::uint64_t seed) {
  Simulation sim{SimulationOptions{.seed = seed, .weather = {.latency = 0.04, .jitter = 0.03, .loss = 0.1}}};
  std::string log;
  sim.service().SetTrafficLog([&](const net::TrafficRecord& r) { log += net::ToString(r) + "\n"; });
  Device& a = sim.AddDevice("a", RegisterTemplates);
  Device& b = sim.AddDevice("b", RegisterTemplates);
  sim.client(a).Connect({.gameVersion = "1", .region = "eu", .nickname = "a"});
  sim.client(b).Connect({.gameVersion = "1", .region = "eu", .nickname = "b"});
  sim.RunFor(0.5);
  sim.client(a).CreateRoom("r", {});
  sim.RunFor(0.5);
  sim.client(b).JoinRoom("r");
  sim.RunFor(0.5);
  GameObject* obj = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  for (int i = 0; i < 30; ++i) {
    a.Run([&] {
      obj->transform().SetPosition(Vec3(static_cast<float>(i), 0, 0));
      obj->GetComponent<NetworkView>()->RPC("Hit", net::RpcTarget::Others, {Value(std::to_string(i))});
    });
    sim.RunFor(0.05);
  }
  sim.RunFor(1.0);
  return log;
}

TEST(SimulationTest, SameSeedGivesTheSameTrafficByteForByte) {
  const std::string first = TrafficOfScriptedRun(11);
  const std::string second = TrafficOfScriptedRun(11);
  const std::string other = TrafficOfScriptedRun(12);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(std::hash<std::string>{}(first), std::hash<std::string>{}(second));
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);  // the seed drives jitter and loss
}

TEST(SimulationTest, RunUntilStopsAtTheConditionOrTheLimit) {
  Simulation sim;
  int ticks = 0;
  sim.AddDevice("d");
  EXPECT_TRUE(sim.RunUntil([&] { return ++ticks > 10; }, 5.0));
  EXPECT_FALSE(sim.RunUntil([] { return false; }, 1.0));
  EXPECT_NEAR(sim.now(), sim.frameTime() * sim.frames(), 1e-9);
  EXPECT_EQ(sim.device(0).time().frameCount, sim.frames());
}

}  // namespace
}  // namespace platform::test
