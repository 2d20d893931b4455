// The bot's gun: its timing rules as pure functions, the magazine and reload, and the choice of
// gun every client agrees on.
#include "tests/bots/bots_fixture.h"

namespace {

using bots_test::BotOptions;
using bots_test::BotRoom;
using platform::Vec3;

// One row holds the arguments of CanShoot in the order it takes them, then the expected answer.
// The rows below fill it by position, so moving a member silently changes what they mean.
struct ShootCase {
  FireReason reason;
  bool canFire, obstacle, inFront, chosen;
  double now, attackTime;
  bool shoots;
};

class BotWeaponRules : public ::testing::TestWithParam<ShootCase> {};

// GetParam gives the row under test, and the rows below cover both answers for each reason except
// OnMove, which appears only as allowed.
TEST_P(BotWeaponRules, DecideWhetherAShotGoes) {
  const ShootCase& c = GetParam();
  EXPECT_EQ(zt_AIWeaponRules::CanShoot(c.reason, c.canFire, c.obstacle, c.inFront, c.chosen, c.now, c.attackTime), c.shoots);
}

// The first and last rows pin the time limit: a shot goes when now equals attackTime (5 and 5) and
// is refused just before it (4.9 and 5). Each refused Forced row breaks a single condition, so a
// failure points at the rule that changed.
INSTANTIATE_TEST_SUITE_P(Cases, BotWeaponRules,
                         ::testing::Values(ShootCase{FireReason::Normal, true, false, true, true, 5, 5, true},
                                           // a target behind the bot: no plain shot, but moving and forced ones
                                           ShootCase{FireReason::Normal, true, false, false, true, 5, 5, false},
                                           ShootCase{FireReason::OnMove, true, false, false, true, 5, 5, true},
                                           ShootCase{FireReason::Forced, true, false, false, true, 5, 5, true},
                                           ShootCase{FireReason::Forced, true, true, true, true, 5, 5, false},    // something in the way
                                           ShootCase{FireReason::Forced, false, false, true, true, 5, 5, false},  // reloading
                                           ShootCase{FireReason::Forced, true, false, true, false, 5, 5, false},  // no gun yet
                                           ShootCase{FireReason::Forced, true, false, true, true, 4.9, 5, false}));

// With a rate of 0.3 and a factor of 4, a shot at 10.0 allows the next at 10.3, or at 11.2 when
// fired on the move; the other two reasons ignore the factor. The expected values keep the float
// literals because 0.3f widened to double is not 0.3, and the comparison would notice.
TEST(BotWeaponRules, MovingFireIsSlowedToTwoToFiveTimesTheRate) {
  EXPECT_DOUBLE_EQ(zt_AIWeaponRules::NextAttackTime(FireReason::Normal, 10.0, 0.3f, 4.0f), 10.0 + 0.3f);
  EXPECT_DOUBLE_EQ(zt_AIWeaponRules::NextAttackTime(FireReason::Forced, 10.0, 0.3f, 4.0f), 10.0 + 0.3f);
  EXPECT_DOUBLE_EQ(zt_AIWeaponRules::NextAttackTime(FireReason::OnMove, 10.0, 0.3f, 4.0f), 10.0 + 0.3f * 4.0f);
}

// The first call sits on every lower limit at once: 12.0, 6 and 186. Each later call fails one
// condition and gives the others room to spare, so 11.9, 5, 185 and the leading 0 are each refused
// on their own account.
TEST(BotWeaponRules, NoGrenadeAtCloseTargetsNorBeforeTheSixthShotInARow) {
  EXPECT_TRUE(zt_AIWeaponRules::ThrowsGrenade(3, 12.0f, 6, 186));
  EXPECT_FALSE(zt_AIWeaponRules::ThrowsGrenade(3, 11.9f, 6, 199));
  EXPECT_FALSE(zt_AIWeaponRules::ThrowsGrenade(3, 30.0f, 5, 199));
  EXPECT_FALSE(zt_AIWeaponRules::ThrowsGrenade(3, 30.0f, 6, 185));
  EXPECT_FALSE(zt_AIWeaponRules::ThrowsGrenade(0, 30.0f, 6, 199));
}

// The result is checked by flying it rather than against stored vectors, with targets level with,
// above and below the thrower.
TEST(BotWeaponRules, AReachableThrowLandsOnTheTargetAtLaunchSpeedFifteen) {
  const Vec3 g(0.0f, -9.81f, 0.0f);
  for (const Vec3 d : {Vec3(10, 0, 5), Vec3(-12, 2, 0), Vec3(0, -3, 18)}) {
    const Vec3 v = zt_AIWeaponRules::LaunchVelocity(d, g);
    EXPECT_NEAR(glm::length(v), 15.0f, 1e-3f);
    // Flight time from the horizontal part, then where the arc is at that time.
    const float horizontal = glm::length(Vec3(d.x, 0, d.z));
    // Gravity has no horizontal part, so horizontal speed stays constant and distance over speed
    // gives the flight time. For (10, 0, 5) that is 11.18 over about 3.78, or roughly 2.96
    // seconds. An offset straight up or down would divide zero by zero here, so the list has none.
    const float t = horizontal / glm::length(Vec3(v.x, 0, v.z));
    const Vec3 at = v * t + g * (t * t / 2.0f);
    EXPECT_NEAR(glm::distance(at, d), 0.0f, 1e-2f);
    EXPECT_GT(v.y, 0.0f);  // the high arc
  }
}

// At speed 15 a level throw reaches about 22.9, far short of the 100 asked for here. The fallback
// keeps only the direction, (0.6, 0.8), giving 9 and 12 sideways with a fixed 10.5 upwards.
TEST(BotWeaponRules, ATargetOutOfReachGetsTheFallbackLob) {
  const Vec3 v = zt_AIWeaponRules::LaunchVelocity(Vec3(60, 0, 80), Vec3(0, -9.81f, 0));
  EXPECT_NEAR(v.x, 15.0f * 0.6f, 1e-4f);
  EXPECT_NEAR(v.y, 10.5f, 1e-6f);
  EXPECT_NEAR(v.z, 15.0f * 0.8f, 1e-4f);
  // With no horizontal direction to normalise, the sideways parts must come back as exact zeros,
  // not NaN.
  const Vec3 straightUp = zt_AIWeaponRules::LaunchVelocity(Vec3(0, 100, 0), Vec3(0, -9.81f, 0));
  EXPECT_EQ(straightUp, Vec3(0, 10.5f, 0));
}

class BotWeaponTest : public bots_test::BotsFixture {
 protected:
  // A bot whose brain is switched off, so only the test pulls its trigger.
  zt_AIShooterAgent* QuietBot(int i) {
    // front() needs at least one live bot, so callers let the simulation run after hosting before
    // they ask for one.
    zt_AIShooterAgent* bot = LiveBots(i).front();
    On(i, [&] { bot->SetEnabled(false); });
    return bot;
  }
};

TEST_F(BotWeaponTest, AfterEmptyingItsMagazineABotStopsFiringUntilTheReloadEnds) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom("TDM"));
  sim.RunFor(0.5);
  zt_AIShooterAgent* bot = QuietBot(0);
  zt_AIShooterWeapon* gun = bot->AIWeapon;
  ASSERT_GE(gun->WeaponID, 0);
  ASSERT_EQ(gun->bullets, 30);
  int rounds = 0;
  // Fire is called on every step and the gun's own timing decides which calls count. The loop ends
  // when canFire drops for the reload; the cap of 2000 stops a gun that never empties from hanging
  // the test.
  for (int i = 0; i < 2000 && gun->canFire; ++i) {
    const int before = gun->bullets;
    On(0, [&] { gun->Fire(FireReason::Forced); });
    // Adding up the drop in bullets means a refused call contributes nothing, however many steps
    // lie between shots.
    rounds += before - gun->bullets;
    sim.Step();
  }
  EXPECT_EQ(rounds, 30);
  EXPECT_EQ(gun->bullets, 0);
  EXPECT_FALSE(gun->canFire);
  // A forced shot during the reload must leave the magazine at zero, not below it.
  On(0, [&] { gun->Fire(FireReason::Forced); });
  EXPECT_EQ(gun->bullets, 0);
  ASSERT_TRUE(sim.RunUntil([&] { return gun->canFire; }, 5.0));
  EXPECT_EQ(gun->bullets, 30);
}

