// Inside the match: kick votes, the idle and ping kicks, the room menu's leave, and the statistics
// saved exactly once on every way back to the lobby.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <tuple>

#include "lobby/lobby_messages.h"
#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/game_texts.h"
#include "match/follow_camera.h"
#include "match/game_finish.h"
#include "match/match_statistics.h"
#include "match/match_time_manager.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/ui_references.h"
#include "movement/in_match_options.h"
#include "movement/scoreboard.h"
#include "movement/view_look.h"
#include "movement/touch_helper.h"
#include "platform/input/input.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"
#include "tests/lobby/lobby_fixture.h"

namespace lobby_test {
namespace {

// The account as the match sees it, counting what reaches it.
class CountingAccount final : public zt_IAccountLink {
 public:
  bool isSignedIn() const override { return true; }
  // Keeps the count and the latest values apart, since tests check both that a save came exactly
  // once and that it held the right numbers.
  void SaveData(int score, int kills, int deaths) override {
    ++saves;
    lastKills = kills;
    lastDeaths = deaths;
    lastScore = score;
  }
  void RecordTime() override {}
  void StopAndSaveTime() override { ++timeSaves; }
  void SaveNewCoins(int) override {}
  void SetClanScore(int) override {}
  int TotalScore() const override { return 0; }
  // Tests hold this true to stand for a save still under way, which delays the way back to the
  // lobby.
  bool isRunningRequest() const override { return running; }
  std::optional<std::string> ClanName() const override { return std::nullopt; }
  int saves = 0;
  int timeSaves = 0;
  // The last values start at -1, which no real count gives, so a save of zero kills can be told
  // from no save.
  int lastKills = -1;
  int lastDeaths = -1;
  int lastScore = -1;
  bool running = false;
};

// Device, client, screen and account share one index. Device 0 creates the room and is its master,
// which the tests on votes and kicks rely on.
class InMatchTest : public LobbyFixture {
 protected:
  // `players` devices gather in a TDM room through the lobby and the master starts.
  void StartMatch(int players, const LobbyOptions& options = {}) {
    for (int i = 0; i < players; ++i) {
      AddPlayer("p" + std::to_string(i), options);
      // The account is bound before the player enters any room, so the match finds it from the
      // start. The fixture shares ownership and can read the counts after the player has left.
      auto account = std::make_shared<CountingAccount>();
      accounts.push_back(account);
      device(i).Bind<zt_IAccountLink>(account);
    }
    Create(0, "Room");
    ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
    // Players join one after the other, each awaited in the waiting room, so the master starts
    // only when everyone is there.
    for (int i = 1; i < players; ++i) {
      JoinListed(i, "Room");
      ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(i); }, 5.0));
    }
    On(0, [&] { waitingScreen(0).MasterStartTheGame(); });
    // Loading the map takes each device its own time; the match counts as started only when the
    // last one is in it.
    ASSERT_TRUE(sim.RunUntil([&] {
      for (int i = 0; i < players; ++i)
        if (!InMap(i)) return false;
      return true;
    }, 8.0));
    sim.RunFor(0.5);
  }
  // Each device has its own instance of the vote, so it must be fetched in that device's context;
  // a plain Instance() would answer for whichever device is current.
  zt_KickVotation& vote(int i) { return *On(i, [] { return zt_KickVotation::Instance(); }); }
  zt_KickVotationUI& voteWindow(int i) { return *On(i, [] { return zt_KickVotation::Instance()->GetComponent<zt_KickVotationUI>(); }); }
  // Messages and rows name players by actor number, which is not the device index.
  int Actor(int i) { return client(i).LocalActorNumber(); }
  void Request(int requester, int target) {
    // The number is taken from the target's own client, but the player object is then looked up in
    // the requester's client, which is the one that sends the request.
    const int actor = Actor(target);
    On(requester, [&] { vote(requester).RequestKick(client(requester).GetPlayer(actor)); });
    sim.RunFor(0.3);
  }
  // Sets kills and score together at 50 points a kill, so 3 kills give the 150 points that the
  // saved score is checked against.
  void PostKills(int i, int kills) {
    On(i, [&] {
      auto& c = platform::NetworkBridge::Current().client();
      zt_Extensions::PostKill(c.LocalPlayer(), kills);
      zt_Extensions::PostScore(c.LocalPlayer(), 50 * kills);
    });
    sim.RunFor(0.3);
  }

  std::vector<std::shared_ptr<CountingAccount>> accounts;
};

// The target does not vote, so three players make two voters. More than half of two is both of
// them: one yes leaves the vote open and the second ends it.
TEST_F(InMatchTest, TwoYesVotesOutOfThreeKickTheTarget) {
  StartMatch(3);
  Request(0, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(vote(i).IsOpen) << i;
    EXPECT_EQ(vote(i).TargetPlayer, Actor(2));
    EXPECT_EQ(vote(i).AllVoters, 2);
  }
  EXPECT_FALSE(voteWindow(2).KeyInfoUI) << "the target sees no key hint";
  EXPECT_TRUE(voteWindow(1).KeyInfoUI);
  EXPECT_EQ(voteWindow(1).VotingText, "KICK 'p2'?");
  // The target cannot vote.
  On(2, [&] { vote(2).SendVote(false); });
  // The yes key pressed twice sends one vote.
  platform::Input::Of(device(1)).PressKey(platform::KeyCode::F1);
  sim.Step();
  platform::Input::Of(device(1)).ReleaseKey(platform::KeyCode::F1);
  sim.Step();
  platform::Input::Of(device(1)).PressKey(platform::KeyCode::F1);
  sim.RunFor(0.3);
  EXPECT_EQ(vote(0).YesCount, 1);
  // The count stays at zero although the target sent a no, since the target's vote is dropped.
  EXPECT_EQ(vote(0).NoCount, 0);
  EXPECT_TRUE(vote(0).IsOpen);
  On(0, [&] { vote(0).SendVote(true); });
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(2); }, 6.0));
  EXPECT_TRUE(screen(2).IsPopUpShown("kicked"));
  // The kicked player is back in the lobby before the others are checked; this gives the result
  // time to reach their windows.
  sim.RunFor(0.3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(vote(i).IsOpen) << i;
    EXPECT_EQ(voteWindow(i).VotingText, "p2 HAS BEEN KICKED!") << i;
  }
  EXPECT_EQ(accounts[2]->saves, 1) << "the kicked player's statistics are saved";
  EXPECT_EQ(accounts[2]->timeSaves, 1);
}

