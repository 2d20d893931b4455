/*
 * Checks when a match stops waiting for players and what each client does at that moment. A bare
 * elimination mode is added to the map on every device through the match options, which also set
 * how many players are required. Players starts the match and lets it settle; the tests then pick
 * teams and look at the match state, the waiting text, the clock and the number of start calls.
 * Both the number of players and their spread over the two teams matter for the start.
 */
#include <gtest/gtest.h>

#include "match/extensions_modes.h"
#include "tests/match/match_fixture.h"

namespace match_test {
namespace {

// A stand-in for a round mode: it binds to elimination and waits for the mode's required players,
// as the round modes do when they bind.
class WaitingRoundMode : public zt_NetworkHelper, public IGameMode {
 public:
  // Keeps the answer of WaitForPlayers; it stays false if the mode was not bound.
  bool waits = false;
  int roundStarts = 0;
  // Without a manager, or when another mode is in use, it leaves before registering anything. The
  // start listener is added before WaitForPlayers is called, so a start raised during that call
  // would be counted too.
  void Awake() override {
    zt_NetworkHelper::Awake();
    auto* gm = zt_GameManager::Instance();
    if (!gm || !gm->IsGameMode(GameMode::ELIM, this)) return;
    gm->onAllPlayersRequiredIn.Add([this] { ++roundStarts; });
    waits = gm->WaitForPlayers(zt_Extensions::GetModeInfo(GameMode::ELIM)->RequiredPlayersToStart);
  }
  void Initialize() override {}
  void OnFinishTime(bool) override {}
  void OnLocalPoint(int, Team) override {}
  void OnLocalPlayerKill() override {}
  void OnLocalPlayerDeath() override {}
  void OnOtherPlayerEnter(const platform::net::Player&) override {}
  void OnOtherPlayerLeave(const platform::net::Player&) override {}
  void OnRoomPropertiesUpdate(const platform::net::Table&) override {}
  bool isLocalPlayerWinner() const override { return false; }
};

// Builds options that change only the elimination entry of the game data and add the mode object
// to the map. The required count and the late-spawn rule are captured by value, since the lambdas
// run after this function has returned.
MatchOptions RoundModeOptions(int required, OnRoundStartedSpawn late = OnRoundStartedSpawn::SpawnAfterSelectTeam) {
  MatchOptions options;
  options.tweak = [required, late](zt_GameData& data) {
    for (auto& mode : data.gameModes)
      if (mode.gameMode == GameMode::ELIM) {
        mode.RequiredPlayersToStart = required;
        mode.onRoundStartedSpawn = late;
      }
  };
  options.setup = [](platform::Device& device) {
    device.AddBinding<zt_IMapContributor>(zt_MapScenes::MapContributor([](platform::Scene& scene, const zt_MapData&) {
      scene.CreateObject("RoundMode").AddComponent<WaitingRoundMode>();
    }));
  };
  return options;
}

class WaitingTest : public MatchFixture {
 protected:
  // The required count is independent of n, so a test can have too few players (3 of 4) or more
  // than enough (5 for 4).
  void Players(int n, int required, OnRoundStartedSpawn late = OnRoundStartedSpawn::SpawnAfterSelectTeam) {
    StartMatch(n, MatchRoom("ELIM", 120, 3, RoundStyle::OneMacht), RoundModeOptions(required, late));
    sim.RunFor(0.3);
  }
};

TEST_F(WaitingTest, WithOneRequiredTheMatchWaitsUntilTheFirstPlayerTakesATeam) {
  Players(2, 1);
  EXPECT_TRUE(Find<WaitingRoundMode>(0)->waits);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(gm(i)->GameMatchState, MatchState::Waiting) << i;
  EXPECT_FALSE(timer(0)->Initialized);
  // The other team stays empty; one required player is enough.
  JoinTeam(0, 1);
  sim.RunFor(0.3);
  EXPECT_NE(gm(0)->GameMatchState, MatchState::Waiting);
  EXPECT_EQ(ui(0)->waitingText.text, "STARTING MATCH...");
  // p1 has no team yet: it ignores the start call and spawns when it picks one.
  EXPECT_NE(ui(1)->waitingText.text, "STARTING MATCH...");
  // The start reaches both clients' modes once each, even though player 1 has no team and shows no
  // starting text.
  EXPECT_EQ(Find<WaitingRoundMode>(0)->roundStarts, 1);
  EXPECT_EQ(Find<WaitingRoundMode>(1)->roundStarts, 1);
  sim.RunFor(3.0);
  EXPECT_FALSE(ui(0)->waitingText.shown);
  EXPECT_NE(gm(0)->LocalPlayer.get(), nullptr);
  RunUntilClockRuns();
}

// A client still choosing its team when the start call came runs the round's clock all the same:
// it would otherwise never see the end, nor end the round should it become the master.
TEST_F(WaitingTest, AClientWithoutATeamAtTheStartStillRunsTheClockToTheEnd) {
  Players(2, 1);
  JoinTeam(0, 1);
  ASSERT_TRUE(sim.RunUntil([&] { return ClockRunning(0); }, 15.0));
  sim.RunFor(0.5);
  EXPECT_TRUE(timer(1)->Initialized);
  sim.RunFor(5.0);
  // At least 5.5 s have passed since device 0's clock was seen running, so a 120 s clock that
  // really counts on device 1 is below 115.
  EXPECT_LT(timer(1)->CurrentTime, 120.0f - 5.0f);
  EXPECT_NEAR(timer(1)->CurrentTime, timer(0)->CurrentTime, 0.05);
}

TEST_F(WaitingTest, FewerPlayersThanRequiredShowHowManyAreMissing) {
  Players(3, 4);
  for (int i = 0; i < 3; ++i) {
    // Alternates the teams as 1, 2, 1, so both sides are filled and only the missing fourth player
    // holds the match back.
    JoinTeam(i, 1 + i % 2);
    sim.RunFor(0.3);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Waiting);
    EXPECT_EQ(ui(i)->waitingText.text, "WAITING FOR PLAYERS <b>3 OF 4</b>") << i;
  }
  EXPECT_FALSE(timer(0)->Initialized);
}

TEST_F(WaitingTest, EnoughPlayersInOneTeamWaitForTheOtherTeam) {
  Players(5, 4);
  for (int i = 0; i < 5; ++i) JoinTeam(i, 1);
  sim.RunFor(0.5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Waiting);
    EXPECT_EQ(ui(i)->waitingText.text, "Waiting for balance team players") << i;
  }
  // Player 4 changes sides, which makes it four against one. The total was already enough, so an
  // occupied second team is all that was missing; equal numbers are not required.
  On(4, [] { zt_GameManager::Instance()->SpawnPlayer(Team::Team2); });
  sim.RunFor(0.5);
  for (int i = 0; i < 5; ++i) EXPECT_NE(gm(i)->GameMatchState, MatchState::Waiting) << i;
  EXPECT_EQ(ui(0)->waitingText.text, "STARTING MATCH...");
}

