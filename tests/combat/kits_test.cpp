/*
 * Plays matches on Outpost to check how kits on the ground are taken and come back, and how a
 * called air drop lands. A test puts a character on a spot, lets the simulation run, and then asks
 * the devices separately, because a take on one must show on the others. Health is set by hand
 * with regeneration off, so a rise can only come from a kit. A delivered kit is identified by its
 * caller's actor number and that caller's count, a placed one by its number on the map.
 */
#include <gtest/gtest.h>

#include "tests/combat/pick_up_fixture.h"

namespace pick_up_test {
namespace {

using platform::KeyCode;
using platform::Vec3;

TEST_F(PickUpTest, AFullHealthPlayerLeavesAHealthKitAndAHurtOneTakesItOnEveryDevice) {
  TwoOnOutpost();
  StandAt(0, kLedgeMedKitAt);
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(KitOnGround(i, kLedgeMedKit)) << i;
  // The player is already standing on the kit, so being hurt must be enough to take it without
  // stepping off and on again. The kit gives 50, from 40 to 90.
  Hurt(0, 40.f);
  sim.RunFor(0.5);
  EXPECT_FLOAT_EQ(OwnHealth(0)->health, 90.f);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(KitOnGround(i, kLedgeMedKit)) << i;
}

TEST_F(PickUpTest, TheSamePlayerTakesAPlacedKitAgainOnceItIsBack) {
  TwoOnOutpost();
  StandAt(0, kLedgeMedKitAt);
  Hurt(0, 20.f);
  sim.RunFor(0.5);
  ASSERT_FLOAT_EQ(OwnHealth(0)->health, 70.f);
  // Hurt again while the kit is gone, so that the next rise to 70 proves a second take.
  Hurt(0, 20.f);
  // Standing on the spot the whole time: gone for thirty seconds, then taken again at once.
  sim.RunFor(29.0);
  EXPECT_FLOAT_EQ(OwnHealth(0)->health, 20.f);
  // 0.5 + 29.0 s was still inside the thirty-second wait; this brings the total to 31 s, just past
  // it.
  sim.RunFor(1.5);
  EXPECT_FLOAT_EQ(OwnHealth(0)->health, 70.f);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(KitOnGround(i, kLedgeMedKit)) << i;
}

TEST_F(PickUpTest, AnAmmoKitTopsUpTheTakersGunsOnly) {
  TwoOnOutpost();
  // Both guns are read before the take, as the kit vanishes on both devices but may add clips only
  // on the taker's.
  zt_Gun* gun0 = Guns(Own(0))->GetCurrentWeapon();
  zt_Gun* gun1 = Guns(Own(1))->GetCurrentWeapon();
  const int before0 = gun0->numberOfClips;
  const int before1 = gun1->numberOfClips;
  StandAt(0, kSouthAmmoKitAt);
  sim.RunFor(0.5);
  EXPECT_GT(gun0->numberOfClips, before0);
  EXPECT_EQ(gun1->numberOfClips, before1);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(KitOnGround(i, kSouthAmmoKit)) << i;
}

// The buffered takes replay to a newcomer with the times they were sent at: a kit taken long ago is
// back for the joiner as for everyone, and one taken lately is missing and comes back at the moment
// it comes back for the others.
TEST_F(PickUpTest, AJoinerSixtySecondsInSeesTheSameKitsAndTheyComeBackAtTheSameMoment) {
  TwoOnOutpost();
  StandAt(0, kLedgeMedKitAt);
  Hurt(0, 30.f);
  sim.RunFor(0.5);
  ASSERT_FALSE(KitOnGround(1, kLedgeMedKit));
  // Moves off the spot: at 80 health the player would still be hurt and would take the kit again
  // the moment it returned.
  StandAt(0, Vec3(40.f, 0.f, -40.f));
  sim.RunFor(45.0);
  StandAt(1, kSouthAmmoKitAt);
  // Stops as soon as device 0 sees the kit gone, so the server time read next is close to the
  // moment of the take.
  ASSERT_TRUE(sim.RunUntil([&] { return !KitOnGround(0, kSouthAmmoKit); }, 1.0));
  const double ammoTakenAt = client(1).ServerTime();
  // Also out of the way, otherwise the returning kit would be taken again before the test could
  // see it.
  StandAt(1, Vec3(-40.f, 0.f, 40.f));
  // Another eleven seconds leave the ammunition kit well inside its thirty, while the health kit's
  // wait has long run out.
  sim.RunFor(60.0 - 49.0);
  LateJoiner();
  const int joiner = 2;
  EXPECT_TRUE(KitOnGround(joiner, kLedgeMedKit));
  EXPECT_FALSE(KitOnGround(joiner, kSouthAmmoKit));
  const int placed = On(joiner, [&] { return Items(joiner)->PlacedCount(); });
  // The count covers the places on the map, so it stays at four although one kit is missing at the
  // moment.
  EXPECT_EQ(placed, 4);
  // -1 means not seen yet; each device's first sighting is kept in server time, which makes the
  // three comparable.
  double back[3] = {-1, -1, -1};
  ASSERT_TRUE(sim.RunUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (back[i] < 0 && KitOnGround(i, kSouthAmmoKit)) back[i] = client(i).ServerTime();
    return back[0] >= 0 && back[1] >= 0 && back[2] >= 0;
  }, 30.0));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], ammoTakenAt + 30.0, 0.1) << i;
}

