// A bot's health on every client: who may hurt it, whom it turns on, and who gets the kill.
#include "tests/bots/bots_fixture.h"
#include "platform/nav/nav_mesh_agent.h"

namespace {

using bots_test::BotOptions;
using bots_test::BotRoom;
using platform::Vec3;

class BotHealthTest : public bots_test::BotsFixture {
 protected:
  // The navigation agent is moved along with the transform when the bot has one that is enabled,
  // so the two agree on where the bot stands.
  void Place(zt_AIShooterAgent* bot, const Vec3& at) {
    bot->transform().SetPosition(at);
    if (bot->navAgent() && bot->navAgent()->enabled()) bot->navAgent()->Warp(at);
  }
  int LocalView(int i) { return On(i, [] { return zt_GameManager::statics().LocalPlayerViewID; }); }
};

// The hit asks for 5 damage, which would leave 95 of 100. Both copies must be dead with exactly 0
// health, so the head box has to put 100 in place of the weapon's figure. The hit is made on the
// joined client, which shows that the result reaches the host as well.
TEST_F(BotHealthTest, AHeadHitBoxTakesAHundredWhateverTheWeapon) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("FFA"));
  Join(1);
  sim.RunFor(0.5);
  zt_AIShooterAgent* bot = LiveBots(1).front();
  const std::string name = bot->AIName();
  zt_AIHitBox* head = nullptr;
  for (zt_AIHitBox* box : bot->gameObject().GetComponentsInChildren<zt_AIHitBox>(true))
    if (box->isHead) head = box;
  ASSERT_NE(head, nullptr);
  On(1, [&] { head->DoDamage(5, "Pistol", Vec3(0.0f), -1, false, Team::All); });
  sim.RunFor(0.3);
  for (int i = 0; i < 2; ++i) {
    zt_AIShooterAgent* copy = nullptr;
    // BotNamed leaves dead bots out, so the dead copy has to be looked up among all agents by its
    // name.
    for (zt_AIShooterAgent* a : device(i).scene().FindObjectsOfType<zt_AIShooterAgent>(true))
      if (a->AIName() == name) copy = a;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->death()) << i;
    EXPECT_EQ(copy->AIHealth->Health, 0) << i;
    EXPECT_NE(copy->gameObject().name().find("(die)"), std::string::npos);
  }
}

// hurts is the expected outcome for a hit of 30 in the given mode, from the bot's own team or from
// the other one.
struct TeamCase {
  const char* mode;
  const char* map;
  bool sameTeam;
  bool hurts;
};

// BotHealthTest is a plain fixture, so the parameter support has to be mixed in here.
class BotHealthTeams : public BotHealthTest, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(BotHealthTeams, OnlyTeamDeathMatchSparesTheBotsOwnTeam) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom(GetParam().mode, GetParam().map));
  sim.RunFor(0.5);
  zt_AIShooterAgent* bot = LiveBots(0).front();
  // Derived from the bot's own team, because the test does not fix which team the first live bot
  // is on.
  const Team attacker = GetParam().sameTeam ? bot->AITeam : (bot->AITeam == Team::Team1 ? Team::Team2 : Team::Team1);
  On(0, [&] { bot->AIHealth->DoDamage(30, "M4", Vec3(0.0f), -1, false, attacker, false); });
  sim.RunFor(0.3);
  EXPECT_EQ(bot->AIHealth->Health, GetParam().hurts ? 70 : 100);
}

// The CTF and ELIM rows attack from the bot's own team and still expect 100 - 30 = 70, so being
// spared depends on the mode and not on the team alone.
INSTANTIATE_TEST_SUITE_P(Cases, BotHealthTeams,
                         ::testing::Values(TeamCase{"TDM", "ArenaSmall", true, false}, TeamCase{"TDM", "ArenaSmall", false, true},
                                           TeamCase{"CTF", "Outpost", true, true}, TeamCase{"ELIM", "Outpost", true, true}));

// The victim's target stands 30 m away. An attacker at 25 m is only 5 m nearer, so the target is
// kept; one at 10 m is 20 m nearer and becomes the new target.
TEST_F(BotHealthTest, AHurtBotTurnsOnANearAttackerButKeepsATargetNotMuchFarther) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom("FFA", "Outpost"));
  sim.RunFor(0.5);
  auto bots = LiveBots(0);
  ASSERT_GE(bots.size(), 4u);
  zt_AIShooterAgent* victim = bots[0];
  On(0, [&] {
    // Their own decisions stay out of the way.
    for (zt_AIShooterAgent* b : {bots[0], bots[1], bots[2], bots[3]}) b->SetEnabled(false);
    Place(victim, Vec3(0, 0, -40));
    Place(bots[1], Vec3(0, 0, -10));   // its target, 30 m away
    Place(bots[2], Vec3(10, 0, -40));  // 10 m away
    Place(bots[3], Vec3(25, 0, -40));  // 25 m away
    victim->SetTarget(&bots[1]->transform());
  });
  // The farther attacker has to strike first. After the nearer one has taken over as target, this
  // hit could no longer show that the first target is kept.
  On(0, [&] { victim->AIHealth->DoDamage(10, "M4", bots[3]->transform().position(), bots[3]->ViewID(), true, Team::None, false); });
  sim.RunFor(0.2);
  EXPECT_EQ(victim->Target(), &bots[1]->transform());
  On(0, [&] { victim->AIHealth->DoDamage(10, "M4", bots[2]->transform().position(), bots[2]->ViewID(), true, Team::None, false); });
  sim.RunFor(0.2);
  EXPECT_EQ(victim->Target(), &bots[2]->transform());
  EXPECT_TRUE(victim->state.personal);
  EXPECT_EQ(victim->AIHealth->LastActorEnemy, bots[2]->ViewID());
}