// With two players only one could vote, so the request opens nothing on either device.
TEST_F(InMatchTest, AVoteNeedsThreePlayersAndNoneAgainstOneself) {
  StartMatch(2);
  Request(0, 1);
  EXPECT_FALSE(vote(0).IsOpen);
  EXPECT_FALSE(vote(1).IsOpen);
}

// Four players are needed: once the target has gone three remain, just enough for the second vote.
TEST_F(InMatchTest, TheTargetLeavingMidVoteClosesItAndANewVoteCanStart) {
  StartMatch(4);
  Request(0, 3);
  On(0, [&] { vote(0).SendVote(true); });
  sim.RunFor(0.3);
  EXPECT_EQ(vote(1).YesCount, 1);
  // The target leaves by its own client and not through a kick, so the vote has to notice the
  // departure itself.
  client(3).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(3); }, 6.0));
  sim.RunFor(0.3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(vote(i).IsOpen) << i;
  // A yes that was on its way for the closed vote changes nothing.
  const int yesBefore = vote(0).YesCount;
  // Sends the vote straight to the view as a network message, going around SendVote, as a message
  // does that was sent before the vote closed. The receivers have to refuse it.
  client(1).Rpc(On(1, [&] { return vote(1).networkView()->viewId(); }), "RPCReceiveVote", platform::net::RpcTarget::All,
                platform::net::EncodeArgs(zt_ReceiveVoteMessage{true, Actor(0)}));
  sim.RunFor(0.3);
  EXPECT_FALSE(vote(0).IsOpen);
  EXPECT_EQ(vote(0).YesCount, yesBefore);
  EXPECT_TRUE(client(0).InRoom()) << "the closed vote's late yes kicks nobody";
  // The new vote must start clean on every device, with the new target and nothing left over from
  // the closed one.
  Request(1, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(vote(i).IsOpen) << i;
    EXPECT_EQ(vote(i).TargetPlayer, Actor(2)) << i;
  }
  EXPECT_TRUE(client(2).InRoom());
}

// Five players make four voters, and a decision needs more than half of those still present. Two
// yes of four is only half; when one of the two leaves, one yes of three remains, and the vote
// stays open until its time runs out.
TEST_F(InMatchTest, VotersWhoLeaveAreRecountedAndAVoteTimesOut) {
  StartMatch(5);
  Request(0, 4);
  EXPECT_EQ(vote(0).AllVoters, 4);
  On(1, [&] { vote(1).SendVote(true); });
  On(2, [&] { vote(2).SendVote(true); });
  sim.RunFor(0.3);
  EXPECT_TRUE(vote(0).IsOpen) << "two of four is not more than half";
  // A voter who said yes leaves: three voters remain, and one yes is not more than half of them.
  client(2).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(2); }, 6.0));
  sim.RunFor(0.3);
  // Both numbers must fall together. If only the voters were recounted, two yes of three would
  // count as a majority and kick the target.
  EXPECT_EQ(vote(0).AllVoters, 3);
  EXPECT_EQ(vote(0).YesCount, 1);
  EXPECT_TRUE(vote(0).IsOpen);
  // The vote has already been open for a while, so a full time limit from here is certainly past
  // its end.
  sim.RunFor(zt_KickVotation::kVoteSeconds);
  EXPECT_FALSE(vote(0).IsOpen) << "an undecided vote ends at its time limit";
  EXPECT_FALSE(vote(1).IsOpen);
  EXPECT_TRUE(client(4).InRoom());
}

TEST_F(InMatchTest, AVotesEndFromANonMasterIsRefused) {
  StartMatch(3);
  Request(0, 2);
  // Device 1 is not the master, and its message goes to all devices. Each receiver has to judge
  // the sender itself, so the vote must stay open on all three.
  client(1).Rpc(On(1, [&] { return vote(1).networkView()->viewId(); }), "EndVotation", platform::net::RpcTarget::All,
                platform::net::EncodeArgs(zt_EndVotationMessage{false, Actor(2)}));
  sim.RunFor(0.3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(vote(i).IsOpen) << i;
}

// Leaving takes two steps, the question and the confirmation. The save happens at the
// confirmation, and the scene changes only after the account has finished.
TEST_F(InMatchTest, LeavingMidMatchSavesTheStatisticsOnceAndReturnsToTheLobby) {
  StartMatch(2);
  PostKills(1, 3);
  // With false this only opens the confirmation and leaves nothing; the same call with true does
  // the leaving.
  On(1, [&] { zt_UIReferences::Instance()->LeftRoom(false); });
  EXPECT_TRUE(On(1, [] { return zt_UIReferences::Instance()->leaveConfirmShown; }));
  // Must be set before the leave is confirmed, or the fade could finish without finding anything
  // to wait for.
  accounts[1]->running = true;  // the save is still on its way
  On(1, [&] { zt_UIReferences::Instance()->LeftRoom(true); });
  // The save is checked with no time run in between, so it happens within the call and does not
  // wait for the fade.
  EXPECT_EQ(accounts[1]->saves, 1);
  EXPECT_EQ(accounts[1]->lastKills, 3);
  EXPECT_EQ(accounts[1]->lastScore, 150);
  sim.RunFor(2.0);
  EXPECT_NE(device(1).sceneName(), "MainMenu") << "the fade waits for the account";
  accounts[1]->running = false;
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(1); }, 5.0));
  // Another second in the lobby would bring out a second save made on arrival.
  sim.RunFor(1.0);
  EXPECT_EQ(accounts[1]->saves, 1);
  EXPECT_EQ(accounts[1]->timeSaves, 1);
  EXPECT_EQ(accounts[0]->saves, 0) << "the one who stays saves nothing yet";
}

