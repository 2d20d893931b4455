// The pooled bullet: flight, surface marks from the pool, hits on bots, visual-only bullets, and the
// automatic-fire assist that aims for the player.
#include "combat/bullet.h"
#include "combat/decal_impacts.h"
#include "combat/weapon_auto_fire.h"
#include "platform/physics/rigidbody.h"
#include "runtime/object_pooling.h"
#include "tests/combat/gun_range_fixture.h"

namespace gun_test {
namespace {

class BulletTest : public GunRange {
 protected:
  // A bullet from the pool, fired from the eye straight down +z with no spread.
  zt_Bullet& Fire(BulletData data, const std::string& aiFrom = "", Team aiTeam = Team::All) {
    return On([&]() -> zt_Bullet& {
      platform::GameObject* o = zt_ObjectPooling::Instance()->Instantiate("bullet", {0.f, zt_WeaponContent::kEyeHeight, 0.f}, platform::Identity());
      EXPECT_NE(o, nullptr);
      auto* b = o->GetComponent<zt_Bullet>();
      b->SetUp(data);
      if (!aiFrom.empty()) b->AISetUp(aiFrom, 77, aiTeam);
      return *b;
    });
  }
  static BulletData Record(float damage = 28.f, bool network = false) {
    BulletData d;
    d.WeaponName = "M4";
    d.Damage = damage;
    d.Speed = 300.f;
    d.WeaponID = 0;
    d.isNetwork = network;
    return d;
  }
  int ActiveDecals() {
    int n = 0;
    for (DecalDestroyer* d : device.scene().FindObjectsOfType<DecalDestroyer>(false)) n += d->gameObject().activeInHierarchy() ? 1 : 0;
    return n;
  }
};

TEST_F(BulletTest, MarkBySurfaceTag) {
  struct Case {
    const char* tag;
    const char* pool;
  } cases[] = {{"Water", "decalwt"}, {"Wood", "decalw"}, {"Concrete", "decalc"}, {"Metal", "decalm"}, {"Dirt", "decals"}, {"Untagged", "decal"}, {"Glass", "decal"}};
  for (const auto& c : cases) EXPECT_EQ(zt_Decals::DecalNameForTag(c.tag), c.pool) << c.tag;
}

TEST_F(BulletTest, HitsAWallAndLeavesAPooledMarkOnIt) {
  platform::GameObject& wall = Wall(20.f, "Metal");
  RunFor(0.05);
  zt_Bullet& bullet = Fire(Record());
  EXPECT_TRUE(bullet.gameObject().activeSelf());
  RunFor(0.2);
  EXPECT_TRUE(bullet.hasHit);
  EXPECT_FALSE(bullet.gameObject().activeSelf());
  ASSERT_EQ(ActiveDecals(), 1);
  DecalDestroyer* mark = nullptr;
  for (DecalDestroyer* d : device.scene().FindObjectsOfType<DecalDestroyer>(false)) mark = d;
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->transform().parent(), &wall.transform());
  EXPECT_NEAR(mark->transform().position().z, 19.75f, 0.01f);
  // Facing out of the surface, back toward the shooter.
  EXPECT_NEAR(mark->transform().forward().z, -1.f, 1e-3f);
  // Its time up, the mark comes home to the pool.
  RunFor(zt_Decals::kDecalLifeSeconds + 0.1);
  EXPECT_EQ(ActiveDecals(), 0);
  EXPECT_EQ(mark->transform().parent(), &On([] { return zt_ObjectPooling::Instance(); })->transform());
}

TEST_F(BulletTest, MarksThatDiedWithTheirSurfaceAreReplacedInThePool) {
  platform::GameObject& crate = Wall(20.f, "Wood");
  RunFor(0.05);
  // Enough shots to go round the ring once, each leaving a mark stuck to the crate.
  const int ring = 24;
  for (int i = 0; i < ring; ++i) {
    Fire(Record());
    RunFor(0.1);
  }
  ASSERT_EQ(ActiveDecals(), ring);
  On([&] { device.scene().Destroy(crate); });
  Step();
  EXPECT_EQ(ActiveDecals(), 0);
  // The ring hands out live copies again, on the next surface.
  platform::GameObject& wall = Wall(20.f, "Wood");
  RunFor(0.05);
  for (int i = 0; i < 3; ++i) {
    Fire(Record());
    RunFor(0.1);
  }
  EXPECT_EQ(ActiveDecals(), 3);
  for (DecalDestroyer* d : device.scene().FindObjectsOfType<DecalDestroyer>(false))
    if (d->gameObject().activeInHierarchy()) {
      EXPECT_EQ(d->transform().parent(), &wall.transform());
    }
}

TEST_F(BulletTest, PlayerBulletDamagesABotAndBleeds) {
  RecordingBot& bot = Bot(10.f);
  RunFor(0.05);
  Fire(Record(28.9f));
  RunFor(0.2);
  ASSERT_EQ(bot.hits.size(), 1u);
  // Bots take whole points, truncated.
  EXPECT_EQ(bot.hits[0].damage, 28);
  EXPECT_EQ(bot.hits[0].weapon, "M4");
  EXPECT_FALSE(bot.hits[0].fromBot);
  EXPECT_EQ(ActiveDecals(), 1);  // blood, no surface mark
}

TEST_F(BulletTest, VisualBulletOfARemotePlayerMarksButNeverHurts) {
  RecordingBot& bot = Bot(10.f);
  Wall(20.f);
  RunFor(0.05);
  Fire(Record(28.f, true));
  RunFor(0.2);
  EXPECT_TRUE(bot.hits.empty());
  EXPECT_EQ(ActiveDecals(), 1);
}

TEST_F(BulletTest, BotBulletNeverHurtsTheBotThatFiredIt) {
  RecordingBot& bot = Bot(10.f);
  RunFor(0.05);
  Fire(Record(), "Bot", Team::Team2);
  RunFor(0.2);
  EXPECT_TRUE(bot.hits.empty());
  // Another bot's bullet hurts it, credited to that bot.
  Fire(Record(), "OtherBot", Team::Team1);
  RunFor(0.2);
  ASSERT_EQ(bot.hits.size(), 1u);
  EXPECT_TRUE(bot.hits[0].fromBot);
  EXPECT_EQ(bot.hits[0].viewID, 77);
  EXPECT_EQ(bot.hits[0].team, Team::Team1);
}

TEST_F(BulletTest, ProjectilesStopBulletsWithoutAMark) {
  Box("Grenade", "Projectile", {0.f, zt_WeaponContent::kEyeHeight, 10.f}, {1.f, 1.f, 1.f});
  RunFor(0.05);
  zt_Bullet& b = Fire(Record());
  RunFor(0.2);
  EXPECT_TRUE(b.hasHit);
  EXPECT_EQ(ActiveDecals(), 0);
}

TEST_F(BulletTest, PushesLooseBodies) {
  platform::GameObject& barrel = Box("Barrel", "Metal", {0.f, zt_WeaponContent::kEyeHeight, 10.f}, {1.f, 1.f, 1.f});
  auto& body = On([&]() -> platform::Rigidbody& { return barrel.AddComponent<platform::Rigidbody>(); });
  On([&] { body.SetUseGravity(false); });
  RunFor(0.05);
  BulletData d = Record();
  d.ImpactForce = 50.f;
  Fire(d);
  RunFor(0.2);
  EXPECT_GT(body.velocity().z, 0.01f);
}

TEST_F(BulletTest, TheShootersOwnHitBoxesDoNotStopItsBullets) {
  Wall(20.f);
  platform::GameObject& character = manager->transform().root().gameObject();
  On([&] {
    platform::GameObject& chest = device.scene().CreateObject("Chest", &character.transform());
    chest.SetTag("BodyPart");
    chest.transform().SetLocalPosition({0.f, zt_WeaponContent::kEyeHeight, 0.3f});
    chest.AddComponent<platform::BoxCollider>().SetSize({1.f, 1.f, 0.5f});
  });
  zt_Gun& gun = Hold(IdOf("M4"));
  Press();
  RunFor(0.3);
  EXPECT_EQ(gun.bulletsLeft, 29);
  // The mark is on the wall, not blood on the shooter.
  bool onWall = false;
  for (DecalDestroyer* d : device.scene().FindObjectsOfType<DecalDestroyer>(false))
    if (d->gameObject().activeInHierarchy()) onWall = d->transform().parent()->gameObject().name() == "Wall";
  EXPECT_TRUE(onWall);
}

TEST_F(BulletTest, PlayerShotsLookThroughCharacterCapsulesToTheHitBoxesInside) {
  // A character's movement capsule wraps its hit boxes; here a bot stands for what is inside.
  Box("Capsule", "Player", {0.f, zt_WeaponContent::kEyeHeight, 10.f}, {2.f, 3.f, 2.f});
  RecordingBot& inside = Bot(10.f);
  RunFor(0.05);
  Fire(Record());
  RunFor(0.2);
  EXPECT_EQ(inside.hits.size(), 1u);
  // A bot's bullet stops at the capsule (that is how bots hurt players) and makes no mark there.
  Fire(Record(), "Sniper bot", Team::Team1);
  RunFor(0.2);
  EXPECT_EQ(inside.hits.size(), 1u);
}

TEST_F(BulletTest, BulletsExpireAfterTheirLifetime) {
  // A long trigger volume down the line of fire: near the whole flight, never hit.
  platform::GameObject& tube = Box("Tube", "Untagged", {0.f, zt_WeaponContent::kEyeHeight, 1525.f}, {4.f, 4.f, 2950.f});
  On([&] { tube.GetComponent<platform::BoxCollider>()->SetIsTrigger(true); });
  RunFor(0.05);
  zt_Bullet& b = Fire(Record());
  RunFor(zt_Bullet::kLifeSeconds - 0.1);
  EXPECT_TRUE(b.gameObject().activeSelf());
  RunFor(0.2);
  EXPECT_FALSE(b.gameObject().activeSelf());
  EXPECT_FALSE(b.hasHit);
}

// A bullet flies on while something lies ahead of it within its life, and ends as soon as
// nothing does.
TEST_F(BulletTest, BulletsEndTheirFlightOnceNothingLiesAhead) {
  struct Case {
    const char* what;
    float wallAt;  // 0: no wall
    bool flyingAfterASecond;
    bool hits;
  };
  const Case cases[] = {
      {"nothing ahead", 0.f, false, false},
      {"a wall behind the shooter", -20.f, false, false},
      {"a wall two seconds ahead", 600.f, true, true},
      {"a wall beyond the bullet's life", 1800.f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::GameObject* wall = c.wallAt != 0.f ? &Wall(c.wallAt) : nullptr;
    RunFor(0.05);
    zt_Bullet& b = Fire(Record());
    Step(2);
    EXPECT_EQ(b.gameObject().activeSelf(), c.flyingAfterASecond || c.hits) << "after two frames";
    RunFor(1.0);
    EXPECT_EQ(b.gameObject().activeSelf(), c.flyingAfterASecond);
    RunFor(1.2);
    EXPECT_EQ(b.hasHit, c.hits);
    EXPECT_FALSE(b.gameObject().activeSelf());
    if (wall) On([&] { device.scene().Destroy(*wall); });
    RunFor(0.05);
  }
}

TEST_F(BulletTest, SpreadDeviatesWithinTheCone) {
  // With a spread of 2 and maximum 4 the sideways drift is at most 8 units per second.
  BulletData d = Record();
  d.Spread = 2.f;
  d.MaxSpread = 4.f;
  for (int i = 0; i < 20; ++i) {
    zt_Bullet& b = Fire(d);
    EXPECT_LE(std::abs(b.direction.x), 8.f + 1e-4f);
    EXPECT_LE(std::abs(b.direction.y), 8.f + 1e-4f);
    EXPECT_FLOAT_EQ(b.direction.z, 1.f);
  }
}

class AssistRange : public GunRange {
 protected:
  AssistRange() : GunRange([](zt_GameData& d) { d.AutoWeaponFire = true; }) {}
};

TEST_F(AssistRange, FiresOnAnEnemyAfterTheAimRests) {
  zt_Gun& gun = Hold(IdOf("M4"));
  Bot(20.f, Team::Team2);
  RunFor(0.05);
  EXPECT_EQ(gun.bulletsLeft, 30);
  RunFor(0.3);
  EXPECT_LT(gun.bulletsLeft, 30);
  EXPECT_GE(manager->AutoFireAssist->Progress, 1.f);
}

TEST_F(AssistRange, LeavesWallsAlone) {
  zt_Gun& gun = Hold(IdOf("M4"));
  Wall(20.f);
  RunFor(1.0);
  EXPECT_EQ(gun.bulletsLeft, 30);
  EXPECT_FLOAT_EQ(manager->AutoFireAssist->Progress, 0.f);
}

TEST_F(AssistRange, RangeByWeapon) {
  EXPECT_FLOAT_EQ(zt_AutoWeaponFire::RangeFor(GunType::Machinegun, 50.f, 3.f), 50.f);
  EXPECT_FLOAT_EQ(zt_AutoWeaponFire::RangeFor(GunType::Sniper, 50.f, 3.f), 150.f);
  EXPECT_FLOAT_EQ(zt_AutoWeaponFire::RangeFor(GunType::Knife, 50.f, 3.f), 3.f);
  EXPECT_FLOAT_EQ(zt_AutoWeaponFire::RangeFor(GunType::Grenade, 50.f, 3.f), 0.f);
}

}  // namespace
}  // namespace gun_test
