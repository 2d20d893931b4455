/*
 * Follows clients through connecting, disconnecting, being dropped and reconnecting, and checks
 * their estimates of round trip and service time. Client calls return at once whether the request
 * was accepted, while its outcome shows up only as the NetWorld is run forward. Tests therefore
 * wait with RunUntil, then read the client state or the lines and cause kept by each device's
 * recorder.
 */
#include <cmath>

#include "net_harness.h"

namespace platform::net::testing {
namespace {

TEST(NetConnection, ConnectsAndGetsAUserId) {
  NetWorld world;
  Device& a = world.Connected("alice", "1.0", "eu", "alice-id");
  Device& b = world.Connected("bob");
  EXPECT_TRUE(a.recorder.Saw("connected"));
  EXPECT_TRUE(a.client.IsConnectedAndReady());
  EXPECT_EQ(a.client.UserId(), "alice-id");
  // No id was asked for here, so the client must end up with one that differs from alice's.
  EXPECT_FALSE(b.client.UserId().empty());
  EXPECT_NE(b.client.UserId(), a.client.UserId());
  EXPECT_EQ(a.client.LocalPlayer().NickName(), "alice");
  // A second Connect on a live client is turned down by its return value, with the reason in
  // LastError.
  EXPECT_FALSE(a.client.Connect(ConnectSettings{"1.0", "eu", "again", ""}));
  EXPECT_NE(a.client.LastError().find("already"), std::string::npos);
}

// The device was added but not connected, so the calls return false without the world being run at
// all.
TEST(NetConnection, RequestsOutsideTheirStateFailAtOnce) {
  NetWorld world;
  Device& d = world.Add();
  EXPECT_FALSE(d.client.CreateRoom("r", {}));
  EXPECT_FALSE(d.client.JoinLobby());
  EXPECT_FALSE(d.client.Rpc(1, "X", RpcTarget::All));
  EXPECT_NE(d.client.LastError().find("not in a room"), std::string::npos) << d.client.LastError();
  EXPECT_FALSE(d.client.Disconnect());
}

TEST(NetConnection, DisconnectLeavesTheRoomFirst) {
  NetWorld world;
  Device& host = world.Host("r");
  Device& guest = world.Joiner("r", "guest");
  // Cleared so that the exact comparison below sees just what the disconnect produced.
  guest.recorder.lines.clear();
  ASSERT_TRUE(guest.client.Disconnect());
  ASSERT_TRUE(world.RunUntil([&] { return guest.client.State() == ClientState::Disconnected; }));
  // Order matters: the room is left before the disconnection is reported.
  EXPECT_EQ(guest.recorder.lines, (std::vector<std::string>{"left room", "disconnected DisconnectByClientLogic"}));
  // The host learns of it through the service, so this may take further steps after the guest is
  // done. The guest was actor 2.
  EXPECT_TRUE(world.RunUntil([&] { return host.recorder.Saw("leave 2"); }));
  EXPECT_EQ(host.client.CurrentRoom().PlayerCount(), 1);
}

TEST(NetConnection, ADroppedClientIsGoneForEveryoneAndCanReconnect) {
  NetWorld world;
  Device& host = world.Host("r");
  Device& guest = world.Joiner("r", "guest");
  world.service.DropClient(guest.client.Id());
  // A single step is enough for the dropped client to notice, while the host is given time to hear
  // of it.
  world.Step();
  EXPECT_EQ(guest.recorder.cause, DisconnectCause::ConnectionLost);
  EXPECT_TRUE(guest.recorder.Saw("left room"));
  EXPECT_FALSE(guest.client.IsConnected());
  EXPECT_FALSE(guest.client.InRoom());
  EXPECT_TRUE(world.RunUntil([&] { return host.recorder.Saw("leave 2"); }));

  ASSERT_TRUE(guest.client.Connect(ConnectSettings{"1.0", "eu", "guest", ""}));
  ASSERT_TRUE(world.RunUntil([&] { return guest.client.IsConnectedAndReady(); }));
  ASSERT_TRUE(guest.client.JoinRoom("r"));
  ASSERT_TRUE(world.RunUntil([&] { return guest.client.InRoom(); }));
  // The guest's first stay used number 2, so the rejoined client gets 3 although 2 has left.
  EXPECT_EQ(guest.client.LocalActorNumber(), 3) << "actor numbers are never reused";
}

TEST(NetConnection, RoundTripAndSharedClockFollowTheLink) {
  ServiceSettings settings = NetWorld::DefaultSettings();
  settings.defaultWeather.latency = 0.05;
  NetWorld world(settings);
  Device& near = world.Connected("near");
  Device& far = world.Add();
  // The slower link is set before Connect, so the round trip measured while connecting already
  // reflects it.
  world.service.SetWeather(far.client.Id(), LinkWeather{0.15, 0.0, 0.0, 0.1});
  ASSERT_TRUE(far.client.Connect(ConnectSettings{"1.0", "eu", "far", ""}));
  ASSERT_TRUE(world.RunUntil([&] { return far.client.IsConnectedAndReady(); }));
  const double frame = 1.0 / 60.0;
  // Latency is one way, so 0.05 s gives a round trip of 0.10 s and 0.15 s gives 0.30 s. Two frames
  // of slack allow for stepping in frames.
  EXPECT_NEAR(near.client.RoundTripTime(), 0.10, 2 * frame);
  EXPECT_NEAR(far.client.RoundTripTime(), 0.30, 2 * frame);
  world.RunFor(3.0);
  // The estimates differ from the service clock by at most what the link hides.
  EXPECT_NEAR(near.client.ServerTime(), world.service.Now(), 0.05 + frame);
  EXPECT_NEAR(far.client.ServerTime(), world.service.Now(), 0.15 + frame);
  EXPECT_GT(far.client.ServerTime(), 2.9);

  // With pings on, the round trip follows a change of weather.
  far.client.Settings().pingInterval = 0.5;
  world.service.SetWeather(far.client.Id(), LinkWeather{0.5, 0.0, 0.0, 0.1});
  // Half a second each way makes a round trip of 1000 ms. Twenty seconds leave room for about 40
  // ping intervals, so the estimate can move there from 300 ms.
  world.RunFor(20.0);
  EXPECT_NEAR(far.client.RoundTripTimeMs(), 1000, 40);
}

}  // namespace
}  // namespace platform::net::testing