// Covers both ways out of the summary: device 0 leaves through the menu and device 1 through the
// summary's own button. The summary has already saved by the time its content shows, so neither
// may save again.
TEST_F(InMatchTest, LeavingAfterTheSummarySavedTheMatchSavesNothingMore) {
  StartMatch(2);
  PostKills(0, 1);
  // The round is finished on each device, since each runs its own match time.
  for (int i = 0; i < 2; ++i) On(i, [] { zt_MatchTimeManager::Instance()->FinishRound(); });
  ASSERT_TRUE(sim.RunUntil([&] { return On(0, [] { return zt_GameFinish::Instance()->contentShown; }); }, 20.0));
  EXPECT_EQ(accounts[0]->saves, 1);
  On(0, [&] { zt_UIReferences::Instance()->LeftRoom(true); });
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(0); }, 5.0));
  EXPECT_EQ(accounts[0]->saves, 1);
  EXPECT_EQ(accounts[0]->timeSaves, 1);
  // The summary's own way back saves nothing more either.
  ASSERT_TRUE(sim.RunUntil([&] { return On(1, [] { return zt_GameFinish::Instance()->contentShown; }); }, 20.0));
  On(1, [] { zt_GameFinish::Instance()->GoToLobby(); });
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(1); }, 5.0));
  EXPECT_EQ(accounts[1]->saves, 1);
}

// The account here never finishes. The way back must still open after kAccountWaitSeconds, with
// three seconds allowed for the fade and the loading of the scene.
TEST_F(InMatchTest, TheFadeGivesUpWaitingForTheAccountAfterItsLimit) {
  StartMatch(1);
  accounts[0]->running = true;
  On(0, [&] { zt_RoomMenu::Instance()->LeftOfRoom(); });
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(0); }, zt_UIReferences::kAccountWaitSeconds + 3.0));
  EXPECT_EQ(accounts[0]->saves, 1);
}

TEST_F(InMatchTest, ALostConnectionSavesTheStatisticsOnce) {
  StartMatch(2);
  PostKills(1, 2);
  // The link is cut from the service's side, so the player never asks to leave and the save must
  // come from the disconnection itself.
  sim.service().DropClient(client(1).Id());
  sim.RunFor(1.0);
  EXPECT_EQ(accounts[1]->saves, 1);
  EXPECT_EQ(accounts[1]->lastKills, 2);
  // The first second has shown the save; five more make sure that what follows the disconnection
  // does not repeat it.
  sim.RunFor(5.0);
  EXPECT_EQ(accounts[1]->saves, 1);
}

TEST_F(InMatchTest, TheIdleKickCountsTouchesAsActivity) {
  // The tweak sets the limit to 20 seconds. The warning is awaited for 15 and the kick for 15
  // more, so the two waits together reach past the limit.
  StartMatch(2, {.tweak = [](zt_GameData& d) {
    d.DetectAFK = true;
    d.AFKTimeLimit = 20.0f;
  }});
  auto* afk = On(1, [&] { return device(1).scene().FindObjectOfType<zt_AFK>(true); });
  ASSERT_NE(afk, nullptr);
  // Player 1 keeps a finger on the screen, as a phone player does; player 0 does nothing.
  platform::Input::Of(device(1)).BeginTouch(0, {100.0f, 100.0f});
  ASSERT_TRUE(sim.RunUntil([&] { return On(0, [&] { return device(0).scene().FindObjectOfType<zt_AFK>(true)->AFKTextShown; }); }, 15.0));
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(0); }, 15.0));
  EXPECT_TRUE(screen(0).IsPopUpShown("afk kick"));
  EXPECT_EQ(accounts[0]->saves, 1);
  EXPECT_TRUE(client(1).InRoom());
  EXPECT_FALSE(afk->Leaving);
}

// A latency of 0.1 seconds puts the ping over the room's limit and 0.01 brings it back under. The
// first half shows a countdown cancelled, the second one that runs out.
TEST_F(InMatchTest, APingOverTheLimitForElevenSecondsKicksAndARecoveryCancels) {
  StartMatch(2);  // the room's limit: 100 ms
  auto* kick = On(1, [&] { return device(1).scene().FindObjectOfType<zt_PingKick>(true); });
  ASSERT_NE(kick, nullptr);
  EXPECT_EQ(kick->MaxRoomPing, 100);
  sim.service().SetWeather(client(1).Id(), platform::net::LinkWeather{.latency = 0.1});
  // Waits for the warning and the running countdown together, so that the recovery that follows
  // has something to cancel.
  ASSERT_TRUE(sim.RunUntil([&] { return kick->PingUI && kick->startKickingByPing; }, 12.0));
  sim.service().SetWeather(client(1).Id(), platform::net::LinkWeather{.latency = 0.01});
  ASSERT_TRUE(sim.RunUntil([&] { return !kick->PingUI; }, 12.0));
  EXPECT_FALSE(kick->startKickingByPing);
  // Longer than the eleven seconds of the countdown, so one that was only hidden and not cancelled
  // would kick the player here.
  sim.RunFor(12.0);
  EXPECT_TRUE(client(1).InRoom()) << "the recovered player stays";

  sim.service().SetWeather(client(1).Id(), platform::net::LinkWeather{.latency = 0.1});
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(1); }, 30.0));
  EXPECT_TRUE(screen(1).IsPopUpShown("ping kick"));
  EXPECT_EQ(accounts[1]->saves, 1);
}

