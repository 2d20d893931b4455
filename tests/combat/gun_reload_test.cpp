// Reloads by bullets and by clips, interrupted reloads, the round-by-round reload and ammunition kits.
#include "combat/weapon_animation.h"
#include "runtime/event_handler.h"
#include "tests/combat/gun_range_fixture.h"

namespace gun_test {
namespace {

// The legs as the movement layer would report them: the shooter runs while `running` is set.
class Running final : public zt_IPlayerMotion {
 public:
  // Set by BindLegs to the root of the arsenal. While it is null no character counts as running.
  const platform::GameObject* shooter = nullptr;
  bool running = false;
  bool IsRunning(platform::GameObject& character) const override { return running && &character == shooter; }
  bool IsCrouching(platform::GameObject&) const override { return false; }
};

// Runs on the shipped settings, under which the reserve is counted in single rounds. Spend and
// FullReload bring a gun to a known load, so the tests can give exact numbers.
class BulletsReload : public GunRange {
 protected:
  // The returned reference outlives the local pointer, so it relies on the device's binding to
  // keep the object alive. Tests flip `running` through it after the bind.
  Running& BindLegs() {
    auto legs = std::make_shared<Running>();
    legs->shooter = &manager->transform().root().gameObject();
    device.Bind<zt_IPlayerMotion>(legs);
    return *legs;
  }
  // Fires `n` rounds from the held automatic gun, with its reload left alone.
  void Spend(zt_Gun& gun, int n) {
    // Without this the gun could start reloading by itself and spoil the count. It stays off for
    // the rest of the test.
    gun.AutoReload = false;
    // `n` must not exceed the rounds loaded: the loop below waits for the count to fall to this
    // target and would not end with a target under zero.
    const int target = gun.bulletsLeft - n;
    On([&] { manager->SetFire(true); });
    while (gun.bulletsLeft > target) Step(1, 0.02);
    On([&] { manager->SetFire(false); });
    // Catches a step in which more than one round left the gun. A failed ASSERT in a helper
    // returns from the helper alone, and the test goes on.
    ASSERT_EQ(gun.bulletsLeft, target);
  }
  // Waits out a whole reload with 0.1 seconds to spare. The same 0.2 in front of the reload time
  // appears in the other waits of these tests.
  void FullReload(zt_Gun& gun) {
    On([&] { manager->Reload(); });
    RunFor(0.2 + gun.Info.ReloadTime + 0.1);
  }
};

// The ammunition type is changed through the fixture's tweak, which runs before the arsenal is
// built, so the guns start out with their reserve counted in magazines.
class ClipsRange : public GunRange {
 protected:
  ClipsRange() : GunRange([](zt_GameData& d) { d.AmmoType = AmmunitionType::Clips; }) {}
  void Spend(zt_Gun& gun, int n) {
    gun.AutoReload = false;
    const int target = gun.bulletsLeft - n;
    On([&] { manager->SetFire(true); });
    while (gun.bulletsLeft > target) Step(1, 0.02);
    On([&] { manager->SetFire(false); });
    ASSERT_EQ(gun.bulletsLeft, target);
  }
};

TEST_F(BulletsReload, ReserveIsInRoundsAndOnlyTheMissingOnesMove) {
  zt_Gun& gun = Hold(IdOf("M4"));
  ASSERT_EQ(gun.AmmoType, AmmunitionType::Bullets);
  // Four magazines of thirty, held as 120 rounds. Ten rounds spent and reloaded leave 110, because
  // the twenty still loaded are kept.
  EXPECT_EQ(gun.numberOfClips, 4 * 30);
  Spend(gun, 10);
  FullReload(gun);
  EXPECT_EQ(gun.bulletsLeft, 30);
  EXPECT_EQ(gun.numberOfClips, 110);
}

TEST_F(BulletsReload, AShortReserveLoadsWhatItHas) {
  zt_Gun& gun = Hold(IdOf("M4"));
  Spend(gun, 20);
  gun.numberOfClips = 7;
  FullReload(gun);
  // Ten rounds were left and the reserve had seven, so the magazine ends at 17 and the reserve at
  // zero, not below.
  EXPECT_EQ(gun.bulletsLeft, 17);
  EXPECT_EQ(gun.numberOfClips, 0);
  // Nothing left to load: the reload command is refused and the gun can still fire.
  On([&] { manager->Reload(); });
  Step();
  EXPECT_FALSE(gun.isReloading);
}

TEST_F(BulletsReload, NoReloadWhileRunningOrWithAFullMagazine) {
  Running& legs = BindLegs();
  zt_Gun& gun = Hold(IdOf("M4"));
  Spend(gun, 5);
  legs.running = true;
  On([&] { manager->Reload(); });
  RunFor(0.5);
  EXPECT_FALSE(gun.isReloading);
  // The refused command is not remembered: the reload needs a new one once the legs stop, which
  // FullReload gives.
  legs.running = false;
  FullReload(gun);
  EXPECT_EQ(gun.bulletsLeft, 30);
  On([&] { manager->Reload(); });
  RunFor(0.5);
  EXPECT_FALSE(gun.isReloading);
}

TEST_F(BulletsReload, RunningBlocksFireOnlyWhenTheGameSaysSo) {
  Running& legs = BindLegs();
  zt_Gun& gun = Hold(IdOf("M4"));
  legs.running = true;
  On([] { zt_GameData::Instance()->CanFireWhileRunning = true; });
  EXPECT_TRUE(On([&] { return gun.m_CanFire(); }));
  On([] { zt_GameData::Instance()->CanFireWhileRunning = false; });
  EXPECT_FALSE(On([&] { return gun.m_CanFire(); }));
  On([&] { manager->SetFire(true); });
  // Ten frames with the trigger held show that firing itself is blocked, and not just the answer
  // of m_CanFire.
  Step(10);
  EXPECT_EQ(gun.bulletsLeft, 30);
}

TEST_F(BulletsReload, InterruptedReloadResumesWhenDrawnAgain) {
  zt_Gun& gun = Hold(IdOf("M4"));
  Spend(gun, 12);
  const int reserve = gun.numberOfClips;
  On([&] { manager->Reload(); });
  RunFor(0.2 + gun.Info.ReloadTime * 0.5);
  ASSERT_TRUE(gun.isReloading);
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Secondary); }));
  RunFor(manager->SwichTime + 0.05);
  EXPECT_FALSE(gun.gameObject().activeSelf());
  // The two flags part here: `isReloading` ends with the switch, while `inReloadMode` stays set as
  // the note that a reload is still owed when the gun is drawn again.
  EXPECT_TRUE(gun.inReloadMode);
  EXPECT_FALSE(gun.isReloading);
  EXPECT_EQ(gun.bulletsLeft, 18);
  // Rounds leave the reserve when the reload completes, so an interrupted one has cost nothing
  // yet.
  EXPECT_EQ(gun.numberOfClips, reserve);
  // Long after, nothing moved while the gun was away.
  RunFor(5.0);
  EXPECT_EQ(gun.bulletsLeft, 18);
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Primary); }));
  // The resumed reload starts from the beginning, so the wait allows for the switch, the draw and
  // a full reload time, not the missing half.
  RunFor(manager->SwichTime + gun.DrawTime + 0.2 + gun.Info.ReloadTime + 0.1);
  EXPECT_EQ(gun.bulletsLeft, 30);
  EXPECT_EQ(gun.numberOfClips, reserve - 12);
  EXPECT_FALSE(gun.inReloadMode);
  EXPECT_TRUE(On([&] { return gun.m_CanFire(); }));
}

