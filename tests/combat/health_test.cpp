/*
 * Plays matches on simulated devices and checks that a character's health, death and the credit
 * for it come out the same on every device's copy. A player's hit starts on the shooter's device,
 * through a body part's GetDamage or as a bare message; falls, suicide and map damage start on the
 * victim's own device. The simulation must then run for a moment before a result is read, because
 * the other copies learn of the damage over the network. The tests read the results from the
 * copies' health, the players' properties, the kill feeds and the death reports. Waiting too long
 * matters too: health regenerates and dead characters are removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "combat/body_part.h"
#include "combat/body_part_manager.h"
#include "combat/damage_data.h"
#include "combat/kill_feed.h"
#include "combat/player_health_manager.h"
#include "tests/match/match_fixture.h"

namespace combat_test {
namespace {

using match_test::MatchOptions;
using match_test::MatchRoom;
using platform::net::Value;

// An empty tweak leaves the shipped game data as it is. Tests that need exact health over several
// seconds pass one that turns regeneration off.
MatchOptions Combat(std::function<void(zt_GameData&)> tweak = {}) {
  MatchOptions options{.countdown = false};
  options.tweak = std::move(tweak);
  options.parts = zt_DeviceAssembly::Contents{.combat = true};
  return options;
}

// A cast to the enum accepts a number that belongs to no cause, so such a value has to print as
// its digits. Here 2 is no cause and 7 is one.
TEST(DamageCauseNames, CausesNameThemselvesAndUnknownValuesShowTheirNumber) {
  EXPECT_EQ(zt_DamageCauseName(DamageCause::FallDamage), "FallDamage");
  EXPECT_EQ(zt_DamageCauseName(DamageCause::Map), "Map");
  EXPECT_EQ(zt_DamageCauseName(static_cast<DamageCause>(2)), "2");
  EXPECT_FALSE(zt_IsDamageCause(2));
  EXPECT_TRUE(zt_IsDamageCause(7));
}

// --- a match ---

class HealthTest : public match_test::MatchFixture {
 protected:
  // Device d's copy of the character of device `owner`.
  zt_PlayerHealthManager* Health(int d, int owner) {
    // The index counts devices within the test; the actor number is what all devices share, so the
    // owner is looked up by that.
    const int actor = client(owner).LocalActorNumber();
    // A character waiting to be destroyed can still be found in the scene. Skipping it makes this
    // return null after a death, instead of the old body while a new one is on its way.
    for (auto* h : device(d).scene().FindObjectsOfType<zt_PlayerHealthManager>())
      if (h->networkView() && h->networkView()->ownerActor() == actor && !h->isDestroyPending()) return h;
    return nullptr;
  }
  zt_BodyPart* Part(int d, int owner, HumanoidBone bone) {
    zt_PlayerHealthManager* h = Health(d, owner);
    // Null means that this device has no copy of the character, or that its body has no usable hit
    // box for the bone. Callers that use the result directly need a living, complete character.
    if (!h || !h->BodyManager) return nullptr;
    for (const BodyHitBox& box : h->BodyManager->HitBoxs)
      if (box.Bone == bone && box.collider) return box.collider->gameObject().GetComponent<zt_BodyPart>();
    return nullptr;
  }
  // Device `shooter`'s bullet hits `bone` of `victim`'s character, as the shooter's gun reports it.
  void Shoot(int shooter, int victim, HumanoidBone bone, float damage, int gun = 0) {
    // The hit is made on the shooter's own copy of the victim, so the shooter's checks run before
    // anything is sent. A failed ASSERT leaves just this lambda: the test goes on with the wait
    // below.
    On(shooter, [&] {
      zt_BodyPart* part = Part(shooter, victim, bone);
      ASSERT_NE(part, nullptr);
      part->GetDamage(damage, client(shooter).Nickname(), DamageCause::Player, platform::Vec3(0.0f), gun);
    });
    // Gives the message time to reach the other devices, yet is short enough that the tests can
    // expect exact health right after a hit.
    sim.RunFor(0.3);
  }
  // Every device's copy of `owner`'s character.
  std::vector<float> Healths(int owner) {
    // One value per device, in device order. A missing copy gives -1, so comparing with the
    // expected vector fails with a readable difference instead of a crash.
    std::vector<float> out;
    for (std::size_t d = 0; d < devices.size(); ++d) {
      auto* h = Health(static_cast<int>(d), owner);
      out.push_back(h ? h->health : -1.0f);
    }
    return out;
  }
  int Prop(int reader, int player, const char* key) {
    // Reads the value as the `reader` client knows it, which lets a test check that a count has
    // reached each device. It starts at 0, the value the tests expect for a player without kills
    // or deaths.
    int v = 0;
    client(reader).GetPlayer(client(player).LocalActorNumber()).CustomProperties().Get(key).TryGetInt(v);
    return v;
  }
  // Sends "SyncDamage" for `victim`'s character straight from device `from`, without the shooter's
  // own checks: what a modified client could send.
  void Send(int from, int victim, const platform::net::ValueList& args) {
    // The view id comes from the sender's copy of the victim, so that copy must still exist when
    // this is called.
    client(from).Rpc(Health(from, victim)->networkView()->viewId(), zt_SyncDamageMessage::kName, platform::net::RpcTarget::AllBuffered, args);
    sim.RunFor(0.3);
  }
  std::vector<std::string> FeedLines(int d) {
    std::vector<std::string> out;
    // Each device has its own feed, so Instance has to be asked for while that device is current.
    auto* feed = On(d, [] { return zt_KillFeed::Instance(); });
    // A kill reads "p0|p1|", with an empty message. A death without a killer has the victim in the
    // first field and nothing in the second, as in "p1||Death by Fall".
    for (auto* e : feed->Entries()) out.push_back(e->record.Killer + "|" + e->record.Killed + "|" + e->record.Message);
    return out;
  }
  // Every death report from now on, from any device: "device:killer|victim|cause", each with the
  // place the victim fell.
  struct Reports {
    // Both vectors grow together, one element per report, so the same index belongs to the same
    // death.
    std::vector<std::string> lines;
    std::vector<std::optional<platform::Vec3>> places;
  };
  void WatchDeaths(Reports& r) {
    // Subscribes on each of three devices, so a death reported twice, or by the wrong device,
    // shows up as an extra line or a wrong number in front.
    for (int d = 0; d < 3; ++d)
      On(d, [&, d] {
        // The handler keeps a reference to r, which must therefore outlive the deaths it watches.
        // The device number is copied because the loop variable changes.
        zt_KillFeedMessage::OnDeathReported().Add([&r, d](const zt_DeathReport& report) {
          r.lines.push_back(std::to_string(d) + ":" + report.killer + "|" + report.victim + "|" + report.cause);
          r.places.push_back(report.victimPosition);
        });
      });
  }
  // The one report of a death, with the victim's place as its owner has it.
  void ExpectOneReport(const Reports& r, const std::string& line) {
    // Comparing the whole vector also catches a second report from another device.
    EXPECT_EQ(r.lines, std::vector<std::string>{line});
    ASSERT_EQ(r.places.size(), 1u);
    ASSERT_TRUE(r.places[0].has_value());
    // Reads the position from player 1's own character, which is taken away some time after a
    // death. The callers therefore wait just 0.1 s before calling this and let the rest of the
    // time pass afterwards.
    const platform::Vec3 at = On(1, [&] { return Health(1, 1)->transform().position(); });
    EXPECT_LT(platform::Distance(*r.places[0], at), 0.5f);
  }
  // Three players, p0 and p2 in Team1, p1 in Team2, past their spawn protection.
  void ThreePlayers(std::function<void(zt_GameData&)> tweak = {}) {
    StartMatch(3, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), Combat(std::move(tweak)));
    JoinTeams({1, 2, 1});
    sim.RunFor(3.5);
    // With all nine copies present, the tests can use Health's result without checking it. A
    // failure here ends this helper but not the test that called it.
    for (int d = 0; d < 3; ++d)
      for (int o = 0; o < 3; ++o) ASSERT_NE(Health(d, o), nullptr) << d << " " << o;
  }
};

TEST_F(HealthTest, TheCharacterCarriesTenHitBoxesWithTheHeadTenTimes) {
  ThreePlayers();
  zt_PlayerHealthManager* h = Health(0, 1);
  ASSERT_TRUE(h->BodyManager);
  const auto& boxes = h->BodyManager->HitBoxs;
  // Stops the test on a different count, because the loop uses the same index in both lists.
  ASSERT_EQ(boxes.size(), zt_BodyPartManager::HitBoxBones().size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].Bone, zt_BodyPartManager::HitBoxBones()[i]);
    EXPECT_EQ(boxes[i].DamageMultiplier, boxes[i].Bone == HumanoidBone::Head ? 10.0f : 1.0f);
    EXPECT_TRUE(boxes[i].collider->gameObject().CompareTag("BodyPart"));
    auto* part = boxes[i].collider->gameObject().GetComponent<zt_BodyPart>();
    ASSERT_NE(part, nullptr);
    // The identifier is the box's place in HitBoxs, so the order of the list matters as well as
    // its contents.
    EXPECT_EQ(part->HitBoxIdentifier, static_cast<int>(i));
    EXPECT_EQ(part->HealtScript.get(), h);
  }
}

TEST_F(HealthTest, HeadAndBodyHitsApplyTheSetUpMultipliersOnEveryCopy) {
  ThreePlayers();
  struct Case {
    HumanoidBone bone;
    float damage;
    float expectedHealth;
  };
  // Health carries over from case to case: 100 - 20 = 80, then 80 - 7 = 73, then a head hit of 3 x
  // 10 = 30 leaves 43. Changing the order changes the expected values.
  const Case cases[] = {{HumanoidBone::Spine, 20.0f, 80.0f}, {HumanoidBone::LeftLowerLeg, 7.0f, 73.0f}, {HumanoidBone::Head, 3.0f, 43.0f}};
  for (const Case& c : cases) {
    Shoot(0, 1, c.bone, c.damage);
    EXPECT_EQ(Healths(1), std::vector<float>(3, c.expectedHealth)) << zt_HumanoidBoneName(c.bone);
  }
  // Read on device 2, which neither fired nor was hit, to show that the shooter's name travels
  // with the damage.
  EXPECT_EQ(Health(2, 1)->lastDamageGiverActor, "p0");
  DamageData raw;
  raw.Damage = 3.0f;
  // The same raw record goes through both parts, so the head shot mark can come from nothing but
  // the bone.
  const DamageData head = Part(0, 1, HumanoidBone::Head)->MakeRecord(raw);
  EXPECT_TRUE(head.isHeadShot);
  EXPECT_FALSE(Part(0, 1, HumanoidBone::Spine)->MakeRecord(raw).isHeadShot);
}

TEST_F(HealthTest, AKillIsTheSameCallOnEveryCopyWithOneDeathOneKillAndOneFeedLine) {
  ThreePlayers();
  int localKills[3] = {0, 0, 0};
  std::vector<platform::Subscription> subs;
  // The handlers are registered per device and count into a local array, so they are taken off
  // again at the end of the test, each on the device where it was added.
  for (int d = 0; d < 3; ++d) subs.push_back(On(d, [&, d] { return zt_EventHandler::onLocalKill().Add([&, d](const KillInfo&) { ++localKills[d]; }); }));
  // Leaves 40 of 100, so the next head hit, 5 x 10 = 50, is the one that kills.
  Shoot(0, 1, HumanoidBone::Spine, 60.0f);
  for (int d = 0; d < 3; ++d) EXPECT_FALSE(Health(d, 1)->dead) << d;
  // The pointers are taken while the characters live, because Health finds nothing once a copy is
  // about to be destroyed.
  zt_PlayerHealthManager* copies[3] = {Health(0, 1), Health(1, 1), Health(2, 1)};
  Reports reports;
  WatchDeaths(reports);
  // Taken before the deadly hit, since the character is removed after the death.
  const platform::Vec3 fell = On(1, [&] { return Health(1, 1)->transform().position(); });
  // Calls GetDamage directly because Shoot would run another 0.3 s, after which the dead copies
  // might be gone. The wait below stops at the first step on which all three are dead.
  On(0, [&] { Part(0, 1, HumanoidBone::Head)->GetDamage(5.0f, "p0", DamageCause::Player, platform::Vec3(0.0f), 0); });
  // Every copy dies on the one call that takes it below 1, whenever that call reaches it.
  ASSERT_TRUE(sim.RunUntil([&] { return copies[0]->dead && copies[1]->dead && copies[2]->dead; }, 1.0));
  // Reported once, by the killer's device, where its copy of the victim fell.
  EXPECT_EQ(reports.lines, std::vector<std::string>{"0:p0|p1|"});
  // The place is optional in a report, so its presence is checked before it is read.
  ASSERT_EQ(reports.places.size(), 1u);
  ASSERT_TRUE(reports.places[0].has_value());
  EXPECT_LT(platform::Distance(*reports.places[0], fell), 0.5f);
  // No time has passed since the wait ended, so the stored pointers can still be read. Health is
  // exactly 0, though the hit went 10 beyond it.
  for (auto* c : copies) EXPECT_EQ(c->health, 0.0f);
  sim.RunFor(0.5);
  zt_GameData* data = On(0, [] { return zt_GameData::Instance(); });
  for (int reader = 0; reader < 3; ++reader) {
    EXPECT_EQ(Prop(reader, 0, "Kills"), 1);
    EXPECT_EQ(Prop(reader, 2, "Kills"), 0);
    EXPECT_EQ(Prop(reader, 1, "Kills"), 0);
    EXPECT_EQ(Prop(reader, 1, "Deaths"), 1);
    EXPECT_EQ(Prop(reader, 0, "Deaths"), 0);
    // The head shot bonus is added to the reward for the kill. Both come from the game data, so a
    // change to the table doesn't break the test.
    EXPECT_EQ(Prop(reader, 0, "Score"), data->ScoreReward.ScorePerKill + data->ScoreReward.ScorePerHeadShot);
    const auto lines = FeedLines(reader);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "p0|p1|"), 1) << reader;
  }
  // The local kill event is for the killer alone; the victim and the bystander get none.
  EXPECT_EQ(localKills[0], 1);
  EXPECT_EQ(localKills[1], 0);
  EXPECT_EQ(localKills[2], 0);
  EXPECT_EQ(gm(0)->Headshots, 1);
  EXPECT_FALSE(On(1, [] { return zt_GameManager::statics().isLocalAlive; }));
  EXPECT_TRUE(ui(1)->killCam.shown);
  EXPECT_EQ(ui(1)->killCam.killerName, "p0");
  // The victim's character goes across the network; its ragdoll stays behind.
  EXPECT_EQ(Health(2, 1), nullptr);
  for (int d = 0; d < 3; ++d) On(d, [&] { zt_EventHandler::onLocalKill().Remove(subs[static_cast<std::size_t>(d)]); });
}

TEST_F(HealthTest, TheKillGoesToTheClientThatSentTheHitNotToEveryoneWithTheKillersName) {
  // Two players share the nickname "bob"; only the one who fired gets the kill.
  AddPlayer("alice", Combat());
  AddPlayer("bob", Combat());
  AddPlayer("bob", Combat());
  Host(0, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  Join(1);
  Join(2);
  JoinTeams({1, 2, 2});
  sim.RunFor(3.5);
  // 20 x 10 = 200 kills at once. The shooter is the first of the two bobs, so crediting by name
  // could pick the wrong one or both.
  Shoot(1, 0, HumanoidBone::Head, 20.0f);
  sim.RunFor(0.5);
  for (int reader = 0; reader < 3; ++reader) {
    // Prop finds players by actor number, which keeps the two bobs apart here as well.
    EXPECT_EQ(Prop(reader, 1, "Kills"), 1) << reader;
    EXPECT_EQ(Prop(reader, 2, "Kills"), 0) << reader;
    EXPECT_EQ(Prop(reader, 0, "Deaths"), 1) << reader;
  }
}

TEST_F(HealthTest, AFallFromTwentyMetresKillsWithDeathByFallAndPostsNoKill) {
  ThreePlayers();
  // The controller's rule: height / DeathFallDistance (15) x 100.
  Reports reports;
  WatchDeaths(reports);
  // 20 / 15 x 100 is about 133, more than full health. It is called on the victim's device, since
  // falls are judged by the character's owner.
  On(1, [&] { Health(1, 1)->GetFallDamage(20.0f / 15.0f * 100.0f); });
  sim.RunFor(0.1);
  // The victim's own device reports the death, and the killer's name is empty.
  ExpectOneReport(reports, "1:|p1|fall");
  sim.RunFor(0.4);
  for (int reader = 0; reader < 3; ++reader) {
    EXPECT_EQ(Prop(reader, 1, "Deaths"), 1);
    // Checks all three players, so the death may not be credited to the victim or a bystander
    // either.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Prop(reader, p, "Kills"), 0);
    const auto lines = FeedLines(reader);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "p1||Death by Fall"), 1) << reader;
  }
}

TEST_F(HealthTest, ALowFallHurtsWithoutKilling) {
  ThreePlayers();
  // 4 / 15 x 100 is about 26.7 and leaves about 73.3. The comparison allows for rounding because
  // the two sides are calculated in a different order.
  On(1, [&] { Health(1, 1)->GetFallDamage(4.0f / 15.0f * 100.0f); });
  sim.RunFor(0.3);
  for (float h : Healths(1)) EXPECT_NEAR(h, 100.0f - 400.0f / 15.0f, 1e-3f);
}

TEST_F(HealthTest, TheSuicideCommandPostsADeathAndNoKill) {
  ThreePlayers();
  Reports reports;
  WatchDeaths(reports);
  On(1, [&] { Health(1, 1)->Suicide(); });
  sim.RunFor(0.1);
  // The report carries the short cause "suicide", while the feed checked below shows a sentence
  // for the same death.
  ExpectOneReport(reports, "1:|p1|suicide");
  sim.RunFor(0.4);
  for (int reader = 0; reader < 3; ++reader) {
    EXPECT_EQ(Prop(reader, 1, "Deaths"), 1);
    EXPECT_EQ(Prop(reader, 1, "Kills"), 0);
    const auto lines = FeedLines(reader);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "p1||Has committed suicide"), 1) << reader;
  }
}

TEST_F(HealthTest, HitsDuringSpawnProtectionChangeNothingAnywhere) {
  // Starts the match without ThreePlayers, which would wait until the protection is over.
  StartMatch(3, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), Combat());
  JoinTeams({1, 2, 1});
  // The shooter's own check: only the hit reaction plays.
  const int reactions = Health(0, 1)->hitReactions;
  Shoot(0, 1, HumanoidBone::Spine, 30.0f);
  EXPECT_EQ(Healths(1), std::vector<float>(3, 100.0f));
  EXPECT_GT(Health(0, 1)->hitReactions, reactions);
  // A client that skips the check: every copy still refuses, by the hit's network time.
  Send(0, 1, platform::net::EncodeArgs(zt_SyncDamageMessage::From(DamageData{.Damage = 30.0f, .From = "p0"}, client(0).LocalActorNumber())));
  EXPECT_EQ(Healths(1), std::vector<float>(3, 100.0f));
  // With the two waits of 0.3 s above, this makes at least 3.6 s since the spawn, so the same hit
  // of 30 now counts.
  sim.RunFor(3.0);
  Shoot(0, 1, HumanoidBone::Spine, 30.0f);
  EXPECT_EQ(Healths(1), std::vector<float>(3, 70.0f));
}

TEST_F(HealthTest, FriendlyFireDecidesWhetherATeamMatesHitCounts) {
  ThreePlayers();
  // The refused hit comes first and leaves 100, so the accepted one ends at 100 - 20 = 80. Players
  // 0 and 2 are both in Team1.
  const std::pair<bool, float> cases[] = {{false, 100.0f}, {true, 80.0f}};
  for (const auto& [friendlyFire, expected] : cases) {
    client(0).SetRoomProperties({{PropertiesKeys::RoomFriendlyFire, Value(friendlyFire)}});
    // The setting is a room property and needs time to reach all devices before the shot.
    sim.RunFor(0.3);
    const int reactions = Health(0, 2)->hitReactions;
    Shoot(0, 2, HumanoidBone::Spine, 20.0f);
    EXPECT_EQ(Healths(2), std::vector<float>(3, expected)) << friendlyFire;
    // The shooter sees exactly one reaction either way: a refused hit still shows one, and an
    // accepted one doesn't play it twice.
    EXPECT_EQ(Health(0, 2)->hitReactions, reactions + 1) << friendlyFire;
  }
}

TEST_F(HealthTest, ALateJoinerReceivesEveryPlayersCurrentHealth) {
  AddPlayer("p0", Combat());
  AddPlayer("p1", Combat());
  AddPlayer("p2", Combat());
  Host(0, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  Join(1);
  JoinTeams({1, 2});
  sim.RunFor(3.5);
  // Leaves p1 at 100 - 45 = 55. The hit on p0 below takes 12 and leaves 88.
  Shoot(0, 1, HumanoidBone::Spine, 45.0f);
  Shoot(1, 0, HumanoidBone::LeftUpperArm, 12.0f);
  // Long enough for p1 to regenerate part of it; regeneration steps are not replayed to newcomers.
  sim.RunFor(6.0);
  // Makes sure that regeneration has moved p1 away from 55. Otherwise a newcomer that merely
  // replayed the hit would pass.
  ASSERT_GT(Health(1, 1)->health, 55.0f);
  Join(2);
  ASSERT_TRUE(sim.RunUntil([&] { return Health(2, 0) && Health(2, 1); }, 2.0));
  // Waits for the values to agree instead of comparing at a fixed moment, because the owners may
  // still be regenerating.
  ASSERT_TRUE(sim.RunUntil([&] { return Health(2, 1)->health == Health(1, 1)->health && Health(2, 0)->health == Health(0, 0)->health; }, 2.0))
      << Health(2, 1)->health << " vs " << Health(1, 1)->health;
  EXPECT_GT(Health(2, 1)->health, 55.0f);
  // A new copy left at its full starting health would fail here.
  EXPECT_LT(Health(2, 0)->health, 100.0f);
}

TEST_F(HealthTest, TheVictimRespawnsThroughTheMatchControllerAfterTheRespawnTime) {
  ThreePlayers();
  const float respawn = On(1, [] { return zt_GameData::Instance()->PlayerRespawnTime; });
  Shoot(0, 1, HumanoidBone::Head, 10.0f);
  // 10 x 10 takes all the health. By now device 0 may have removed the copy or may still hold the
  // dead one; both are right.
  ASSERT_TRUE(Health(0, 1) == nullptr || Health(0, 1)->dead);
  // With the 0.3 s inside Shoot, this stops 0.3 s before the respawn is due. The 1.0 s further
  // down then ends 0.7 s after it.
  sim.RunFor(respawn - 0.6);
  EXPECT_FALSE(gm(1)->LocalPlayer);
  EXPECT_TRUE(ui(1)->killCam.shown);
  sim.RunFor(1.0);
  ASSERT_TRUE(gm(1)->LocalPlayer);
  EXPECT_TRUE(On(1, [] { return zt_GameManager::statics().isLocalAlive; }));
  EXPECT_FALSE(ui(1)->killCam.shown);
  EXPECT_EQ(device(1).scene().Find("YOU"), nullptr);  // the ragdoll went with the respawn
  // The owner has its new character first; the other devices get their copies over the network.
  ASSERT_TRUE(sim.RunUntil([&] { return Health(0, 1) && Health(2, 1); }, 1.0));
  EXPECT_EQ(Healths(1), std::vector<float>(3, 100.0f));
  EXPECT_FALSE(Health(0, 1)->dead);
}

TEST_F(HealthTest, AHitInAnotherPlayersNameIsRefusedEverywhere) {
  ThreePlayers();
  const int p0 = client(0).LocalActorNumber();
  const int p2 = client(2).LocalActorNumber();
  // The sender given here is the actor number written into the message. The real sender is the
  // device passed to Send, so the two can be made to disagree.
  auto hit = [](const char* from, DamageCause cause, int sender) {
    DamageData d;
    // More than full health, so a single accepted forgery would kill and couldn't go unnoticed.
    d.Damage = 150.0f;
    d.From = from;
    d.Cause = cause;
    return platform::net::EncodeArgs(zt_SyncDamageMessage::From(d, sender));
  };
  // The cases are another player's name, another player's actor number, and bot damage from a
  // client that isn't the master. Each must be refused for its own reason, which is why the log
  // text is checked too.
  const std::pair<platform::net::ValueList, const char*> forgeries[] = {
      {hit("p0", DamageCause::Player, p2), "names 'p0'"},
      {hit("p2", DamageCause::Player, p0), "claims to come from actor"},
      {hit("SomeBot", DamageCause::Bot, p2), "master client"},
  };
  for (const auto& [args, reason] : forgeries) {
    Send(2, 1, args);
    EXPECT_EQ(Healths(1), std::vector<float>(3, 100.0f)) << reason;
    EXPECT_TRUE(device(1).log().Contains(reason)) << reason;
  }
  for (int reader = 0; reader < 3; ++reader) EXPECT_EQ(Prop(reader, 1, "Deaths"), 0);
  // In its own name the same client's hit counts.
  Send(2, 1, hit("p2", DamageCause::Player, p2));
  EXPECT_EQ(Prop(0, 2, "Kills"), 1);
}

TEST_F(HealthTest, ALateJoinerSeesAHurtThenHealedPlayerAliveAndCanHitIt) {
  AddPlayer("p0", Combat());
  AddPlayer("p1", Combat());
  AddPlayer("p2", Combat());
  Host(0, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  Join(1);
  JoinTeams({1, 2});
  sim.RunFor(3.5);
  // 60 then, after healing, 45: more than the whole health in hits, yet p1 lives.
  Shoot(0, 1, HumanoidBone::Spine, 60.0f);
  // Long enough to heal well above 45, so that the second hit doesn't kill.
  sim.RunFor(20.0);
  Shoot(0, 1, HumanoidBone::Spine, 45.0f);
  ASSERT_NE(Health(1, 1), nullptr);
  ASSERT_FALSE(Health(1, 1)->dead);
  // Taken before the newcomer joins. The limit below allows 10 points of regeneration on top, so a
  // newcomer reset to a much higher health fails.
  const float healthNow = Health(1, 1)->health;
  Join(2);
  ASSERT_TRUE(sim.RunUntil([&] { return Health(2, 1) != nullptr; }, 2.0));
  sim.RunFor(1.0);
  ASSERT_NE(Health(2, 1), nullptr);
  EXPECT_FALSE(Health(2, 1)->dead);
  // A newcomer adding up the hits alone would reach 60 + 45 = 105 and show p1 dead.
  EXPECT_EQ(Health(2, 1)->health, Health(1, 1)->health);
  EXPECT_LE(Health(2, 1)->health, healthNow + 10.0f);
  // The newcomer's own hit must lower all copies alike, which shows that it takes a normal part in
  // the match.
  Shoot(2, 1, HumanoidBone::Spine, 5.0f);
  EXPECT_EQ(Health(1, 1)->health, Health(2, 1)->health);
  EXPECT_EQ(Health(0, 1)->health, Health(2, 1)->health);
}

TEST_F(HealthTest, CopiesFollowTheOwnerThroughRegenerationAndHits) {
  ThreePlayers();
  // Leaves 20, close enough to death that a copy with a slightly different health could die when
  // the others don't.
  Shoot(0, 1, HumanoidBone::Spine, 80.0f);
  sim.RunFor(4.0);
  // Small hits while the owner regenerates: no copy may die or live on its own.
  for (int i = 0; i < 6; ++i) {
    // Six hits of 3 take 18 of the 20 left, so p1 survives even without regeneration. The hits are
    // 0.9 s apart to let the two mix.
    On(0, [&] { Part(0, 1, HumanoidBone::Spine)->GetDamage(3.0f, "p0", DamageCause::Player, platform::Vec3(0.0f), 0); });
    sim.RunFor(0.9);
  }
  sim.RunFor(0.5);
  const auto h = Healths(1);
  // h[1] is the owner's value, the one the other two copies have to match.
  EXPECT_EQ(h[0], h[1]);
  EXPECT_EQ(h[2], h[1]);
  sim.RunFor(5.0);
  const auto later = Healths(1);
  EXPECT_GT(later[1], h[1]);
  EXPECT_EQ(later[0], later[1]);
  EXPECT_EQ(later[2], later[1]);
}

TEST_F(HealthTest, AMedicalKitHealsUpToTheMaximumOnEveryCopy) {
  // Regeneration is off so that the kits are the one source of healing and the sums stay exact.
  ThreePlayers([](zt_GameData& d) { d.HealthRegeneration = false; });
  Shoot(0, 1, HumanoidBone::Spine, 70.0f);
  // 100 - 70 leaves 30. The first kit gives 80; the second would give 130 and is cut to 100.
  const std::pair<int, float> pickUps[] = {{50, 80.0f}, {50, 100.0f}};
  for (const auto& [amount, expected] : pickUps) {
    // The pick-up is raised on the owner's device, and the other copies must follow.
    On(1, [&] { zt_EventHandler::PickUpEvent(amount); });
    sim.RunFor(0.3);
    EXPECT_EQ(Healths(1), std::vector<float>(3, expected)) << amount;
  }
}

TEST_F(HealthTest, RepeatedMapDamageHurtsUntilCancelledAndIsNobodysKill) {
  ThreePlayers([](zt_GameData& d) { d.HealthRegeneration = false; });
  On(1, [&] { Health(1, 1)->DoRepetingDamage(10, 1.0f, std::nullopt); });
  sim.RunFor(2.5);  // at once, after 1 s and after 2 s
  On(1, [&] { Health(1, 1)->CancelRepetingDamage(); });
  // Without the cancel, two more ticks would fall into this time. The health of 70 below is 100 -
  // 3 x 10.
  sim.RunFor(2.0);
  EXPECT_EQ(Healths(1), std::vector<float>(3, 70.0f));
  Reports reports;
  WatchDeaths(reports);
  // Starts from 70: 30 is left after the first tick, and the second kills at 0.5 s.
  On(1, [&] { Health(1, 1)->DoRepetingDamage(40, 0.5f, std::nullopt); });
  // Runs on past the time of a third tick, which must not report a second death.
  sim.RunFor(1.5);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"1:|p1|map"});
  for (int reader = 0; reader < 3; ++reader) {
    EXPECT_EQ(Prop(reader, 1, "Deaths"), 1);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Prop(reader, p, "Kills"), 0);
  }
  const auto lines = FeedLines(1);
  // The victim caused this damage on its own device, as with a suicide, but the feed must not call
  // it one.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("suicide") != std::string::npos; }), 0);
}

TEST_F(HealthTest, TheOwnersDisplayShowsTheWholeHealthAndAlmostNothingIsDeath) {
  ThreePlayers([](zt_GameData& d) { d.HealthRegeneration = false; });
  // 100 - 37.5 = 62.5. The text drops the fraction while the bar keeps it, 62.5 / 100 = 0.625.
  Shoot(0, 1, HumanoidBone::Spine, 37.5f);
  EXPECT_EQ(Health(1, 1)->HealthTextUI.text, "62<size=12>/100</size>");
  EXPECT_FLOAT_EQ(Health(1, 1)->HealthBarFill, 0.625f);
  Shoot(0, 1, HumanoidBone::Spine, 62.0f);  // 0.5 left
  // Health below 1 counts as death, so the display never leaves a living player at 0.
  EXPECT_EQ(Prop(0, 1, "Deaths"), 1);
}

}  // namespace
}  // namespace combat_test