TEST_F(InMatchTest, ATeamPickedBeforeTheWaitingRoomsSpawnSpawnsThePlayerOnce) {
  auto parts = zt_DeviceAssembly::Contents::WholeMatch();
  // The whole match has no lobby of its own, and StartMatch goes in through one, so that part is
  // added.
  parts.lobby = true;
  StartMatch(2, {.parts = parts});
  std::vector<int> spawns(2, 0);
  // The handlers are added before the teams are picked, or the first spawn would be missed. `i` is
  // captured by value because the handler runs after the loop variable is gone, while `spawns` is
  // shared by reference.
  for (int i = 0; i < 2; ++i) On(i, [&, i] { zt_EventHandler::onLocalPlayerSpawn().Add([&spawns, i] { ++spawns[static_cast<std::size_t>(i)]; }); });
  // Both pick their team at once, before the waiting room's own spawn is due.
  for (int i = 0; i < 2; ++i) On(i, [&] { zt_RoomMenu::Instance()->JoinTeam(1 + i % 2); });
  // Long enough for the waiting room's own spawn to come due as well; a second spawn would raise
  // the count to 2.
  sim.RunFor(4.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(spawns[static_cast<std::size_t>(i)], 1) << i;
    // Each device's list of the others also holds bots, so only real players are counted. With two
    // devices in the match that must be exactly one, and alive.
    const auto others = On(i, [] { return zt_GameManager::Instance()->OthersActorsInScene; });
    int players = 0;
    for (const auto& a : others) {
      if (!a.isRealPlayer) continue;
      ++players;
      EXPECT_TRUE(a.isAlive) << "device " << i << " takes " << a.Name << " for dead";
    }
    EXPECT_EQ(players, 1) << i;
  }
}

}  // namespace
}  // namespace lobby_test

namespace lobby_test {
namespace {

// The first two suicides leave the player in the room with nothing saved; only the third sends it
// back and saves, once.
TEST_F(InMatchTest, TheThirdSuicideTakesThePlayerBackToTheLobbyWithTheMatchSaved) {
  auto parts = zt_DeviceAssembly::Contents::WholeMatch();
  parts.lobby = true;
  StartMatch(2, {.parts = parts});
  On(1, [&] { zt_RoomMenu::Instance()->JoinTeam(2); });
  for (int n = 1; n <= 3; ++n) {
    // Each round waits for a new spawn, since the command needs a living character to act on.
    ASSERT_TRUE(sim.RunUntil([&] { return On(1, [] { return zt_GameManager::statics().isLocalAlive; }); }, 15.0)) << "spawn " << n;
    sim.RunFor(6.0);  // past the spawn protection
    On(1, [&] { zt_RoomMenu::Instance()->Suicide(); });
    sim.RunFor(0.5);
    if (n < 3) {
      EXPECT_TRUE(client(1).InRoom()) << n;
      EXPECT_EQ(accounts[1]->saves, 0) << n;
    }
  }
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(1); }, 5.0));
  EXPECT_EQ(accounts[1]->saves, 1);
  // The first two deaths are in; the third is still on its way through the damage model when the
  // player leaves with it.
  EXPECT_GE(accounts[1]->lastDeaths, 2);
}

// No team is joined, so there is no character. The command has to end with a line in the log and
// the player still in the room.
TEST_F(InMatchTest, TheSuicideCommandWithoutACharacterOnlyLogs) {
  StartMatch(1);
  On(0, [&] { zt_RoomMenu::Instance()->Suicide(); });
  bool logged = false;
  // rfind with position 0 can match only at the start of the line, so this tests for a prefix and
  // not for the words anywhere.
  for (const auto& line : device(0).log().Lines()) logged = logged || line.text.rfind("This view ", 0) == 0;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(client(0).InRoom());
}

}  // namespace
}  // namespace lobby_test

// The in-match interface's own ways in: the scoreboard's kick button and player pop-up, the
// spectator view, the pause and class keys.
namespace lobby_test {
namespace {

// Enough for the scoreboard and its pop-up. Tests that need a living character use the whole match
// instead.
zt_DeviceAssembly::Contents WithHud() { return {.match = true, .lobby = true, .hud = true}; }
zt_DeviceAssembly::Contents WholeMatchWithLobby() {
  auto parts = zt_DeviceAssembly::Contents::WholeMatch();
  parts.lobby = true;
  return parts;
}

class InMatchInterfaceTest : public InMatchTest {
 protected:
  zt_UIScoreboard& board(int i) { return *On(i, [] { return zt_UIScoreboard::Instance(); }); }
  // Device i's row of device j's player; null while the board has none.
  const zt_PlayerScoreboardUI* RowOf(int i, int j) {
    // The row is found by actor number and bot rows are passed over. The result points into the
    // board's own list, so tests look it up again for each check instead of keeping it.
    const int actor = Actor(j);
    for (const auto& row : board(i).cachePlayerScoreboard())
      if (!row.isBot() && row.ActorNumber == actor) return &row;
    return nullptr;
  }
  // Must come before a test reads through RowOf, which gives null until the board has listed the
  // player. Each viewer has to show each of the players named.
  void WaitForRows(const std::vector<int>& viewers, const std::vector<int>& shown) {
    ASSERT_TRUE(sim.RunUntil([&] {
      for (int i : viewers)
        for (int j : shown)
          if (!RowOf(i, j)) return false;
      return true;
    }, 8.0)) << "the boards never listed every player";
  }
  // The result tells whether the press sent a kick. A missing row is reported as a failure and
  // also gives false, so a test that expects false cannot pass on an absent row.
  bool Kick(int i, int j) {
    const zt_PlayerScoreboardUI* row = RowOf(i, j);
    EXPECT_NE(row, nullptr) << i << " has no row of " << j;
    return row && On(i, [&] { return row->Kick(); });
  }
  zt_UIReferences& ui(int i) { return *On(i, [] { return zt_UIReferences::Instance(); }); }
  zt_RoomMenu& menu(int i) { return *On(i, [] { return zt_RoomMenu::Instance(); }); }
  zt_SpectatorCamera& spectator(int i) {
    return *On(i, [] { return zt_RoomMenu::Instance()->gameObject().GetComponentInChildren<zt_SpectatorCamera>(true); });
  }
  // One step runs with the key down and one after its release, so actions bound to either moment
  // take place before Tap returns.
  void Tap(int i, platform::KeyCode key) {
    platform::Input::Of(device(i)).PressKey(key);
    sim.Step();
    platform::Input::Of(device(i)).ReleaseKey(key);
    sim.Step();
  }
  bool Alive(int i) { return On(i, [] { return zt_GameManager::statics().isLocalAlive; }); }
};

TEST_F(InMatchInterfaceTest, OnlyTheMasterSeesKickButtonsAndNeverOnItsOwnRow) {
  StartMatch(4, {.parts = WithHud()});
  WaitForRows({0, 1, 2, 3}, {0, 1, 2, 3});
  // Of the sixteen cells only three are true: the master's rows for devices 1, 2 and 3.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(RowOf(i, j)->KickButton, i == 0 && j != 0) << "device " << i << ", row of " << j;

  // A non-master's press and the master's press on its own row send nothing.
  EXPECT_FALSE(Kick(1, 2));
  EXPECT_FALSE(Kick(0, 0));
  sim.RunFor(1.0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(client(i).InRoom()) << i;

  EXPECT_TRUE(Kick(0, 3));
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(3); }, 6.0));
  EXPECT_TRUE(screen(3).IsPopUpShown("kicked"));
  EXPECT_EQ(accounts[3]->saves, 1) << "the kicked player's statistics are saved";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(client(i).InRoom()) << "only the named target leaves: " << i;

