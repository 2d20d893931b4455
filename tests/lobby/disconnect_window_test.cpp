// The lobby's disconnect window: a lost or refused connection shows why, in the game's own words; the
// lobby's own disconnects (a region change, signing out) show nothing.
#include <gtest/gtest.h>

#include "tests/lobby/lobby_fixture.h"

namespace lobby_test {
namespace {

class DisconnectWindowTest : public LobbyFixture {};

TEST_F(DisconnectWindowTest, ALostConnectionShowsTheWindowWithItsCauseUntilTheServiceIsReachedAgain) {
  AddPlayer("p");
  AddPlayer("q");
  EXPECT_FALSE(screen(0).disconnectWindowShown);
  sim.service().DropClient(client(0).Id());
  sim.RunFor(0.5);
  EXPECT_TRUE(screen(0).disconnectWindowShown);
  EXPECT_EQ(screen(0).disconnectText, "<size=25><b>OPPS!</b></size>\nCOULD NOT CONNECT TO THE SERVER.\nCAUSE: ConnectionLost");
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "Failed to connect to server, cause: ConnectionLost"));
  EXPECT_FALSE(screen(0).fadedToBlack) << "the black screen lifts so that the window can be read";
  EXPECT_FALSE(screen(1).disconnectWindowShown) << "only the device that lost its link";

  On(0, [&] { lobby(0).GoToMainMenu(); });
  ASSERT_TRUE(sim.RunUntil([&] { return client(0).InLobby(); }, 5.0));
  EXPECT_FALSE(screen(0).disconnectWindowShown);
}

TEST_F(DisconnectWindowTest, TheLobbysOwnDisconnectsShowNoWindow) {
  AddPlayer("p");
  On(0, [&] { screen(0).SignOut(); });
  sim.RunFor(0.5);
  EXPECT_FALSE(client(0).IsConnected());
  EXPECT_FALSE(screen(0).disconnectWindowShown);
  EXPECT_TRUE(screen(0).disconnectText.empty());
}

}  // namespace
}  // namespace lobby_test
