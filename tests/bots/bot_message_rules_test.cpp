// Who may send what to a bot: calls forged by a client that is not the master are refused on
// every device and logged, a hit is credited to whoever sent it, and health off the network stays
// within bounds.
#include <climits>

#include "tests/bots/bots_fixture.h"

namespace {

using bots_test::BotOptions;
using bots_test::BotRoom;
using platform::Vec3;
using platform::net::RpcTarget;
using platform::net::Value;
using platform::net::ValueList;

class BotMessageRulesTest : public bots_test::BotsFixture {
 protected:
  // Two players in a free-for-all with bots, both with bodies, the clock running, and the master's
  // bots standing still so that only the calls under test touch them.
  void StartStillMatch() {
    AddPlayer("p0", BotOptions());
    AddPlayer("p1", BotOptions());
    Host(0, BotRoom("FFA"));
    Join(1);
    JoinTeams({0, 0});
    RunUntilClockRuns();
    On(0, [&] {
      for (zt_AIShooterAgent* b : LiveBots(0)) b->SetEnabled(false);
    });
    sim.RunFor(0.2);
  }
  int LocalView(int i) { return On(i, [] { return zt_GameManager::statics().LocalPlayerViewID; }); }
  int Actor(int i) { return client(i).LocalActorNumber(); }
  // A call as device i's client sends it, without any of its game code in the way.
  void Forge(int i, int viewId, const char* method, RpcTarget target, const ValueList& args) {
    On(i, [&] { EXPECT_TRUE(client(i).Rpc(viewId, method, target, args)) << method; });
  }
  ValueList Hit(int damage, int view, bool fromBot = false) {
    return {Value(damage), Value("M4"), Value(Vec3(0.0f, 0.0f, 1.0f)), Value(view), Value(fromBot), Value(false)};
  }
  int Kills(int i) { return zt_Extensions::GetKills(client(i).LocalPlayer()); }
  bool Refused(int i, const std::string& method, int actor, const std::string& why) {
    const std::string head = "Refused " + method + " from actor " + std::to_string(actor) + " on '";
    for (const platform::LogLine& line : device(i).log().Lines())
      if (line.level == platform::LogLevel::Warning && line.text.rfind(head, 0) == 0 && line.text.find(why) != std::string::npos) return true;
    return false;
  }
};

TEST_F(BotMessageRulesTest, OnlyTheMasterSetsABotsHealthOrKillsItOutright) {
  StartStillMatch();
  zt_AIShooterAgent* bot = LiveBots(0).front();
  const std::string name = bot->AIName();
  const int view = bot->ViewID();
  Forge(1, view, "RpcSync", RpcTarget::All, {Value(1)});
  Forge(1, view, "DestroyRpc", RpcTarget::AllBuffered, {Value(Vec3(0.0f, 0.0f, 1.0f))});
  sim.RunFor(6.0);  // past the time a dying copy lies as a ragdoll
  for (int i = 0; i < 2; ++i) {
    zt_AIShooterAgent* copy = BotNamed(i, name);
    ASSERT_NE(copy, nullptr) << i;
    EXPECT_EQ(copy->AIHealth->Health, 100) << i;
    EXPECT_FALSE(copy->death()) << i;
    for (const char* method : {"RpcSync", "DestroyRpc"}) EXPECT_TRUE(Refused(i, method, Actor(1), "only the master client may send it")) << i << method;
  }
  // The master's own word is taken.
  Forge(0, view, "RpcSync", RpcTarget::Others, {Value(40)});
  sim.RunFor(0.3);
  EXPECT_EQ(BotNamed(1, name)->AIHealth->Health, 40);
}

TEST_F(BotMessageRulesTest, APlayersHitIsCreditedToItsSenderWhateverViewItNames) {
  StartStillMatch();
  auto bots = LiveBots(0);
  ASSERT_GE(bots.size(), 4u);
  const int mine = LocalView(1);
  ASSERT_GT(mine, 0);
  // Another player's body, a bot, nobody, and a view that does not exist.
  const std::vector<int> named = {LocalView(0), bots[3]->ViewID(), -1, 999999};
  for (std::size_t k = 0; k < named.size(); ++k) {
    zt_AIShooterAgent* victim = bots[k];
    Forge(1, victim->ViewID(), "RpcDoDamage", RpcTarget::All, Hit(10, named[k]));
    sim.RunFor(0.3);
    // The bot turns on the one who hit it.
    EXPECT_EQ(victim->AIHealth->LastActorEnemy, mine) << named[k];
    EXPECT_EQ(victim->AIHealth->Health, 90) << named[k];
    Forge(1, victim->ViewID(), "RpcDoDamage", RpcTarget::All, Hit(1000, named[k]));
    sim.RunFor(0.3);
    EXPECT_TRUE(victim->death()) << named[k];
    EXPECT_EQ(Kills(1), static_cast<int>(k) + 1) << named[k];
    EXPECT_EQ(Kills(0), 0) << named[k];
  }
  for (const BotsStats& s : roster(0)->BotsStatistics) EXPECT_EQ(s.Kills, 0) << s.Name;
}

TEST_F(BotMessageRulesTest, NegativeDamageAndAPlayersHitInABotsNameAreRefused) {
  StartStillMatch();
  auto bots = LiveBots(0);
  ASSERT_GE(bots.size(), 2u);
  zt_AIShooterAgent* victim = bots[0];
  const std::string shooter = bots[1]->AIName();
  Forge(1, victim->ViewID(), "RpcDoDamage", RpcTarget::All, Hit(-50, LocalView(1)));
  Forge(1, victim->ViewID(), "RpcDoDamage", RpcTarget::All, Hit(1000, bots[1]->ViewID(), true));
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    zt_AIShooterAgent* copy = BotNamed(i, victim->AIName());
    ASSERT_NE(copy, nullptr) << i;
    EXPECT_EQ(copy->AIHealth->Health, 100) << i;
    EXPECT_TRUE(Refused(i, "RpcDoDamage", Actor(1), "'damage' must be within 0 .. 100000, got -50")) << i;
    EXPECT_TRUE(Refused(i, "RpcDoDamage", Actor(1), "only the master client may hurt in a bot's name")) << i;
  }
  EXPECT_EQ(roster(0)->FindStat(shooter)->Kills, 0);
  // The master hurts in a bot's name.
  Forge(0, victim->ViewID(), "RpcDoDamage", RpcTarget::All, Hit(1000, bots[1]->ViewID(), true));
  sim.RunFor(0.5);
  EXPECT_TRUE(victim->death());
  EXPECT_EQ(roster(0)->FindStat(shooter)->Kills, 1);
}

