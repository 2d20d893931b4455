/*
 * Checks that weapons on the ground are taken, dropped, expire and come back in the same way on
 * the devices of a simulated match. The first tests ask the take ledger directly, with plain times
 * and no network. The others start a two-player match, place characters, press E or send the calls
 * themselves, let simulated time run, and then look a weapon up by its key on both devices. A key
 * pairs an actor with a number, which lets separate devices speak of the same weapon. The waits
 * are chosen around three times: two seconds until a drop can be taken, fifteen until it vanishes,
 * thirty until a placed weapon returns.
 */
#include <gtest/gtest.h>

#include "combat/take_ledger.h"
#include "match/game_texts.h"
#include "tests/combat/pick_up_fixture.h"

namespace pick_up_test {
namespace {

using platform::KeyCode;
using platform::Vec3;

// --- the rule every client applies to the room's order ---

TEST(TakeLedger, TakesAreAcceptedOnlyWhileArmedPresentAndNotTaken) {
  // One row plays two takes, at the times `first` and `second`, on the same ledger in that order,
  // since the outcome of the first decides what the second finds.
  struct Case {
    const char* what;
    zt_TakeLedger ledger;
    double first;
    double second;
    bool firstAccepted;
    bool secondAccepted;
  };
  zt_TakeLedger dropped;
  // The window for a take includes its start and excludes its end: with these values a take at 2.0
  // is accepted and one at 15.0 is refused.
  dropped.armedAt = 2.0;
  dropped.expiresAt = 15.0;
  zt_TakeLedger placed;
  placed.respawnAfter = 30.0;
  zt_TakeLedger once;
  const Case cases[] = {
      {"a dropped weapon is not armed for its first two seconds", dropped, 1.99, 2.0, false, true},
      {"the second of two takes finds it gone", dropped, 5.0, 5.0, true, false},
      {"a take after the lifetime finds nothing", dropped, 15.0, 20.0, false, false},
      {"a placed kit is back after its respawn time, not before", placed, 10.0, 39.99, true, false},
      {"a placed kit taken again once back", placed, 10.0, 40.0, true, true},
      {"without a respawn time it is gone for good", once, 1.0, 1000.0, true, false},
  };
  for (const Case& c : cases) {
    // Accept changes the ledger it is called on, so a row works on its own copy and must call it
    // in the order first, second.
    zt_TakeLedger l = c.ledger;
    EXPECT_EQ(l.Accept(c.first), c.firstAccepted) << c.what;
    EXPECT_EQ(l.Accept(c.second), c.secondAccepted) << c.what;
  }
}

TEST(TakeLedger, PresenceFollowsTakesAndTheClock) {
  zt_TakeLedger l;
  l.respawnAfter = 30.0;
  ASSERT_TRUE(l.Accept(10.0));
  EXPECT_FALSE(l.Present(10.0));
  // Taken at 10.0 with a respawn time of 30.0, the weapon is due at 40.0: absent at 39.9, present
  // at exactly 40.0.
  EXPECT_FALSE(l.Present(39.9));
  EXPECT_TRUE(l.Present(40.0));
  // A ledger with a respawn time does not finish, however late it is asked, because its weapon
  // keeps coming back. The dropped one below finishes at its expiry.
  EXPECT_FALSE(l.Finished(1e9));
  zt_TakeLedger dropped;
  dropped.armedAt = 2.0;
  dropped.expiresAt = 15.0;
  // Present and takeable are separate answers: before `armedAt` a dropped weapon can already be
  // seen, but a take of it is refused.
  EXPECT_TRUE(dropped.Present(0.5));
  EXPECT_FALSE(dropped.Takeable(0.5));
  EXPECT_FALSE(dropped.Present(15.0));
  EXPECT_TRUE(dropped.Finished(15.0));
}

// --- weapons on the ground of a match ---

TEST_F(PickUpTest, TheMapsWeaponsLieOnEveryDeviceUnderTheSameKeys) {
  TwoOnOutpost();
  for (int i = 0; i < 2; ++i) {
    const auto ground = On(i, [&] { return PickUps(i)->OnGround(); });
    // This has to be an ASSERT, because the lines below index the list without checking its size.
    ASSERT_EQ(ground.size(), 4u) << i;
    EXPECT_EQ(ground[0]->key, kSniper);
    EXPECT_EQ(ground[0]->m_DetectMode, zt_GunPickUp::DetectMode::Raycast);
    EXPECT_EQ(ground[1]->GunID, 4);
    EXPECT_NEAR(glm::length(ground[1]->transform().position() - kShotgunAt), 0.f, 1e-4f);
  }
}

TEST_F(PickUpTest, StandingAtAWeaponShowsThePromptInCapitalsAndEGivesItsOwnAmmunition) {
  TwoOnOutpost();
  StandAt(0, kShotgunAt);
  sim.RunFor(0.2);
  zt_UIReferences* hud = ui(0);
  EXPECT_TRUE(hud->pickUpPrompt.shown);
  EXPECT_EQ(hud->pickUpPrompt.text, "PRESS [E] FOR PICK UP <COLOR=#70ABFF>PUMP SHOTGUN</COLOR>");
  EXPECT_EQ(hud->pickUpIcon, "icon_shotgun");
  EXPECT_FALSE(ui(1)->pickUpPrompt.shown);
  Press(0, KeyCode::E);
  sim.RunFor(2.0);
  ASSERT_TRUE(Holds(0, 4));
  // The map's record says three magazines and eight rounds, whatever the taker might claim.
  zt_Gun* shotgun = Guns(Own(0))->GetCurrentWeapon();
  ASSERT_EQ(shotgun->GunID, 4);
  // The record's eight rounds are capped by what the magazine holds, so the expected load is the
  // smaller of the two.
  EXPECT_EQ(shotgun->bulletsLeft, std::min(8, shotgun->bulletsPerClip));
  EXPECT_FALSE(hud->pickUpPrompt.shown);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(OnGround(i, kShotgun), nullptr) << i;
  // The weapon it replaced now lies where it was thrown, on both devices, under the taker's key.
  for (int i = 0; i < 2; ++i) EXPECT_NE(OnGround(i, zt_PickUpKey{Actor(0), 1}), nullptr) << i;
}

TEST_F(PickUpTest, TwoPlayersPressingTheKeyInOneFrameGiveTheWeaponToExactlyOneEverywhere) {
  TwoOnOutpost();
  StandAt(0, kShotgunAt);
  StandAt(1, kShotgunAt + Vec3(0.5f, 0.f, 0.f));
  sim.RunFor(0.2);
  // The key goes down on both devices before the single Step below, so neither player gets a
  // frame's head start.
  for (int i = 0; i < 2; ++i) On(i, [&] { platform::Input::Of(device(i)).PressKey(KeyCode::E); });
  sim.Step();
  for (int i = 0; i < 2; ++i) On(i, [&] { platform::Input::Of(device(i)).ReleaseKey(KeyCode::E); });
  sim.RunFor(2.5);
  const bool first = Holds(0, 4);
  const bool second = Holds(1, 4);
  EXPECT_NE(first, second) << "exactly one of the two holds the shotgun";
  // Each device's copy of the other shows the same winner.
  const int winner = first ? 0 : 1;
  // Looks at the loser's device: with winner 0 this is device 1's copy of player 0, which must
  // show weapon 4.
  EXPECT_EQ(Net(CopyOf(1 - winner, winner))->CurNetGun, 4);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(OnGround(i, kShotgun), nullptr) << i;
  // The loser's device and the winner's both heard the late take and turned it down, as an
  // everyday outcome, not an error.
  for (int i = 0; i < 2; ++i) {
    // A late take of a weapon that did lie here is logged as Info. The same text at Error level is
    // kept for a key that was not known at all, so the level is what tells the two apart.
    EXPECT_TRUE(device(i).log().Contains(platform::LogLevel::Info, "This Gun does not exist in this scene")) << i;
    EXPECT_FALSE(device(i).log().Contains(platform::LogLevel::Error, "This Gun does not exist in this scene")) << i;
  }
  // A take of a weapon that never lay anywhere is the error.
  On(0, [&] { PickUps(0)->networkView()->RPC(zt_PickUpMessage{0, kMaxPickUpNumber}, platform::net::RpcTarget::All); });
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(device(i).log().Contains(platform::LogLevel::Error, "This Gun does not exist in this scene")) << i;
}

TEST_F(PickUpTest, AWeaponDroppedOnDeathCanBeTakenOnlyFromTwoSecondsAfter) {
  TwoOnOutpost();
  const Vec3 at(5.f, 0.f, -30.f);
  StandAt(1, at);
  StandAt(0, at);
  On(0, [&] {
    zt_PlayerHealthManager* victim = Health(CopyOf(0, 1));
    // Device 0 damages its own copy of player 1, and the loop stops after the first hit box that
    // has a collider, so exactly one hit of 500 is dealt.
    for (const BodyHitBox& box : victim->BodyManager->HitBoxs)
      if (box.collider) {
        box.collider->gameObject().GetComponent<zt_BodyPart>()->GetDamage(500.f, "p0", DamageCause::Player, Vec3(0.f), 0);
        break;
      }
  });
  // The first weapon an actor drops has number 1, so the key can be written down before the drop
  // happens.
  const zt_PickUpKey drop{Actor(1), 1};
  ASSERT_TRUE(sim.RunUntil([&] { return OnGround(0, drop) && OnGround(1, drop); }, 1.0));
  const int gunID = OnGround(0, drop)->GunID;
  EXPECT_FALSE(Logged(1, "Need a 'Pick Up Manager' in scene!"));
  // Standing on it from the start, the key does nothing for two seconds.
  StandAt(0, OnGround(0, drop)->transform().position() - Vec3(0.f, 1.f, 0.f));
  Press(0, KeyCode::E);
  sim.RunFor(1.0);
  Press(0, KeyCode::E);
  sim.RunFor(0.3);
  // Some 1.3 seconds have passed since the drop showed up on both devices, still short of the two
  // seconds. The next wait brings it to about 2.3, and the same key press must then work.
  EXPECT_NE(OnGround(0, drop), nullptr);
  sim.RunFor(1.0);
  Press(0, KeyCode::E);
  ASSERT_TRUE(sim.RunUntil([&] { return !OnGround(0, drop) && !OnGround(1, drop); }, 1.0));
  sim.RunFor(1.5);
  EXPECT_TRUE(Holds(0, gunID));
}

TEST_F(PickUpTest, ADroppedWeaponNobodyTakesIsGoneFifteenSecondsAfterOnEveryDevice) {
  TwoOnOutpost();
  StandAt(1, Vec3(5.f, 0.f, -30.f));
  On(1, [&] { Guns(Own(1))->ThrwoCurrent(true); });
  const zt_PickUpKey drop{Actor(1), 1};
  ASSERT_TRUE(sim.RunUntil([&] { return OnGround(0, drop) && OnGround(1, drop); }, 1.0));
  // Fourteen seconds is just inside the lifetime of fifteen, and the further 1.5 take it to 15.5,
  // just past it.
  sim.RunFor(14.0);
  for (int i = 0; i < 2; ++i) EXPECT_NE(OnGround(i, drop), nullptr) << i;
  sim.RunFor(1.5);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(OnGround(i, drop), nullptr) << i;
}

TEST_F(PickUpTest, AKnifeAlreadyCarriedShowsTheEquippedTextAndTheKeyDoesNothing) {
  TwoOnOutpost();
  const int knife = Guns(Own(1))->PlayerEquip[zt_GunManager::KnifeSlot]->GunID;
  On(1, [&] {
    Guns(Own(1))->SwitchToSlot(zt_GunManager::KnifeSlot);
  });
  sim.RunFor(1.5);
  ASSERT_EQ(Guns(Own(1))->GetCurrentGunID(), knife);
  StandAt(1, Vec3(5.f, 0.f, -30.f));
  On(1, [&] { Guns(Own(1))->ThrwoCurrent(true); });
  const zt_PickUpKey drop{Actor(1), 1};
  // Longer than the two seconds of arming, so that a refusal further down comes from the knife
  // being carried already and not from the drop being too fresh.
  sim.RunFor(2.5);
  StandAt(0, Vec3(50.f, 0.f, 50.f));
  // Device 1 still carries the knife it threw (a throw alone takes nothing out of the arsenal).
  StandAt(1, OnGround(1, drop)->transform().position());
  sim.RunFor(0.2);
  zt_UIReferences* hud = ui(1);
  EXPECT_EQ(hud->pickUpPrompt.text, "<COLOR=#70ABFF>KNIFE</COLOR> IS ALREADY EQUIPPED.");
  Press(1, KeyCode::E);
  sim.RunFor(0.5);
  // Little more than three seconds have gone by since the throw, so the drop cannot have expired.
  // Device 0 is asked because a take would have removed it there too.
  EXPECT_NE(OnGround(0, drop), nullptr);
}

TEST_F(PickUpTest, ARaycastWeaponIsTakenOnlyWhileTheViewRestsOnIt) {
  TwoOnOutpost();
  // Half a metre along +z from the weapon. With no rotation the character looks down +z, which
  // puts the weapon behind it while it still stands within reach.
  StandAt(0, kSniperAt + Vec3(0.f, 0.f, 0.5f));
  // Facing away: inside, but the view is elsewhere.
  On(0, [&] { Own(0)->transform().SetRotation(platform::Euler(0.f, 0.f, 0.f)); });
  sim.RunFor(0.3);
  EXPECT_FALSE(ui(0)->pickUpPrompt.shown);
  Press(0, KeyCode::E);
  sim.RunFor(0.5);
  // Checked on the other device, which shows that the key press sent no take to the room.
  EXPECT_NE(OnGround(1, kSniper), nullptr);
  // Turning round and looking down at it.
  On(0, [&] {
    zt_GunManager* guns = Guns(Own(0));
    // The direction must start at the camera and not at the character's position, since the ray
    // has to run from the eye down to the weapon.
    const Vec3 eye = guns->ViewCamera->transform().position();
    guns->ViewCamera->transform().SetRotation(platform::LookRotation(glm::normalize(kSniperAt - eye)));
  });
  sim.RunFor(0.2);
  EXPECT_TRUE(ui(0)->pickUpPrompt.shown);
  Press(0, KeyCode::E);
  sim.RunFor(2.0);
  EXPECT_TRUE(Holds(0, 5));
  EXPECT_EQ(OnGround(1, kSniper), nullptr);
}

// A pick-up call naming a player's character (as the call once named objects) is refused and
// destroys nothing; a typed call for a key nobody dropped takes nothing.
TEST_F(PickUpTest, ACallNamingAPlayersCharacterDestroysNothing) {
  TwoOnOutpost();
  const std::string victim = Own(0)->name();
  const int view = On(1, [&] { return PickUps(1)->networkView()->viewId(); });
  On(1, [&] {
    using platform::net::Value;
    // The first call carries a name where a key is expected and must be refused. The second has
    // well-formed arguments, but its key matches nothing on the ground.
    client(1).Rpc(view, "PickUp", platform::net::RpcTarget::All, {Value(victim), Value(0), Value(platform::net::IntArray{1, 1})});
    client(1).Rpc(view, "PickUp", platform::net::RpcTarget::All, {Value(Actor(0)), Value(0)});
  });
  sim.RunFor(1.0);
  ASSERT_NE(Own(0), nullptr);
  EXPECT_FALSE(Own(0)->isDestroyPending());
  EXPECT_NE(CopyOf(1, 0), nullptr);
  EXPECT_TRUE(Logged(0, "Refused PickUp from actor"));
  // Four is the number the map starts with, so neither call took a weapon away or added one.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(On(i, [&] { return PickUps(i)->OnGround().size(); }), 4u) << i;
}

TEST_F(PickUpTest, ASecondDropUnderAKnownKeyIsRefused) {
  TwoOnOutpost();
  const int view = On(1, [&] { return PickUps(1)->networkView()->viewId(); });
  // The message is given a number but no actor. The lookup below finds the drop under the sender's
  // actor, so that half of the key comes from who sent it.
  zt_TrowGunMessage m;
  m.gunID = 2;
  m.position = Vec3(1.f, 0.f, 1.f);
  m.number = 7;
  On(1, [&] {
    client(1).Rpc(view, "TrowGunRPC", platform::net::RpcTarget::All, platform::net::EncodeArgs(m));
    // Only the weapon changes while number 7 stays, so the two calls clash on the key. The first
    // one must win, leaving weapon 2 and not 5.
    m.gunID = 5;
    client(1).Rpc(view, "TrowGunRPC", platform::net::RpcTarget::All, platform::net::EncodeArgs(m));
  });
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    zt_GunPickUp* drop = OnGround(i, zt_PickUpKey{Actor(1), 7});
    ASSERT_NE(drop, nullptr) << i;
    EXPECT_EQ(drop->GunID, 2) << i;
    EXPECT_TRUE(Logged(i, "is known already")) << i;
  }
}

// A weapon dropped before a player joins lies on the joiner's ground for exactly as long as on
// everyone's; a placed weapon taken before the join is missing for the joiner too and comes back
// for everyone at once.
TEST_F(PickUpTest, AJoinerSeesTheSameWeaponsAndTheyComeBackAtTheSameMoment) {
  TwoOnOutpost();
  StandAt(0, kRifleSouthAt);
  sim.RunFor(0.2);
  Press(0, KeyCode::E);
  ASSERT_TRUE(sim.RunUntil([&] { return OnGround(1, kRifleSouth) == nullptr; }, 1.0));
  // Server time is the clock the devices share, which makes moments noted on different devices
  // comparable.
  const double takenAt = client(0).ServerTime();
  StandAt(0, Vec3(40.f, 0.f, -40.f));
  StandAt(1, Vec3(5.f, 0.f, -30.f));
  sim.RunFor(20.0);
  On(1, [&] { Guns(Own(1))->ThrwoCurrent(true); });
  const zt_PickUpKey drop{Actor(1), 1};
  // At the join the rifle has been away for about 25 of its 30 seconds and the drop has lain for
  // about 5 of its 15, so the joiner must miss the one and see the other.
  sim.RunFor(5.0);
  LateJoiner();
  const int joiner = 2;
  EXPECT_EQ(OnGround(joiner, kRifleSouth), nullptr);
  EXPECT_NE(OnGround(joiner, drop), nullptr);
  EXPECT_NE(OnGround(joiner, kShotgun), nullptr);
  // Minus one means not seen yet. The check for a negative value in the loop keeps the first
  // moment and stops later steps from overwriting it.
  double back[3] = {-1, -1, -1};
  double gone[3] = {-1, -1, -1};
  ASSERT_TRUE(sim.RunUntil([&] {
    for (int i = 0; i < 3; ++i) {
      if (back[i] < 0 && OnGround(i, kRifleSouth)) back[i] = client(i).ServerTime();
      if (gone[i] < 0 && !OnGround(i, drop)) gone[i] = client(i).ServerTime();
    }
    return back[0] >= 0 && back[1] >= 0 && back[2] >= 0 && gone[0] >= 0 && gone[1] >= 0 && gone[2] >= 0;
  }, 30.0));
  for (int i = 0; i < 3; ++i) {
    // The return is held against an absolute time. `takenAt` was read once device 1 had seen the
    // take, slightly after it happened, hence the wider tolerance than for the drop, which is
    // compared between devices.
    EXPECT_NEAR(back[i], takenAt + 30.0, 0.1) << i;
    EXPECT_NEAR(gone[i], gone[0], 0.05) << i;
  }
}

}  // namespace
}  // namespace pick_up_test