TEST_F(ClipsRange, ReloadSpendsAWholeMagazineAndDropsTheRest) {
  zt_Gun& gun = Hold(IdOf("M4"));
  ASSERT_EQ(gun.AmmoType, AmmunitionType::Clips);
  EXPECT_EQ(gun.numberOfClips, 4);
  Spend(gun, 20);
  On([&] { manager->Reload(); });
  // Long enough for the reload to have started and far too short for it to finish, which separates
  // paying for the magazine from loading it.
  RunFor(0.3);
  // The magazine goes when the reload starts.
  EXPECT_EQ(gun.numberOfClips, 3);
  RunFor(gun.Info.ReloadTime);
  // Ten rounds were still loaded. They are lost with the old magazine: the gun ends at 30, not 40,
  // and the reserve drops by one magazine.
  EXPECT_EQ(gun.bulletsLeft, 30);
  EXPECT_EQ(gun.numberOfClips, 3);
}

TEST_F(ClipsRange, InterruptedReloadDoesNotTakeASecondMagazine) {
  zt_Gun& gun = Hold(IdOf("M4"));
  Spend(gun, 25);
  On([&] { manager->Reload(); });
  RunFor(0.2 + 0.5);
  // The magazine is already paid for, 4 down to 3, before the switch. The count must still be 3
  // after the reload has resumed and finished.
  ASSERT_EQ(gun.numberOfClips, 3);
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Secondary); }));
  RunFor(manager->SwichTime + 0.05);
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Primary); }));
  RunFor(manager->SwichTime + gun.DrawTime + 0.2 + gun.Info.ReloadTime + 0.1);
  EXPECT_EQ(gun.bulletsLeft, 30);
  EXPECT_EQ(gun.numberOfClips, 3);
}

