// A device's way into a room's map and out of it again: the end-of-match "go to lobby", a lost
// connection and a closed one all end in the main menu, from which the device plays again.
#include <gtest/gtest.h>

#include "match/game_finish.h"
#include "match/main_menu.h"
#include "tests/match/match_fixture.h"

namespace assembly_test {
namespace {

using match_test::MatchOptions;
using match_test::MatchRoom;

// Drives whole devices out of a room and back into one, with the room's own client or match code
// as the trigger and the main menu as the meeting point. Each test starts a match, ends the stay
// in the room in one way, and lets simulated time run until InMainMenu holds; only then does it
// use menu(i). The scenes follow from the room state, so the tests never load one themselves.
class RoomFlowTest : public match_test::MatchFixture {
 protected:
  // The scene's name alone does not show that the menu stands in it, so its root object and its
  // instance are required too. Once this holds, menu(i) can be dereferenced.
  bool InMainMenu(int i) {
    return device(i).sceneName() == "MainMenu" && device(i).scene().Find(zt_MainMenu::kRootName) != nullptr &&
           On(i, [] { return zt_MainMenu::Instance(); }) != nullptr;
  }
  zt_MainMenu* menu(int i) { return On(i, [] { return zt_MainMenu::Instance(); }); }
};

TEST_F(RoomFlowTest, GoingToTheLobbyAfterTheSummaryReachesTheMainMenuAndTheDevicePlaysAgain) {
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2});
  // Both devices finish the round, while only device 0 leaves afterwards.
  for (int i = 0; i < 2; ++i) On(i, [] { zt_MatchTimeManager::Instance()->FinishRound(); });
  ASSERT_TRUE(sim.RunUntil([&] { return Find<zt_GameFinish>(0)->contentShown; }, 15.0));
  On(0, [] { zt_GameFinish::Instance()->GoToLobby(); });
  ASSERT_TRUE(sim.RunUntil([&] { return InMainMenu(0); }, 2.0));
  EXPECT_FALSE(client(0).InRoom());
  // Leaving gives up the room but not the connection, which the CreateRoom below needs.
  EXPECT_TRUE(client(0).IsConnectedAndReady());
  EXPECT_TRUE(client(1).InRoom()) << "the other player stays in the finished match";

  // From the menu a new room takes the device into its map, the way it came the first time.
  ASSERT_TRUE(On(0, [&] {
    // The map named in the room's properties is the scene expected below.
    return menu(0)->CreateRoom("second", platform::net::RoomOptions{.maxPlayers = 8, .customProperties = MatchRoom("FFA", 120, 5, RoundStyle::OneMacht, "Outpost")});
  }));
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(0); }, 5.0));
  EXPECT_EQ(device(0).sceneName(), "Outpost");
  EXPECT_EQ(client(0).CurrentRoom().Name(), "second");
}

TEST_F(RoomFlowTest, LeavingTheRoomAnyWayGoesToTheMainMenuOnce) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  int loads = 0;
  // Registered after StartMatch, so loads from before the leave are not counted; loads of a map
  // add 0.
  device(0).OnSceneLoaded([&](const std::string& name) { loads += name == "MainMenu"; });
  client(0).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return InMainMenu(0); }, 2.0));
  // RunUntil stops at the first moment the menu stands, so a second load would show only in this
  // extra time.
  sim.RunFor(1.0);
  EXPECT_EQ(loads, 1);
  // A room joined from the menu by name.
  AddPlayer("host");
  // This client creates its room directly, without a menu, and still ends up in the map.
  client(1).CreateRoom("other", platform::net::RoomOptions{.maxPlayers = 8, .customProperties = MatchRoom("TDM", 300, 50, RoundStyle::OneMacht)});
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(1); }, 5.0));
  ASSERT_TRUE(On(0, [&] { return menu(0)->JoinRoom("other"); }));
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(0); }, 5.0));
  EXPECT_EQ(client(0).CurrentRoom().Name(), "other");
}

TEST_F(RoomFlowTest, ALostConnectionIsMadeAgainFromTheMainMenu) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  // The service cuts the connection here, unlike Disconnect further down, and the menu answers the
  // two differently.
  sim.service().DropClient(client(0).Id());
  ASSERT_TRUE(sim.RunUntil([&] { return InMainMenu(0); }, 2.0));
  ASSERT_TRUE(sim.RunUntil([&] { return client(0).IsConnectedAndReady(); }, 2.0));
  EXPECT_EQ(menu(0)->reconnectAttempts, 1);
  EXPECT_EQ(client(0).Nickname(), "p0");
  EXPECT_FALSE(client(0).IsQueuePaused()) << "the queue paused when the connection went flows again";
}

TEST_F(RoomFlowTest, AConnectionLostAgainWhileInTheMenuIsMadeAgainOnTheNextTry) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  sim.service().DropClient(client(0).Id());
  ASSERT_TRUE(sim.RunUntil([&] { return InMainMenu(0) && client(0).IsConnectedAndReady(); }, 3.0));
  sim.service().DropClient(client(0).Id());
  // Half a second in, the client is still offline: the second try waits for its turn.
  sim.RunFor(0.5);
  EXPECT_FALSE(client(0).IsConnected());
  EXPECT_TRUE(InMainMenu(0)) << "already there";
  ASSERT_TRUE(sim.RunUntil([&] { return client(0).IsConnectedAndReady(); }, zt_MainMenu::kReconnectSeconds + 1.0));
  // The count goes on from the first loss: one attempt for each drop.
  EXPECT_EQ(menu(0)->reconnectAttempts, 2);
}

TEST_F(RoomFlowTest, AConnectionTheDeviceClosedItselfStaysClosed) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  client(0).Disconnect();
  ASSERT_TRUE(sim.RunUntil([&] { return InMainMenu(0); }, 2.0));
  // Longer than a whole reconnect interval, so a scheduled try would have raised the count by now.
  sim.RunFor(zt_MainMenu::kReconnectSeconds + 1.0);
  EXPECT_FALSE(client(0).IsConnected());
  EXPECT_EQ(menu(0)->reconnectAttempts, 0);
}

}  // namespace
}  // namespace assembly_test