TEST_F(BotWeaponTest, TheMastersCopyCountsTheShotsItFiresAndTheOtherCopiesThoseTheyShow) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  sim.RunFor(0.5);
  zt_AIShooterAgent* bot = QuietBot(0);
  zt_AIShooterAgent* copy = BotNamed(1, bot->AIName());
  ASSERT_NE(copy, nullptr);
  // Only the growth from this point is compared, so whatever the copy counted earlier does not
  // matter.
  const int copyBefore = copy->AIWeapon->ShotsFired;
  // Five in a row: a sixth could be a grenade instead of a shot.
  for (int i = 0; i < 2000 && bot->AIWeapon->ShotsFired < 5; ++i) {
    On(0, [&] { bot->AIWeapon->Fire(FireReason::Forced); });
    sim.Step();
  }
  EXPECT_EQ(bot->AIWeapon->ShotsFired, 5);
  // The shots reach the other device over the simulated network, so its count is read only after
  // some time has passed.
  sim.RunFor(0.5);
  EXPECT_EQ(copy->AIWeapon->ShotsFired - copyBefore, 5);
  EXPECT_EQ(bot->AIWeapon->ShotsFired, 5);  // the master shows no copy of its own shots
}

TEST_F(BotWeaponTest, AJoiningPlayerSeesEveryBotHoldingTheMastersGun) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  // The guns are picked before p1 joins, so the newcomer has to learn a choice made while it was
  // away.
  sim.RunFor(1.0);
  Join(1);
  sim.RunFor(0.5);
  for (zt_AIShooterAgent* bot : LiveBots(0)) {
    zt_AIShooterAgent* copy = BotNamed(1, bot->AIName());
    ASSERT_NE(copy, nullptr);
    // Without this check, two guns that both had no weapon yet would compare as equal and pass.
    EXPECT_GE(bot->AIWeapon->WeaponID, 0);
    EXPECT_EQ(copy->AIWeapon->WeaponID, bot->AIWeapon->WeaponID) << bot->AIName();
  }
}

