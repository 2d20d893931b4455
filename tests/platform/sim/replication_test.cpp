/*
 * Runs several simulated devices against one simulated service and checks that objects, remote
 * calls and position streams reach the copies on the other devices. A player is added and
 * connected, joins the room, and creates a Mover by template name; the Mover's handlers write down
 * what arrives, and the tests compare those notes between devices. Nothing travels until the
 * simulation runs, so a test acts first, then calls RunFor or RunUntil, then looks. The last tests
 * check the simulation itself: repeatable traffic for a seed, and when RunUntil stops.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/sim/simulation.h"

namespace platform::test {
namespace {

using net::Value;
using net::ValueList;

// Where an object was hit: anyone may say so.
struct Hit {
  // The name a call travels under; the raw Rpc calls below pass the same text to reach this
  // record's handler.
  static constexpr std::string_view kName = "Hit";
  static constexpr net::Sender kSender = net::Sender::Anyone;
  std::string where;
  // Lists the members that travel as arguments. With one field here, a Hit sent with an empty list
  // is refused as "expected 1 argument, got 0".
  static constexpr auto Fields() { return std::tuple{net::Field("where", &Hit::where)}; }
};
// The object's new paint: only its owner decides.
struct Repaint {
  static constexpr std::string_view kName = "Repaint";
  static constexpr net::Sender kSender = net::Sender::ViewOwner;
  std::int32_t colour = 0;
  // The range is checked where the call arrives, before the handler runs: 4 gets through, 12 is
  // refused and logged.
  static constexpr auto Fields() { return std::tuple{net::Field("colour", &Repaint::colour).Range(0, 9)}; }
};
// The round is over: only the master client says so.
struct RoundOver {
  static constexpr std::string_view kName = "RoundOver";
  static constexpr net::Sender kSender = net::Sender::MasterClient;
  std::int32_t round = 0;
  static constexpr auto Fields() { return std::tuple{net::Field("round", &RoundOver::round)}; }
};

// A networked object that counts its remote calls and streams its position.
struct Mover : Component, StreamObserver {
  std::vector<std::string> calls;
  Vec3 received{0.f};
  int reads = 0;
  // The view is used without a null check, so the object must have its NetworkView before this
  // runs; RegisterTemplates adds it first.
  void Awake() override {
    auto* view = GetComponent<NetworkView>();
    view->AddObserved(*this);
    // The sender's number is kept with the text, so a "head" hit sent by actor 1 is noted as "head
    // from 1".
    view->RegisterRpc<Hit>(*this, [this](const Hit& m, const RpcInfo& info) { calls.push_back(m.where + " from " + std::to_string(info.senderActor)); });
    view->RegisterRpc<Repaint>(*this, [this](const Repaint& m, const RpcInfo&) { calls.push_back("paint " + std::to_string(m.colour)); });
    view->RegisterRpc<RoundOver>(*this, [this](const RoundOver& m, const RpcInfo&) { calls.push_back("round " + std::to_string(m.round)); });
  }
  // One method serves both directions, so the reading branch must take values in the order and
  // number in which the writing branch sends them.
  void OnSerializeView(NetworkStream& stream, const StreamInfo&) override {
    if (stream.IsWriting()) {
      stream.SendNext(Value(transform().position()));
    } else {
      // The value goes into a field and the transform stays untouched, so a test can see exactly
      // what the stream delivered.
      received = stream.ReceiveNext().AsVec3();
      ++reads;
    }
  }
};

// Handed to AddDevice for each player, because a device builds its own copy of an object from the
// template name and so needs the same template as the creator.
void RegisterTemplates(Device& d) {
  d.templates().Register("Mover", [](GameObject& o) {
    o.AddComponent<NetworkView>();
    o.AddComponent<Mover>();
  });
}

class ReplicationTest : public ::testing::Test {
 protected:
  // Connect only starts the connection. Callers run the simulation until the client is connected
  // and ready before they call Join.
  Device& AddPlayer(const std::string& name) {
    Device& d = sim.AddDevice(name, RegisterTemplates);
    sim.client(d).Connect({.gameVersion = "1.0", .region = "eu", .nickname = name});
    return d;
  }
  // The first player creates the room and later ones join it by the same name. A failed wait ends
  // this helper only, as ASSERT_TRUE returns from the function it stands in; the client's last
  // error is printed with it.
  void Join(Device& d, bool create) {
    if (create)
      sim.client(d).CreateRoom("room", net::RoomOptions{.maxPlayers = 4});
    else
      sim.client(d).JoinRoom("room");
    ASSERT_TRUE(sim.RunUntil([&] { return sim.client(d).InRoom(); }, 5.0)) << sim.client(d).LastError();
  }
  // Gives the first Mover found, or null when the device has none. The tests create one Mover
  // each, so first means the only one, and null is how they see that a copy has not arrived or is
  // gone.
  Mover* MoverOn(Device& d) {
    auto movers = d.scene().FindObjectsOfType<Mover>();
    return movers.empty() ? nullptr : movers.front();
  }

  // A fixed seed keeps each test's run the same from one execution to the next.
  Simulation sim{SimulationOptions{.seed = 3}};
};

TEST_F(ReplicationTest, CreatedObjectCallsAndStreamsReachEveryCopy) {
  Device& a = AddPlayer("a");
  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady() && sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  Join(b, false);

  // Current() takes no device, so the Run around it decides whose bridge creates the object and
  // thereby who owns it.
  GameObject* mine = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(1, 0, 0), Identity()); });
  ASSERT_NE(mine, nullptr);
  // The copy on b needs some frames to appear, and MoverOn(b) is dereferenced right after, hence
  // an assertion that ends the test.
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(b) != nullptr; }, 2.0));
  NetworkView* copyView = MoverOn(b)->GetComponent<NetworkView>();
  EXPECT_EQ(copyView->viewId(), mine->GetComponent<NetworkView>()->viewId());
  EXPECT_FALSE(b.Run([&] { return copyView->isMine(); }));
  EXPECT_TRUE(a.Run([&] { return mine->GetComponent<NetworkView>()->isMine(); }));

  a.Run([&] { mine->GetComponent<NetworkView>()->RPC(Hit{"head"}, net::RpcTarget::All); });
  a.Run([&] { mine->transform().SetPosition({4, 5, 6}); });
  // Long enough for the call to arrive and for the stream to be read more than twice, as checked
  // below.
  sim.RunFor(0.5);
  const int actorA = sim.client(a).LocalActorNumber();
  // RpcTarget::All includes the sender, so a holds the call too, and exactly once.
  EXPECT_EQ(MoverOn(a)->calls, (std::vector<std::string>{"head from " + std::to_string(actorA)}));
  EXPECT_EQ(MoverOn(b)->calls, MoverOn(a)->calls);
  EXPECT_EQ(MoverOn(b)->received, Vec3(4, 5, 6));
  EXPECT_GT(MoverOn(b)->reads, 2);
  EXPECT_EQ(MoverOn(a)->reads, 0);  // the owner writes, it never reads its own stream

  // Destroying the object takes it from both devices, so neither mine nor copyView may be used
  // after this.
  a.Run([&] { NetworkBridge::Current().Destroy(*mine); });
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(b) == nullptr && MoverOn(a) == nullptr; }, 2.0));
}

TEST_F(ReplicationTest, NewcomerGetsLiveObjectsAndBufferedCallsBeforeLiveTraffic) {
  Device& a = AddPlayer("a");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  GameObject* mine = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  a.Run([&] {
    // Both calls go out while a is alone in the room. The buffered one is kept for players who
    // join later; the plain one is not, so b must never hear "missed".
    mine->GetComponent<NetworkView>()->RPC(Hit{"buffered"}, net::RpcTarget::AllBuffered);
    mine->GetComponent<NetworkView>()->RPC(Hit{"missed"}, net::RpcTarget::All);
  });
  sim.RunFor(0.5);

  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(b, false);
  // Sent as soon as b is in the room, so b has the buffered call and a live one coming at about
  // the same time; the checks below require the buffered one first.
  a.Run([&] { mine->GetComponent<NetworkView>()->RPC(Hit{"live"}, net::RpcTarget::All); });
  sim.RunFor(0.5);
  ASSERT_NE(MoverOn(b), nullptr);
  EXPECT_EQ(MoverOn(b)->calls.size(), 2u);
  // rfind with position 0 can match only at the start, which makes this a prefix test that ignores
  // the trailing " from " and actor number.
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
  // The object belongs to b, so it must vanish from a, who stays, and also from b's own scene.
  sim.client(b).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(a) == nullptr && MoverOn(b) == nullptr; }, 2.0));
}

TEST_F(ReplicationTest, CallToAMethodNobodyAnswersIsLogged) {
  Device& a = AddPlayer("a");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  GameObject* mine = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  const int view = mine->GetComponent<NetworkView>()->viewId();
  // Goes through the client by view id and method name, since the typed RPC call needs a record
  // and "Nope" has none.
  sim.client(a).Rpc(view, "Nope", net::RpcTarget::All, {});
  sim.RunFor(0.2);
  EXPECT_TRUE(a.log().Contains(LogLevel::Error, "RPC method 'Nope' not found"));
}

TEST_F(ReplicationTest, CallsFromASenderTheRecordDoesNotAllowOrMalformedAreRefusedAndLogged) {
  Device& a = AddPlayer("a");
  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady() && sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  Join(b, false);
  // b owns the object; a is the master client.
  GameObject* mine = b.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(a) != nullptr; }, 2.0));
  // The view id is the same on every copy, so the id read on b also addresses the object in calls
  // sent from a.
  const int view = mine->GetComponent<NetworkView>()->viewId();
  const std::string actorA = std::to_string(sim.client(a).LocalActorNumber());
  const std::string actorB = std::to_string(sim.client(b).LocalActorNumber());

  // These calls skip the typed records and give the arguments as a bare list, which makes it
  // possible to send what a record would not describe.
  sim.client(a).Rpc(view, "Repaint", net::RpcTarget::All, {Value(3)});     // not the owner
  sim.client(b).Rpc(view, "RoundOver", net::RpcTarget::All, {Value(1)});   // not the master
  sim.client(b).Rpc(view, "Repaint", net::RpcTarget::All, {Value(12)});    // out of bounds
  sim.client(b).Rpc(view, "Hit", net::RpcTarget::All, {});                 // too few
  sim.client(b).Rpc(view, "Repaint", net::RpcTarget::All, {Value(4)});     // fine
  sim.client(a).Rpc(view, "RoundOver", net::RpcTarget::All, {Value(2)});   // fine
  sim.RunFor(0.5);
  // Two of the six calls pass, and both devices must note them in the order they were sent,
  // although b sent the first and a the second.
  const std::vector<std::string> accepted{"paint 4", "round 2"};
  EXPECT_EQ(MoverOn(a)->calls, accepted);
  EXPECT_EQ(MoverOn(b)->calls, accepted);
  // A call to All also comes back to its sender and is checked there as well, so both logs must
  // hold all four refusals.
  for (Device* d : {&a, &b}) {
    EXPECT_TRUE(d->log().Contains(LogLevel::Warning, "Refused Repaint from actor " + actorA + " on 'Mover': only the owner of the object may send it"));
    EXPECT_TRUE(d->log().Contains(LogLevel::Warning, "Refused RoundOver from actor " + actorB + " on 'Mover': only the master client may send it"));
    EXPECT_TRUE(d->log().Contains(LogLevel::Warning, "Refused Repaint from actor " + actorB + " on 'Mover': Repaint: 'colour' must be within 0 .. 9, got 12"));
    EXPECT_TRUE(d->log().Contains(LogLevel::Warning, "Refused Hit from actor " + actorB + " on 'Mover': Hit: expected 1 argument, got 0"));
  }
}

TEST_F(ReplicationTest, ABufferedMasterCallStillCountsForANewcomerAfterThatMasterHasLeft) {
  Device& a = AddPlayer("a");
  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady() && sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  Join(b, false);
  // A room object outlives its creator; the master's buffered call stays with it.
  GameObject* shared = a.Run([&] { return NetworkBridge::Current().InstantiateSceneObject("Mover", Vec3(0), Identity()); });
  ASSERT_NE(shared, nullptr);
  // The sender must be master when the call is made; a is, having created the room.
  a.Run([&] { shared->GetComponent<NetworkView>()->RPC(RoundOver{5}, net::RpcTarget::AllBuffered); });
  sim.RunFor(0.3);
  sim.client(a).LeaveRoom();
  // From here b is the master, so the kept call comes from a player who is neither master nor in
  // the room any more.
  ASSERT_TRUE(sim.RunUntil([&] { return sim.client(b).IsMasterClient(); }, 2.0));

  Device& c = AddPlayer("c");
  sim.RunUntil([&] { return sim.client(c).IsConnectedAndReady(); }, 5.0);
  Join(c, false);
  sim.RunFor(0.5);
  ASSERT_NE(MoverOn(c), nullptr);
  // The newcomer accepts the call by the role its sender had when sending. Checked against the
  // present master, it would be refused and the list would be empty.
  EXPECT_EQ(MoverOn(c)->calls, (std::vector<std::string>{"round 5"}));
}

TEST_F(ReplicationTest, ControlOfARoomObjectPassesToTheNewMasterAtOnce) {
  Device& a = AddPlayer("a");
  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady() && sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  Join(b, false);
  ASSERT_NE(a.Run([&] { return NetworkBridge::Current().InstantiateSceneObject("Mover", Vec3(0), Identity()); }), nullptr);
  ASSERT_TRUE(sim.RunUntil([&] { return MoverOn(b) != nullptr; }, 2.0));
  NetworkView* copy = MoverOn(b)->GetComponent<NetworkView>();
  // Asked again and again before the change, as game code asks every frame.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(b.Run([&] { return copy->isMine(); }));
  sim.client(a).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return sim.client(b).IsMasterClient(); }, 2.0));
  // Asked with no frame in between after b became master, so an answer remembered from the three
  // questions above would show up here as false.
  EXPECT_TRUE(b.Run([&] { return copy->isMine(); }));
}

TEST_F(ReplicationTest, AViewGivenAnotherIdIsControlledByThatIdsOwner) {
  Device& a = AddPlayer("a");
  Device& b = AddPlayer("b");
  sim.RunUntil([&] { return sim.client(a).IsConnectedAndReady() && sim.client(b).IsConnectedAndReady(); }, 5.0);
  Join(a, true);
  Join(b, false);
  const int actorA = sim.client(a).LocalActorNumber();
  b.Run([&] {
    auto& view = b.scene().CreateObject("by hand").AddComponent<NetworkView>();
    view.SetViewId(sim.client(b).AllocateViewId());
    EXPECT_TRUE(view.isMine());
    // The owner follows from the id alone: each actor has a block of kViewsPerActor ids, so for
    // actor 1 this is kViewsPerActor + 7, inside actor 1's block. No object on a is needed.
    view.SetViewId(actorA * net::kViewsPerActor + 7);
    EXPECT_FALSE(view.isMine());
  });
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
  // The waits have fixed lengths and no conditions, so every run goes through the same frames
  // whatever its seed.
  sim.RunFor(0.5);
  sim.client(a).CreateRoom("r", {});
  sim.RunFor(0.5);
  sim.client(b).JoinRoom("r");
  sim.RunFor(0.5);
  GameObject* obj = a.Run([&] { return NetworkBridge::Current().Instantiate("Mover", Vec3(0), Identity()); });
  // Thirty rounds of 0.05 give 1.5 simulated seconds of traffic, each with a new position for the
  // stream and one call to the other player.
  for (int i = 0; i < 30; ++i) {
    a.Run([&] {
      obj->transform().SetPosition(Vec3(static_cast<float>(i), 0, 0));
      obj->GetComponent<NetworkView>()->RPC(Hit{std::to_string(i)}, net::RpcTarget::Others);
    });
    sim.RunFor(0.05);
  }
  // Gives packets still under way time to arrive and enter the log.
  sim.RunFor(1.0);
  return log;
}

TEST(SimulationTest, SameSeedGivesTheSameTrafficByteForByte) {
  const std::string first = TrafficOfScriptedRun(11);
  const std::string second = TrafficOfScriptedRun(11);
  const std::string other = TrafficOfScriptedRun(12);
  // Two empty logs would be equal as well, and the comparisons below would prove nothing.
  ASSERT_FALSE(first.empty());
  // Differing hashes give a short failure message; the full comparison that follows is the actual
  // proof.
  EXPECT_EQ(std::hash<std::string>{}(first), std::hash<std::string>{}(second));
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);  // the seed drives jitter and loss
}

TEST(SimulationTest, RunUntilStopsAtTheConditionOrTheLimit) {
  Simulation sim;
  int ticks = 0;
  sim.AddDevice("d");
  // The condition counts how often it is asked and turns true at the eleventh time, well before
  // the limit.
  EXPECT_TRUE(sim.RunUntil([&] { return ++ticks > 10; }, 5.0));
  EXPECT_FALSE(sim.RunUntil([] { return false; }, 1.0));
  // The clock is the frame count times the frame length; the tolerance allows for rounding.
  EXPECT_NEAR(sim.now(), sim.frameTime() * sim.frames(), 1e-9);
  // The device was added before the first frame, so its own count matches the simulation's.
  EXPECT_EQ(sim.device(0).time().frameCount, sim.frames());
}

}  // namespace
}  // namespace platform::test