TEST_F(PickUpTest, TheThrowKeyCallsADropThatLandsAfterTheExpansionTheFallAndTheWait) {
  TwoOnOutpost();
  StandAt(0, Vec3(0.f, 0.f, -40.f));
  // Facing straight along +z fixes the landing point: from z = -40 the kit comes down five metres
  // ahead, at -35.
  On(0, [&] { Own(0)->transform().SetRotation(platform::Identity()); });
  const double calledAt = client(0).ServerTime();
  Press(0, KeyCode::J);
  EXPECT_EQ(Own(0)->GetComponent<zt_ThrowKits>()->AmountOfKits, 2);
  const zt_PickUpKey kit{Actor(0), 1};
  // Just past the first 1.4 s, when the drop must be in flight on both devices.
  sim.RunFor(1.6);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(On(i, [&] { return zt_DropDispacher::Instance()->InFlight().size(); }), 1u) << i;
  double landed[2] = {-1, -1};
  ASSERT_TRUE(sim.RunUntil([&] {
    for (int i = 0; i < 2; ++i)
      if (landed[i] < 0 && DeliveredOnGround(i, kit)) landed[i] = client(i).ServerTime();
    return landed[0] >= 0 && landed[1] >= 0;
  }, 20.0));
  // The four stages add up to 14.9 s after the key press.
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(landed[i], calledAt + 1.4 + 2.0 + 10.0 + 1.5, 0.15) << i;
  // Read on device 1, which did not make the call, so position and kind must have crossed the
  // network.
  const zt_KitBase* delivered = On(1, [&] { return Items(1)->FindDelivered(kit); });
  EXPECT_NEAR(glm::length(delivered->transform().position() - Vec3(0.f, -0.1f, -35.f)), 0.f, 0.01f);
  EXPECT_EQ(delivered->Kind(), zt_KitKind::Medical);
}

TEST_F(PickUpTest, WithThreeCallsUsedTheThrowKeyDoesNothing) {
  TwoOnOutpost();
  StandAt(0, Vec3(0.f, 0.f, -40.f));
  // The fourth press finds no calls left: the amount stays at 0 and device 1 sees three drops, not
  // four.
  for (int n = 0; n < 4; ++n) {
    Press(0, KeyCode::J);
    sim.RunFor(0.1);
  }
  EXPECT_EQ(Own(0)->GetComponent<zt_ThrowKits>()->AmountOfKits, 0);
  sim.RunFor(2.0);
  EXPECT_EQ(On(1, [&] { return zt_DropDispacher::Instance()->InFlight().size(); }), 3u);
}

