/*
 * Checks two views of a kill on device 0: the streak banner shown to the killer and the kill
 * camera shown to the victim. The streak tests swap in a small table, make kills through the match
 * fixture, and then step the simulation while reading the notifier's text and the manager's queue.
 * The camera tests build a camera on device 0, point it at a player, a bot or the local body, and
 * measure where it ends up. Simulated time drives both, so the waits in the tests are part of what
 * they check.
 */
#include <gtest/gtest.h>

#include "combat/health_readout.h"
#include "combat/kill_cam.h"
#include "combat/kill_streak.h"
#include "combat/player_health_manager.h"
#include "tests/match/match_fixture.h"

namespace combat_test {
namespace {

using KillStreak::zt_KillNotifier;
using KillStreak::zt_KillNotifierData;
using KillStreak::zt_KillStreakManager;
using match_test::MatchOptions;
using match_test::MatchRoom;

// Without the countdown the tests can make kills right after joining teams, and only the combat
// part is switched on by name.
MatchOptions Combat() {
  MatchOptions options{.countdown = false};
  options.parts = zt_DeviceAssembly::Contents{.combat = true};
  return options;
}

// 11, 12, 13 and 111 end in 1, 2 or 3 but still take "th", so the last two digits must be looked
// at before the last one. Zero and negative numbers come back bare.
TEST(KillStreakOrdinal, SuffixesFollowTheLastDigitsExceptTheTeens) {
  const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},  {4, "4th"},    {11, "11th"}, {12, "12th"},
                                              {13, "13th"}, {21, "21st"}, {22, "22nd"}, {111, "111th"}, {0, "0"},     {-2, "-2"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(KillStreak::Ordinal(n), text) << n;
}

TEST(KillStreakData, TheShippedTableLoads) {
  platform::Device device = match_test::ShippedDevice();
  auto data = device.resources().TryLoad<zt_KillNotifierData>("KillNotifierData");
  ASSERT_TRUE(data.value) << data.error;
  // A lower bound lets the shipped table grow without breaking the test.
  EXPECT_GE(data.value->KillsStreaks.size(), 3u);
  EXPECT_EQ(data.value->killNotifierTextType, KillStreak::KillNotifierTextType::KillCount);
}

class StreakTest : public match_test::MatchFixture {
 protected:
  void SetUp() override {
    StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), Combat());
    JoinTeams({1, 2});
    manager = Find<zt_KillStreakManager>(0);
    notifier = Find<zt_KillNotifier>(0);
  }
  // A streak table of three entries.
  void UseTable(bool overrideOnNew, int extraScore = 0) {
    auto data = std::make_shared<zt_KillNotifierData>();
    // Only the second row carries the extra score, so a streak of three earns it exactly once.
    for (int i = 1; i <= 3; ++i) data->KillsStreaks.push_back({.KillName = "Streak " + std::to_string(i), .ExtraScore = i == 2 ? extraScore : 0});
    data->OverrideOnNewStreak = overrideOnNew;
    manager->Data = data;
  }
  // The banner texts in the order they appeared within `seconds`.
  std::vector<std::string> Banners(double seconds) {
    // Starts with the text already on display, because the first banner comes up during the kill,
    // before this loop begins. After that a text is added only when it differs from the last one,
    // so two equal banners in a row would count as one.
    std::vector<std::string> out{notifier->KillText.text};
    const double end = sim.now() + seconds;
    while (sim.now() < end) {
      // One frame at a time, so that a banner cannot come and go between two looks.
      sim.Step();
      if (notifier->isShowing && notifier->KillText.text != out.back()) out.push_back(notifier->KillText.text);
    }
    return out;
  }
  zt_KillStreakManager* manager = nullptr;
  zt_KillNotifier* notifier = nullptr;
};

// With three rows and four kills the row stops at the third, "Streak 3", while the number in the
// text follows the real count and gives "4TH KILL". Overriding is on, so the fourth banner is up
// at once instead of waiting behind the others.
TEST_F(StreakTest, AStreakLongerThanTheTableReusesTheLastEntryWithItsOwnCount) {
  UseTable(true);
  for (int k = 0; k < 4; ++k) Kill(0, 1);
  EXPECT_EQ(manager->currentStreak, 4);
  EXPECT_TRUE(notifier->isShowing);
  EXPECT_EQ(notifier->KillText.text, "4TH KILL");
  EXPECT_EQ(notifier->currentInfo.KillName, "Streak 3");
}