TEST_F(BotMessageRulesTest, HealthOutOfBoundsIsRefusedAndTheNextHitStillCounts) {
  StartStillMatch();
  zt_AIShooterAgent* bot = LiveBots(0).front();
  const std::string name = bot->AIName();
  for (int health : {INT_MIN, -1, 10001}) Forge(0, bot->ViewID(), "RpcSync", RpcTarget::All, {Value(health)});
  sim.RunFor(0.3);
  EXPECT_TRUE(Refused(1, "RpcSync", Actor(0), "RpcSync: 'health' must be within 0 .. 10000, got -2147483648"));
  On(1, [&] { BotNamed(1, name)->AIHealth->DoDamage(30, "M4", Vec3(0.0f), LocalView(1), false, Team::All, false); });
  sim.RunFor(0.3);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(BotNamed(i, name)->AIHealth->Health, 70) << i;
}

TEST_F(BotMessageRulesTest, AnyClientReportsABotsKillOnceButOnlyTheMasterItsDeathOrNewView) {
  StartStillMatch();
  const BotsStats before = roster(0)->BotsStatistics.front();
  const auto sent = [&](std::uint8_t command, int value) {
    Forge(1, roster(1)->networkView()->viewId(), "SyncBotStat", RpcTarget::Others, {Value(before.Name), Value(value), Value::Byte(command)});
  };
  sent(0, 0);  // a report without its number
  sent(0, 1);
  sent(0, 1);  // the same report again
  sent(1, 0);
  sent(3, before.ViewID + 1);
  sim.RunFor(0.5);
  const BotsStats* after = roster(0)->FindStat(before.Name);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->Kills, before.Kills + 1);
  EXPECT_EQ(after->Deaths, before.Deaths);
  EXPECT_EQ(after->ViewID, before.ViewID);
  EXPECT_TRUE(Refused(0, "SyncBotStat", Actor(1), "only the master client may count a bot's death"));
  EXPECT_TRUE(Refused(0, "SyncBotStat", Actor(1), "a reported kill needs its number"));
}