// Two deliveries landing close together are told apart by their caller and count, so taking one
// removes that one on every device, whichever finished first here.
TEST_F(PickUpTest, TwoAirDropsCloseTogetherRemoveTheRightKitEverywhere) {
  TwoOnOutpost();
  StandAt(0, Vec3(-2.f, 0.f, -40.f));
  StandAt(1, Vec3(2.f, 0.f, -40.f));
  for (int i = 0; i < 2; ++i) On(i, [&] { Own(i)->transform().SetRotation(platform::Identity()); });
  Press(0, KeyCode::J);
  Press(1, KeyCode::J);
  // Both callers are on their first drop, so the count is 1 in both keys and only the actor number
  // tells them apart.
  const zt_PickUpKey first{Actor(0), 1};
  const zt_PickUpKey second{Actor(1), 1};
  ASSERT_TRUE(sim.RunUntil([&] {
    for (int i = 0; i < 2; ++i)
      if (!DeliveredOnGround(i, first) || !DeliveredOnGround(i, second)) return false;
    return true;
  }, 20.0));
  // Device 0, hurt, walks onto the kit device 1 called.
  const Vec3 at = On(0, [&] { return Items(0)->FindDelivered(second)->transform().position(); });
  Hurt(0, 50.f);
  StandAt(0, at);
  sim.RunFor(0.5);
  // A delivered kit gives 25 here, from 50 to 75, where a placed one gives 50.
  EXPECT_FLOAT_EQ(OwnHealth(0)->health, 75.f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(DeliveredOnGround(i, second)) << i;
    EXPECT_TRUE(DeliveredOnGround(i, first)) << i;
  }
}

TEST_F(PickUpTest, KitCallsWithUnknownIdsAreRefusedAndChangeNothing) {
  TwoOnOutpost();
  const int items = On(1, [&] { return Items(1)->networkView()->viewId(); });
  const int drops = On(1, [&] { return zt_DropDispacher::Instance()->networkView()->viewId(); });
  using platform::net::Value;
  // Four different mistakes: a placed number that does not exist, an object name where a record
  // belongs, a well-formed key that was never delivered, and an unknown kit type. They go to all,
  // so the sender's own device has to refuse them as well.
  On(1, [&] {
    client(1).Rpc(items, "DisableGO", platform::net::RpcTarget::All, platform::net::EncodeArgs(zt_DisableKitMessage{99}));
    client(1).Rpc(items, "DestroyGOSync", platform::net::RpcTarget::All, {Value(Own(0)->name())});
    client(1).Rpc(items, "DestroyGOSync", platform::net::RpcTarget::All, platform::net::EncodeArgs(zt_DestroyKitMessage{Actor(1), 4}));
    client(1).Rpc(drops, "RpcKitDelivery", platform::net::RpcTarget::All, platform::net::EncodeArgs(zt_KitDeliveryMessage{Vec3(0.f), 7, 1}));
  });
  sim.RunFor(1.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Logged(i, "there is no placed kit 99")) << i;
    EXPECT_TRUE(Logged(i, "Refused DestroyGOSync from actor")) << i;
    EXPECT_TRUE(Logged(i, "there is no delivered kit")) << i;
    EXPECT_TRUE(Logged(i, "there is no air drop kit 7")) << i;
    EXPECT_EQ(On(i, [&] { return Items(i)->OnGround().size(); }), 4u) << i;
    EXPECT_TRUE(On(i, [&] { return zt_DropDispacher::Instance()->InFlight().empty(); })) << i;
  }
  // The name sent above was this character's; it must not have been destroyed by it.
  EXPECT_FALSE(Own(0)->isDestroyPending());
}

}  // namespace
}  // namespace pick_up_test