  // The master leaves: the buttons move to the new master's board at once.
  client(0).LeaveRoom();
  // The board may be refreshing its rows after the departure, so the row is checked for null
  // before its button is read.
  ASSERT_TRUE(sim.RunUntil([&] { return client(1).IsMasterClient() && RowOf(1, 2) && RowOf(1, 2)->KickButton; }, 6.0));
  EXPECT_FALSE(RowOf(1, 1)->KickButton);
  EXPECT_FALSE(RowOf(2, 1)->KickButton);
  EXPECT_FALSE(Kick(2, 1)) << "the old master's rights do not pass to anyone else";
}

TEST_F(InMatchInterfaceTest, WithMasterKicksSwitchedOffThereIsNoButtonAndNoKick) {
  // Device 0 is the master and would otherwise have the button, so the setting alone is what takes
  // the button and the kick away.
  StartMatch(2, {.tweak = [](zt_GameData& d) { d.MasterCanKickPlayers = false; }, .parts = WithHud()});
  WaitForRows({0}, {0, 1});
  EXPECT_FALSE(RowOf(0, 1)->KickButton);
  EXPECT_FALSE(Kick(0, 1));
  sim.RunFor(1.0);
  EXPECT_TRUE(client(1).InRoom());
}

TEST_F(InMatchInterfaceTest, ClickingAnotherPlayersRowOpensThePopUpWhoseVoteButtonStartsAVote) {
  StartMatch(3, {.parts = WithHud()});
  WaitForRows({1}, {0, 1, 2});
  On(1, [&] { RowOf(1, 1)->OnClick(); });
  EXPECT_FALSE(ui(1).scoreboardPopUpShown) << "the local player's own row opens nothing";
  On(1, [&] { RowOf(1, 2)->OnClick(); });
  EXPECT_TRUE(ui(1).scoreboardPopUpShown);
  EXPECT_EQ(ui(1).PlayerPopUp, Actor(2));
  // The window takes its target from the player the pop-up was opened for, and closes the pop-up
  // as it sends the request.
  On(1, [&] { voteWindow(1).RequestVotation(); });
  sim.RunFor(0.3);
  EXPECT_FALSE(ui(1).scoreboardPopUpShown);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(vote(i).IsOpen) << i;
    EXPECT_EQ(vote(i).TargetPlayer, Actor(2)) << i;
  }
  // The title names the player who asked for the vote, here device 1's, and not its target.
  EXPECT_EQ(voteWindow(0).TitleText, platform::Format(zt_GameTexts::VoteBy, "p1"));
}

