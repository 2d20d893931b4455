#include <gtest/gtest.h>

#include "match/account_link.h"
#include "match/game_finish.h"
#include "match/main_menu.h"
#include "tests/match/match_fixture.h"

namespace match_test {
namespace {

struct SummaryCase {
  int kills, deaths, score, headshots;
  double played;
  bool winner;
  int kdr, seconds, total, coins;
};

TEST(MatchSummary, ValuesFollowTheRewards) {
  const ScoreRewards rewards{};  // 50 per kill, 25 per head shot, 100 for a win, 3 per second
  const SummaryCase cases[] = {
      {0, 3, 0, 0, 0.0, false, -3, 0, 0, 0},          // no kills: minus the deaths
      {7, 2, 350, 0, 0.0, false, 3, 0, 350, 0},       // whole-number ratio
      {5, 0, 250, 0, 0.0, false, 5, 0, 250, 0},       // no deaths: the kills
      {0, 0, 999, 0, 0.0, false, 0, 0, 999, 0},       // below one coin
      {0, 0, 1000, 0, 0.0, false, 0, 0, 1000, 0},     // exactly one coin's worth earns none
      {0, 0, 2400, 0, 0.0, true, 0, 0, 2500, 2},      // the win bonus counts towards coins
      {2, 0, 150, 2, 150.0, false, 2, 150, 600, 0},   // head shots are already in the score
      {0, 0, 0, 0, 2.5, false, 0, 2, 6, 0},           // halves go to the even second
      {0, 0, 0, 0, 3.5, false, 0, 4, 12, 0},
  };
  for (const SummaryCase& c : cases) {
    const auto s = zt_MatchSummary::Compute(c.kills, c.deaths, c.score, c.headshots, c.played, c.winner, rewards, 1000);
    EXPECT_EQ(s.kdr, c.kdr) << c.kills << "/" << c.deaths;
    EXPECT_EQ(s.seconds, c.seconds) << c.played;
    EXPECT_EQ(s.total, c.total) << c.score;
    EXPECT_EQ(s.coins, c.coins) << c.score;
  }
  EXPECT_EQ(zt_MatchSummary::Compute(0, 0, 5000, 0, 0, false, rewards, 0).coins, 0);  // no coin value: no coins
}

struct SavedCalls {
  std::vector<std::string> calls;
};

// The signed-in account as the match sees it: remembers every call.
class RecordingLink final : public zt_IAccountLink {
 public:
  RecordingLink(SavedCalls& saved, bool signedIn) : saved_(saved), signedIn_(signedIn) {}
  bool isSignedIn() const override { return signedIn_; }
  void SaveData(int score, int kills, int deaths) override {
    Call("SaveData " + std::to_string(score) + " " + std::to_string(kills) + " " + std::to_string(deaths));
  }
  void RecordTime() override { Call("RecordTime"); }
  void StopAndSaveTime() override { Call("StopAndSaveTime"); }
  void SaveNewCoins(int coins) override { Call("SaveNewCoins " + std::to_string(coins)); }
  void SetClanScore(int score) override { Call("SetClanScore " + std::to_string(score)); }
  int TotalScore() const override { return 4321; }
  bool isRunningRequest() const override { return false; }
  std::optional<std::string> ClanName() const override { return std::nullopt; }