TEST_F(ClipsRange, LastMagazineStillResumesAfterAnInterruption) {
  zt_Gun& gun = Hold(IdOf("M4"));
  gun.numberOfClips = 1;
  Spend(gun, 25);
  On([&] { manager->Reload(); });
  RunFor(0.2 + 0.5);
  // The reserve is empty while a reload is owed. Resuming must therefore go by the reload mode and
  // not by the reserve, or the gun would stay at five rounds.
  ASSERT_EQ(gun.numberOfClips, 0);
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Secondary); }));
  RunFor(manager->SwichTime + 0.05);
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Primary); }));
  RunFor(manager->SwichTime + gun.DrawTime + 0.2 + gun.Info.ReloadTime + 0.1);
  // The magazine paid for before the switch is the one that goes in.
  EXPECT_EQ(gun.bulletsLeft, 30);
}

TEST_F(ClipsRange, InterruptedRoundByRoundReloadPaysOneMagazine) {
  zt_Gun& gun = Hold(IdOf("Pump Shotgun"));
  auto* anim = gun.GetComponent<zt_WeaponAnimation>();
  gun.AutoReload = false;
  gun.bulletsLeft = 2;
  const int reserve = gun.numberOfClips;
  On([&] { manager->Reload(); });
  RunFor(0.2 + anim->StartReloadLength + anim->InsertSpeed + 0.05);
  // One round of the six missing is in. The wait after the switch back allows for the other five:
  // 3 + 5 = 8.
  ASSERT_EQ(gun.bulletsLeft, 3);
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Secondary); }));
  RunFor(manager->SwichTime + 0.05);
  EXPECT_TRUE(gun.inReloadMode);
  EXPECT_FALSE(anim->isSplitReloading());
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(zt_GunManager::Primary); }));
  RunFor(manager->SwichTime + gun.DrawTime + 0.2 + anim->StartReloadLength + 5 * anim->InsertSpeed + anim->AfterReloadLength + 0.2);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip);
  // In clips mode the whole round-by-round reload costs one magazine, however many rounds go in
  // and although it was started twice.
  EXPECT_EQ(gun.numberOfClips, reserve - 1);
  EXPECT_FALSE(gun.isReloading);
}

TEST_F(ClipsRange, AmmoKitFillsUpToTheCap) {
  zt_Gun& gun = Hold(IdOf("M4"));
  ASSERT_EQ(gun.maxNumberOfClips, 8);
  On([] { zt_EventHandler::OnAmmo(0, 3, 0); });
  EXPECT_EQ(gun.numberOfClips, 7);
  On([] { zt_EventHandler::OnAmmo(0, 3, 0); });
  // 4 + 3 gives 7, and a further 3 would give 10 but stops at the cap of 8.
  EXPECT_EQ(gun.numberOfClips, 8);
}