TEST_F(StreakTest, QueuedBannersKeepTheirOwnCountAndAllShow) {
  // With overriding off each new banner waits in the manager's queue. The twenty seconds must
  // cover all four, including the time the last one needs to hide again.
  UseTable(false);
  for (int k = 0; k < 4; ++k) Kill(0, 1);
  // Entries 3 and 4 come from the same table row, yet each keeps its own number.
  EXPECT_EQ(Banners(20.0), (std::vector<std::string>{"1ST KILL", "2ND KILL", "3RD KILL", "4TH KILL"}));
  EXPECT_TRUE(manager->queueNotifiers.empty());
  EXPECT_FALSE(notifier->isShowing);
}

TEST_F(StreakTest, TheKillNameModeShowsTheTablesName) {
  auto data = std::make_shared<zt_KillNotifierData>();
  data->KillsStreaks.push_back({.KillName = "First Blood"});
  // The count mode is what the shipped table uses, so the name mode has to be chosen here. The
  // name is shown in capitals, like the ordinals.
  data->killNotifierTextType = KillStreak::KillNotifierTextType::KillName;
  manager->Data = data;
  Kill(0, 1, true);
  EXPECT_EQ(notifier->KillText.text, "FIRST BLOOD");
  EXPECT_TRUE(notifier->secundarysNotifiers[0]);  // the head-shot badge
}

TEST_F(StreakTest, ExtraScoreIsAddedAndADeathEndsTheStreakButANewOneShowsAgain) {
  UseTable(false, 15);
  Kill(0, 1);
  Kill(0, 1);
  Kill(0, 1);
  // Gives the score time to settle before it is read.
  sim.RunFor(0.3);
  const int score = On(0, [] { return zt_Extensions::GetPlayerScore(platform::NetworkBridge::Current().client().LocalPlayer()); });
  // Three kills at 50 each plus the second row's 15 make 165.
  EXPECT_EQ(score, 3 * 50 + 15);
  // Dies while two banners still wait.
  Kill(1, 0);
  // Death resets the count and hides the banner immediately, without letting the waiting ones play
  // out.
  EXPECT_EQ(manager->currentStreak, 0);
  EXPECT_FALSE(notifier->isShowing);
  EXPECT_FALSE(notifier->contentShown);
  Kill(0, 1);
  EXPECT_TRUE(notifier->isShowing);
  const auto banners = Banners(20.0);
  // The count restarted at one; had the old streak carried on, this kill would have been the
  // fourth.
  EXPECT_EQ(banners.back(), "1ST KILL");
  EXPECT_TRUE(manager->queueNotifiers.empty());
}

// --- kill camera ---

class KillCamTest : public match_test::MatchFixture {
 protected:
  void SetUp() override {
    StartMatch(3, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), Combat());
    JoinTeams({1, 2, 2});
  }
  zt_KillCam& MakeCam(platform::GameObject* body) {
    // The return type is spelled out because a lambda would otherwise return the component by
    // value. The scene keeps the object, so the reference outlives this call.
    return On(0, [&]() -> zt_KillCam& {
      platform::GameObject& o = device(0).scene().CreateObject("KillCam");
      // Two metres above and two behind the body, or the origin when there is no body.
      o.transform().SetPosition(body ? body->transform().position() + platform::Vec3(0, 2, -2) : platform::Vec3(0));
      return o.AddComponent<zt_KillCam>();
    });
  }
};