struct MasterOnlyCall {
  const char* method;
  ValueList args;
};

TEST_F(BotMessageRulesTest, ABotsGunShotsGrenadesReloadsAndTargetsComeFromTheMasterAlone) {
  StartStillMatch();
  auto bots = LiveBots(0);
  ASSERT_GE(bots.size(), 2u);
  zt_AIShooterAgent* bot = bots[0];
  ASSERT_GT(bot->AIWeapon->m_AIWeapons.size(), 1u);
  const int weapon = bot->AIWeapon->WeaponID;
  const int otherWeapon = weapon == 0 ? 1 : 0;
  On(0, [&] { bot->SetTarget(&bots[1]->transform()); });
  const Vec3 v(0.0f, 1.0f, 2.0f);
  // A reset before a new target: either one taken would move the target.
  const std::vector<MasterOnlyCall> calls = {
      {"SyncAIWeapon", {Value(otherWeapon)}}, {"RpcFire", {Value(v), Value(v)}}, {"FireGrenadeRPC", {Value(v), Value(v)}},
      {"RpcReload", {}},                      {"ResetTarget", {}},                {"SyncTargetAI", {Value(LocalView(1))}},
  };
  for (const MasterOnlyCall& call : calls) Forge(1, bot->ViewID(), call.method, RpcTarget::Others, call.args);
  sim.RunFor(0.2);  // a reload that was taken would still be under way
  EXPECT_FALSE(bot->AIWeapon->isReloading());
  EXPECT_EQ(bot->AIWeapon->WeaponID, weapon);
  EXPECT_EQ(bot->Target(), &bots[1]->transform());
  for (const MasterOnlyCall& call : calls) EXPECT_TRUE(Refused(0, call.method, Actor(1), "only the master client may send it")) << call.method;
  // The same reload from the master plays on the other copy.
  Forge(0, bot->ViewID(), "RpcReload", RpcTarget::Others, {});
  sim.RunFor(0.2);
  EXPECT_TRUE(BotNamed(1, bot->AIName())->AIWeapon->isReloading());
}

TEST_F(BotMessageRulesTest, ACopyOfABotOnAnotherClientForgetsItsTargetWithoutTellingTheOthers) {
  StartStillMatch();
  auto bots = LiveBots(0);
  ASSERT_GE(bots.size(), 2u);
  zt_AIShooterAgent* copy = BotNamed(1, bots[0]->AIName());
  zt_AIShooterAgent* other = BotNamed(1, bots[1]->AIName());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(other, nullptr);
  On(0, [&] { bots[0]->SetTarget(&bots[1]->transform()); });
  On(1, [&] {
    copy->SetTarget(&other->transform());
    copy->KillTheTarget(&other->transform());
  });
  sim.RunFor(0.3);
  EXPECT_EQ(copy->Target(), nullptr);
  EXPECT_EQ(bots[0]->Target(), &bots[1]->transform());
  for (int i = 0; i < 2; ++i)
    for (const platform::LogLine& line : device(i).log().Lines()) EXPECT_EQ(line.text.rfind("Refused ", 0), std::string::npos) << i << ": " << line.text;
  // The master's copy does tell.
  On(1, [&] { copy->SetTarget(&other->transform()); });
  On(0, [&] { bots[0]->KillTheTarget(&bots[1]->transform()); });
  sim.RunFor(0.3);
  EXPECT_EQ(copy->Target(), nullptr);
}

}  // namespace
