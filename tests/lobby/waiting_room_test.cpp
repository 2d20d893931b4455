// The waiting room: ready marks, teams, the master's start and settings, chat, and who may say what.
#include <gtest/gtest.h>

#include "lobby/lobby_messages.h"
#include "match/extensions_properties.h"
#include "match/properties_keys.h"
#include "tests/lobby/lobby_fixture.h"

namespace lobby_test {
namespace {

using platform::net::Table;
using platform::net::Value;

// Devices are numbered from 0 by the tests, while the room gives each player its own actor number.
// Events and player lists use the latter, so tests go through Actor(i) instead of passing the
// device number.
class WaitingRoomTest : public LobbyFixture {
 protected:
  // Device 0 creates "Room" in `mode`; devices 1.. join it from the list; all wait in the room.
  void Gather(int players, const std::string& mode = "TDM") {
    for (int i = 0; i < players; ++i) AddPlayer("p" + std::to_string(i));
    // The mode is chosen before Create so that the room starts with it. Device 0 is alone when it
    // creates the room, which makes it the master in every test that calls Gather.
    SelectMode(0, mode);
    Create(0, "Room");
    ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
    // Each player is seen in the waiting room before the next one joins, so players enter in the
    // order of their device numbers.
    for (int i = 1; i < players; ++i) {
      JoinListed(i, "Room");
      ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(i); }, 5.0));
    }
    sim.RunFor(0.5);
  }
  // Steps forward through the lobby's modes until the wanted one is selected. The loop takes at
  // most as many steps as there are modes, so a name that is not in the list ends at the ASSERT
  // below instead of looping forever. Only this device's selection changes; the room learns of it
  // through Create or ConfirmRoomSettings.
  void SelectMode(int i, const std::string& mode) {
    On(i, [&] {
      for (std::size_t n = 0; n < lobby(i).GameModes.size() && ToString(lobby(i).GetSelectedGameMode()->gameMode) != mode; ++n)
        screen(i).ChangeGameMode(true);
    });
    ASSERT_EQ(ToString(lobby(i).GetSelectedGameMode()->gameMode), mode);
  }
  // The answer is the team as the viewer's own client knows it, so a change made on another device
  // shows only after it has travelled.
  Team TeamOf(int viewer, int actor) { return zt_Extensions::GetPlayerTeam(client(viewer).GetPlayer(actor)); }
  int Actor(int i) { return client(i).LocalActorNumber(); }
};

TEST_F(WaitingRoomTest, ReadyMarksReachEveryoneAndANewcomerSeesEarlierOnes) {
  Gather(2);
  On(1, [&] { waitingScreen(1).SetLocalReady(); });
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(waiting(i).IsReady(Actor(1))) << i;
  EXPECT_EQ(waitingScreen(1).readyButtonText, "CANCEL");
  ASSERT_NE(waitingScreen(0).Row(Actor(1)), nullptr);
  EXPECT_TRUE(waitingScreen(0).Row(Actor(1))->ReadyUI);

  AddPlayer("late");
  JoinListed(2, "Room");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(2); }, 5.0));
  sim.RunFor(0.5);
  EXPECT_TRUE(waiting(2).IsReady(Actor(1))) << "the master's 103 told the newcomer";

  // Twice is not ready again, everywhere.
  On(1, [&] { waitingScreen(1).SetLocalReady(); });
  // SetLocalReady is a toggle: the first call set the mark and this second one takes it back. The
  // loop now covers three devices, the newcomer included.
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(waiting(i).IsReady(Actor(1))) << i;
  EXPECT_EQ(waitingScreen(1).readyButtonText, "READY");
}

TEST_F(WaitingRoomTest, AReadyMarkCountsForItsStampedSenderWhateverThePayloadSays) {
  Gather(3);
  // Player 2 claims to speak for player 1.
  client(2).RaiseEvent(PropertiesKeys::WaitingPlayerReadyEvent, Value(Table{{"WaitingState", Value(1)}, {"playerID", Value(Actor(1))}}),
                       {.receivers = platform::net::ReceiverGroup::All, .reliable = true});
  // The event went to all receivers, the sender included, so each of the three devices must mark
  // player 2 and leave player 1 unmarked.
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(waiting(i).IsReady(Actor(1))) << i;
    EXPECT_TRUE(waiting(i).IsReady(Actor(2))) << i;
  }
}

TEST_F(WaitingRoomTest, OnlyTheMasterMaySendTheReadyListAndOnlyWellFormed) {
  Gather(3);
  // The forged list is well formed and names real players, so only the identity of its sender can
  // be the reason to ignore it.
  const std::string forged = std::to_string(Actor(0)) + "," + std::to_string(Actor(1));
  client(2).RaiseEvent(PropertiesKeys::WaitingInitialSyncEvent, Value(Table{{"playerID", Value(forged)}}),
                       {.receivers = platform::net::ReceiverGroup::All, .reliable = true});
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(waiting(i).readyPlayers.empty()) << i;
  // Each string breaks the format in its own way: an empty entry, a letter, a minus sign, a space,
  // or a number larger than a 32-bit int can hold. One bad entry refuses the whole list, so "1,x"
  // does not yield player 1.
  for (const std::string bad : {"1,,2", ",", "1,x", "-1", "1, 2", "99999999999"}) EXPECT_FALSE(ParseReadyList(bad)) << bad;
  EXPECT_EQ(ParseReadyList(""), std::vector<int>{});
  EXPECT_EQ(ParseReadyList("3,12"), (std::vector<int>{3, 12}));
}

