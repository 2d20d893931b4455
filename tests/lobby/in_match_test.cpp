// Inside the match: kick votes, the idle and ping kicks, the room menu's leave, and the statistics
// saved exactly once on every way back to the lobby.
#include <gtest/gtest.h>

#include <memory>

#include "lobby/lobby_messages.h"
#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/game_finish.h"
#include "match/match_statistics.h"
#include "match/match_time_manager.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/ui_references.h"
#include "platform/input/input.h"
#include "runtime/event_handler.h"
#include "tests/lobby/lobby_fixture.h"

namespace lobby_test {
namespace {

// The account as the match sees it, counting what reaches it.
class CountingAccount final : public zt_IAccountLink {
 public:
  bool isSignedIn() const override { return true; }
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
  bool isRunningRequest() const override { return running; }
  std::optional<std::string> ClanName() const override { return std::nullopt; }
  int saves = 0;
  int timeSaves = 0;
  int lastKills = -1;
  int lastDeaths = -1;
  int lastScore = -1;
  bool running = false;
};

class InMatchTest : public LobbyFixture {
 protected:
  // `players` devices gather in a TDM room through the lobby and the master starts.
  void StartMatch(int players, const LobbyOptions& options = {}) {
    for (int i = 0; i < players; ++i) {
      AddPlayer("p" + std::to_string(i), options);
      auto account = std::make_shared<CountingAccount>();
      accounts.push_back(account);
      device(i).Bind<zt_IAccountLink>(account);
    }
    Create(0, "Room");
    ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
    for (int i = 1; i < players; ++i) {
      JoinListed(i, "Room");
      ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(i); }, 5.0));
    }
    On(0, [&] { waitingScreen(0).MasterStartTheGame(); });
    ASSERT_TRUE(sim.RunUntil([&] {
      for (int i = 0; i < players; ++i)
        if (!InMap(i)) return false;
      return true;
    }, 8.0));
    sim.RunFor(0.5);
  }
  zt_KickVotation& vote(int i) { return *On(i, [] { return zt_KickVotation::Instance(); }); }
  zt_KickVotationUI& voteWindow(int i) { return *On(i, [] { return zt_KickVotation::Instance()->GetComponent<zt_KickVotationUI>(); }); }
  int Actor(int i) { return client(i).LocalActorNumber(); }
  void Request(int requester, int target) {
    const int actor = Actor(target);
    On(requester, [&] { vote(requester).RequestKick(client(requester).GetPlayer(actor)); });
    sim.RunFor(0.3);
  }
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
  EXPECT_EQ(vote(0).NoCount, 0);
  EXPECT_TRUE(vote(0).IsOpen);
  On(0, [&] { vote(0).SendVote(true); });
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(2); }, 6.0));
  EXPECT_TRUE(screen(2).IsPopUpShown("kicked"));
  sim.RunFor(0.3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(vote(i).IsOpen) << i;
    EXPECT_EQ(voteWindow(i).VotingText, "p2 HAS BEEN KICKED!") << i;
  }
  EXPECT_EQ(accounts[2]->saves, 1) << "the kicked player's statistics are saved";
  EXPECT_EQ(accounts[2]->timeSaves, 1);
}

TEST_F(InMatchTest, AVoteNeedsThreePlayersAndNoneAgainstOneself) {
  StartMatch(2);
  Request(0, 1);
  EXPECT_FALSE(vote(0).IsOpen);
  EXPECT_FALSE(vote(1).IsOpen);
}

TEST_F(InMatchTest, TheTargetLeavingMidVoteClosesItAndANewVoteCanStart) {
  StartMatch(4);
  Request(0, 3);
  On(0, [&] { vote(0).SendVote(true); });
  sim.RunFor(0.3);
  EXPECT_EQ(vote(1).YesCount, 1);
  client(3).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(3); }, 6.0));
  sim.RunFor(0.3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(vote(i).IsOpen) << i;
  // A yes that was on its way for the closed vote changes nothing.
  const int yesBefore = vote(0).YesCount;
  client(1).Rpc(On(1, [&] { return vote(1).networkView()->viewId(); }), "RPCReceiveVote", platform::net::RpcTarget::All,
                platform::net::EncodeArgs(zt_ReceiveVoteMessage{true, Actor(0)}));
  sim.RunFor(0.3);
  EXPECT_FALSE(vote(0).IsOpen);
  EXPECT_EQ(vote(0).YesCount, yesBefore);
  EXPECT_TRUE(client(0).InRoom()) << "the closed vote's late yes kicks nobody";
  Request(1, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(vote(i).IsOpen) << i;
    EXPECT_EQ(vote(i).TargetPlayer, Actor(2)) << i;
  }
  EXPECT_TRUE(client(2).InRoom());
}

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
  EXPECT_EQ(vote(0).AllVoters, 3);
  EXPECT_EQ(vote(0).YesCount, 1);
  EXPECT_TRUE(vote(0).IsOpen);
  sim.RunFor(zt_KickVotation::kVoteSeconds);
  EXPECT_FALSE(vote(0).IsOpen) << "an undecided vote ends at its time limit";
  EXPECT_FALSE(vote(1).IsOpen);
  EXPECT_TRUE(client(4).InRoom());
}