TEST_F(InMatchInterfaceTest, ASpectatorFollowsTheOthersSwitchesTargetAndSpawnsWhenItStops) {
  StartMatch(3, {.parts = WholeMatchWithLobby()});
  // Player 2 watches the two players (not the bots) before its team is chosen for it: the spawn
  // that comes is held back.
  On(2, [&] {
    // Bots are ruled out before the view starts, so the first target can only be one of the two
    // players.
    spectator(2).FollowBots = false;
    ui(2).SpectatorMode(true);
  });
  // Device 2 picks no team, so its spawn comes from the automatic choice, and that is the spawn
  // the spectator mode has to hold back.
  for (int i = 0; i < 2; ++i) On(i, [&, i] { menu(i).JoinTeam(1 + i); });
  ASSERT_TRUE(sim.RunUntil([&] { return Alive(0) && Alive(1); }, 15.0));
  ASSERT_TRUE(sim.RunUntil([&] { return menu(2).WaitForSpectator; }, 10.0));
  EXPECT_FALSE(Alive(2));
  EXPECT_TRUE(spectator(2).enabled());
  EXPECT_TRUE(ui(2).spectatorPanelShown);
  ASSERT_TRUE(sim.RunUntil([&] { return On(2, [&] { return spectator(2).Candidates().size(); }) == 2; }, 5.0));

  // A copy and not a reference, because Target changes with every switch below.
  const std::string first = spectator(2).Target;
  ASSERT_TRUE(first == "p0" || first == "p1") << first;
  EXPECT_NE(ui(2).spectatorTargetText.find(first), std::string::npos);
  // The camera moves to its target in the update, so one step has to run before its position is
  // read.
  sim.Step();
  auto followedPosition = [&](const std::string& name) {
    // The position is asked of device 2, since the camera follows the player as that device sees
    // it and not as the player's own device does.
    return On(2, [&] { return zt_GameManager::Instance()->FindActor(name)->transform()->position(); });
  };
  const platform::Vec3 eye = On(2, [&] { return spectator(2).transform().position(); });
  // The straight line to the player cannot be longer than the distance back and the height added
  // together, which gives the upper bound. The lower one allows half a unit of slack and still
  // catches a camera placed inside the character.
  EXPECT_LT(glm::distance(eye, followedPosition(first)), zt_SpectatorCamera::kFollowDistance + zt_SpectatorCamera::kFollowHeight);
  EXPECT_GT(glm::distance(eye, followedPosition(first)), zt_SpectatorCamera::kFollowDistance - 0.5f) << "behind the player, not inside it";

  // With two candidates, two steps forward lead back to the first, and a step back from there
  // wraps to the second.
  Tap(2, spectator(2).NextTargetKey);
  const std::string second = spectator(2).Target;
  EXPECT_NE(second, first);
  EXPECT_TRUE(second == "p0" || second == "p1") << second;
  Tap(2, spectator(2).NextTargetKey);
  EXPECT_EQ(spectator(2).Target, first) << "the list wraps around";
  On(2, [&] { spectator(2).PreviousTarget(); });
  EXPECT_EQ(spectator(2).Target, second);

  // The followed player leaves: the view moves on by itself.
  client(second == "p0" ? 0 : 1).LeaveRoom();
  // `second` is being followed when that player leaves, so the only candidate left is `first`, and
  // no key is pressed to get there.
  ASSERT_TRUE(sim.RunUntil([&] { return spectator(2).Target == first; }, 6.0));

  // Stopping: the view and its panel go, and the spawn asked for meanwhile happens.
  On(2, [&] { ui(2).SpectatorMode(false); });
  EXPECT_FALSE(spectator(2).enabled());
  EXPECT_TRUE(spectator(2).Target.empty());
  EXPECT_FALSE(ui(2).spectatorPanelShown);
  EXPECT_FALSE(menu(2).WaitForSpectator);
  // Nobody asks for a spawn again; the one held back while spectating has to be carried out now.
  ASSERT_TRUE(sim.RunUntil([&] { return Alive(2); }, 5.0));
}

// A single player with bots excluded gives an empty list, so the view runs without a target and
// asking for the next one must change nothing.
TEST_F(InMatchInterfaceTest, ASpectatorWithNobodyToFollowHasNoTargetAndBotsCanBeFollowed) {
  StartMatch(1, {.parts = WholeMatchWithLobby()});
  On(0, [&] {
    spectator(0).FollowBots = false;
    ui(0).SpectatorMode(true);
  });
  sim.RunFor(0.5);
  EXPECT_TRUE(spectator(0).enabled());
  EXPECT_FALSE(spectator(0).hasTarget());
  EXPECT_TRUE(ui(0).spectatorTargetText.empty());
  On(0, [&] { spectator(0).NextTarget(); });
  EXPECT_FALSE(spectator(0).hasTarget());

  // Switched while the view is running; a target must turn up without starting the mode again.
  On(0, [&] { spectator(0).FollowBots = true; });
  ASSERT_TRUE(sim.RunUntil([&] { return spectator(0).hasTarget(); }, 10.0)) << "the room's bots";
  const bool followsABot = On(0, [&] {
    const SceneActors* actor = zt_GameManager::Instance()->FindActor(spectator(0).Target);
    // The actor can be null if the name is no longer known, and this then counts as not following
    // a bot.
    return actor && !actor->isRealPlayer;
  });
  EXPECT_TRUE(followsABot) << spectator(0).Target;
}

TEST_F(InMatchInterfaceTest, TheClassKeyTogglesTheClassButtonsOnlyWhilePlayingAndWithTheChatClosed) {
  StartMatch(1, {.parts = WholeMatchWithLobby()});
  EXPECT_FALSE(menu(0).isPlaying);
  // The state before the key is remembered rather than assumed, since only the absence of a change
  // is tested.
  const bool before = ui(0).classPlayButtonsShown;
  Tap(0, platform::KeyCode::M);
  EXPECT_EQ(ui(0).classPlayButtonsShown, before) << "no class buttons before playing";
  On(0, [&] { menu(0).JoinTeam(1); });
  ASSERT_TRUE(sim.RunUntil([&] { return Alive(0) && menu(0).isPlaying; }, 15.0));
  // The class buttons must be closed at the start, or the first tap would close them instead of
  // opening them.
  ASSERT_FALSE(menu(0).m_showbuttons);
  Tap(0, menu(0).ChangeClassKey);
  EXPECT_TRUE(ui(0).classPlayButtonsShown);
  EXPECT_TRUE(menu(0).m_showbuttons);
  EXPECT_TRUE(On(0, [] { return zt_CursorState::Current().visible; })) << "the pointer comes for the buttons";
  Tap(0, menu(0).ChangeClassKey);
  EXPECT_FALSE(ui(0).classPlayButtonsShown);
  EXPECT_FALSE(On(0, [] { return zt_CursorState::Current().visible; }));

  // While the chat line is open the same key is typed text, so the press must not reach the
  // buttons. The flag is put back for whatever still runs on this device.
  On(0, [] { zt_GameData::Instance()->isChating = true; });
  Tap(0, menu(0).ChangeClassKey);
  EXPECT_FALSE(ui(0).classPlayButtonsShown) << "the key is a letter of the chat line then";
  On(0, [] { zt_GameData::Instance()->isChating = false; });
}

