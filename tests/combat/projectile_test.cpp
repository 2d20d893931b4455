// Area damage in a running match: grenades, fire bombs, burning areas and out-of-bounds zones, seen
// from every device. Characters float far above the map (nothing here applies gravity to them) so
// only the geometry a test builds stands between them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "combat/damage_area.h"
#include "combat/explosion_damage.h"
#include "combat/projectile.h"
#include "combat/projectile_content.h"
#include "combat/smoke_area.h"
#include "combat/weapon_seams.h"
#include "match/game_data.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/combat/replication_fixture.h"

namespace projectile_test {
namespace {

using platform::Vec3;
using platform::net::Value;

// Where the tests happen: high above the shipped map.
const Vec3 kArena{0.0f, 300.0f, 0.0f};

// The damage shrinks by distance over radius and the fraction is dropped: 50 at 12.5 of 50 leaves
// 37.5, which counts as 37. At 9.99 of 10 the small remainder of 110 becomes 0. A radius of zero
// or less, or negative damage, gives 0, so there is neither a division by zero nor healing by a
// blast.
TEST(ExplosionFallOff, DamageFallsLinearlyToNothingAtTheEdge) {
  struct Case {
    float damage, radius, distance;
    int expected;
  };
  const Case cases[] = {
      {50, 50, 0, 50},   {50, 50, 10, 40}, {50, 50, 50, 0},  {50, 50, 60, 0},   {50, 50, 12.5f, 37},
      {110, 10, 3, 77},  {110, 10, 9.99f, 0}, {50, 0, 0, 0},  {50, -5, 1, 0},    {-20, 10, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zt_ExplosionMath::DistanceDamage(c.damage, c.radius, c.distance), c.expected) << c.damage << " " << c.radius << " " << c.distance;
}

// One digit is padded to "05" and two stay as they are. The zone's own message goes in front
// unchanged and may be empty.
TEST(DeathZoneText, TheCountdownShowsTwoDigitsInRed) {
  EXPECT_EQ(zt_DeathZone::WarningText("out! ", 5), "out! <color=red><size=25>05</size>s</color>");
  EXPECT_EQ(zt_DeathZone::WarningText("", 12), "<color=red><size=25>12</size>s</color>");
}

class AreaDamageTest : public replication_test::ReplicationTest {
 protected:
  // p0 (Team1) throws; the others are p1.. with the given teams; all past spawn protection and
  // without regeneration, so every point of health lost shows.
  void Players(const std::vector<int>& teams, bool friendlyFire = false, std::function<void(zt_GameData&)> tweak = {}) {
    auto options = replication_test::CombatOptions();
    options.tweak = std::move(tweak);
    StartMatch(static_cast<int>(teams.size()), replication_test::Room("TDM", friendlyFire), options);
    JoinTeams(teams);
    for (int i = 0; i < static_cast<int>(teams.size()); ++i) ASSERT_NE(Own(i), nullptr) << i;
    // Long enough for the spawn protection to run out; damage dealt earlier would be lost.
    sim.RunFor(3.5);
    // Each device holds its own health component for each character, so regeneration is turned off
    // on every pair of device and owner.
    for (int d = 0; d < Count(); ++d)
      for (int o = 0; o < Count(); ++o) {
        zt_PlayerHealthManager* h = HealthOn(d, o);
        ASSERT_NE(h, nullptr) << d << " " << o;
        h->HealthRegeneration = false;
      }
  }
  int Count() const { return static_cast<int>(devices.size()); }
  // A device's own character and its copies of the others are found in different ways; this hides
  // the difference.
  zt_PlayerHealthManager* HealthOn(int d, int owner) { return Health(d == owner ? Own(owner) : CopyOf(d, owner)); }
  // Every device's view of `owner`'s health.
  std::vector<float> Healths(int owner) {
    std::vector<float> out;
    for (int d = 0; d < Count(); ++d) {
      zt_PlayerHealthManager* h = HealthOn(d, owner);
      // -1 stands for a character that is missing on that device, so the comparison fails with a
      // readable value instead of a crash.
      out.push_back(h ? h->health : -1.0f);
    }
    return out;
  }
  std::vector<float> All(float v) const { return std::vector<float>(devices.size(), v); }
  // Puts `owner`'s character at `at` and waits until every copy stands there too.
  void Place(int owner, const Vec3& at) {
    // Only the owner's device moves the character; the copies follow through replication, hence
    // the wait and the 5 cm tolerance. A failed assertion here leaves this helper but not the test
    // that called it.
    On(owner, [&] { Own(owner)->transform().SetPosition(at); });
    ASSERT_TRUE(sim.RunUntil([&] {
      for (int d = 0; d < Count(); ++d) {
        platform::GameObject* c = d == owner ? Own(owner) : CopyOf(d, owner);
        if (!c || glm::length(c->transform().position() - at) > 0.05f) return false;
      }
      return true;
    }, 3.0)) << "p" << owner << " did not arrive";
  }
  int Prop(int reader, int player, const char* key) {
    int v = 0;
    // Read through the reader's client, so it shows what reached that device and not what the
    // player's own device believes.
    client(reader).GetPlayer(client(player).LocalActorNumber()).CustomProperties().Get(key).TryGetInt(v);
    return v;
  }
  // Exists on device d alone, which lets a test show whose geometry decides the damage.
  platform::GameObject& Wall(int d, const Vec3& center, const Vec3& size) {
    return On(d, [&]() -> platform::GameObject& {
      platform::GameObject& o = device(d).scene().CreateObject("Wall");
      o.SetTag("Concrete");
      o.transform().SetPosition(center);
      o.AddComponent<platform::BoxCollider>().SetSize(size);
      return o;
    });
  }
  // A blast on device d, as a grenade going off there leaves it.
  void Blast(int d, const Vec3& at, float damage, float radius, bool network = false) {
    // The values are set in the same call that creates the blast, before the simulation takes
    // another step, so they replace the prefab's own in time.
    On(d, [&] {
      platform::GameObject* o = device(d).scene().Instantiate(zt_ProjectileContent::kFragExplosion, at, platform::Identity());
      ASSERT_NE(o, nullptr);
      auto* blast = o->GetComponent<zt_ExplosionDamage>();
      blast->explosionDamage = damage;
      blast->explosionRadius = radius;
      blast->isNetwork = network;
      blast->WeaponID = zt_GameData::Instance()->GetWeaponID("Frag Grenade");
    });
    // Leaves time for the damage to reach the other devices before healths are compared.
    sim.RunFor(0.5);
  }
  // A fire area on device d; a thrower's name makes it a thrown one.
  zt_DamageArea* Fire(int d, const Vec3& at, int damage, const std::string& thrower, bool network, zt_DamageArea::AreaType type) {
    return On(d, [&]() -> zt_DamageArea* {
      platform::GameObject& o = device(d).scene().CreateObject("Fire");
      o.transform().SetPosition(at);
      auto& trigger = o.AddComponent<platform::BoxCollider>();
      trigger.SetIsTrigger(true);
      // A cube of 4 m reaches 2 m to each side, so a character parked 20 m away is clearly
      // outside.
      trigger.SetSize({4.0f, 4.0f, 4.0f});
      auto& area = o.AddComponent<zt_DamageArea>();
      area.m_Type = type;
      area.Damage = damage;
      // Without a thrower the area keeps its defaults and acts as part of the map. With one,
      // `network` marks the copy that is only for show.
      if (!thrower.empty()) area.SetInfo(thrower, network);
      return &area;
    });
  }
};

// --- explosions ---

TEST_F(AreaDamageTest, ABlastHurtsByDistanceAndNobodyBeyondItsRadiusNorTheThrowersSide) {
  // p4 shares the thrower's team and friendly fire is off. At 4 m and 1 m, p4 and p0 are well
  // within reach and would otherwise lose 30 and 45, so their full health comes from the rules and
  // not from the distance.
  Players({1, 2, 2, 2, 1}, false, [](zt_GameData& g) { g.SelfGrenadeDamage = false; });
  Place(0, kArena + Vec3{0.0f, 0.0f, -1.0f});
  Place(1, kArena + Vec3{3.0f, 0.0f, 0.0f});
  Place(2, kArena + Vec3{0.0f, 0.0f, 7.0f});
  Place(3, kArena + Vec3{-12.0f, 0.0f, 0.0f});
  Place(4, kArena + Vec3{0.0f, 0.0f, -4.0f});
  Blast(0, kArena, 50.0f, 10.0f);
  EXPECT_EQ(Healths(1), All(65.0f));   // 3 m of 10: 35
  EXPECT_EQ(Healths(2), All(85.0f));   // 7 m: 15
  EXPECT_EQ(Healths(3), All(100.0f));  // beyond the radius
  EXPECT_EQ(Healths(4), All(100.0f));  // a team-mate
  EXPECT_EQ(Healths(0), All(100.0f));  // the thrower, without self damage
}

TEST_F(AreaDamageTest, AWallBetweenTheBlastAndACharacterShieldsIt) {
  // p1 and p2 stand 4 m away on opposite sides, so both would lose 30. p2 has no wall and shows
  // that the blast itself works.
  Players({1, 2, 2});
  Place(1, kArena + Vec3{4.0f, 0.0f, 0.0f});
  Place(2, kArena + Vec3{-4.0f, 0.0f, 0.0f});
  // Beyond the ten-metre radius, so the thrower plays no part in the result.
  Place(0, kArena + Vec3{0.0f, 0.0f, -30.0f});
  // Only on the thrower's device: the damage is decided there.
  Wall(0, kArena + Vec3{2.0f, 0.0f, 0.0f}, {0.5f, 10.0f, 10.0f});
  Blast(0, kArena, 50.0f, 10.0f);
  EXPECT_EQ(Healths(1), All(100.0f));
  EXPECT_EQ(Healths(2), All(70.0f));
}

TEST_F(AreaDamageTest, AWallLowerThanTheChestStillLetsTheBlastReachTheTarget) {
  Players({1, 2});
  Place(1, kArena + Vec3{4.0f, 0.0f, 0.0f});
  Place(0, kArena + Vec3{0.0f, 0.0f, -30.0f});
  // Covers the feet ray (0.15 m up) but not the chest ray (0.6 m up).
  Wall(0, kArena + Vec3{2.0f, 0.0f, 0.0f}, {0.5f, 0.6f, 10.0f});
  Blast(0, kArena, 50.0f, 10.0f);
  // One clear ray is enough for the full 30; a half-covered target gets no reduction.
  EXPECT_EQ(Healths(1), All(70.0f));
}

TEST_F(AreaDamageTest, ANetworkCopyOfABlastHurtsNobody) {
  Players({1, 2});
  Place(1, kArena + Vec3{1.0f, 0.0f, 0.0f});
  // Tried on the victim's device and on the other one, since neither may turn a copy into damage.
  // At 1 m a real blast would cost 45.
  Blast(1, kArena, 50.0f, 10.0f, /*network=*/true);
  Blast(0, kArena, 50.0f, 10.0f, /*network=*/true);
  EXPECT_EQ(Healths(1), All(100.0f));
}

TEST_F(AreaDamageTest, AThrownGrenadeGoesOffOnItsFuseAndTheKillIsTheThrowers) {
  Players({1, 2});
  Place(1, kArena + Vec3{2.0f, 0.0f, 0.0f});
  Place(0, kArena + Vec3{0.0f, 0.0f, -30.0f});
  const int fragID = On(0, [] { return zt_GameData::Instance()->GetWeaponID("Frag Grenade"); });
  // The reference turns false once the object is destroyed, which a plain pointer could not tell.
  platform::Ref<platform::GameObject> thrown = On(0, [&] {
    platform::GameObject* o = device(0).scene().Instantiate(zt_ProjectileContent::kFragGrenade, kArena, platform::Identity());
    // No gravity and no speed keep the grenade close to where it was placed until it goes off.
    o->GetComponent<platform::Rigidbody>()->SetUseGravity(false);
    BulletData record;
    // Far more than full health, so the hit still kills at 2 m after the fall-off.
    record.Damage = 500.0f;
    record.WeaponID = fragID;
    record.WeaponName = "Frag Grenade";
    record.Speed = 0.0f;
    o->GetComponent<zt_IProjectileSetUp>()->SetUp(record);
    return platform::Ref<platform::GameObject>(*o);
  });
  sim.RunFor(2.5);
  // After 2.5 s the fuse is still burning; by 4 s the grenade must have gone off and disappeared.
  EXPECT_TRUE(thrown);
  EXPECT_EQ(Healths(1), All(100.0f));
  sim.RunFor(1.5);
  EXPECT_FALSE(thrown);
  for (int reader = 0; reader < 2; ++reader) {
    // The kill is checked on both devices, because the score has to reach the victim's client too.
    EXPECT_EQ(Prop(reader, 0, "Kills"), 1) << reader;
    EXPECT_EQ(Prop(reader, 1, "Deaths"), 1) << reader;
  }
}

// A bot as the blast sees it: several tagged colliders under one root that records its hits.
class RecordingBot : public platform::Component, public zt_IBotHitTarget {
 public:
  // One entry for each call, so a repeated hit shows up as a longer list and not just as a larger
  // sum.
  std::vector<int> hits;
  void DoDamage(int damage, const std::string&, const Vec3&, int, bool, Team, bool) override { hits.push_back(damage); }
};

TEST_F(AreaDamageTest, ABotOfManyCollidersTakesTheBlastOnce) {
  Players({1, 2});
  RecordingBot* bot = On(0, [&] {
    // The root and its two children each have a collider tagged "AI", so the blast finds the same
    // bot three times.
    platform::GameObject& root = device(0).scene().CreateObject("Bot");
    root.SetTag("AI");
    root.transform().SetPosition(kArena + Vec3{5.0f, 0.0f, 0.0f});
    root.AddComponent<platform::BoxCollider>().SetSize({0.6f, 1.8f, 0.6f});
    for (float up : {0.6f, -0.6f}) {
      platform::GameObject& part = device(0).scene().CreateObject("Part", &root.transform());
      part.SetTag("AI");
      part.transform().SetLocalPosition({0.0f, up, 0.0f});
      part.AddComponent<platform::SphereCollider>().SetRadius(0.3f);
    }
    return &root.AddComponent<RecordingBot>();
  });
  Blast(0, kArena, 50.0f, 10.0f);
  // At 5 m of 10 the damage is 25, recorded once and not three times.
  EXPECT_EQ(bot->hits, std::vector<int>{25});
}

// --- damage areas ---

TEST_F(AreaDamageTest, AMapAreaBurnsWhileInsideStopsOnLeavingAndCountsOncePerClient) {
  // Both devices have the same area, yet the victim must lose 5 for each burn and not 10. Three
  // burns within 2.2 s take 15 and leave 85.
  Players({1, 2});
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  // Map areas are on every client.
  for (int d = 0; d < 2; ++d) Fire(d, kArena, 5, "", false, zt_DamageArea::AreaType::Repeting);
  sim.RunFor(0.5);
  Place(1, kArena);
  sim.RunFor(2.2);  // burns on entry, then after 1 s and 2 s
  EXPECT_EQ(Healths(1), All(85.0f));
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  // Walking out takes a moment in which one more burn may land, so the value is recorded now and
  // checked below against 80 to 85.
  const std::vector<float> afterLeaving = Healths(1);
  sim.RunFor(3.0);
  EXPECT_EQ(Healths(1), afterLeaving);
  EXPECT_LE(afterLeaving[0], 85.0f);
  EXPECT_GE(afterLeaving[0], 80.0f);
  EXPECT_EQ(Healths(0), All(100.0f));
}

TEST_F(AreaDamageTest, AOneTimeAreaHurtsOnceOnEntry) {
  Players({1, 2});
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  for (int d = 0; d < 2; ++d) Fire(d, kArena, 30, "", false, zt_DamageArea::AreaType::OneTime);
  sim.RunFor(0.5);
  Place(1, kArena);
  // Three seconds inside would give a repeating area several burns; here the first 30 must be the
  // only loss.
  sim.RunFor(3.0);
  EXPECT_EQ(Healths(1), All(70.0f));
}

TEST_F(AreaDamageTest, DisablingABurningAreaStopsTheBurn) {
  Players({1, 2});
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  // The area is placed on the victim's own device, where a map area does its damage.
  zt_DamageArea* area = Fire(1, kArena, 5, "", false, zt_DamageArea::AreaType::Repeting);
  sim.RunFor(0.5);
  Place(1, kArena);
  sim.RunFor(1.5);
  EXPECT_EQ(area->BurningPlayers(), 1u);
  // The character is still inside, so no leaving event ends the burn; disabling the object has to
  // clear the list of burning players itself. The object is only inactive, so the pointer can
  // still be used below.
  On(1, [&] { area->gameObject().SetActive(false); });
  const std::vector<float> atStop = Healths(1);
  sim.RunFor(3.0);
  EXPECT_EQ(Healths(1), atStop);
  EXPECT_EQ(area->BurningPlayers(), 0u);
}

// --- fire thrown by a player ---

TEST_F(AreaDamageTest, AThrownFireAreaBurnsAnotherPlayerAndTheKillIsTheThrowers) {
  // The thrower's device applies the damage here, unlike with a map area. The first burn takes 40
  // on entry and leaves 60, and two more within the next two seconds bring it past zero.
  Players({1, 2});
  Place(0, kArena + Vec3{0.0f, 0.0f, -30.0f});
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  Fire(0, kArena, 40, "p0", false, zt_DamageArea::AreaType::Repeting);
  // The victim's client has only the visual copy of the throw.
  Fire(1, kArena, 40, "p0", true, zt_DamageArea::AreaType::Repeting);
  sim.RunFor(0.5);
  Place(1, kArena);
  sim.RunFor(0.5);
  EXPECT_EQ(Healths(1), All(60.0f));
  sim.RunFor(2.0);
  for (int reader = 0; reader < 2; ++reader) {
    EXPECT_EQ(Prop(reader, 0, "Kills"), 1) << reader;
    EXPECT_EQ(Prop(reader, 1, "Deaths"), 1) << reader;
  }
}

// Two team-mates: the thrower far away, the other walking into the thrower's fire.
class ThrownFireFriendlyFire : public AreaDamageTest, public ::testing::WithParamInterface<std::pair<bool, float>> {};

// Half a second inside covers the burn on entry and not the next one, so the loss is either
// nothing or exactly one burn of 10.
TEST_P(ThrownFireFriendlyFire, ATeamMateBurnsOnlyWithFriendlyFire) {
  const auto [friendlyFire, expected] = GetParam();
  Players({1, 1}, friendlyFire);
  Place(0, kArena + Vec3{0.0f, 0.0f, -30.0f});
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  Fire(0, kArena, 10, "p0", false, zt_DamageArea::AreaType::Repeting);
  sim.RunFor(0.5);
  Place(1, kArena);
  sim.RunFor(0.5);
  EXPECT_EQ(Healths(1), All(expected));
}

// Each pair holds the friendly fire setting and the health expected with it.
INSTANTIATE_TEST_SUITE_P(FriendlyFire, ThrownFireFriendlyFire, ::testing::Values(std::pair{false, 100.0f}, std::pair{true, 90.0f}));

TEST_F(AreaDamageTest, AFireBombBurstsOnImpactIntoAFireAreaThatBurnsAnEnemy) {
  Players({1, 2});
  Place(0, kArena + Vec3{0.0f, 0.0f, -30.0f});
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  // A floor whose top is 1.25 m below the arena; the bomb starts 1 m above, so it has a little
  // over 2 m to travel.
  Wall(0, kArena + Vec3{0.0f, -1.5f, 0.0f}, {10.0f, 0.5f, 10.0f});
  On(0, [&] {
    // Aimed straight down. The second vector gives the up direction, which must not be parallel to
    // the view, so the usual upward one would not do.
    platform::GameObject* o = device(0).scene().Instantiate(zt_ProjectileContent::kMolotov, kArena + Vec3{0.0f, 1.0f, 0.0f},
                                                           platform::LookRotation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
    BulletData record;
    record.Speed = 5.0f;
    record.WeaponName = "Molotov";
    o->GetComponent<zt_IProjectileSetUp>()->SetUp(record);
  });
  ASSERT_TRUE(sim.RunUntil([&] { return On(0, [&] { return device(0).scene().FindObjectOfType<zt_DamageArea>() != nullptr; }); }, 2.0));
  // The bomb must be gone by the time its fire exists.
  EXPECT_EQ(On(0, [&] { return device(0).scene().FindObjectOfType<zt_Projectile>(); }), nullptr);
  Place(1, kArena);
  sim.RunFor(0.5);
  // One burn of the bomb's own fire area costs 10; nothing in this test sets that number.
  EXPECT_EQ(Healths(1), All(90.0f));
}

TEST_F(AreaDamageTest, ASmokeGrenadeLeavesACloudThatClearsAfterItsDuration) {
  Players({1});
  On(0, [&] {
    platform::GameObject* o = device(0).scene().Instantiate(zt_ProjectileContent::kSmokeGrenade, kArena, platform::Identity());
    o->GetComponent<platform::Rigidbody>()->SetUseGravity(false);
    BulletData record;
    record.Speed = 0.0f;
    o->GetComponent<zt_IProjectileSetUp>()->SetUp(record);
  });
  // Searches afresh on each call, since the cloud appears and is destroyed while the test runs.
  auto cloud = [&] { return On(0, [&] { return device(0).scene().FindObjectOfType<zt_SmokeArea>(); }); };
  sim.RunFor(1.5);
  // Nothing at 1.5 s and a cloud at 2.5 s, so the smoke comes out between the two.
  EXPECT_EQ(cloud(), nullptr);
  sim.RunFor(1.0);
  zt_SmokeArea* smoke = cloud();
  ASSERT_NE(smoke, nullptr);
  EXPECT_TRUE(smoke->active());
  // The launch adds the unit forward direction to the throw, so even a dropped grenade drifts.
  const Vec3 at = On(0, [&] { return smoke->transform().position(); });
  EXPECT_TRUE(smoke->Contains(at + Vec3{0.0f, 1.0f, 0.0f}));
  // One metre past the radius is outside wherever the cloud has drifted, because the point is
  // measured from its own position.
  EXPECT_FALSE(smoke->Contains(at + Vec3{0.0f, 0.0f, smoke->Radius + 1.0f}));
  // The cloud may already be up to a second old, so its full duration plus half a second surely
  // covers the rest. The pointer must not be used after this; the check searches again.
  sim.RunFor(smoke->Duration + 0.5);
  EXPECT_EQ(cloud(), nullptr);
}

// --- out of bounds ---

TEST_F(AreaDamageTest, LeavingAZoneBeforeTheCountdownEndsResetsItAndStayingKills) {
  Players({1, 2});
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  // Placed on p1's device only, because the warning and the countdown belong to the player who is
  // inside.
  zt_DeathZone* zone = On(1, [&] {
    platform::GameObject& o = device(1).scene().CreateObject("OutOfBounds");
    o.transform().SetPosition(kArena);
    o.AddComponent<platform::BoxCollider>().SetSize({4.0f, 4.0f, 4.0f});
    return &o.AddComponent<zt_DeathZone>();
  });
  sim.RunFor(0.2);
  Place(1, kArena);
  sim.RunFor(0.2);
  EXPECT_TRUE(zone->mOn);
  EXPECT_TRUE(zone->KillZoneUI.shown);
  sim.RunFor(3.5);
  // About 3.7 s after entry three whole seconds have been counted off, from 5 down to 2.
  EXPECT_EQ(zone->CountDown, 2);
  Place(1, kArena + Vec3{0.0f, 0.0f, 20.0f});
  EXPECT_FALSE(zone->mOn);
  EXPECT_FALSE(zone->KillZoneUI.shown);
  // Leaving restores the full five seconds, so a short visit does not shorten the next one.
  EXPECT_EQ(zone->CountDown, 5);
  // Two more seconds would have finished the old countdown; full health shows that it was stopped
  // and not merely hidden.
  sim.RunFor(2.0);
  EXPECT_EQ(Healths(1), All(100.0f));
  Place(1, kArena);
  sim.RunFor(5.5);
  // The body may already have been removed after the death, so a missing character counts as dead.
  // The death count on the other device confirms it.
  EXPECT_TRUE(HealthOn(1, 1) == nullptr || HealthOn(1, 1)->dead);
  EXPECT_EQ(Prop(0, 1, "Deaths"), 1);
}

TEST_F(AreaDamageTest, AZoneWithoutAColliderSaysSoAndRemovesItself) {
  Players({1});
  On(0, [&] { device(0).scene().CreateObject("Zone").AddComponent<zt_DeathZone>(); });
  // A few frames for the zone to notice that it has no collider, log the message and remove
  // itself.
  sim.RunFor(0.2);
  EXPECT_EQ(On(0, [&] { return device(0).scene().FindObjectOfType<zt_DeathZone>(); }), nullptr);
  EXPECT_TRUE(device(0).log().Contains("This Go Zone need have a collider"));
}

}  // namespace
}  // namespace projectile_test
