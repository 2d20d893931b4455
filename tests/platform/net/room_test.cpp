/*
 * Tests what the members of a room share: the player list, the order of traffic, the receivers of
 * calls and events, properties, the choice of master and the handling of listeners. Requests
 * travel to the service, which puts them in one order, stamps the sender and sends out notices, so
 * a test makes calls, runs the clock and compares the recorders of several clients. The fixture's
 * host is actor 1 and master, a is actor 2 and b is actor 3, and the numbers in the expected lines
 * follow from that.
 */
#include "net_harness.h"

namespace platform::net::testing {
namespace {

// A room "r" with a host (actor 1) and two guests (actors 2 and 3).
class NetRoom : public ::testing::Test {
 protected:
  // The order of joining fixes the actor numbers. The run before the clearing matters: without it
  // a late "enter 3" could land in the lists that some tests compare whole.
  void SetUp() override {
    RoomOptions options;
    options.maxPlayers = 8;
    options.publishUserId = true;
    host = &world.Host("r", options);
    a = &world.Joiner("r", "a");
    b = &world.Joiner("r", "b");
    world.RunFor(0.2);
    for (auto& d : world.devices) d->recorder.lines.clear();
  }
  NetWorld world;
  Device* host = nullptr;
  Device* a = nullptr;
  Device* b = nullptr;
};

TEST_F(NetRoom, PlayersAreListedInActorOrderWithTheirIdentity) {
  // Asked of the last to join, who saw none of the others enter and must have got them with the
  // room itself.
  const auto players = b->client.PlayerList();
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0].ActorNumber(), 1);
  // Host puts "host-" in front of the room name to make the nickname.
  EXPECT_EQ(players[0].NickName(), "host-r");
  EXPECT_TRUE(players[0].IsMasterClient());
  EXPECT_FALSE(players[0].IsLocal());
  EXPECT_EQ(players[1].NickName(), "a");
  EXPECT_EQ(players[1].UserId(), a->client.UserId()) << "the room publishes user ids";
  EXPECT_TRUE(players[2].IsLocal());
  EXPECT_EQ(b->client.LocalPlayer(), players[2]);
  EXPECT_EQ(b->client.MasterClient().ActorNumber(), 1);
  EXPECT_TRUE(host->client.IsMasterClient());
  EXPECT_FALSE(a->client.IsMasterClient());
}

// Publishing is off by default, which is why this test does not use the fixture's room. Another
// player's id then reads as empty, while a client still knows its own.
TEST(NetRoomIdentity, UserIdsStayPrivateUnlessPublished) {
  NetWorld world;
  world.Host("quiet", {});
  Device& guest = world.Joiner("quiet", "guest");
  EXPECT_EQ(guest.client.GetPlayer(1).UserId(), "");
  EXPECT_EQ(guest.client.LocalPlayer().UserId(), guest.client.UserId());
}

TEST_F(NetRoom, EveryClientSeesOneOrderTheSendersIncluded) {
  // Different latencies and jitter make requests reach the room in another order than they were
  // made; whatever that order is, everyone sees the same one.
  world.service.SetWeather(host->client.Id(), LinkWeather{0.03, 0.02, 0, 0.1});
  world.service.SetWeather(a->client.Id(), LinkWeather{0.01, 0.05, 0, 0.1});
  world.service.SetWeather(b->client.Id(), LinkWeather{0.08, 0.01, 0, 0.1});
  for (int round = 0; round < 20; ++round) {
    host->client.Rpc(1, "Tick", RpcTarget::All, {round});
    a->client.RaiseEvent(105, Value(Table{{"line", round}}), RaiseEventOptions{ReceiverGroup::All, {}, {}, true});
    b->client.SetRoomProperties(Table{{"rTs1", round}});
    a->client.SetLocalPlayerProperties(Table{{"Kills", round}});
    b->client.Rpc(2001, "Fire", RpcTarget::All, {Value(glm::vec3(round, 0, 0))});
    // One frame per round sends all 20 rounds within a third of a second, so requests from
    // different rounds and senders are under way together.
    world.Step();
  }
  world.RunFor(1.0);
  const auto reference = host->recorder.Traffic();
  // Five requests a round, each giving one line, over 20 rounds make 100. The count shows that
  // nothing was lost or doubled; equal lists alone would not.
  EXPECT_EQ(reference.size(), 100u);
  EXPECT_EQ(a->recorder.Traffic(), reference);
  EXPECT_EQ(b->recorder.Traffic(), reference);
  // Each sender's own requests keep their order.
  int last = -1;
  // Order is promised between the requests of one sender. The host's rounds must read 0, 1, 2 and
  // so on here, whatever the others sent in between.
  for (const auto& call : a->recorder.rpcs) {
    if (call.method != "Tick") continue;
    EXPECT_EQ(call.args.at(0).AsInt(), last + 1);
    last = call.args.at(0).AsInt();
  }
}