TEST_F(WaitingRoomTest, TheMasterLeavesAndTheNewMasterCanStart) {
  Gather(3);
  EXPECT_TRUE(waitingScreen(0).startButtonShown);
  EXPECT_FALSE(waitingScreen(1).startButtonShown);
  // With false, LeaveRoom only opens the confirmation. The call with true below is the one that
  // leaves.
  On(0, [&] { waitingScreen(0).LeaveRoom(false); });
  EXPECT_TRUE(waitingScreen(0).leaveConfirmShown);
  On(0, [&] { waitingScreen(0).LeaveRoom(true); });
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(0); }, 5.0));
  EXPECT_FALSE(waitingScreen(0).shown);
  // The room picks its new master only after device 0 has gone, so the start button is checked
  // after this wait and a short run that lets the screen follow.
  ASSERT_TRUE(sim.RunUntil([&] { return client(1).IsMasterClient(); }, 2.0));
  sim.RunFor(0.2);
  EXPECT_TRUE(waitingScreen(1).startButtonShown);
  EXPECT_TRUE(waitingScreen(1).startButtonUsable);
  // A non-master's start does nothing.
  On(2, [&] { waiting(2).StartGame(); });
  // StartGame was called on the room directly, past the button, so this covers the method's own
  // check on the master and not just a hidden button.
  sim.RunFor(3.0);
  EXPECT_FALSE(InMap(2));
  On(1, [&] { waitingScreen(1).MasterStartTheGame(); });
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(1) && InMap(2); }, 6.0));
}

TEST_F(WaitingRoomTest, AStartWrittenByANonMasterIsIgnored) {
  Gather(2);
  // This writes the start mark straight into the room's properties, past the screen and StartGame.
  // The devices must judge who wrote it, so even the real master stays in the waiting room.
  client(1).SetRoomProperties(Table{{PropertiesKeys::WaitingState, Value(1)}});
  sim.RunFor(3.0);
  EXPECT_FALSE(InMap(0));
  EXPECT_FALSE(InMap(1));
  EXPECT_TRUE(InWaitingRoom(0));
}

TEST_F(WaitingRoomTest, SwitchingTheRoomFromFreeForAllToTeamsPutsEveryoneInATeam) {
  Gather(3, "FFA");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TeamOf(0, Actor(i)), Team::All) << i;
  // SelectMode changes only the master's own selection. The room and the teams follow when
  // ConfirmRoomSettings runs.
  SelectMode(0, "TDM");
  On(0, [&] { zt_WaitingRoomPro::Instance()->ConfirmRoomSettings(); });
  sim.RunFor(1.0);
  int team1 = 0;
  int team2 = 0;
  for (int i = 0; i < 3; ++i) {
    const Team t = TeamOf(0, Actor(i));
    EXPECT_TRUE(t == Team::Team1 || t == Team::Team2) << i << ": " << ToString(t);
    // The comparison adds 1 when true and 0 when false, so the two sums count the members of each
    // team.
    team1 += t == Team::Team1;
    team2 += t == Team::Team2;
  }
  EXPECT_EQ(team1 + team2, 3);
  // And back: everyone in All again.
  SelectMode(0, "FFA");
  On(0, [&] { zt_WaitingRoomPro::Instance()->ConfirmRoomSettings(); });
  sim.RunFor(1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TeamOf(0, Actor(i)), Team::All) << i;
}

TEST_F(WaitingRoomTest, ConfirmedSettingsKeepTheShownMapNameAndTheTeamRuleInStep) {
  Gather(2);
  On(0, [&] {
    screen(0).ChangeMap(true);  // Outpost
    screen(0).ChangeAutoTeamSelection(true);
    zt_WaitingRoomPro::Instance()->ConfirmRoomSettings();
  });
  sim.RunFor(0.5);
  // The properties are read on device 1, which shows that the master's changes travelled and were
  // not just kept in its own lobby.
  const auto& props = client(1).CurrentRoom().CustomProperties();
  // The map is stored under two keys, and both must name the new one. If only the first changed,
  // players would be shown one map and sent to another.
  EXPECT_EQ(props.Get(PropertiesKeys::SceneNameKey), Value("Outpost"));
  EXPECT_EQ(props.Get(PropertiesKeys::CustomSceneName), Value("Outpost"));
  EXPECT_EQ(props.Get(PropertiesKeys::TeamSelectionKey), Value(true));
  EXPECT_EQ(waitingScreen(1).MapNameText, "OUTPOST");
  // Only the master may change them.
  On(1, [&] {
    screen(1).ChangeMap(true);
    zt_WaitingRoomPro::Instance()->ConfirmRoomSettings();
  });
  // Device 1 may change the selection on its own screen, but its confirmation must leave the room
  // at Outpost.
  sim.RunFor(0.5);
  EXPECT_EQ(client(0).CurrentRoom().CustomProperties().Get(PropertiesKeys::SceneNameKey), Value("Outpost"));
}

