/*
 * Plays short matches between simulated clients over lossy links and checks what arrived. Reliable
 * calls must come through complete and in order, while unreliable messages may have gaps but must
 * not step back. The clients' own traffic counters are compared with totals rebuilt from the
 * service's traffic log, and the same seed must reproduce that log exactly. The log callbacks
 * write to locals declared after the world, which are destroyed before it, so each callback is
 * unhooked at the end.
 */
#include <functional>

#include "net_harness.h"

namespace platform::net::testing {
namespace {

const glm::quat kIdentity(1, 0, 0, 0);

TEST(NetWeather, LossDropsOnlyUnreliableTrafficAndNeverReordersReliable) {
  NetWorld world;
  Device& sender = world.Host("r");
  Device& receiver = world.Joiner("r", "receiver");
  const int view = sender.client.Instantiate("Player1", glm::vec3(0), kIdentity);
  world.RunFor(0.2);
  // Set only now, so that joining and creating the view ran under the default weather and the loop
  // starts with both sides ready.
  const LinkWeather stormy{0.03, 0.04, 0.3, 0.1};
  world.service.SetWeather(sender.client.Id(), stormy);
  world.service.SetWeather(receiver.client.Id(), stormy);

  std::vector<double> arrivals;
  // Keeps only what reached the receiver, so the times belong to a single link and can be compared
  // in order.
  world.service.SetTrafficLog([&](const TrafficRecord& r) {
    if (r.client == receiver.client.Id() && r.toClient && !r.lost) arrivals.push_back(r.time);
  });
  constexpr int kCount = 200;
  for (int i = 0; i < kCount; ++i) {
    sender.client.Rpc(view, "Seq", RpcTarget::Others, {i});
    sender.client.SendStream(view, {i});
    sender.client.RaiseEvent(50, Value(i));  // unreliable by default
    world.Step();
  }
  // Leaves time for resends, since the exact count below needs every reliable call to have
  // arrived.
  world.RunFor(5.0);

  // Stops the test on a mismatch, because the next loop indexes kCount entries.
  ASSERT_EQ(receiver.recorder.rpcs.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(receiver.recorder.rpcs[i].args.at(0), Value(i));
  // Gaps are accepted: 1, 4, 9 passes and 1, 9, 4 fails.
  auto increasing = [](const std::vector<int>& seq) { return std::is_sorted(seq.begin(), seq.end()); };
  std::vector<int> streams, events;
  for (const auto& s : receiver.recorder.streams) streams.push_back(s.values.at(0).AsInt());
  for (const auto& e : receiver.recorder.events) events.push_back(e.content.AsInt());
  EXPECT_TRUE(increasing(streams));
  EXPECT_TRUE(increasing(events));
  // Two lossy hops: about half of each unreliable kind gets through.
  EXPECT_GT(streams.size(), 50u);
  // With 0.3 lost on each hop, 0.7 * 0.7 = 0.49 of 200 leaves about 98 messages. The upper limit
  // also proves that loss took place.
  EXPECT_LT(streams.size(), 150u);
  EXPECT_GT(events.size(), 50u);
  EXPECT_LT(events.size(), 150u);
  EXPECT_TRUE(std::is_sorted(arrivals.begin(), arrivals.end())) << "one link's arrivals never go backwards";

  const TrafficCounters up = sender.client.Traffic();
  const TrafficCounters down = receiver.client.Traffic();
  EXPECT_GT(up.messagesLost, 0u);
  EXPECT_GT(down.messagesLost, 0u);
  EXPECT_GT(up.resends, 0u);
  EXPECT_GT(down.resends, 0u);
  world.service.SetTrafficLog(nullptr);  // the clients' farewells outlive the vector
}

TEST(NetWeather, TrafficIsCountedBothWaysInMessagesAndBytes) {
  NetWorld world;
  std::map<ClientId, TrafficCounters> fromLog;
  // Hooked up before the first client joins, so that the join traffic is in these totals too.
  world.service.SetTrafficLog([&](const TrafficRecord& r) {
    TrafficCounters& c = fromLog[r.client];
    // A lost message counts in neither direction, and the clients' counters have to agree with
    // that.
    if (r.lost) return;
    if (r.toClient) {
      c.messagesReceived++;
      c.bytesReceived += r.bytes;
    } else {
      c.messagesSent++;
      c.bytesSent += r.bytes;
    }
  });
  Device& host = world.Host("r");
  Device& guest = world.Joiner("r", "guest");
  host.client.Rpc(1, "Hello", RpcTarget::All, {"a fairly long argument to make bytes count"});
  guest.client.SetLocalPlayerProperties(Table{{"Kills", 1}});
  world.RunFor(1.0);
  for (Device* d : {&host, &guest}) {
    const TrafficCounters t = d->client.Traffic();
    // Keeps the comparisons below from passing on two zeros.
    EXPECT_GT(t.messagesSent, 0u);
    EXPECT_EQ(t.messagesSent, fromLog[d->client.Id()].messagesSent);
    EXPECT_EQ(t.bytesSent, fromLog[d->client.Id()].bytesSent);
    EXPECT_EQ(t.messagesReceived, fromLog[d->client.Id()].messagesReceived);
    EXPECT_EQ(t.bytesReceived, fromLog[d->client.Id()].bytesReceived);
    EXPECT_GT(t.bytesReceived, t.messagesReceived);
  }
  world.service.SetTrafficLog(nullptr);
}

// A small match: joins, objects, calls, streams, properties and a departure under rough weather.
std::string RunMatch(std::uint64_t seed) {
  ServiceSettings settings;
  settings.seed = seed;
  // As the default weather it covers the joins too, not just the play that follows.
  settings.defaultWeather = LinkWeather{0.04, 0.03, 0.1, 0.1};
  NetWorld world(settings);
  std::string log;
  world.service.SetTrafficLog([&](const TrafficRecord& r) { log += ToString(r) + "\n"; });
  Device& host = world.Host("m");
  std::vector<Device*> players{&host};
  for (int i = 0; i < 3; ++i) players.push_back(&world.Joiner("m", "p" + std::to_string(i)));
  std::vector<int> views;
  for (Device* p : players) views.push_back(p->client.Instantiate("Player1", glm::vec3(0), kIdentity));
  for (int frame = 0; frame < 120; ++frame) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      Device* p = players[i];
      if (!p->client.InRoom()) continue;
      if (frame % 6 == 0) p->client.SendStream(views[i], {Value(glm::vec3(frame, 0, 0)), frame});
      // The remainder staggers the players: player 2 calls on frames 2, 22, 42 and so on.
      if (frame % 20 == static_cast<int>(i)) p->client.Rpc(views[i], "FireSync", RpcTarget::Others, {1, glm::vec3(0)});
      if (frame % 30 == static_cast<int>(i)) p->client.SetLocalPlayerProperties(Table{{"Kills", frame}});
    }
    // This player still sends its stream for frame 60, as 60 % 6 == 0, and leaves before the step.
    // The InRoom check then skips it.
    if (frame == 60) players[1]->client.LeaveRoom();
    world.Step();
  }
  world.RunFor(2.0);
  // What the clients saw belongs in the fingerprint too.
  for (Device* p : players) {
    for (const auto& line : p->recorder.lines) log += line + "\n";
  }
  world.service.SetTrafficLog(nullptr);
  return log;
}

TEST(NetWeather, TheSameSeedGivesTheSameTrafficByteForByte) {
  const std::string first = RunMatch(42);
  const std::string second = RunMatch(42);
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(std::hash<std::string>{}(first), std::hash<std::string>{}(second));
  EXPECT_EQ(first, second);
  // Without this, a log that ignored the weather altogether would pass the comparisons above.
  EXPECT_NE(RunMatch(43), first) << "the weather does depend on the seed";
}

}  // namespace
}  // namespace platform::net::testing