TEST_F(NetRoom, TheServiceStampsTheSender) {
  a->client.Rpc(1, "Hello", RpcTarget::All, {"hi"});
  world.RunFor(0.2);
  ASSERT_EQ(b->recorder.rpcs.size(), 1u);
  EXPECT_EQ(b->recorder.rpcs[0].senderActor, 2);

  // A request carrying a claim of another sender: the claim is an ignored extra field.
  world.SubmitRaw(*a, MessageWriter(MessageKind::Rpc)
                          .Add(1)
                          .Add("Forged")
                          .Add(Value::Byte(static_cast<std::uint8_t>(RpcTarget::All)))
                          .Add(0)
                          .Add(ValueList{})
                          .Add(1)
                          .Build());
  // A message of the kind the service sends, naming actor 1 as its sender, is refused outright.
  world.SubmitRaw(*a, MessageWriter(MessageKind::RpcCalled)
                          .Add(1)
                          .Add("Impostor")
                          .Add(ValueList{})
                          .Add(1)
                          .Add(0.0)
                          .Build());
  world.RunFor(0.2);
  // The forged call does arrive, but under actor 2, its real sender. The second message adds
  // nothing, because clients may not send that kind at all.
  ASSERT_EQ(b->recorder.rpcs.size(), 2u);
  EXPECT_EQ(b->recorder.rpcs[1].method, "Forged");
  EXPECT_EQ(b->recorder.rpcs[1].senderActor, 2);
  ASSERT_EQ(a->recorder.operationRefusals.size(), 1u);
  EXPECT_EQ(a->recorder.operationRefusals[0].code, ErrorCode::InvalidRequest);
  EXPECT_EQ(a->recorder.operationRefusals[0].operation, "RpcCalled");
}

TEST_F(NetRoom, RpcTargetsReachWhomTheySay) {
  // The flags say who should receive the call when a makes it, so the "Others" rows have false for
  // a.
  struct Case {
    RpcTarget target;
    bool host, a, b;
  } cases[] = {
      {RpcTarget::All, true, true, true},          {RpcTarget::Others, true, false, true},
      {RpcTarget::MasterClient, true, false, false}, {RpcTarget::AllBuffered, true, true, true},
      {RpcTarget::OthersBuffered, true, false, true},
  };
  for (const Case& c : cases) {
    // Clear is needed and not just lines.clear(), since the calls are counted afresh for each
    // target.
    for (auto& d : world.devices) d->recorder.Clear();
    ASSERT_TRUE(a->client.Rpc(2001, "M", c.target));
    world.RunFor(0.2);
    EXPECT_EQ(host->recorder.rpcs.size(), c.host ? 1u : 0u) << static_cast<int>(c.target);
    EXPECT_EQ(a->recorder.rpcs.size(), c.a ? 1u : 0u) << static_cast<int>(c.target);
    EXPECT_EQ(b->recorder.rpcs.size(), c.b ? 1u : 0u) << static_cast<int>(c.target);
  }
  for (auto& d : world.devices) d->recorder.Clear();
  ASSERT_TRUE(a->client.RpcToPlayer(2001, "Only", 3));
  // A call to one player needs an actor number, which Rpc has no way to take. It fails at once, so
  // b receives one "Only" and not two.
  EXPECT_FALSE(a->client.Rpc(2001, "Only", RpcTarget::Player));
  world.RunFor(0.2);
  EXPECT_TRUE(host->recorder.rpcs.empty());
  ASSERT_EQ(b->recorder.rpcs.size(), 1u);
  // The time is measured on the service's clock, so it cannot lie ahead of what the service
  // reports now.
  EXPECT_GT(b->recorder.rpcs[0].sentTime, 0.0);
  EXPECT_LE(b->recorder.rpcs[0].sentTime, world.service.Now());
}