TEST_F(WaitingRoomTest, APlayerJoiningAfterTheStartGoesStraightToTheMap) {
  Gather(2);
  On(0, [&] { waitingScreen(0).MasterStartTheGame(); });
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(0) && InMap(1); }, 6.0));
  AddPlayer("late");
  JoinListed(2, "Room");
  // The flag is set inside the condition that RunUntil keeps checking, so even a short visit to
  // the waiting room is remembered. A check after the run would only see the map.
  bool sawWaitingRoom = false;
  ASSERT_TRUE(sim.RunUntil([&] {
    sawWaitingRoom = sawWaitingRoom || InWaitingRoom(2);
    return InMap(2);
  }, 5.0));
  EXPECT_FALSE(sawWaitingRoom);
}

TEST_F(WaitingRoomTest, ChatShowsTheStampedSenderWithMarkupDefusedAndALengthCap) {
  Gather(2);
  std::string line = "<color=red>hi</color>\nfake: line";
  On(1, [&] { zt_WaitingRoomChat::Instance()->SendMessage(line); });
  // SendMessage takes the caller's string by reference and empties it, which is why the text sits
  // in a named variable.
  EXPECT_TRUE(line.empty()) << "the field is cleared";
  sim.RunFor(0.5);
  const auto* chat = On(0, [] { return zt_WaitingRoomChat::Instance(); });
  ASSERT_EQ(chat->lines.size(), 1u);
  const std::string& shown = chat->lines[0];
  // rfind with position 0 can match only at the start of the string, so this is a prefix test.
  EXPECT_EQ(shown.rfind("<color=#", 0), 0u) << "the name part keeps its team colour: " << shown;
  EXPECT_NE(shown.find("p1</color>: "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("<color=red>"), std::string::npos) << shown;
  // A line break let through would put "fake: line" on a row of its own, where it would look like
  // another player's message.
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;

  // A payload naming someone else and one over the cap.
  client(1).RaiseEvent(PropertiesKeys::ChatEvent, Value(Table{{"chat", Value("I am p0")}, {"player", Value("p0")}}),
                       {.receivers = platform::net::ReceiverGroup::All});
  client(1).RaiseEvent(PropertiesKeys::ChatEvent, Value(Table{{"chat", Value(std::string(zt_WaitingChatEvent::kMaxChatLength + 1, 'a'))}}),
                       {.receivers = platform::net::ReceiverGroup::All});
  sim.RunFor(0.5);
  // Two events were sent and only one line was added: the text one character over the cap is
  // dropped whole, not shortened. The line that arrived carries p1, the sender, although its
  // payload says p0.
  ASSERT_EQ(chat->lines.size(), 2u);
  EXPECT_NE(chat->lines[1].find("p1</color>: I am p0"), std::string::npos) << chat->lines[1];

  // The cap falls inside a two-byte character: the character goes whole.
  std::string accented = std::string(zt_WaitingChatEvent::kMaxChatLength - 1, 'a') + "\xC3\xA9";
  // The cap counts bytes. The text is the cap minus 1 letters plus a two-byte character, one byte
  // too long, and a cut exactly at the cap would leave half a character. SendMessage shortens the
  // text before sending, unlike the raw events above.
  On(1, [&] { zt_WaitingRoomChat::Instance()->SendMessage(accented); });
  sim.RunFor(0.5);
  ASSERT_EQ(chat->lines.size(), 3u);
  const std::string tail = "</color>: " + std::string(zt_WaitingChatEvent::kMaxChatLength - 1, 'a');
  EXPECT_TRUE(chat->lines[2].ends_with(tail)) << chat->lines[2];
}

TEST_F(WaitingRoomTest, AKickFromANonMasterIsIgnoredAndTheMastersKickNamesItsTarget) {
  Gather(3);
  client(2).RaiseEvent(PropertiesKeys::KickPlayerEvent, Value(Table{{"target", Value(Actor(1))}}),
                       {.targetActors = {Actor(1)}, .reliable = true});
  // The event was addressed to player 1 alone and named the right target, so the sender not being
  // the master is the only reason left to ignore it.
  sim.RunFor(1.0);
  EXPECT_TRUE(client(1).InRoom());
  // The master's kick, sent to everyone, removes only the one it names.
  client(0).RaiseEvent(PropertiesKeys::KickPlayerEvent, Value(Table{{"target", Value(Actor(1))}}),
                       {.receivers = platform::net::ReceiverGroup::All, .reliable = true});
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(1); }, 5.0));
  EXPECT_TRUE(client(2).InRoom());
  EXPECT_TRUE(screen(1).IsPopUpShown("kicked"));
  // The kick was stored under this key to survive the return to the lobby, and showing the pop-up
  // set it back to 0. Otherwise the next lobby start would tell it again.
  EXPECT_EQ(device(1).prefs().GetInt(PropertiesKeys::KickKey), 0) << "shown once";
}

}  // namespace
}  // namespace lobby_test