TEST_F(InMatchTest, AVotesEndFromANonMasterIsRefused) {
  StartMatch(3);
  Request(0, 2);
  client(1).Rpc(On(1, [&] { return vote(1).networkView()->viewId(); }), "EndVotation", platform::net::RpcTarget::All,
                platform::net::EncodeArgs(zt_EndVotationMessage{false, Actor(2)}));
  sim.RunFor(0.3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(vote(i).IsOpen) << i;
}

TEST_F(InMatchTest, LeavingMidMatchSavesTheStatisticsOnceAndReturnsToTheLobby) {
  StartMatch(2);
  PostKills(1, 3);
  On(1, [&] { zt_UIReferences::Instance()->LeftRoom(false); });
  EXPECT_TRUE(On(1, [] { return zt_UIReferences::Instance()->leaveConfirmShown; }));
  accounts[1]->running = true;  // the save is still on its way
  On(1, [&] { zt_UIReferences::Instance()->LeftRoom(true); });
  EXPECT_EQ(accounts[1]->saves, 1);
  EXPECT_EQ(accounts[1]->lastKills, 3);
  EXPECT_EQ(accounts[1]->lastScore, 150);
  sim.RunFor(2.0);
  EXPECT_NE(device(1).sceneName(), "MainMenu") << "the fade waits for the account";
  accounts[1]->running = false;
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(1); }, 5.0));
  sim.RunFor(1.0);
  EXPECT_EQ(accounts[1]->saves, 1);
  EXPECT_EQ(accounts[1]->timeSaves, 1);
  EXPECT_EQ(accounts[0]->saves, 0) << "the one who stays saves nothing yet";
}

TEST_F(InMatchTest, LeavingAfterTheSummarySavedTheMatchSavesNothingMore) {
  StartMatch(2);
  PostKills(0, 1);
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
  sim.service().DropClient(client(1).Id());
  sim.RunFor(1.0);
  EXPECT_EQ(accounts[1]->saves, 1);
  EXPECT_EQ(accounts[1]->lastKills, 2);
  sim.RunFor(5.0);
  EXPECT_EQ(accounts[1]->saves, 1);
}

TEST_F(InMatchTest, TheIdleKickCountsTouchesAsActivity) {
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

TEST_F(InMatchTest, APingOverTheLimitForElevenSecondsKicksAndARecoveryCancels) {
  StartMatch(2);  // the room's limit: 100 ms
  auto* kick = On(1, [&] { return device(1).scene().FindObjectOfType<zt_PingKick>(true); });
  ASSERT_NE(kick, nullptr);
  EXPECT_EQ(kick->MaxRoomPing, 100);
  sim.service().SetWeather(client(1).Id(), platform::net::LinkWeather{.latency = 0.1});
  ASSERT_TRUE(sim.RunUntil([&] { return kick->PingUI && kick->startKickingByPing; }, 12.0));
  sim.service().SetWeather(client(1).Id(), platform::net::LinkWeather{.latency = 0.01});
  ASSERT_TRUE(sim.RunUntil([&] { return !kick->PingUI; }, 12.0));
  EXPECT_FALSE(kick->startKickingByPing);
  sim.RunFor(12.0);
  EXPECT_TRUE(client(1).InRoom()) << "the recovered player stays";

  sim.service().SetWeather(client(1).Id(), platform::net::LinkWeather{.latency = 0.1});
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(1); }, 30.0));
  EXPECT_TRUE(screen(1).IsPopUpShown("ping kick"));
  EXPECT_EQ(accounts[1]->saves, 1);
}

TEST_F(InMatchTest, ATeamPickedBeforeTheWaitingRoomsSpawnSpawnsThePlayerOnce) {
  auto parts = zt_DeviceAssembly::Contents::WholeMatch();
  parts.lobby = true;
  StartMatch(2, {.parts = parts});
  std::vector<int> spawns(2, 0);
  for (int i = 0; i < 2; ++i) On(i, [&, i] { zt_EventHandler::onLocalPlayerSpawn().Add([&spawns, i] { ++spawns[static_cast<std::size_t>(i)]; }); });
  // Both pick their team at once, before the waiting room's own spawn is due.
  for (int i = 0; i < 2; ++i) On(i, [&] { zt_RoomMenu::Instance()->JoinTeam(1 + i % 2); });
  sim.RunFor(4.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(spawns[static_cast<std::size_t>(i)], 1) << i;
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

TEST_F(InMatchTest, TheThirdSuicideTakesThePlayerBackToTheLobbyWithTheMatchSaved) {
  auto parts = zt_DeviceAssembly::Contents::WholeMatch();
  parts.lobby = true;
  StartMatch(2, {.parts = parts});
  On(1, [&] { zt_RoomMenu::Instance()->JoinTeam(2); });
  for (int n = 1; n <= 3; ++n) {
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

TEST_F(InMatchTest, TheSuicideCommandWithoutACharacterOnlyLogs) {
  StartMatch(1);
  On(0, [&] { zt_RoomMenu::Instance()->Suicide(); });
  bool logged = false;
  for (const auto& line : device(0).log().Lines()) logged = logged || line.text.rfind("This view ", 0) == 0;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(client(0).InRoom());
}

}  // namespace
}  // namespace lobby_test