TEST_F(NetRoom, EventsGoToTheirReceivers) {
  a->client.RaiseEvent(1, Value(), RaiseEventOptions{ReceiverGroup::Others, {}, {}, true});
  a->client.RaiseEvent(2, Value(), RaiseEventOptions{ReceiverGroup::All, {}, {}, true});
  a->client.RaiseEvent(3, Value(), RaiseEventOptions{ReceiverGroup::MasterClient, {}, {}, true});
  // A list of actors takes the place of the group, so All has no effect here. The repeated 3 gives
  // b one copy, and 9, who is not in the room, is passed over without failing the event.
  a->client.RaiseEvent(4, Value(), RaiseEventOptions{ReceiverGroup::All, {3, 3, 9}, {}, true});
  world.RunFor(0.2);
  auto codes = [](const Recorder& r) {
    std::vector<int> out;
    for (const auto& e : r.events) out.push_back(e.code);
    return out;
  };
  EXPECT_EQ(codes(host->recorder), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(codes(a->recorder), (std::vector<int>{2}));
  EXPECT_EQ(codes(b->recorder), (std::vector<int>{1, 2, 4}));
}

TEST_F(NetRoom, TheLowestRemainingActorTakesOverAsMaster) {
  host->client.LeaveRoom();
  world.RunFor(0.2);
  for (Device* d : {a, b}) {
    // The departure is reported before the new master, and each once. Actor 2 is chosen over 3 as
    // the lowest number left.
    EXPECT_EQ(d->recorder.lines, (std::vector<std::string>{"leave 1", "master 2"}));
    EXPECT_EQ(d->client.MasterClient().ActorNumber(), 2);
  }
  EXPECT_TRUE(a->client.IsMasterClient());
  EXPECT_FALSE(b->client.IsMasterClient());
  // A non-master leaving switches nothing.
  b->client.LeaveRoom();
  world.RunFor(0.2);
  // The last line is the departure itself, so no "master" line followed it.
  EXPECT_EQ(a->recorder.lines.back(), "leave 3");
  EXPECT_TRUE(a->client.IsMasterClient());
}

TEST_F(NetRoom, PropertyNoticesReachEveryoneTheWriterIncluded) {
  a->client.SetRoomProperties(Table{{"rTs1", 1}, {"rTs2", 0}});
  world.RunFor(0.2);
  a->client.SetRoomProperties(Table{{"rTs2", Value()}});  // null removes the key
  b->client.SetPlayerProperties(2, Table{{"Team", "Team2"}});  // another player's, as a host may
  world.RunFor(0.2);
  // A notice carries the changed keys and not the whole table. A removed key shows as null in the
  // notice but is gone from the stored properties, so a listener must treat null as removal.
  for (auto& d : world.devices) {
    EXPECT_EQ(d->recorder.lines, (std::vector<std::string>{"room props {\"rTs1\": 1, \"rTs2\": 0}",
                                                           "room props {\"rTs2\": null}",
                                                           "player props 2 {\"Team\": \"Team2\"}"}));
    EXPECT_EQ(d->client.CurrentRoom().CustomProperties(), (Table{{"rTs1", 1}}));
    EXPECT_EQ(d->client.GetPlayer(2).CustomProperties(), (Table{{"Team", "Team2"}}));
  }
}

TEST_F(NetRoom, ARoomPropertyNoticeNamesItsWriterAndWhetherItWasTheMaster) {
  struct Writers : NetworkCallbacks {
    std::vector<std::pair<int, bool>> seen;
    // Overrides the notice that also names the writer.
    void OnRoomPropertiesWritten(const Table&, const PropertiesWriter& w) override { seen.emplace_back(w.actor, w.wasMaster); }
  } writers;
  b->client.AddListener(&writers);
  host->client.SetRoomProperties(Table{{"RoomTime", 1.5}});
  a->client.SetRoomProperties(Table{{"RoomTime", -1.0}});
  world.RunFor(0.2);
  // The master leaves with a write on its way: the room took it while it was still the master.
  host->client.SetRoomProperties(Table{{"RoomTime", 2.5}});
  host->client.LeaveRoom();
  // The host's write and departure were sent first, so the room has already made a the master when
  // this arrives, even though a has not yet heard of it.
  a->client.SetRoomProperties(Table{{"RoomTime", 3.5}});
  world.RunFor(0.3);
  // Actor 2 appears once with false and once with true: the flag tells whether the writer was
  // master when the room took the write, not when the notice is read. The third entry keeps true
  // although its writer has since left.
  EXPECT_EQ(writers.seen, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {1, true}, {2, true}}));
  // The plain notice still comes to listeners that only know that one.
  EXPECT_TRUE(b->recorder.Saw("room props {\"RoomTime\": 3.5}"));
  // The listener lives on the stack while the client belongs to the fixture and outlives it, so it
  // has to be taken out before the test returns.
  b->client.RemoveListener(&writers);
}

