/*
 * Plays whole team, free-for-all and gun-race matches on several simulated devices and compares
 * what each of them ends up showing: scores, end panel, winner flag and win bonus. A typical test
 * starts the match, puts the players in teams, sets the room's scores close to the goal, and then
 * lets chosen players kill. Nothing reaches another client until simulated time is run, so the
 * checks come after a RunFor or RunUntil. Room state is read through a device's own client,
 * because two devices may disagree while a change is still under way. A bot roster and a weapon
 * switcher are replaced by small recording or fixed objects where a test needs them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "match/bot_link.h"
#include "match/game_finish.h"
#include "tests/match/match_fixture.h"

namespace match_test {
namespace {

using platform::net::Table;
using platform::net::Value;

// The bot roster as the match asks for it: always the same best bot.
// A bot roster whose best bot has as many kills as the test says.
class FixedBestBot final : public zt_IBotLink {
 public:
  FixedBestBot(std::string name, const int& kills) : name_(std::move(name)), kills_(kills) {}
  // Reads the count at the moment of the call and never returns an empty optional, so the mode
  // sees a bot even while it has no kills.
  std::optional<BestBot> GetBestBot() const override { return BestBot{name_, kills_}; }

 private:
  std::string name_;
  // A reference, so that a test can raise the bot's kills in the middle of a match. The int it
  // refers to must outlive the last call of GetBestBot.
  const int& kills_;
};

class ScoreModeTest : public MatchFixture {
 protected:
  // Gives the score as device i's own copy of the room has it, which is what lets a test show that
  // every client has caught up.
  int RoomScore(int i, Team t) {
    return On(i, [&] { return zt_Extensions::GetRoomScore(platform::NetworkBridge::Current().client().CurrentRoom(), t); });
  }
  // Overwrites both scores in one property update sent by client 0, then runs 0.3 s so that the
  // others have received it. Device 0 must already be in the room, and later kills add to these
  // values.
  void SetScores(int s1, int s2) {
    client(0).SetRoomProperties(Table{{PropertiesKeys::Team1Score, Value(s1)}, {PropertiesKeys::Team2Score, Value(s2)}});
    sim.RunFor(0.3);
  }
  bool Winner(int i) { return On(i, [] { return zt_GameManager::Instance()->isLocalPlayerWinner(); }); }
};

TEST_F(ScoreModeTest, OnlyTheRoomsModeBindsAndASecondOneIsRefused) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  EXPECT_TRUE(Find<zt_TeamDeathMatch>(0)->UI.contentShown);
  EXPECT_FALSE(Find<zt_FreeForAll>(0)->UI.contentShown);
  EXPECT_FALSE(Find<zt_GunRace>(0)->UI.contentShown);
  // Taken before the second component exists, so the comparison at the end shows that the first
  // mode is still the bound one and was not replaced by another of the same type.
  zt_TeamDeathMatch* first = Find<zt_TeamDeathMatch>(0);
  On(0, [] { platform::Device::Current().scene().CreateObject("SecondTDM").AddComponent<zt_TeamDeathMatch>(); });
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Error, "A GameMode has been assigned before, only 1 game mode can be assigned per match."));
  EXPECT_EQ(dynamic_cast<zt_TeamDeathMatch*>(gm(0)->GameModeLogic), first);
}

// Players 0 and 2 share Team1, so 48 plus one kill each gives exactly 50, the goal. Were one of
// two simultaneous additions to overwrite the other, the score would stop at 49 and the round
// would go on.
TEST_F(ScoreModeTest, TeamDeathMatchEndsOnEveryClientOnTheKillThatReachesTheGoal) {
  StartMatch(3, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2, 1});
  // What each client's scores were when its round ended.
  std::vector<std::pair<int, int>> atEnd(3, {-1, -1});
  // The listeners go in before the kills, since they must see the scores at the very moment each
  // device ends its round. The index is captured by value because the inner handler runs long
  // after the loop has moved on.
  for (int i = 0; i < 3; ++i)
    On(i, [&, i] {
      zt_EventHandler::OnRoundEnd().Add([&, i] {
        auto room = platform::NetworkBridge::Current().client().CurrentRoom();
        // A negative entry means nothing is recorded yet. Only the first round end is kept, so a
        // repeated event cannot replace the scores seen at the real end.
        if (atEnd[static_cast<std::size_t>(i)].first < 0)
          atEnd[static_cast<std::size_t>(i)] = {zt_Extensions::GetRoomScore(room, Team::Team1), zt_Extensions::GetRoomScore(room, Team::Team2)};
      });
    });
  SetScores(48, 30);
  // Two team-mates score at the same moment: neither addition is lost.
  Kill(0, 1);
  Kill(2, 1);
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(timer(i)->isFinish) << i;
  // The end screens show the master's result a moment later.
  sim.RunFor(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(atEnd[static_cast<std::size_t>(i)], (std::pair<int, int>{50, 30})) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "DELTA WON THIS ROUND!");
    EXPECT_EQ(ui(i)->endPanel.heading, "Return to Lobby in");
    EXPECT_EQ(Find<zt_TeamDeathMatch>(i)->UI.Team1ScoreText, "50");
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Finishing);
  }
  EXPECT_TRUE(Winner(0));
  EXPECT_FALSE(Winner(1));
  EXPECT_TRUE(Winner(2));
}

// The third client joins the room but gets no team, as JoinTeams is given two entries for three
// devices. The 45 s limit leaves room for the 40 s round to run out. The Rounds style is what
// makes the heading announce a next round here, where the one-match style names the lobby.
TEST_F(ScoreModeTest, TeamDeathMatchTiedAtTheEndOfTimeHasNoWinner) {
  AddPlayer("p0", MatchOptions{.countdown = false});
  AddPlayer("p1", MatchOptions{.countdown = false});
  AddPlayer("spectator", MatchOptions{.countdown = false});
  Host(0, MatchRoom("TDM", 40, 50, RoundStyle::Rounds));
  Join(1);
  Join(2);
  JoinTeams({1, 2});
  SetScores(20, 20);
  ASSERT_TRUE(sim.RunUntil([&] { return timer(2)->isFinish; }, 45.0));
  sim.RunFor(1.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "NO ONE WON THIS ROUND!") << i;
    EXPECT_EQ(ui(i)->endPanel.heading, "Next Round in");
    // Nobody won, not even the player who never took a team.
    EXPECT_FALSE(Winner(i)) << i;
  }
}

TEST_F(ScoreModeTest, ATeamDeathMatchJoinerSeesTheScoresAsTheyStand) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  SetScores(7, 4);
  AddPlayer("late");
  // The scores were written before this client existed and do not change afterwards, so its texts
  // can only be right if the mode reads the room's standing values when it starts.
  Join(1);
  EXPECT_EQ(Find<zt_TeamDeathMatch>(1)->UI.Team1ScoreText, "7");
  EXPECT_EQ(Find<zt_TeamDeathMatch>(1)->UI.Team2ScoreText, "4");
}

TEST_F(ScoreModeTest, FreeForAllEndsAtTheKillGoalWithTheBestPlayerNamed) {
  StartMatch(3, MatchRoom("FFA", 300, 3, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({0, 0, 0});
  EXPECT_EQ(gm(1)->LocalPlayerTeam, Team::All);
  Kill(1, 0);
  sim.RunFor(0.3);
  EXPECT_EQ(Find<zt_FreeForAll>(2)->UI.ScoreText, "PLAYER STAR:\n<size=14><color=black>p1</color></size>");
  Kill(1, 2);
  sim.RunFor(0.3);
  // Player 1 has two of the three kills needed, so the round must still be open; the next kill is
  // the one that ends it.
  EXPECT_FALSE(timer(0)->isFinish);
  Kill(1, 0);
  sim.RunFor(1.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "P1 WON THIS ROUND!") << i;
    EXPECT_EQ(Winner(i), i == 1) << i;
  }
}

// The expected order is two kills, one kill, no counter. The sort has to treat a missing "Kills"
// property as the lowest rank instead of failing on it.
TEST_F(ScoreModeTest, AFreeForAllPlayerWithoutKillsRanksBelowEveryoneWithKills) {
  StartMatch(2, MatchRoom("FFA", 300, 10, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  // A player still loading the map has no "Kills" at all.
  platform::Device& bare = sim.AddDevice("bare");
  // Uses the network client directly and sets up no match on this device, so nothing writes a kill
  // counter for it. Each step is awaited, because the room can be joined only once the connection
  // is ready.
  sim.client(bare).Connect({.gameVersion = "1.0", .region = "eu", .nickname = "bare"});
  ASSERT_TRUE(sim.RunUntil([&] { return sim.client(bare).IsConnectedAndReady(); }, 5.0));
  sim.client(bare).JoinRoom("room");
  ASSERT_TRUE(sim.RunUntil([&] { return sim.client(bare).InRoom(); }, 5.0));
  Kill(1, 0);
  Kill(1, 0);
  Kill(0, 1);
  sim.RunFor(0.5);
  std::vector<std::string> order;
  for (const auto& p : Find<zt_FreeForAll>(0)->FFAPlayerSort) order.push_back(p.NickName());
  EXPECT_EQ(order, (std::vector<std::string>{"p1", "p0", "bare"}));
}

// At the end player 0 has two kills and the bot five, which is the goal. The panel still names the
// best human, while the winner flag stays false on both devices, player 0's included: the name
// shown and the winner are decided separately.
TEST_F(ScoreModeTest, ABotAtTheGoalEndsFreeForAllButTheHumanBestIsShownAndNobodyWins) {
  MatchOptions options{.countdown = false};
  int botKills = 0;
  // Each device gets its own roster object, but all of them refer to the same botKills, so a
  // single assignment later changes what every device reads. The variable is declared outside the
  // lambda for that reason.
  options.setup = [&botKills](platform::Device& device) { device.Bind<zt_IBotLink>(std::make_shared<FixedBestBot>("John", botKills)); };
  StartMatch(2, MatchRoom("FFA", 300, 5, RoundStyle::OneMacht), options);
  JoinTeams({0, 0});
  Kill(0, 1);
  sim.RunFor(0.3);
  ASSERT_FALSE(timer(0)->isFinish);
  // The bot reaches the goal; the next kill notice ends the round.
  botKills = 5;
  Kill(0, 1);
  sim.RunFor(1.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(timer(i)->isFinish);
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "P0 WON THIS ROUND!");
    EXPECT_FALSE(Winner(i));
  }
}

// Notes the weapon ids it is told to switch to, in order, in a vector owned by the test. That
// vector must live as long as switches can still arrive.
struct RecordingGuns : zt_IGunSwitcher {
  std::vector<int>* switched;
  explicit RecordingGuns(std::vector<int>& out) : switched(&out) {}
  void SwitchToGunID(int gunID) override { switched->push_back(gunID); }
};

// The list has six weapons, so the index goes from 0 to 5 in five kills and the sixth kill ends
// the match. The room's goal of 50 does not decide it.
TEST_F(ScoreModeTest, GunRaceAdvancesOnEveryKillAndTheKillWithTheLastWeaponWins) {
  StartMatch(2, MatchRoom("GR", 300, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2});
  zt_GunRace* race = Find<zt_GunRace>(0);
  ASSERT_TRUE(race->UI.contentShown);
  ASSERT_EQ(race->GunOrderList, (std::vector<int>{0, 2, 3, 4, 7, 10}));
  std::vector<int> switched;
  // Bound after the players have joined, so the record starts with the first change earned by a
  // kill: ids 2, 3, 4, 7 and 10, without the starting weapon 0.
  device(0).Bind<zt_IGunSwitcher>(std::make_shared<RecordingGuns>(switched));
  EXPECT_EQ(race->GetCurrentGun(), 0);
  for (int k = 1; k <= 5; ++k) {
    Kill(0, 1);
    sim.RunFor(0.3);
    EXPECT_EQ(race->CurrentLocalGun, k);
    EXPECT_FALSE(timer(1)->isFinish) << "after kill " << k;
  }
  EXPECT_EQ(switched, (std::vector<int>{2, 3, 4, 7, 10}));
  EXPECT_EQ(race->UI.pointAudioPlays, 5);
  // The index is now 5, where the order list holds 10, and the lookup in the weapon table gives
  // the knife.
  EXPECT_EQ(race->GetGunInfo(On(0, [] { return zt_GameData::Instance()->AllWeapons; }))->Name, "Knife");
  // Everyone sees the leader's real progress: on the sixth of six weapons.
  EXPECT_EQ(Find<zt_GunRace>(1)->UI.ScoreText, "PLAYER WINNING:\n<size=10><color=black>p0 | 6/6</color></size>");
  Kill(0, 1);
  sim.RunFor(1.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "P0 WON THIS ROUND!");
    EXPECT_EQ(Winner(i), i == 0);
  }
  EXPECT_EQ(race->CurrentLocalGun, 5);  // no wrap past the last weapon
}

// Adding a kill to 2147483647 would overflow a 32-bit int. The readers are expected to answer with
// kCounterLimit, and the progress text to stop at 6/6 although the count is far beyond the six
// weapons.
TEST_F(ScoreModeTest, ACounterWrittenAtTheIntLimitBreaksNoScreen) {
  StartMatch(3, MatchRoom("GR", 300, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2, 1});
  // Client 2 writes p0's kills, which only p0 does; every screen ranks and shows it.
  client(2).SetPlayerProperties(client(0).LocalActorNumber(), Table{{PropertiesKeys::KillsKey, Value(std::numeric_limits<std::int32_t>::max())}});
  sim.RunFor(0.3);
  Kill(0, 1);
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Find<zt_GunRace>(i)->UI.ScoreText, "PLAYER WINNING:\n<size=10><color=black>p0 | 6/6</color></size>") << i;
    EXPECT_EQ(On(i, [&] { return zt_Extensions::GetKills(client(i).GetPlayer(client(0).LocalActorNumber())); }), zt_Extensions::kCounterLimit);
  }
}

// Both teams go from 2 to 3, the goal. The kills are issued with no simulated time between them
// and 0.15 s of latency, so neither killer's client can have heard of the other's point. A device
// that judged by the first score it saw would name a winner; the result has to come from the final
// 3 to 3.
TEST_F(ScoreModeTest, BothTeamsReachingTheGoalAtOnceIsATieOnEveryScreenAndPaysNoBonus) {
  StartMatch(3, MatchRoom("TDM", 300, 3, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2, 1});
  SetScores(2, 2);
  // Set after SetScores, whose 0.3 s wait is meant for the fixture's normal network conditions.
  SetWeather({.latency = 0.15});
  Kill(0, 1);
  Kill(1, 0);
  sim.RunFor(3.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RoomScore(i, Team::Team1), 3) << i;
    EXPECT_EQ(RoomScore(i, Team::Team2), 3) << i;
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Finishing) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "NO ONE WON THIS ROUND!") << i;
    EXPECT_FALSE(Winner(i)) << i;
    EXPECT_EQ(Find<zt_GameFinish>(i)->summary.winBonus, 0) << i;
    EXPECT_EQ(Find<zt_GameFinish>(i)->WinScoreText.text, "Win Match: +0") << i;
  }
}

// A kill shortly before the time runs out reaches the room while the far devices have already
// ended their round: every screen must still show the result of the final scores.
class LastMomentKillTest : public ScoreModeTest, public ::testing::WithParamInterface<std::tuple<std::string, double>> {};

TEST_P(LastMomentKillTest, CountsOnEveryEndScreen) {
  const auto [mode, secondsBeforeTheEnd] = GetParam();
  StartMatch(3, MatchRoom(mode, 32, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  // In team mode the kill must also show up as a point for Team2, player 1's team. In free-for-all
  // nobody has a side and only the player's own kill counter decides.
  const bool teams = mode == "TDM";
  JoinTeams(teams ? std::vector<int>{1, 2, 1} : std::vector<int>{0, 0, 0});
  SetWeather({.latency = 0.15});
  // Measured on device 1, the killer's, so the kill still falls inside the round by that player's
  // own clock.
  ASSERT_TRUE(sim.RunUntil([&] { return SecondsLeft(1) <= secondsBeforeTheEnd; }, 35.0));
  Kill(1, 0);
  sim.RunFor(3.0);
  const std::string winner = teams ? "REAPERS WON THIS ROUND!" : "P1 WON THIS ROUND!";
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(On(i, [&] { return zt_Extensions::GetKills(client(i).GetPlayer(client(1).LocalActorNumber())); }), 1) << i;
    if (teams) {
      EXPECT_EQ(RoomScore(i, Team::Team2), 1) << i;
    }
    EXPECT_EQ(ui(i)->endPanel.winnerLine, winner) << i;
    EXPECT_EQ(Winner(i), i == 1) << i;
    // The bonus must be positive for player 1 and must not be for the other two, so a device that
    // first took the round for a tie has to correct its summary as well as its panel.
    EXPECT_EQ(Find<zt_GameFinish>(i)->summary.winBonus > 0, i == 1) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(ScoreModes, LastMomentKillTest,
                         ::testing::Combine(::testing::Values(std::string("TDM"), std::string("FFA")), ::testing::Values(0.1, 0.2, 0.3)));

}  // namespace
}  // namespace match_test