// The hit comes from player 1 on Team2 against a Team1 bot. One kill has to show up in several
// places: the player's own kills, score and headshots, the death count in both rosters, and
// Team2's score in the room.
TEST_F(BotHealthTest, APlayersHeadShotKillEarnsKillAndHeadShotScore) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  JoinTeams({1, 2});
  RunUntilClockRuns();
  zt_AIShooterAgent* enemy = nullptr;
  for (zt_AIShooterAgent* a : LiveBots(1))
    if (a->AITeam == Team::Team1) enemy = a;
  ASSERT_NE(enemy, nullptr);
  const std::string name = enemy->AIName();
  // Taken before the hit, so both rosters are compared with one more than this count and not with
  // a fixed number.
  const int deaths = roster(0)->FindStat(name)->Deaths;
  On(1, [&] { enemy->AIHealth->DoDamage(200, "M4", Vec3(0.0f), LocalView(1), false, Team::Team2, true); });
  sim.RunFor(0.5);
  EXPECT_EQ(zt_Extensions::GetKills(client(1).LocalPlayer()), 1);
  EXPECT_EQ(zt_Extensions::GetPlayerScore(client(1).LocalPlayer()), 75);
  EXPECT_EQ(gm(1)->Headshots, 1);
  EXPECT_EQ(zt_Extensions::GetKills(client(0).LocalPlayer()), 0);  // nobody else is credited
  EXPECT_EQ(roster(0)->FindStat(name)->Deaths, deaths + 1);
  EXPECT_EQ(roster(1)->FindStat(name)->Deaths, deaths + 1);
  EXPECT_EQ(zt_Extensions::GetRoomScore(client(0).CurrentRoom(), Team::Team2), 1);
  // Damage after the death is ignored everywhere.
  On(0, [&] {
    // Searches all agents because LiveBots would skip the dead one. The hit names player 0's view,
    // so a second credit would show in that player's kills, which must stay 0.
    for (zt_AIShooterAgent* a : device(0).scene().FindObjectsOfType<zt_AIShooterAgent>(true))
      if (a->AIName() == name) a->AIHealth->DoDamage(50, "M4", Vec3(0.0f), LocalView(0), false, Team::Team1, false);
  });
  sim.RunFor(0.3);
  EXPECT_EQ(zt_Extensions::GetKills(client(0).LocalPlayer()), 0);
}

// The damage is started on client 1 without naming an attacker, so the credit has to follow the
// device it was started on: player 1 gets the kill and the host's player gets none.
TEST_F(BotHealthTest, ABotKilledByRepeatedDamageIsCreditedToThatClientsPlayer) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("FFA"));
  Join(1);
  JoinTeams({0, 0});
  RunUntilClockRuns();
  zt_AIShooterAgent* bot = LiveBots(1).front();
  On(1, [&] { bot->AIHealth->DoRepetingDamage(40, 1, std::nullopt); });
  // Waits up to 5 simulated seconds for the death and ends the test if the bot is still alive,
  // since the kill counts below would mean nothing then.
  ASSERT_TRUE(sim.RunUntil([&] { return bot->death(); }, 5.0));
  sim.RunFor(0.3);
  EXPECT_EQ(zt_Extensions::GetKills(client(1).LocalPlayer()), 1);
  EXPECT_EQ(zt_Extensions::GetKills(client(0).LocalPlayer()), 0);
}

// The first kill names a living bot and gives it one kill and 50 points. The second names view
// 999999, which must leave a log line and no credit.
TEST_F(BotHealthTest, ABotsKillIsCreditedToItAndAGoneKillerToNobody) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom("FFA"));
  sim.RunFor(0.5);
  auto bots = LiveBots(0);
  const std::string killer = bots[0]->AIName();
  const int killerView = bots[0]->ViewID();
  On(0, [&] { bots[1]->AIHealth->DoDamage(200, "M4", Vec3(0.0f), killerView, true, Team::None, false); });
  sim.RunFor(0.3);
  EXPECT_EQ(roster(0)->FindStat(killer)->Kills, 1);
  EXPECT_EQ(roster(0)->FindStat(killer)->Score, 50);
  On(0, [&] { bots[2]->AIHealth->DoDamage(200, "M4", Vec3(0.0f), 999999, true, Team::None, false); });
  sim.RunFor(0.3);
  EXPECT_TRUE(device(0).log().Contains("Bot can't be found"));
  // Adds up the whole table, because a kill handed to some other bot would not show in the
  // killer's own entry. The total stays at the 1 from the first hit.
  int kills = 0;
  for (const BotsStats& s : roster(0)->BotsStatistics) kills += s.Kills;
  EXPECT_EQ(kills, 1);
}

}  // namespace