TEST_F(NetRoom, AnUnconditionalWriteIsSeenLocallyAtOnce) {
  // Two additions in one frame must both count: the second reads the first from the local cache.
  for (int i = 0; i < 2; ++i) {
    // A missing key is not an int and counts as 0. The first pass writes 1 and the second reads
    // that 1 and writes 2; if the cache waited for the service, both would write 1 and a kill
    // would be lost.
    const int kills = a->client.LocalPlayer().CustomProperties().Get("Kills").IsInt()
                          ? a->client.LocalPlayer().CustomProperties().Get("Kills").AsInt()
                          : 0;
    a->client.SetLocalPlayerProperties(Table{{"Kills", kills + 1}});
  }
  EXPECT_EQ(a->client.LocalPlayer().CustomProperties().Get("Kills"), Value(2));
  // No step has run since the writes, so b still knows nothing of them.
  EXPECT_TRUE(b->client.GetPlayer(2).CustomProperties().Get("Kills").IsNull());
  world.RunFor(0.2);
  EXPECT_EQ(b->client.GetPlayer(2).CustomProperties().Get("Kills"), Value(2));
}

TEST_F(NetRoom, CompareAndSetRefusesAStaleWrite) {
  host->client.SetRoomProperties(Table{{"rTs1", 5}});
  world.RunFor(0.2);
  // Both read 5 and add one, on the condition that it is still 5.
  ASSERT_TRUE(a->client.SetRoomProperties(Table{{"rTs1", 6}}, Table{{"rTs1", 5}}));
  ASSERT_TRUE(b->client.SetRoomProperties(Table{{"rTs1", 6}}, Table{{"rTs1", 5}}));
  // A conditional write may yet be refused, so unlike a plain one it stays out of the local cache
  // until the room accepts it.
  EXPECT_EQ(a->client.CurrentRoom().CustomProperties().Get("rTs1"), Value(5)) << "not applied before accepted";
  world.RunFor(0.3);
  // The sum is taken because it does not matter which of the two arrives first, as long as exactly
  // one loses.
  const std::size_t refused = a->recorder.refusals.size() + b->recorder.refusals.size();
  ASSERT_EQ(refused, 1u);
  const PropertiesRefusal& r = a->recorder.refusals.empty() ? b->recorder.refusals[0] : a->recorder.refusals[0];
  // A target of 0 means the room's properties and not those of a player.
  EXPECT_EQ(r.targetActor, 0);
  // The refusal brings the value that won, so the loser can work out a new write from it. Both
  // wanted 6, which is why current and attempted look alike here.
  EXPECT_EQ(r.current, (Table{{"rTs1", 6}}));
  EXPECT_EQ(r.attempted, (Table{{"rTs1", 6}}));
  EXPECT_TRUE(host->recorder.refusals.empty()) << "only the writer hears of its refusal";
  // The result is 6 and not 7: a refused addition is not retried for the writer, who has to do
  // that itself.
  for (auto& d : world.devices) EXPECT_EQ(d->client.CurrentRoom().CustomProperties().Get("rTs1"), Value(6));

  // Expecting null means "absent".
  a->client.SetRoomProperties(Table{{"fresh", 1}}, Table{{"fresh", Value()}});
  b->client.SetRoomProperties(Table{{"fresh", 2}}, Table{{"fresh", Value()}});
  world.RunFor(0.3);
  EXPECT_EQ(host->client.CurrentRoom().CustomProperties().Get("fresh"), Value(1));
  // The refusals pile up over the test: one from the first contest and one from this.
  EXPECT_EQ(b->recorder.refusals.size() + a->recorder.refusals.size(), 2u);
}

TEST_F(NetRoom, RoomOptionsChangeForEveryone) {
  // A limit of 3 is just enough for the three players already in the room.
  host->client.SetRoomMaxPlayers(3);
  host->client.SetRoomOpen(false);
  world.RunFor(0.2);
  EXPECT_EQ(b->client.CurrentRoom().MaxPlayers(), 3);
  EXPECT_FALSE(b->client.CurrentRoom().IsOpen());
  EXPECT_TRUE(b->recorder.Saw("room options"));
}

TEST_F(NetRoom, APausedQueueKeepsItsMessagesInOrder) {
  b->client.SetQueuePaused(true);
  for (int i = 0; i < 5; ++i) host->client.Rpc(1, "N", RpcTarget::All, {i});
  world.RunFor(0.5);
  EXPECT_TRUE(b->recorder.rpcs.empty());
  // The calls were delivered on time elsewhere, so it is b's queue that holds them back and not
  // the network.
  EXPECT_EQ(a->recorder.rpcs.size(), 5u);
  b->client.SetQueuePaused(false);
  // One step is enough to hand over the whole backlog, in the order the others saw it.
  world.Step();
  EXPECT_EQ(b->recorder.Traffic(), a->recorder.Traffic());
}