TEST_F(BotWeaponTest, AWeaponIdentifierOutsideTheBotsListIsRefused) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  sim.RunFor(0.5);
  zt_AIShooterAgent* bot = LiveBots(0).front();
  const int chosen = bot->AIWeapon->WeaponID;
  zt_AIShooterAgent* copy = BotNamed(1, bot->AIName());
  On(0, [&] {
    // The list size is the first index past the end: it passes the general 0 .. 1000 check and is
    // stopped only by the gun's own list. The other two already fail the general range.
    for (int id : {-1, static_cast<int>(bot->AIWeapon->m_AIWeapons.size()), 1 << 30})
      client(0).Rpc(bot->networkView()->viewId(), "SyncAIWeapon", platform::net::RpcTarget::All, {id});
    // A string tests the type check, which comes before any range. Target All delivers these calls
    // to the sender's own bot as well, so both devices must keep the chosen gun.
    client(0).Rpc(bot->networkView()->viewId(), "SyncAIWeapon", platform::net::RpcTarget::All, {platform::net::Value("M4")});
  });
  sim.RunFor(0.5);
  EXPECT_EQ(bot->AIWeapon->WeaponID, chosen);
  EXPECT_EQ(copy->AIWeapon->WeaponID, chosen);
  // Off the end of the list, which only the bot knows; below zero, past any list, or no number at all.
  const std::string size = std::to_string(bot->AIWeapon->m_AIWeapons.size());
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "SyncAIWeapon: weapon " + size + " is not one of the " + size + " guns"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "SyncAIWeapon: 'weapon' must be within 0 .. 1000, got -1"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "SyncAIWeapon: 'weapon' must be within 0 .. 1000, got 1073741824"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "SyncAIWeapon: 'weapon' must be an int"));
}

}  // namespace
