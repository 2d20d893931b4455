// Fire modes, fire rate, the empty magazine, spread and recoil on the range.
#include "combat/weapon_recoil.h"
#include "platform/presentation/audio_source.h"
#include "runtime/event_handler.h"
#include "tests/combat/gun_range_fixture.h"

namespace gun_test {
namespace {

class GunFire : public GunRange {};

TEST_F(GunFire, HeldAutomaticFireKeepsTheRateAcrossLongFrames) {
  zt_Gun& gun = Hold(IdOf("M4"));
  ASSERT_EQ(gun.Type(), GunType::Machinegun);
  ASSERT_FLOAT_EQ(gun.Info.FireRate, 0.09f);
  On([&] { manager->SetFire(true); });
  // One frame of 0.3 s: a shot at its start and every 0.09 s after, four in that one frame.
  const int before = gun.bulletsLeft;
  Step(1, 0.3);
  EXPECT_EQ(before - gun.bulletsLeft, 4);
  // Ordinary frames for one second keep the same rate.
  const int mid = gun.bulletsLeft;
  Step(60);
  EXPECT_NEAR(mid - gun.bulletsLeft, 1.0 / 0.09, 1.0);
}

TEST_F(GunFire, EmptyMagazineEndsTheFireLoop) {
  zt_Gun& gun = Hold(IdOf("M4"));
  gun.AutoReload = false;
  gun.bulletsLeft = 4;
  On([&] { manager->SetFire(true); });
  // A frame long enough for a hundred shots fires the four that are loaded.
  Step(1, 9.0);
  EXPECT_EQ(gun.bulletsLeft, 0);
  Step(30);
  EXPECT_EQ(gun.bulletsLeft, 0);
  EXPECT_FALSE(On([&] { return gun.m_CanFire(); }));
  EXPECT_FALSE(gun.isReloading);
}

TEST_F(GunFire, EmptyMagazineReloadsByItselfWhenAllowed) {
  zt_Gun& gun = Hold(IdOf("M4"));
  gun.bulletsLeft = 2;
  const int reserve = gun.numberOfClips;
  On([&] { manager->SetFire(true); });
  Step(1, 1.0);
  EXPECT_EQ(gun.bulletsLeft, 0);
  On([&] { manager->SetFire(false); });
  RunFor(0.2 + gun.Info.ReloadTime + 0.1);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip);
  EXPECT_EQ(gun.numberOfClips, reserve - gun.bulletsPerClip);
}

TEST_F(GunFire, ZeroFireRateNeitherFiresNorHangs) {
  // The table refuses such a rate when it loads; a row changed since must still not hang the loop.
  zt_Gun& gun = Hold(IdOf("M4"));
  On([&] {
    zt_GameData::Instance()->AllWeapons[static_cast<std::size_t>(gun.GunID)].FireRate = 0.f;
    gun.Setup(true);
  });
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "M4 (ID 0): FireRate"));
  On([&] { manager->SetFire(true); });
  Step(1, 5.0);
  Step(10);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip);
}

TEST_F(GunFire, PistolFiresOncePerPress) {
  zt_Gun& gun = Hold(IdOf("Pistol"));
  ASSERT_EQ(gun.Type(), GunType::Pistol);
  On([&] { manager->SetFire(true); });
  Step(60);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 1);
  On([&] { manager->SetFire(false); });
  Step();
  // A second press within the fire rate does nothing; one after it fires.
  Press();
  Step();
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 2);
  Press();
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 2);
  RunFor(gun.Info.FireRate + 0.02);
  Press();
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 3);
}

TEST_F(GunFire, BurstFiresItsRoundsApart) {
  zt_Gun& gun = Hold(IdOf("Burst Rifle"));
  ASSERT_EQ(gun.Type(), GunType::Burst);
  Press();
  EXPECT_TRUE(gun.isBursting);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 1);
  RunFor(gun.lagBetweenShots * 2 + 0.05);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - gun.roundsPerBurst);
  EXPECT_FALSE(gun.isBursting);
  // A press during the pause between bursts is ignored.
  Press();
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - gun.roundsPerBurst);
  RunFor(gun.Info.FireRate);
  Press();
  RunFor(gun.lagBetweenShots * 2 + 0.05);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 2 * gun.roundsPerBurst);
}

TEST_F(GunFire, ShotgunSpendsOneRoundForAllItsPellets) {
  Wall(15.f);
  zt_Gun& gun = Hold(IdOf("Pump Shotgun"));
  ASSERT_EQ(gun.pelletsPerShot, 9);
  Press();
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 1);
  EXPECT_EQ(ActiveBullets(), gun.pelletsPerShot);
}

TEST_F(GunFire, FireModeIsTheGunsOwnAndTheTableStaysAsLoaded) {
  zt_Gun& gun = Hold(IdOf("M4"));
  const GunType inTable = On([] { return zt_GameData::Instance()->AllWeapons[0].Type; });
  const std::vector<std::pair<GunType, std::string>> expected{{GunType::Burst, "SEMI"}, {GunType::Pistol, "SINGLE"}, {GunType::Machinegun, "AUTO"}};
  for (const auto& [type, label] : expected) {
    On([&] { manager->SwitchFireMode(); });
    EXPECT_EQ(gun.Type(), type);
    EXPECT_EQ(gun.FireModeText, label);
    EXPECT_EQ(On([] { return zt_GameData::Instance()->AllWeapons[0].Type; }), inTable);
  }
  // In single-shot mode holding the trigger fires once.
  On([&] { manager->SwitchFireMode(); });
  On([&] { manager->SwitchFireMode(); });
  ASSERT_EQ(gun.Type(), GunType::Pistol);
  On([&] { manager->SetFire(true); });
  Step(30);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip - 1);
}