 private:
  void Call(std::string call) { saved_.calls.push_back(std::move(call)); }
  SavedCalls& saved_;
  bool signedIn_;
};

void BindRecordingLink(platform::Device& device, SavedCalls& saved, bool signedIn = true) {
  device.Bind<zt_IAccountLink>(std::make_shared<RecordingLink>(saved, signedIn));
}

class SummaryTest : public MatchFixture {};

TEST_F(SummaryTest, AOneMatchGameShowsAndSavesTheResultsThenLeavesAfterAMinute) {
  SavedCalls saved;
  MatchOptions options{.countdown = false};
  options.setup = [&saved](platform::Device& device) {
    if (device.name() == "p0") BindRecordingLink(device, saved);
  };
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), options);
  EXPECT_EQ(On(0, [] {
    int v = 0;
    platform::NetworkBridge::Current().client().LocalPlayer().CustomProperties().Get(PropertiesKeys::TotalScore).TryGetInt(v);
    return v;
  }), 4321);
  JoinTeams({1, 2});
  Kill(0, 1, true);
  Kill(0, 1, true);
  Kill(1, 0);
  sim.RunFor(0.3);
  for (int i = 0; i < 2; ++i) On(i, [] { zt_MatchTimeManager::Instance()->FinishRound(); });
  zt_GameFinish* summary = Find<zt_GameFinish>(0);
  // Nothing is taken or saved before the master's result is in, a settling moment later; only the
  // start of play was recorded, when the player entered it.
  EXPECT_FALSE(summary->KillsText.shown);
  EXPECT_EQ(saved.calls, (std::vector<std::string>{"RecordTime"}));
  On(0, [] {
    zt_GameManager::Instance()->StartPlayTime = platform::Device::Current().time().time - 150.0 + zt_MatchTimeManager::kResultSettleSeconds;
  });
  sim.RunFor(1.5);
  EXPECT_EQ(summary->PlayerNameText.text, "p0");
  EXPECT_EQ(summary->KillsText.text, "KILLS: <b>2</b>");
  EXPECT_EQ(summary->DeathsText.text, "DEATHS: <b>1</b>");
  // 2 x (50 + 25) with the 50 of head shots taken out of the score line.
  EXPECT_EQ(summary->ScoreText.text, "SCORE: <b>100</b>");
  EXPECT_EQ(summary->HeadshotsText.text, "HEADSHOT! <b>2</b> +50");
  EXPECT_EQ(summary->TimePlayedText.text, "TIME PLAYED <b>02:30</b> +450");
  EXPECT_EQ(summary->KDRText.text, "2\n<size=10>KDR</size>");
  EXPECT_EQ(summary->WinScoreText.text, "Win Match: +100");  // Team1 leads by two kills
  EXPECT_EQ(summary->TotalScoreText.text, "700\n<size=9>TOTAL SCORE</size>");
  EXPECT_EQ(summary->CoinsText.text, "+0\n<size=9>COINS</size>");
  // The play time counted from the moment the player entered play.
  EXPECT_EQ(saved.calls, (std::vector<std::string>{"RecordTime", "SaveData 700 2 1", "StopAndSaveTime", "SetClanScore 150"}));
  EXPECT_FALSE(summary->contentShown);

  // Without an account client the other player's results are shown but not saved anywhere.
  EXPECT_EQ(Find<zt_GameFinish>(1)->KillsText.text, "KILLS: <b>1</b>");

  sim.RunFor(9.0);
  EXPECT_TRUE(summary->contentShown);
  EXPECT_TRUE(client(0).InRoom());
  sim.RunFor(59.0);
  EXPECT_TRUE(client(0).InRoom());
  sim.RunFor(1.5);
  // Left for the lobby: the device is in the main menu, still connected and able to play again.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(client(i).InRoom()) << i;
    EXPECT_EQ(device(i).sceneName(), "MainMenu") << i;
    EXPECT_NE(On(i, [] { return zt_MainMenu::Instance(); }), nullptr) << i;
    EXPECT_TRUE(client(i).IsConnectedAndReady()) << i;
  }
}

TEST_F(SummaryTest, ThePlayTimeStartsWhenThePlayerFirstEntersPlayOnTheMap) {
  SavedCalls saved;
  MatchOptions options{.countdown = false};
  options.setup = [&saved](platform::Device& device) { BindRecordingLink(device, saved); };
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), options);
  sim.RunFor(1.0);
  EXPECT_TRUE(saved.calls.empty()) << "in the map, not yet playing";
  JoinTeam(0, 1);
  sim.RunFor(0.3);
  ASSERT_NE(gm(0)->LocalPlayer.get(), nullptr);
  EXPECT_EQ(saved.calls, std::vector<std::string>{"RecordTime"});
  // Dying and coming back, or changing team, is still the same stretch of play.
  On(0, [] { zt_GameManager::Instance()->SpawnPlayer(Team::Team2); });
  sim.RunFor(0.3);
  EXPECT_EQ(saved.calls, std::vector<std::string>{"RecordTime"});
}

TEST_F(SummaryTest, EnoughScoreEarnsCoinsAndAGuestSavesNothing) {
  SavedCalls signedIn, guest;
  MatchOptions options{.countdown = false};
  options.setup = [&](platform::Device& device) {
    BindRecordingLink(device, device.name() == "p0" ? signedIn : guest, device.name() == "p0");
  };
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), options);
  JoinTeams({1, 2});
  for (int i = 0; i < 2; ++i) On(i, [] { zt_Extensions::PostScore(platform::NetworkBridge::Current().client().LocalPlayer(), 2400); });
  sim.RunFor(0.3);
  for (int i = 0; i < 2; ++i) On(i, [] { zt_MatchTimeManager::Instance()->FinishRound(); });
  sim.RunFor(1.5);
  EXPECT_NE(std::find(signedIn.calls.begin(), signedIn.calls.end(), "SaveNewCoins 2"), signedIn.calls.end());
  EXPECT_TRUE(guest.calls.empty());
}

TEST_F(SummaryTest, LeavingWithoutAConnectionLoadsTheLobby) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  client(0).Disconnect();
  sim.RunFor(0.3);
  device(0).LoadSceneNow("ArenaSmall");  // a map opened without a connection leaves for the lobby
  sim.RunFor(0.1);
  EXPECT_EQ(device(0).sceneName(), "MainMenu");
}

}  // namespace
}  // namespace match_test
