// What a client does with messages the service would never send: drop each whole, say which kind
// it was, and carry on with the rest of its queue.
#include <sstream>

#include "net_harness.h"

namespace platform::net::testing {
namespace {

Value Message(MessageKind kind, ValueList fields) {
  fields.insert(fields.begin(), Value::Byte(static_cast<std::uint8_t>(kind)));
  return Value(std::move(fields));
}

// Puts a message on the client's link as if the service had sent it now: it arrives after
// everything already on its way and before anything the service sends later.
void Deliver(NetWorld& world, Device& d, MessageKind kind, const Value& message) {
  world.service.Core().Deliver(d.client.Id(), kind, std::make_shared<const Bytes>(Encode(message)), true, world.now);
}

void Deliver(NetWorld& world, Device& d, const Value& message) {
  Deliver(world, d, static_cast<MessageKind>(message.AsList().front().AsByte()), message);
}

// Everything a handler could change in a client's cache.
std::string Snapshot(const NetworkClient& c) {
  std::ostringstream out;
  out << ToString(c.State()) << " rtt " << c.RoundTripTime() << " local " << c.LocalPlayer().ActorNumber() << " "
      << Value(c.LocalPlayer().CustomProperties()).ToString() << "\n";
  if (const Room room = c.CurrentRoom()) {
    out << room.Name() << " max " << room.MaxPlayers() << " open " << room.IsOpen() << " visible " << room.IsVisible()
        << " master " << room.MasterClientActorNumber() << " " << Value(room.CustomProperties()).ToString() << "\n";
    for (const Player& p : room.Players()) {
      out << p.ActorNumber() << " " << p.NickName() << " " << Value(p.CustomProperties()).ToString() << "\n";
    }
  }
  for (const auto& [id, view] : c.Views()) out << "view " << id << " " << view.ownerActor << "\n";
  return out.str();
}

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ClientDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomOptions options;
    options.maxPlayers = 8;
    options.customProperties = Table{{"map", "docks"}};
    host = &world.Host("r", options);
    guest = &world.Joiner("r", "guest");
    ASSERT_NE(host->client.Instantiate("Bot", glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0)), 0);
    world.RunFor(0.2);
    guest->recorder.lines.clear();
  }
  NetWorld world;
  Device* host = nullptr;
  Device* guest = nullptr;
};

TEST_F(ClientDispatch, AMalformedMessageChangesNothingAndNamesItsKind) {
  struct Case {
    MessageKind kind;
    Value message;
  };
  using K = MessageKind;
  const Case cases[] = {
      {K::PlayerEntered, Message(K::PlayerEntered, {ValueList{3, "third", ""}})},
      {K::PlayerLeft, Message(K::PlayerLeft, {1})},
      {K::NicknameChanged, Message(K::NicknameChanged, {1, 5})},
      {K::PropertiesChanged, Message(K::PropertiesChanged, {0, 7})},
      {K::PropertiesRefused, Message(K::PropertiesRefused, {0, Table{}, Table{}, Table{}})},
      // The first two fields are sound: none of them may be applied without the third.
      {K::RoomOptionsChanged, Message(K::RoomOptionsChanged, {2, false, 3})},
      {K::RpcCalled, Message(K::RpcCalled, {1001, "Hit", ValueList{}, 1})},
      {K::EventRaised, Message(K::EventRaised, {Value::Byte(5), Value(), "host", 0.1})},
      {K::Instantiated,
       Message(K::Instantiated, {1500, "Bot", glm::vec3(0), glm::quat(1, 0, 0, 0), 1, 1, Value()})},
      {K::Destroyed, Message(K::Destroyed, {"1001", 1})},
      {K::StreamUpdate, Message(K::StreamUpdate, {1001, 5, 1, 0.1})},
      {K::OperationRefused, Message(K::OperationRefused, {"Instantiate", 6, "refused"})},
      {K::ViewIdReleased, Message(K::ViewIdReleased, {"2001"})},
      {K::Pong, Message(K::Pong, {"late"})},
      {K::Disconnected, Message(K::Disconnected, {1})},
      {K::LeftRoom, Value(5)},
  };
  const std::string before = Snapshot(guest->client);
  for (const Case& c : cases) {
    Deliver(world, *guest, c.kind, c.message);
    world.RunFor(0.1);
    EXPECT_TRUE(Mentions(guest->client.LastError(), std::string("dropped a malformed ") + ToString(c.kind) + " message"))
        << ToString(c.kind) << ": " << guest->client.LastError();
    EXPECT_EQ(Snapshot(guest->client), before) << ToString(c.kind);
    EXPECT_TRUE(guest->recorder.lines.empty()) << ToString(c.kind) << ": " << guest->recorder.lines.front();
  }
  // The queue goes on after what it dropped.
  ASSERT_TRUE(host->client.Rpc(1001, "Hello", RpcTarget::Others));
  ASSERT_TRUE(world.RunUntil([&] { return !guest->recorder.rpcs.empty(); }));
  EXPECT_EQ(guest->recorder.rpcs.front().method, "Hello");
}

