/*
 * Covers how rooms are found: the lobby's room list, joining by name or at random, the lifetime of
 * empty rooms, and friend lookup. Hosts create rooms through the service, and other clients then
 * watch the list or try to join. Changes a host makes are requests that need time to travel, so
 * tests run the world before relying on them. Refusals are read from the recorder's last error and
 * last line.
 */
#include "net_harness.h"

namespace platform::net::testing {
namespace {

// lobbyKeys names the custom properties that the room list may show; the others stay inside the
// room.
RoomOptions Options(int maxPlayers, Table props = {}, std::vector<std::string> lobbyKeys = {}) {
  RoomOptions o;
  o.maxPlayers = maxPlayers;
  o.customProperties = std::move(props);
  o.lobbyProperties = std::move(lobbyKeys);
  return o;
}

TEST(NetLobby, RoomListShowsLobbyVisibleStateAndItsChanges) {
  NetWorld world;
  Device& browser = world.Connected("browser");
  ASSERT_TRUE(browser.client.JoinLobby());
  ASSERT_TRUE(world.RunUntil([&] { return browser.client.InLobby(); }));
  EXPECT_TRUE(browser.client.RoomList().empty());

  Device& host = world.Host("r1", Options(4, Table{{"rGm", "TDM"}, {"secret", 1}}, {"rGm"}));
  // Waits on count because at() throws while the room has not reached the list yet.
  ASSERT_TRUE(world.RunUntil([&] { return browser.client.RoomList().count("r1") == 1; }));
  const RoomInfo& info = browser.client.RoomList().at("r1");
  EXPECT_EQ(info.playerCount, 1);
  EXPECT_EQ(info.maxPlayers, 4);
  EXPECT_EQ(info.customProperties, (Table{{"rGm", "TDM"}})) << "only lobby-visible keys";

  world.Joiner("r1", "guest");
  ASSERT_TRUE(world.RunUntil([&] { return browser.client.RoomList().at("r1").playerCount == 2; }));

  // Both properties change, but only "rGm" is lobby-visible, so that is the one the browser can
  // wait for.
  host.client.SetRoomProperties(Table{{"rGm", "FFA"}, {"secret", 2}});
  ASSERT_TRUE(world.RunUntil(
      [&] { return browser.client.RoomList().at("r1").customProperties.Get("rGm") == Value("FFA"); }));

  host.client.SetRoomOpen(false);
  ASSERT_TRUE(world.RunUntil([&] { return !browser.client.RoomList().at("r1").isOpen; }));

  // For a browser, hiding a room looks like its removal: the entry goes away and the last update
  // is marked removed. A closed room, as just before, stays listed.
  host.client.SetRoomVisible(false);
  ASSERT_TRUE(world.RunUntil([&] { return browser.client.RoomList().count("r1") == 0; }));
  EXPECT_TRUE(browser.recorder.roomUpdates.back().removed);

  // A late browser gets the whole list at once, without invisible rooms.
  world.Host("r2", Options(2));
  Device& late = world.Connected("late");
  late.client.JoinLobby();
  // The 1 is the number of rooms in the list: r2 is there, while the hidden r1 is left out
  // although it still exists.
  ASSERT_TRUE(world.RunUntil([&] { return late.recorder.Saw("room list 1"); }));
  EXPECT_EQ(late.client.RoomList().count("r2"), 1u);
  EXPECT_EQ(late.client.RoomList().count("r1"), 0u);
}

TEST(NetLobby, AnEmptiedRoomDisappearsFromTheList) {
  NetWorld world;
  Device& browser = world.Connected("browser");
  browser.client.JoinLobby();
  Device& host = world.Host("r", Options(4));
  ASSERT_TRUE(world.RunUntil([&] { return browser.client.RoomList().count("r") == 1; }));
  // The host was the only player and no time to live was set, so leaving empties the room and it
  // goes from both the browser's list and the service.
  host.client.LeaveRoom();
  ASSERT_TRUE(world.RunUntil([&] { return browser.client.RoomList().empty(); }));
  EXPECT_TRUE(world.service.RoomNames("1.0", "eu").empty());
  EXPECT_TRUE(host.recorder.Saw("left room"));
  EXPECT_EQ(host.recorder.lines.back(), "connected") << "back outside any lobby or room";
}

TEST(NetLobby, JoinRefusalsSayWhy) {
  NetWorld world;
  // With a limit of one player, the host alone fills the room.
  world.Host("full", Options(1));
  Device& closer = world.Host("closed", Options(4));
  closer.client.SetRoomOpen(false);
  // Gives the closing time to reach the service before anyone tries to join.
  world.RunFor(0.2);
  world.Host("open", Options(4));

  // The last two cases name a room that does exist, but for another game version or region. They
  // get the same answer as a missing name, because rooms are kept apart by both.
  struct Case {
    const char* room;
    const char* version;
    const char* region;
    ErrorCode code;
    const char* text;
  } cases[] = {
      {"full", "1.0", "eu", ErrorCode::RoomFull, "room 'full' is full (1 of 1 players)"},
      {"closed", "1.0", "eu", ErrorCode::RoomClosed, "room 'closed' is closed"},
      {"missing", "1.0", "eu", ErrorCode::RoomNotFound, "no room named 'missing'"},
      {"open", "2.0", "eu", ErrorCode::RoomNotFound, "no room named 'open'"},  // other game version
      {"open", "1.0", "us", ErrorCode::RoomNotFound, "no room named 'open'"},  // other region
  };
  for (const Case& c : cases) {
    // A fresh client for each case starts with lastError at Ok, which is what the wait below
    // depends on.
    Device& d = world.Connected(std::string("to-") + c.room, c.version, c.region);
    ASSERT_TRUE(d.client.JoinRoom(c.room));
    ASSERT_TRUE(world.RunUntil([&] { return d.recorder.lastError != ErrorCode::Ok; })) << c.room;
    EXPECT_EQ(d.recorder.lastError, c.code) << c.room << " " << c.version << " " << c.region;
    EXPECT_EQ(d.recorder.lines.back(), std::string("join failed ") + ToString(c.code) + ": " + c.text);
    EXPECT_EQ(d.client.State(), ClientState::ConnectedToMaster);
  }
  // The same room accepts a client of its own version and region, so the refusals above were not
  // due to the room itself.
  Device& ok = world.Joiner("open", "fine");
  EXPECT_EQ(ok.client.CurrentRoom().PlayerCount(), 2);

  Device& copycat = world.Connected("copycat");
  copycat.client.CreateRoom("open", Options(4));
  ASSERT_TRUE(world.RunUntil([&] { return copycat.recorder.lastError != ErrorCode::Ok; }));
  EXPECT_EQ(copycat.recorder.lastError, ErrorCode::RoomNameTaken);
}

TEST(NetLobby, JoinRandomPicksTheOldestRoomThatFits) {
  NetWorld world;
  // Creation order matters, since the oldest fitting room wins. For "FFA", tdm has the wrong mode,
  // ffa-full has no place left and ffa-closed is closed, so ffa-1 is the first that fits.
  world.Host("tdm", Options(4, Table{{"rGm", "TDM"}}));
  world.Host("ffa-full", Options(1, Table{{"rGm", "FFA"}}));
  Device& closedHost = world.Host("ffa-closed", Options(4, Table{{"rGm", "FFA"}}));
  closedHost.client.SetRoomOpen(false);
  world.Host("ffa-1", Options(4, Table{{"rGm", "FFA"}}));
  world.Host("ffa-2", Options(8, Table{{"rGm", "FFA"}}));
  world.RunFor(0.2);

  Device& a = world.Connected("a");
  a.client.JoinRandomRoom(Table{{"rGm", "FFA"}});
  ASSERT_TRUE(world.RunUntil([&] { return a.client.InRoom(); }));
  EXPECT_EQ(a.client.CurrentRoom().Name(), "ffa-1");

  Device& b = world.Connected("b");
  // The second argument asks for rooms with that player limit. ffa-1 is older but has 4, so the
  // choice falls on ffa-2.
  b.client.JoinRandomRoom(Table{{"rGm", "FFA"}}, 8);
  ASSERT_TRUE(world.RunUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.CurrentRoom().Name(), "ffa-2");

  Device& c = world.Connected("c");
  // Starts from the lobby and not from the plain connected state, to show which of the two a
  // failed join goes back to.
  ASSERT_TRUE(c.client.JoinLobby());
  ASSERT_TRUE(world.RunUntil([&] { return c.client.InLobby(); }));
  c.client.JoinRandomRoom(Table{{"rGm", "CTF"}});
  ASSERT_TRUE(world.RunUntil([&] { return c.recorder.lastError != ErrorCode::Ok; }));
  EXPECT_EQ(c.recorder.lastError, ErrorCode::NoMatchingRoom);
  // rfind with position 0 tests for a prefix, so the detail after the code is left open.
  EXPECT_EQ(c.recorder.lines.back().rfind("join random failed NoMatchingRoom", 0), 0u) << c.recorder.lines.back();
  EXPECT_EQ(c.client.State(), ClientState::InLobby) << "a failed join returns to where it started";
}

TEST(NetLobby, AnEmptyRoomLivesForItsTimeToLive) {
  NetWorld world;
  RoomOptions options = Options(4);
  options.emptyRoomTtl = 2.0;
  Device& host = world.Host("kept", options);
  host.client.LeaveRoom();
  world.RunFor(1.0);
  ASSERT_EQ(world.service.RoomNames("1.0", "eu"), std::vector<std::string>{"kept"});
  Device& back = world.Joiner("kept", "back");
  // The room kept its numbering while empty: the host was 1, so the newcomer gets 2, and as the
  // only player it becomes master.
  EXPECT_EQ(back.client.LocalActorNumber(), 2);
  EXPECT_TRUE(back.client.IsMasterClient());
  back.client.LeaveRoom();
  // The countdown starts anew each time the room empties. By now more than 2 s have passed since
  // the host left, but only 1.5 s since the second player did, so the room is still there. One
  // more second makes 2.5 and ends it.
  world.RunFor(1.5);
  EXPECT_EQ(world.service.RoomNames("1.0", "eu").size(), 1u);
  world.RunFor(1.0);
  EXPECT_TRUE(world.service.RoomNames("1.0", "eu").empty());
}

TEST(NetLobby, FriendLookupReportsOnlineAndRoom) {
  NetWorld world;
  world.Connected("idle", "1.0", "eu", "idle-id");
  Device& host = world.Host("r");
  world.Connected("elsewhere", "1.0", "us", "far-id");
  Device& asker = world.Connected("asker");
  // Answers come back in the order asked, with an entry for each id, including one that nobody
  // uses.
  ASSERT_TRUE(asker.client.FindFriends({host.client.UserId(), "idle-id", "nobody", "far-id"}));
  EXPECT_FALSE(asker.client.FindFriends({"idle-id"})) << "one lookup at a time";
  ASSERT_TRUE(world.RunUntil([&] { return !asker.recorder.friends.empty(); }));
  const auto& f = asker.recorder.friends;
  ASSERT_EQ(f.size(), 4u);
  EXPECT_TRUE(f[0].isOnline);
  EXPECT_EQ(f[0].roomName, "r");
  EXPECT_TRUE(f[0].IsInRoom());
  EXPECT_TRUE(f[1].isOnline);
  EXPECT_FALSE(f[1].IsInRoom());
  EXPECT_FALSE(f[2].isOnline);
  // far-id is connected, but in "us" while the asker is in "eu", so it is reported as offline.
  EXPECT_FALSE(f[3].isOnline) << "another region is another world";
  // The answer has arrived, so a new lookup is accepted again.
  EXPECT_TRUE(asker.client.FindFriends({"idle-id"}));
}

}  // namespace
}  // namespace platform::net::testing