TEST_F(WaitingTest, APlayerWhoPicksATeamDuringARoundWaitsForTheNextOne) {
  Players(2, 1, OnRoundStartedSpawn::WaitUntilRoundFinish);
  JoinTeam(0, 1);
  sim.RunFor(0.3);
  // The round mode starts its round.
  On(0, [] { zt_GameManager::Instance()->SetGameState(MatchState::Playing); });
  sim.RunFor(0.3);
  // The state was set on device 0 alone. Device 1 must have received it before picking a team, or
  // the late-spawn rule would not be what is tested.
  ASSERT_EQ(gm(1)->GameMatchState, MatchState::Playing);
  std::vector<Team> waited;
  On(1, [&] { zt_RoomMenu::Instance()->onWaitUntilRoundFinish.Add([&](Team t) { waited.push_back(t); }); });
  JoinTeam(1, 2);
  sim.RunFor(0.3);
  EXPECT_EQ(waited, (std::vector<Team>{Team::Team2}));
  EXPECT_EQ(On(1, [] { return zt_Extensions::GetPlayerTeam(platform::NetworkBridge::Current().client().LocalPlayer()); }), Team::Team2);
  // The team is stored and Joined is set, yet no player object exists: joining and spawning are
  // separate steps, and the second is put off until the round is over.
  EXPECT_EQ(gm(1)->LocalPlayer.get(), nullptr);
  EXPECT_TRUE(On(1, [] { return zt_GameManager::statics().Joined; }));
}

}  // namespace
}  // namespace match_test