TEST_F(InMatchInterfaceTest, ThePauseKeyAndTheTouchPauseButtonOpenTheMenuOnlyAfterTheFirstSpawn) {
  StartMatch(1, {.parts = WholeMatchWithLobby()});
  Tap(0, menu(0).PauseMenuKey);
  EXPECT_FALSE(ui(0).pauseMenuShown) << "before the first spawn";
  On(0, [&] { menu(0).JoinTeam(1); });
  ASSERT_TRUE(sim.RunUntil([&] { return Alive(0); }, 15.0));
  // Switched on by hand so that hiding it with the menu and bringing it back afterwards can both
  // be seen.
  On(0, [] { zt_UIReferences::Instance()->crosshairShown = true; });
  Tap(0, menu(0).PauseMenuKey);
  EXPECT_TRUE(ui(0).pauseMenuShown);
  EXPECT_FALSE(ui(0).crosshairShown);
  EXPECT_EQ(board(0).State, zt_UIScoreboard::RoomMenuState::Full) << "the menu opens with the board and its bars";
  EXPECT_TRUE(board(0).menuBarsShown);
  On(0, [] {
    zt_TouchHelper* touch = zt_TouchHelper::Instance();
    ASSERT_NE(touch, nullptr);
    // Goes through the touch button and not the key, and must undo all that the key opened: menu,
    // bars and board, with the crosshair restored.
    touch->OnPauseClick();
  });
  EXPECT_FALSE(ui(0).pauseMenuShown) << "the touch button closes it as the key does";
  EXPECT_TRUE(ui(0).crosshairShown);
  EXPECT_EQ(board(0).State, zt_UIScoreboard::RoomMenuState::Hidde);
  EXPECT_FALSE(board(0).menuBarsShown);

  // The player is alive and has spawned, so only the spectator mode can be what keeps the menu
  // shut.
  On(0, [&] { ui(0).SpectatorMode(true); });
  Tap(0, menu(0).PauseMenuKey);
  EXPECT_FALSE(ui(0).pauseMenuShown) << "not while spectating";
  EXPECT_TRUE(On(0, [] { return zt_CursorState::Current().visible; })) << "releasing Escape while spectating shows the pointer";
}

TEST_F(InMatchInterfaceTest, TheHudShowsFromEachSpawnToItsDeathAndTheSuicideButtonClosesTheMenu) {
  StartMatch(1, {.parts = WholeMatchWithLobby()});
  EXPECT_FALSE(ui(0).playerHudEnabled) << "no HUD before the first spawn";
  On(0, [&] { menu(0).JoinTeam(1); });
  ASSERT_TRUE(sim.RunUntil([&] { return Alive(0); }, 15.0));
  EXPECT_TRUE(ui(0).playerHudEnabled);
  sim.RunFor(6.0);  // past the spawn protection
  // The menu is opened first, because the suicide button sits in it and has to close it within the
  // same call.
  On(0, [&] { menu(0).OnPause(); });
  ASSERT_TRUE(ui(0).pauseMenuShown);
  On(0, [&] { ui(0).Suicide(); });
  EXPECT_FALSE(ui(0).pauseMenuShown);
  EXPECT_TRUE(On(0, [] { return zt_CursorState::Current().visible; }));
  // The menu closes at once, but the death passes through the damage model and takes a little
  // longer, so it is awaited.
  ASSERT_TRUE(sim.RunUntil([&] { return !Alive(0); }, 3.0));
  EXPECT_FALSE(ui(0).playerHudEnabled) << "the HUD goes with the character";
  ASSERT_TRUE(sim.RunUntil([&] { return Alive(0); }, 15.0));
  EXPECT_TRUE(ui(0).playerHudEnabled);
  EXPECT_EQ(On(0, [] { return zt_GameManager::statics().SuicideCount; }), 1);
}

// What a fresh read of the store gives is what the options show: nothing stored out of range.
void ExpectSameSettings(const zt_PlayerSettings& a, const zt_PlayerSettings& b, const char* what) {
  // Gathers the compared settings in one tuple. The comparison is exact, and a NaN differs even
  // from itself, so one that had got into a setting would fail here too.
  auto fields = [](const zt_PlayerSettings& x) {
    return std::tuple{x.m_currentQuality, x.m_stropic, x.m_volume, x.BackgroundVolume, x.m_sensitive, x.AimSensitivity, x.m_WeaponFov,
                      x.FrameRate, x.imh, x.imv, x.MuteVoice, x.PushToTalk, x.AutoFire};
  };
  EXPECT_TRUE(fields(a) == fields(b)) << what;
}

