/*
 * Tests networked objects: who may create, destroy and write to them, and what of their past a
 * later player receives. Most tests use a room where the host is actor 1 and master and the guest
 * is actor 2, so ids from 1001 belong to the host and from 2001 to the guest. Many rules are
 * tested twice, first through the client, which turns a bad call down locally, and then with
 * SubmitRaw, which shows that the service enforces the rule by itself.
 */
#include "net_harness.h"

namespace platform::net::testing {
namespace {

// glm::quat takes w first, so this is no rotation.
const glm::quat kIdentity(1, 0, 0, 0);

class NetObjects : public ::testing::Test {
 protected:
  // The host comes first because the room must exist before the guest joins, and because the order
  // of joining makes them actors 1 and 2. The short run lets the news of the join reach both.
  void SetUp() override {
    host = &world.Host("r");
    guest = &world.Joiner("r", "guest");
    world.RunFor(0.2);
  }
  NetWorld world;
  Device* host = nullptr;
  Device* guest = nullptr;
};

// The newcomer must get the buffered past in the order it was made, and then the live call. The
// unbuffered call, the uncached event and everything about the destroyed pickup must be missing.
TEST_F(NetObjects, ANewcomerGetsTheRoomsPastBeforeAnythingLive) {
  // The id comes back at once, before the service has seen the request, so the calls below can
  // already name the object.
  const int character = host->client.Instantiate("Player1", glm::vec3(1, 2, 3), kIdentity, Value(Table{{"k", 1}}));
  ASSERT_GT(character, 0);
  const int pickup = guest->client.Instantiate("Pickup", glm::vec3(0), kIdentity);
  host->client.Rpc(character, "SyncDamage", RpcTarget::AllBuffered, {25.0f, "guest"});
  host->client.Rpc(character, "Live", RpcTarget::All);  // not buffered: history only for those present
  // The sender is left out, but the newcomer is not the sender and so finds this call in the
  // history.
  guest->client.Rpc(character, "PickUpHealth", RpcTarget::OthersBuffered, {100.0f});
  host->client.RaiseEvent(103, Value(Table{{"playerID", "1"}}),
                          RaiseEventOptions{ReceiverGroup::All, {}, EventCaching::AddToRoomCache, true});
  host->client.RaiseEvent(105, Value("chat"), RaiseEventOptions{ReceiverGroup::All, {}, {}, true});
  host->client.Rpc(1, "RpcStartTime", RpcTarget::AllBuffered, {3});  // a designer-placed view
  guest->client.Rpc(pickup, "Spin", RpcTarget::AllBuffered);
  world.RunFor(0.2);
  guest->client.Destroy(pickup);  // its creation and calls leave the history with it
  world.RunFor(0.2);

  Device& late = world.Connected("late");
  // Drops the "connected" line, since the whole list is compared below.
  late.recorder.lines.clear();
  // JoinRoom is called directly because Joiner would run the clock until the join was finished,
  // leaving no moment in which a live call could overtake the history.
  ASSERT_TRUE(late.client.JoinRoom("r"));
  // Live traffic sent while the newcomer's join is on its way.
  host->client.Rpc(character, "AfterJoin", RpcTarget::All);
  // The live call is expected last, so once it has arrived the list is complete. The id 1001 is
  // the first one of actor 1, the same value as character.
  ASSERT_TRUE(world.RunUntil([&] { return late.recorder.Saw("rpc 1001 AfterJoin from 1 []"); }));
  EXPECT_EQ(late.recorder.lines,
            (std::vector<std::string>{
                "joined room r",
                "instantiate 1001 Player1 owner 1",
                "rpc 1001 SyncDamage from 1 [25f, \"guest\"]",
                "rpc 1001 PickUpHealth from 2 [100f]",
                "event 103 from 1 {\"playerID\": \"1\"}",
                "rpc 1 RpcStartTime from 1 [3]",
                "rpc 1001 AfterJoin from 1 []",
            }));
  ASSERT_EQ(late.recorder.instantiated.size(), 1u);
  EXPECT_EQ(late.recorder.instantiated[0].position, glm::vec3(1, 2, 3));
  EXPECT_EQ(late.recorder.instantiated[0].data, Value(Table{{"k", 1}}));
  // The newcomer learns of the owner from the replayed creation, and knowing the object gives it
  // no control over it.
  EXPECT_EQ(late.client.OwnerOf(character), 1);
  EXPECT_FALSE(late.client.IsMine(character));
  EXPECT_TRUE(host->client.IsMine(character));
}

// Removal must be exact: one method of one view, and one event by code and content, while their
// neighbours stay in the history.
TEST_F(NetObjects, BufferedCallsAndCachedEventsCanBeRemoved) {
  host->client.Rpc(1, "A", RpcTarget::AllBuffered);
  host->client.Rpc(1, "B", RpcTarget::AllBuffered);
  host->client.Rpc(2, "C", RpcTarget::AllBuffered);
  host->client.RaiseEvent(7, Value(1), RaiseEventOptions{ReceiverGroup::Others, {}, EventCaching::AddToRoomCache, true});
  host->client.RaiseEvent(7, Value(2), RaiseEventOptions{ReceiverGroup::Others, {}, EventCaching::AddToRoomCache, true});
  host->client.RaiseEvent(8, Value(3), RaiseEventOptions{ReceiverGroup::Others, {}, EventCaching::AddToRoomCache, true});
  host->client.RemoveBufferedRpcs(1, "A");
  // The content narrows the match as well as the code. Two events with code 7 are cached, with 1
  // and 2; this takes out the first and leaves the second.
  host->client.RaiseEvent(7, Value(1), RaiseEventOptions{ReceiverGroup::Others, {}, EventCaching::RemoveFromRoomCache});
  // Not the controller of view 1 (scene-owned, so the master's): refused.
  guest->client.RemoveBufferedRpcs(1);
  world.RunFor(0.2);
  // The refusal tells the guest alone. That its request changed nothing shows in the history
  // below, where "B" on view 1 is still present.
  ASSERT_EQ(guest->recorder.operationRefusals.size(), 1u);
  EXPECT_EQ(guest->recorder.operationRefusals[0].code, ErrorCode::NotAllowed);

  Device& late = world.Joiner("r", "late");
  world.RunFor(0.2);
  EXPECT_EQ(late.recorder.Traffic(), (std::vector<std::string>{"rpc 1 B from 1 []", "rpc 2 C from 1 []",
                                                                "event 7 from 1 2", "event 8 from 1 3"}));
}

TEST_F(NetObjects, OnlyTheOwnerOrTheMasterMayDestroy) {
  const int hostObject = host->client.Instantiate("Crate", glm::vec3(0), kIdentity);
  const int guestObject = guest->client.Instantiate("Crate", glm::vec3(0), kIdentity);
  world.RunFor(0.2);
  // Turned down inside the client, which is why the count of service refusals below is one and not
  // two.
  EXPECT_FALSE(guest->client.Destroy(hostObject));
  EXPECT_NE(guest->client.LastError().find("only the owner or the master"), std::string::npos);
  // Past the client's own check, the service checks too.
  world.SubmitRaw(*guest, MessageWriter(MessageKind::Destroy).Add(hostObject).Build());
  world.RunFor(0.2);
  ASSERT_EQ(guest->recorder.operationRefusals.size(), 1u);
  EXPECT_EQ(guest->recorder.operationRefusals[0].code, ErrorCode::NotAllowed);
  // A refused request must leave the object in place for the others.
  EXPECT_NE(host->client.FindView(hostObject), nullptr);

  ASSERT_TRUE(host->client.Destroy(guestObject));  // the master may
  ASSERT_TRUE(host->client.Destroy(hostObject));
  world.RunFor(0.2);
  // Both lines end in "by 1" because the host made both requests, although one object was the
  // guest's. The owner too loses its copy through this notice.
  for (Device* d : {host, guest}) {
    EXPECT_TRUE(d->recorder.Saw("destroy " + std::to_string(guestObject) + " by 1"));
    EXPECT_TRUE(d->recorder.Saw("destroy " + std::to_string(hostObject) + " by 1"));
    EXPECT_TRUE(d->client.Views().empty());
  }
  // The id is no longer known, so the client reports that instead of the question of ownership.
  guest->client.Destroy(guestObject);
  EXPECT_NE(guest->client.LastError().find("no networked object"), std::string::npos);
}

TEST_F(NetObjects, ViewIdsStayInTheirBlock) {
  // The fields are the view id, template, position, rotation, data and whether it is a scene
  // object. The guest is actor 2 and asks for an id in the host's block.
  world.SubmitRaw(*guest, MessageWriter(MessageKind::Instantiate)
                              .Add(1005)  // actor 1's block
                              .Add("Crate")
                              .Add(glm::vec3(0))
                              .Add(kIdentity)
                              .Add(Value())
                              .Add(false)
                              .Build());
  const int mine = guest->client.Instantiate("Crate", glm::vec3(0), kIdentity);
  // Integer division gives the actor whose block holds an id, here 2 for the guest.
  EXPECT_EQ(mine / kViewsPerActor, 2);
  world.RunFor(0.2);
  ASSERT_EQ(guest->recorder.operationRefusals.size(), 1u);
  EXPECT_EQ(guest->recorder.operationRefusals[0].operation, "Instantiate");
  // One creation reached the host, the lawful one, so the forged id left no trace there.
  EXPECT_EQ(host->recorder.instantiated.size(), 1u);
  EXPECT_EQ(host->recorder.instantiated[0].viewId, mine);
  EXPECT_EQ(host->recorder.instantiated[0].creatorActor, 2);
  EXPECT_TRUE(guest->recorder.instantiated.empty()) << "the creator already has its object";
}

TEST_F(NetObjects, ARefusedCreationIsUndoneOnItsCreator) {
  // A request that takes the id the client will pick next: the client's own creation collides.
  world.SubmitRaw(*guest, MessageWriter(MessageKind::Instantiate)
                              .Add(2001)
                              .Add("Crate")
                              .Add(glm::vec3(0))
                              .Add(kIdentity)
                              .Add(Value())
                              .Add(false)
                              .Build());
  // Creation is optimistic: the client picks 2001 and returns it before the service can say that
  // the id is taken. The raw request was submitted first and therefore wins.
  ASSERT_EQ(guest->client.Instantiate("Barrel", glm::vec3(0), kIdentity), 2001);
  world.RunFor(0.2);
  ASSERT_EQ(guest->recorder.operationRefusals.size(), 1u);
  EXPECT_EQ(guest->recorder.operationRefusals[0].code, ErrorCode::ViewIdInUse);
  // The creator is told through the ordinary destroy callback, so a game that removes objects
  // there also removes the one that was never accepted.
  ASSERT_EQ(guest->recorder.destroyed.size(), 1u);
  EXPECT_EQ(guest->recorder.destroyed[0].viewId, 2001);
  // The others see the winner and never hear of the barrel, so for them there is nothing to undo.
  ASSERT_EQ(host->recorder.instantiated.size(), 1u);
  EXPECT_EQ(host->recorder.instantiated[0].templateName, "Crate");
}

TEST_F(NetObjects, SceneObjectsBelongToWhoeverIsMaster) {
  // The result 0 means that no object was created. The guest is not master, and its client refuses
  // without asking the service.
  EXPECT_EQ(guest->client.InstantiateSceneObject("Bot", glm::vec3(0), kIdentity), 0);
  // The id 2500 lies in the guest's own block, which leaves the scene flag as the reason for the
  // refusal.
  world.SubmitRaw(*guest, MessageWriter(MessageKind::Instantiate)
                              .Add(2500)
                              .Add("Bot")
                              .Add(glm::vec3(0))
                              .Add(kIdentity)
                              .Add(Value())
                              .Add(true)
                              .Build());
  const int bot = host->client.InstantiateSceneObject("Bot", glm::vec3(0), kIdentity);
  ASSERT_GT(bot, 0);
  world.RunFor(0.2);
  ASSERT_EQ(guest->recorder.operationRefusals.size(), 1u);
  EXPECT_EQ(guest->recorder.operationRefusals[0].code, ErrorCode::NotAllowed);
  EXPECT_EQ(guest->recorder.instantiated.size(), 1u);
  // Owner 0 stands for the room and not for a player. Control then follows whoever is master, with
  // no change of owner when the master changes.
  EXPECT_EQ(guest->recorder.instantiated[0].ownerActor, 0);
  EXPECT_TRUE(host->client.IsMine(bot));
  EXPECT_FALSE(guest->client.IsMine(bot));

  // The guest is the one player left and so becomes master. The object must survive although the
  // player who created it is gone.
  host->client.LeaveRoom();
  world.RunFor(0.2);
  EXPECT_TRUE(guest->client.IsMine(bot)) << "the new master controls the room's objects";
  EXPECT_NE(guest->client.FindView(bot), nullptr) << "scene objects outlive their creator";
  // Control has to include writing the stream, which the client allows to the controller only.
  EXPECT_TRUE(guest->client.SendStream(bot, {1}));
}

// The player's objects and the buffered calls on them leave together; a call left behind would
// reach a newcomer for an object it was never told about.
TEST_F(NetObjects, ALeavingPlayersObjectsGoWithIt) {
  const int character = guest->client.Instantiate("Player1", glm::vec3(0), kIdentity);
  guest->client.Rpc(character, "Buffered", RpcTarget::AllBuffered);
  world.RunFor(0.2);
  guest->client.LeaveRoom();
  world.RunFor(0.2);
  // The notice of leaving comes after the destroy line, so the player is still listed while its
  // objects are being removed.
  EXPECT_EQ(host->recorder.Traffic().back(), "leave 2");
  // Actor 0 as the destroyer means that the room removed the object and no player asked for it.
  EXPECT_TRUE(host->recorder.Saw("destroy " + std::to_string(character) + " by 0"));
  EXPECT_EQ(host->client.FindView(character), nullptr);
  Device& late = world.Joiner("r", "late");
  world.RunFor(0.2);
  EXPECT_TRUE(late.recorder.instantiated.empty());
  EXPECT_TRUE(late.recorder.rpcs.empty());
}

// Builds its own world because the option has to be set when the room is created, and the fixture
// creates its room with the defaults.
TEST(NetObjectsNoCleanup, WithoutCleanUpTheObjectsStayUnderTheMaster) {
  NetWorld world;
  RoomOptions options;
  options.cleanupCacheOnLeave = false;
  Device& host = world.Host("keep", options);
  Device& guest = world.Joiner("keep", "guest");
  const int character = guest.client.Instantiate("Player1", glm::vec3(0), kIdentity);
  guest.client.RaiseEvent(9, Value(1), RaiseEventOptions{ReceiverGroup::All, {}, EventCaching::AddToRoomCache, true});
  world.RunFor(0.2);
  guest.client.LeaveRoom();
  world.RunFor(0.2);
  ASSERT_NE(host.client.FindView(character), nullptr);
  // The owner stays 2 although that player has left, yet the master controls the object. OwnerOf
  // and IsMine answer different questions, and code that asks who may act needs IsMine.
  EXPECT_EQ(host.client.OwnerOf(character), 2);
  EXPECT_TRUE(host.client.IsMine(character));
  Device& late = world.Joiner("keep", "late");
  world.RunFor(0.2);
  // The creation and the cached event of the absent player are still replayed to newcomers.
  EXPECT_EQ(late.recorder.instantiated.size(), 1u);
  EXPECT_EQ(late.recorder.events.size(), 1u);
}

TEST_F(NetObjects, StreamsGoFromTheControllerToTheCopiesInOrder) {
  const int character = guest->client.Instantiate("Player1", glm::vec3(0), kIdentity);
  world.RunFor(0.2);
  // The loop below lets the same 0.1 seconds pass between sends, so it writes at the pace the
  // client itself names.
  EXPECT_DOUBLE_EQ(guest->client.SerializationInterval(), 0.1);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(guest->client.SendStream(character, {Value(glm::vec3(i, 0, 0)), Value(glm::quat(1, 0, 0, 0)), i}));
    world.RunFor(0.1);
  }
  // Each update arrives once and in the order sent; the index i is packed into both the position
  // and the last value to show it.
  ASSERT_EQ(host->recorder.streams.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(host->recorder.streams[i].values, (ValueList{Value(glm::vec3(i, 0, 0)), Value(glm::quat(1, 0, 0, 0)), i}));
    EXPECT_EQ(host->recorder.streams[i].senderActor, 2);
  }
  EXPECT_TRUE(guest->recorder.streams.empty()) << "the owner does not hear its own stream";
  // A request with a field more than a stream has still passes on just the stream's values.
  world.SubmitRaw(*guest, MessageWriter(MessageKind::Stream).Add(character).Add(ValueList{7, "x"}).Add("more").Build(), false);
  world.RunFor(0.2);
  ASSERT_EQ(host->recorder.streams.size(), 11u);
  EXPECT_EQ(host->recorder.streams.back().values, (ValueList{7, "x"}));
  // The host is master, but this object has an owner who is present, so being master gives no
  // right to write. The raw request after it shows that the service holds to the same rule.
  EXPECT_FALSE(host->client.SendStream(character, {1}));
  world.SubmitRaw(*host, MessageWriter(MessageKind::Stream).Add(character).Add(ValueList{1}).Build(), false);
  world.RunFor(0.2);
  EXPECT_TRUE(guest->recorder.streams.empty()) << "a copy cannot write to the stream";
}

}  // namespace
}  // namespace platform::net::testing