TEST_F(BulletsReload, AmmoKitAddsMagazinesAndRoundsWithANotice) {
  zt_Gun& gun = Hold(IdOf("M4"));
  On([] { zt_EventHandler::OnAmmo(5, 2, 1); });
  // For a gun counted in rounds the kit's magazines are converted: 2 * 30 + 5 = 65, the same sum
  // the notice reports, for a total of 185.
  EXPECT_EQ(gun.numberOfClips, 120 + 2 * 30 + 5);
  EXPECT_EQ(gun.LastAmmoNotice, "+65 M4 Bullets");
  // Only the gun in the hand listens.
  zt_Gun* pistol = manager->PlayerEquip[zt_GunManager::Secondary].get();
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->numberOfClips, 5 * 12);
}

TEST_F(BulletsReload, GrenadeKitAddsProjectiles) {
  zt_Gun& gun = Hold(IdOf("Frag Grenade"));
  const int before = gun.numberOfClips;
  On([] { zt_EventHandler::OnAmmo(5, 2, 1); });
  // The same kit as for the rifle, but a grenade takes just the third number; the 5 and the 2 do
  // not count for it.
  EXPECT_EQ(gun.numberOfClips, before + 1);
  EXPECT_EQ(gun.LastAmmoNotice, "+1 Frag Grenade");
}

// The shotgun on the shipped settings, where a round-by-round reload is paid in rounds and not in
// magazines.
class ShotgunReload : public GunRange {};

TEST_F(ShotgunReload, InsertsRoundByRound) {
  zt_Gun& gun = Hold(IdOf("Pump Shotgun"));
  auto* anim = gun.GetComponent<zt_WeaponAnimation>();
  ASSERT_NE(anim, nullptr);
  gun.AutoReload = false;
  for (int i = 0; i < 3; ++i) {
    Press();
    // Waits out the fire rate, since a press that comes too early would not fire and the count of
    // 5 below would be missed.
    RunFor(gun.Info.FireRate + 0.05);
  }
  ASSERT_EQ(gun.bulletsLeft, 5);
  const int reserve = gun.numberOfClips;
  On([&] { manager->Reload(); });
  RunFor(0.2 + anim->StartReloadLength + anim->InsertSpeed + 0.05);
  EXPECT_EQ(gun.bulletsLeft, 6);
  EXPECT_TRUE(gun.isReloading);
  RunFor(2 * anim->InsertSpeed + anim->AfterReloadLength + 0.05);
  EXPECT_EQ(gun.bulletsLeft, 8);
  // Each inserted round is taken from the reserve: 5 up to 8 costs three.
  EXPECT_EQ(gun.numberOfClips, reserve - 3);
  EXPECT_FALSE(gun.isReloading);
}

TEST_F(ShotgunReload, FiringCancelsTheRestOfTheReload) {
  zt_Gun& gun = Hold(IdOf("Pump Shotgun"));
  auto* anim = gun.GetComponent<zt_WeaponAnimation>();
  gun.AutoReload = false;
  gun.bulletsLeft = 2;
  On([&] { manager->Reload(); });
  RunFor(0.2 + anim->StartReloadLength + anim->InsertSpeed + 0.05);
  ASSERT_EQ(gun.bulletsLeft, 3);
  Press();
  RunFor(anim->InsertSpeed + anim->AfterReloadLength + 0.05);
  EXPECT_FALSE(gun.isReloading);
  // One insert may already be under way when the trigger is pressed, so 4 is still allowed. The
  // five rounds that were missing must not all follow.
  EXPECT_LE(gun.bulletsLeft, 4);
  const int loaded = gun.bulletsLeft;
  // A second press shows that the gun is ready to fire again after the cancelled reload, using up
  // exactly one round.
  Press();
  EXPECT_EQ(gun.bulletsLeft, loaded - 1);
}

}  // namespace
}  // namespace gun_test