TEST_F(GunFire, GunsWithoutModesIgnoreTheSwitch) {
  zt_Gun& gun = Hold(IdOf("Pistol"));
  On([&] { manager->SwitchFireMode(); });
  EXPECT_EQ(gun.Type(), GunType::Pistol);
}

TEST_F(GunFire, SpreadAndRecoilStayWithinTheirBounds) {
  zt_Gun& gun = Hold(IdOf("M4"));
  auto* recoil = manager->gameObject().GetComponentInParent<zt_Recoil>();
  ASSERT_NE(recoil, nullptr);
  On([&] { manager->SetFire(true); });
  for (int i = 0; i < 120 && gun.bulletsLeft > 1; ++i) {
    Step();
    ASSERT_GE(gun.spread, gun.baseSpread - 1e-5f);
    ASSERT_LE(gun.spread, gun.maxSpread + 1e-5f);
    ASSERT_GE(recoil->Recoil, 0.f);
    ASSERT_LE(recoil->Recoil, recoil->MaxRecoil);
    ASSERT_LE(recoil->Pitch(), 0.01f);
    ASSERT_GE(recoil->Pitch(), -recoil->MaxRecoil - 0.01f);
  }
  EXPECT_GT(gun.spread, gun.DefaultSpreat);
  EXPECT_LT(recoil->Pitch(), -0.5f);
  On([&] { manager->SetFire(false); });
  RunFor(3.0);
  EXPECT_FLOAT_EQ(gun.spread, gun.DefaultSpreat);
  EXPECT_NEAR(recoil->Pitch(), 0.f, 0.05f);
}

// A rig at rest takes the same easing step every frame; whatever turns it, or moves its rest,
// must still be eased from where it now is.
TEST_F(GunFire, RecoilEasesFromWhereverTheRigIsTurned) {
  Hold(IdOf("M4"));
  auto* recoil = manager->gameObject().GetComponentInParent<zt_Recoil>();
  ASSERT_NE(recoil, nullptr);
  RunFor(1.0);
  ASSERT_NEAR(recoil->Pitch(), 0.f, 1e-3f);
  recoil->transform().SetLocalRotation(platform::Euler(4.f, 0.f, 0.f));
  Step();
  EXPECT_GT(recoil->Pitch(), 0.5f) << "eased, not put back at once";
  EXPECT_LT(recoil->Pitch(), 4.f);
  RunFor(3.0);
  EXPECT_NEAR(recoil->Pitch(), 0.f, 0.05f);
  recoil->RecoilRot.x = -3.f;
  Step();
  EXPECT_LT(recoil->Pitch(), -0.01f) << "follows a new rest";
  RunFor(3.0);
  EXPECT_NEAR(recoil->Pitch(), -3.f, 0.05f);
}

TEST_F(GunFire, AimingTightensTheCone) {
  zt_Gun& gun = Hold(IdOf("Bolt Sniper"));
  On([&] { manager->SetAim(true); });
  Step(2);
  EXPECT_TRUE(gun.isAiming);
  EXPECT_FLOAT_EQ(gun.maxSpread, 0.01f);
  EXPECT_LE(gun.spread, 0.01f + 1e-6f);
  On([&] { manager->SetAim(false); });
  Step();
  EXPECT_FLOAT_EQ(gun.maxSpread, gun.DefaultMaxSpread);
}

TEST_F(GunFire, DryFireWhenEmpty) {
  zt_Gun& gun = Hold(IdOf("Pistol"));
  gun.bulletsLeft = 0;
  gun.numberOfClips = 0;
  Press();
  auto& journal = platform::AudioJournal::Of(device);
  EXPECT_EQ(journal.CountOf("Pistol dry_fire"), 1);
  EXPECT_EQ(gun.bulletsLeft, 0);
}

TEST_F(GunFire, NothingFiresBeforeTheMatchStarts) {
  zt_Gun& gun = Hold(IdOf("M4"));
  manager->isGameStarted = false;
  On([&] { manager->SetFire(true); });
  Step(10);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip);
  On([&] { zt_EventHandler::CallOnMatchStart(); });
  Step(2);
  EXPECT_LT(gun.bulletsLeft, gun.bulletsPerClip);
}

TEST_F(GunFire, RoundEndStopsTheGun) {
  zt_Gun& gun = Hold(IdOf("M4"));
  On([&] { zt_EventHandler::OnRoundEndEvent(); });
  On([&] { manager->SetFire(true); });
  Step(10);
  EXPECT_FALSE(gun.m_enable);
  EXPECT_EQ(gun.bulletsLeft, gun.bulletsPerClip);
}

TEST_F(GunFire, GrenadeReleasesItsProjectileWithTheRecord) {
  zt_Gun& gun = Hold(IdOf("Frag Grenade"));
  Press();
  EXPECT_TRUE(gun.grenadeFired);
  EXPECT_EQ(thrown, 0);
  RunFor(gun.DelayFire + 0.05);
  ASSERT_EQ(thrown, 1);
  auto* projectile = device.scene().FindObjectOfType<RecordingProjectile>();
  ASSERT_NE(projectile, nullptr);
  EXPECT_EQ(projectile->setUps, 1);
  EXPECT_EQ(projectile->data.WeaponID, gun.GunID);
  EXPECT_EQ(projectile->data.WeaponName, "Frag Grenade");
  EXPECT_FLOAT_EQ(projectile->data.Damage, 110.f);
  EXPECT_EQ(gun.bulletsLeft, 0);
  // A second press while the hand is empty and the rate has not passed throws nothing.
  Press();
  RunFor(gun.DelayFire + 0.05);
  EXPECT_EQ(thrown, 1);
}

}  // namespace
}  // namespace gun_test