TEST_F(KillCamTest, TheCameraPullsBackThenOrbitsTheKiller) {
  platform::GameObject* body = gm(0)->LocalPlayer.get();
  zt_KillCam& cam = MakeCam(body);
  On(0, [&] { cam.SetTarget(client(1).LocalPlayer(), DamageCause::Player, "p1", body); });
  // This is device 0's own copy of p1, the object the camera must follow there.
  platform::GameObject* killer = gm(0)->FindActor(std::string("p1"))->Actor.get();
  EXPECT_EQ(cam.target.get(), killer);
  EXPECT_TRUE(cam.canManipulate);
  sim.RunFor(0.5);
  // Half-way back along its own direction, looking at the killer.
  EXPECT_FALSE(cam.pulledBack);
  EXPECT_NEAR(platform::Distance(cam.transform().position(), killer->transform().position()), zt_KillCam::kPullBackDistance / 2, 0.1f);
  // Brings the total to 1.1 s. Half the distance was covered after 0.5 s, so the pull-back is over
  // by now.
  sim.RunFor(0.6);
  EXPECT_TRUE(cam.pulledBack);
  // Then it orbits at its distance, one metre above the killer's feet.
  EXPECT_NEAR(platform::Distance(cam.transform().position(), killer->transform().position() + platform::Vec3(0, 1, 0)), cam.distance, 1e-3f);
  cam.input = {.horizontal = 1.0f, .vertical = 0.0f, .scroll = 2.0f};
  sim.Step();
  // Scrolling in brings the camera to 10 - 5 x 2 = 0, held at the nearest distance.
  EXPECT_FLOAT_EQ(cam.distance, cam.distanceMin);
  EXPECT_NEAR(platform::Distance(cam.transform().position(), killer->transform().position() + platform::Vec3(0, 1, 0)), cam.distanceMin, 1e-3f);
  // A negative vertical input raises the angle, and one this large would overshoot, so y stops
  // exactly at its upper limit.
  cam.input = {.horizontal = 0.0f, .vertical = -100.0f, .scroll = 0.0f};
  sim.Step();
  EXPECT_FLOAT_EQ(cam.y, cam.yMaxLimit);
}

TEST_F(KillCamTest, AGoneKillerOrTheLocalPlayerLeavesTheCameraOnTheBody) {
  platform::GameObject* body = gm(0)->LocalPlayer.get();
  zt_KillCam& self = MakeCam(body);
  // A player who killed himself is no target to follow: the camera stays on the body and takes no
  // input.
  On(0, [&] { self.SetTarget(client(0).LocalPlayer(), DamageCause::Self, "p0", body); });
  EXPECT_EQ(self.target.get(), body);
  EXPECT_FALSE(self.canManipulate);
  zt_KillCam& bot = MakeCam(body);
  // A bot has no network player, so an empty one is passed and the bot is looked up by its name in
  // the scene. An unknown name falls back to the body, and the same camera can be given a target
  // again later.
  On(0, [&] { bot.SetTarget(platform::net::Player(), DamageCause::Bot, "NoSuchBot", body); });
  EXPECT_EQ(bot.target.get(), body);
  On(0, [&] { device(0).scene().CreateObject("John"); });
  On(0, [&] { bot.SetTarget(platform::net::Player(), DamageCause::Bot, "John", body); });
  EXPECT_EQ(bot.target->name(), "John");
  EXPECT_TRUE(bot.canManipulate);
}

TEST_F(KillCamTest, ChangeTargetStepsThroughTheLiveActorsBothWays) {
  zt_KillCam& cam = MakeCam(nullptr);
  sim.Step();
  std::vector<std::string> seen;
  for (bool next : {true, true, true, false}) {
    On(0, [&] { cam.ChangeTarget(next); });
    seen.push_back(cam.target->name());
  }
  // Three steps forward give p2, p1 and p2 again, so the list wraps round; the step back then
  // lands on p1. The local player p0 is not among the stops.
  EXPECT_EQ(seen, (std::vector<std::string>{"p2", "p1", "p2", "p1"}));
}

TEST_F(KillCamTest, ThePanelNamesTheKillerWithHealthAndWeapon) {
  // The "(die)" ending is cut off before the name is shown and before the actor is looked up for
  // the health.
  On(0, [] { zt_KillCamUI::Show("p1(die)", 2); });
  auto& panel = ui(0)->killCam;
  EXPECT_TRUE(panel.shown);
  EXPECT_EQ(panel.killerName, "p1");
  EXPECT_EQ(panel.gunName, "AK47");
  EXPECT_EQ(panel.spectatingText, "<size=8>SPECTATING:</size>\np1");
  EXPECT_EQ(panel.healthText, "HEALTH: 100");  // the character's own health, untouched
  auto* health = On(0, [&] { return gm(0)->FindActor(std::string("p1"))->Actor->GetComponent<zt_PlayerHealthManager>(); });
  ASSERT_NE(health, nullptr);
  health->health = 73.6f;
  On(0, [] { zt_KillCamUI::Show("p1", 2); });
  // The fraction is dropped, not rounded: 73.6 shows as 73.
  EXPECT_EQ(panel.healthText, "HEALTH: 73");
  On(0, [] { zt_KillCamUI::Show("nobody", 2); });
  // With no such actor the health line is emptied, so the previous killer's number does not
  // linger.
  EXPECT_EQ(panel.healthText, "");
}

}  // namespace
}  // namespace combat_test