TEST_F(InMatchInterfaceTest, EachInMatchOptionIsStoredAtOnceInRangeAndTakesEffect) {
  StartMatch(1, {.tweak = [](zt_GameData&) {
                   // Left by an older build: garbage and values out of range.
                   auto& prefs = platform::Device::Current().prefs();
                   // Written before the match reads its options. A value that is not a number
                   // falls back to the default 5, while 500 is brought down to kMaxWeaponFov; the
                   // quality of 4 is in range and stays.
                   prefs.SetFloat(SettingsKeys::Sensitivity, std::numeric_limits<float>::quiet_NaN());
                   prefs.SetInt(SettingsKeys::WeaponFov, 500);
                   prefs.SetInt(SettingsKeys::Quality, 4);
                 },
                 .parts = WholeMatchWithLobby()});
  On(0, [&] { menu(0).JoinTeam(1); });
  ASSERT_TRUE(sim.RunUntil([&] { return Alive(0); }, 15.0));
  auto& prefs = device(0).prefs();
  zt_InMatchOptions& options = *On(0, [] { return zt_InMatchOptions::Instance(); });
  const zt_LookSettings& look = *On(0, [] { return &zt_LookSettings::Current(); });
  const zt_EngineSettings& engine = *On(0, [] { return &zt_EngineSettings::Current(); });
  EXPECT_FLOAT_EQ(look.m_sensitive, 5.0f) << "the character turns with the default, not with the stored garbage";
  EXPECT_EQ(look.WeaponCameraFog, zt_SettingsRanges::kMaxWeaponFov);
  EXPECT_EQ(options.settings.m_currentQuality, 4);
  EXPECT_EQ(engine.qualityLevel, 4);
  EXPECT_TRUE(options.MotionBlur) << "motion blur is on in the match with nothing stored";

  const float nan = std::numeric_limits<float>::quiet_NaN();
  using namespace zt_SettingsRanges;
  // `change` runs on the device as the menu would call it; `holds` then looks at the stored value
  // and, where there is one, at the setting the running game uses.
  struct Case {
    const char* what;
    std::function<void(zt_InMatchOptions&)> change;
    std::function<bool()> holds;
  };
  // Values out of range are clamped to the nearest bound: a volume of 7 becomes 1 and quality 99
  // the last level. A volume that is not a number gives the default, 1, and a field of view of
  // 71.9 is cut to 71. Motion blur is read back with a fallback of 1, so a 0 there must really
  // have been stored.
  const Case cases[] = {
      {"volume", [](auto& o) { o.ChangeVolume(0.25f); }, [&] { return prefs.GetFloat(SettingsKeys::Volume) == 0.25f && engine.masterVolume == 0.25f; }},
      {"volume above 1", [](auto& o) { o.ChangeVolume(7.0f); }, [&] { return prefs.GetFloat(SettingsKeys::Volume) == 1.0f; }},
      {"volume not a number", [&](auto& o) { o.ChangeVolume(nan); }, [&] { return prefs.GetFloat(SettingsKeys::Volume) == 1.0f; }},
      {"background below 0", [](auto& o) { o.OnBackgroundVolume(-1.0f); },
       [&] { return prefs.GetFloat(SettingsKeys::BackVolume) == 0.0f && engine.maxBackgroundVolume == 0.0f; }},
      {"sensitivity too high", [](auto& o) { o.ChangeSensitivity(1000.0f); },
       [&] { return prefs.GetFloat(SettingsKeys::Sensitivity) == kMaxSensitivity && look.m_sensitive == kMaxSensitivity; }},
      {"aim sensitivity", [](auto& o) { o.ChangeAimSensitivity(3.5f); },
       [&] { return prefs.GetFloat(SettingsKeys::SensitivityAim) == 3.5f && look.SensitivityAim == 3.5f; }},
      {"aim sensitivity zero", [](auto& o) { o.ChangeAimSensitivity(0.0f); }, [&] { return prefs.GetFloat(SettingsKeys::SensitivityAim) == kMinSensitivity; }},
      {"field of view rounded down", [](auto& o) { o.ChangeWeaponFov(71.9f); },
       [&] { return prefs.GetInt(SettingsKeys::WeaponFov) == 71 && look.WeaponCameraFog == 71; }},
      {"field of view too narrow", [](auto& o) { o.ChangeWeaponFov(1.0f); }, [&] { return prefs.GetInt(SettingsKeys::WeaponFov) == kMinWeaponFov; }},
      {"quality out of range", [](auto& o) { o.OnChangeQuality(99); },
       [&] { return prefs.GetInt(SettingsKeys::Quality) == kQualityCount - 1 && engine.qualityLevel == kQualityCount - 1; }},
      {"filtering off", [](auto& o) { o.OnChangeAniso(0); }, [&] { return prefs.GetInt(SettingsKeys::Aniso) == 0 && !engine.anisotropicOn; }},
      {"filtering negative", [](auto& o) { o.OnChangeAniso(-4); }, [&] { return prefs.GetInt(SettingsKeys::Aniso) == 0; }},
      {"frame rate", [](auto& o) { o.OnChangeFrameRate(true); }, [&] { return prefs.GetInt(SettingsKeys::FrameRate) == 1 && engine.frameRateShown; }},
      {"invert vertical", [](auto& o) { o.OnChangeIMV(true); }, [&] { return prefs.GetInt(SettingsKeys::Imv) == 1 && look.imv; }},
      {"invert horizontal", [](auto& o) { o.OnChangeIMH(true); }, [&] { return prefs.GetInt(SettingsKeys::Imh) == 1 && look.imh; }},
      {"mute voice", [](auto& o) { o.OnChangeMuteVoice(true); }, [&] { return prefs.GetInt(SettingsKeys::MuteVoice) == 1; }},
      {"push to talk", [](auto& o) { o.OnChangePushToTalk(true); }, [&] { return prefs.GetInt(SettingsKeys::PushToTalk) == 1; }},
      {"auto fire", [](auto& o) { o.OnChangeAutoFire(true); },
       [&] { return prefs.GetInt(SettingsKeys::AutoFire) == 1 && On(0, [] { return zt_GameData::Instance()->AutoWeaponFire; }); }},
      {"motion blur off", [](auto& o) { o.OnChangeMotionBlur(false); }, [&] { return prefs.GetInt(SettingsKeys::MotionBlur, 1) == 0 && !engine.motionBlur; }},
  };
  for (const Case& c : cases) {
    // The store is emptied and the options loaded again before each row, so every case starts from
    // the defaults and cannot pass on a value left by the row before.
    prefs.DeleteAll();
    On(0, [&] {
      options.LoadPrefs();
      c.change(options);
    });
    EXPECT_TRUE(c.holds()) << c.what;
    // Reads the store afresh and compares it with what the options hold, so a value corrected in
    // only one of the two places is caught.
    ExpectSameSettings(On(0, [] { return LoadPlayerSettings(); }), options.settings, c.what);
  }
}

}  // namespace
}  // namespace lobby_test