TEST(ClientDispatchJoin, AMalformedJoinLeavesTheLocalPlayerAsItWas) {
  NetWorld world;
  world.Host("r");
  Device& guest = world.Connected("guest");
  guest.recorder.lines.clear();
  ASSERT_TRUE(guest.client.SetLocalPlayerProperties(Table{{"skin", 3}}));
  ASSERT_TRUE(guest.client.JoinRoom("r"));
  // Its local entry comes first and is sound; the entry after it is not.
  Deliver(world, guest,
          Message(MessageKind::JoinedRoom, {false, "r", 7, 1, 0, true, true, Table{}, StringArray{}, 0.0, true, false,
                                            ValueList{ValueList{7, "guest", "", Table{{"skin", 9}}},
                                                      ValueList{1, "host-r"}}}));
  ASSERT_TRUE(world.RunUntil([&] { return !guest.client.LastError().empty(); }));
  EXPECT_TRUE(Mentions(guest.client.LastError(), "dropped a malformed JoinedRoom message")) << guest.client.LastError();
  EXPECT_EQ(guest.client.State(), ClientState::Joining);
  EXPECT_EQ(guest.client.LocalPlayer().ActorNumber(), 0);
  EXPECT_EQ(Value(guest.client.LocalPlayer().CustomProperties()), Value(Table{{"skin", 3}}));
  EXPECT_TRUE(guest.recorder.lines.empty());

  // The service's own answer still makes the join.
  ASSERT_TRUE(world.RunUntil([&] { return guest.client.InRoom(); }));
  EXPECT_EQ(guest.client.LocalActorNumber(), 2);
  EXPECT_EQ(guest.client.LocalPlayer().ActorNumber(), 2);
  EXPECT_EQ(Value(guest.client.LocalPlayer().CustomProperties()), Value(Table{{"skin", 3}}));
}

TEST(ClientDispatchFriends, AnUnreadableAnswerStillEndsTheLookup) {
  NetWorld world;
  Device& d = world.Connected("me");
  d.recorder.lines.clear();
  ASSERT_TRUE(d.client.FindFriends({"pal"}));
  Deliver(world, d, Message(MessageKind::FriendList, {ValueList{ValueList{"pal", 1, ""}}}));
  ASSERT_TRUE(world.RunUntil([&] { return !d.client.LastError().empty(); }));
  EXPECT_TRUE(Mentions(d.client.LastError(), "dropped a malformed FriendList message")) << d.client.LastError();
  EXPECT_TRUE(d.recorder.lines.empty());
  EXPECT_TRUE(d.client.FindFriends({"pal"})) << d.client.LastError();
}

TEST(ClientDispatchStale, AMessageOutsideItsStateIsDroppedUnread) {
  NetWorld world;
  Device& d = world.Connected("me");  // outside any lobby or room
  d.recorder.lines.clear();
  using K = MessageKind;
  // Sound or not, none of them is read: each belongs to another state (in the comment).
  const Value stale[] = {
      Message(K::ConnectedToMaster, {5}),  // connecting
      Message(K::JoinedLobby, {}),         // joining the lobby
      Message(K::RoomList, {"full"}),      // in the lobby
      Message(K::JoinedRoom, {}),          // joining a room
      Message(K::JoinRandomFailed, {}),    // joining a room
      Message(K::LeftRoom, {}),            // leaving a room
      Message(K::PlayerEntered, {}),       // in a room
      Message(K::RpcCalled, {}),           // in a room
  };
  for (const Value& message : stale) Deliver(world, d, message);
  world.RunFor(0.1);
  EXPECT_EQ(d.client.LastError(), "");
  EXPECT_TRUE(d.recorder.lines.empty());
  EXPECT_EQ(d.client.State(), ClientState::ConnectedToMaster);

  // A refusal belongs to every connected state: this one is read, and refused.
  Deliver(world, d, Message(K::OperationRefused, {}));
  world.RunFor(0.1);
  EXPECT_TRUE(Mentions(d.client.LastError(), "dropped a malformed OperationRefused message")) << d.client.LastError();
}

}  // namespace
}  // namespace platform::net::testing