// Pauses its client when told to, as a device does when it starts loading a map.
class PauseOnRpc : public NetworkCallbacks {
 public:
  explicit PauseOnRpc(NetworkClient& c) : client(c) {}
  void OnRpc(const RpcCall& call) override {
    // Pauses in the middle of a dispatch, so the client must look at the flag again after each
    // message and not just once per frame.
    if (call.method == "LoadMap") client.SetQueuePaused(true);
  }
  NetworkClient& client;
};

TEST_F(NetRoom, PausingFromACallbackHoldsTheRest) {
  PauseOnRpc pauser(b->client);
  b->client.AddListener(&pauser);
  host->client.Rpc(1, "Before", RpcTarget::All);
  host->client.Rpc(1, "LoadMap", RpcTarget::All);
  host->client.Rpc(1, "After", RpcTarget::All);
  world.RunFor(0.3);
  // The call that caused the pause still counts as delivered, which gives two. "After" must wait,
  // even if it arrived in the same frame.
  ASSERT_EQ(b->recorder.rpcs.size(), 2u);
  EXPECT_EQ(b->recorder.rpcs[1].method, "LoadMap");
  b->client.SetQueuePaused(false);
  world.Step();
  ASSERT_EQ(b->recorder.rpcs.size(), 3u);
  EXPECT_EQ(b->recorder.rpcs[2].method, "After");
  b->client.RemoveListener(&pauser);
}

// Removes itself and another listener from inside a callback.
class SelfRemover : public NetworkCallbacks {
 public:
  // Takes the address of the other listener and does not own it.
  SelfRemover(NetworkClient& c, NetworkCallbacks* other) : client(c), other(other) {}
  void OnRpc(const RpcCall&) override {
    // Counts before removing itself, so a second call would show up as 2.
    ++calls;
    client.RemoveListener(this);
    client.RemoveListener(other);
  }
  NetworkClient& client;
  NetworkCallbacks* other;
  int calls = 0;
};

TEST_F(NetRoom, ListenersCanBeRemovedFromInsideACallback) {
  // A Recorder does not register itself; Device does that for its own. This one is added by hand
  // below, after the remover, so that its turn would come later.
  Recorder later(b->client);
  SelfRemover remover(b->client, &later);
  b->client.RemoveListener(&b->recorder);
  b->client.AddListener(&remover);
  b->client.AddListener(&later);
  host->client.Rpc(1, "One", RpcTarget::All);
  host->client.Rpc(1, "Two", RpcTarget::All);
  world.RunFor(0.3);
  // The first call removes both listeners while the client is still going through them. "Two" then
  // finds neither, so the count stays at 1.
  EXPECT_EQ(remover.calls, 1);
  EXPECT_TRUE(later.rpcs.empty()) << "removed before its turn";
}

TEST_F(NetRoom, APayloadThatCannotBeEncodedFailsAtSend) {
  Value deep = 1;
  // Wraps the number 1 in 40 lists, one inside the other.
  for (int i = 0; i < 40; ++i) deep = Value(ValueList{deep});
  const auto before = a->client.Traffic().messagesSent;
  EXPECT_FALSE(a->client.Rpc(1, "Deep", RpcTarget::All, {deep}));
  EXPECT_NE(a->client.LastError().find("nested deeper"), std::string::npos) << a->client.LastError();
  // The shift gives 2,097,152 characters, which is over the limit on the size of a message.
  EXPECT_FALSE(a->client.RaiseEvent(1, Value(std::string(2u << 20, 'x'))));
  EXPECT_NE(a->client.LastError().find("exceeds"), std::string::npos) << a->client.LastError();
  // The calls fail before anything is sent, so the sender learns of it from the return value and
  // LastError and not from a later refusal.
  EXPECT_EQ(a->client.Traffic().messagesSent, before);
}

TEST_F(NetRoom, ANicknameChangeReachesTheRoom) {
  a->client.SetNickname("renamed");
  world.RunFor(0.2);
  EXPECT_EQ(b->client.GetPlayer(2).NickName(), "renamed");
  // The new name travels as a player property notice with an empty table. A listener that looks
  // just at the changed keys would miss it and must read the nickname from the player.
  EXPECT_TRUE(b->recorder.Saw("player props 2 {}"));
}

}  // namespace
}  // namespace platform::net::testing
