// Every weapon of the shipped table in the hand of a player on the range: fired, emptied, reloaded.
#include "tests/combat/gun_range_fixture.h"

namespace gun_test {
namespace {

class EveryWeapon : public GunRange, public ::testing::WithParamInterface<int> {};

TEST_P(EveryWeapon, FiresAndReloads) {
  const int id = GetParam();
  Wall(30.f);
  zt_Gun& gun = Hold(id);
  ASSERT_EQ(gun.GunID, id);
  ASSERT_EQ(manager->GetCurrentGunID(), id);
  const int magazine = gun.bulletsPerClip;
  EXPECT_EQ(gun.bulletsLeft, magazine);

  const int shotsBefore = gun.ShotsFired;
  const int thrownBefore = thrown;
  switch (gun.Type()) {
    case GunType::Machinegun:
      On([&] { manager->SetFire(true); });
      RunFor(gun.Info.FireRate * 3.5);
      On([&] { manager->SetFire(false); });
      break;
    case GunType::Grenade:
      Press();
      RunFor(gun.DelayFire + 0.1);
      break;
    default:
      Press();
      RunFor(0.2);
  }
  EXPECT_GT(gun.ShotsFired, shotsBefore) << gun.Info.Name;
  if (gun.Type() == GunType::Knife) {
    // A knife spends nothing and has nothing to reload.
    EXPECT_EQ(gun.bulletsLeft, magazine);
    EXPECT_FALSE(On([&] { return gun.m_CanReload(); }));
    return;
  }
  if (gun.Type() == GunType::Grenade) {
    EXPECT_EQ(thrown, thrownBefore + 1);
  }
  EXPECT_LT(gun.bulletsLeft, magazine) << gun.Info.Name;

  // Let any automatic reload finish first, then ask for one by the reload command.
  RunFor(gun.Info.ReloadTime + 3.0);
  if (gun.bulletsLeft < magazine) {
    On([&] { manager->Reload(); });
    RunFor(gun.Info.ReloadTime + magazine * 1.0 + 2.0);
  }
  EXPECT_EQ(gun.bulletsLeft, magazine) << gun.Info.Name;
  EXPECT_FALSE(gun.isReloading);
  EXPECT_TRUE(On([&] { return gun.m_CanFire(); })) << gun.Info.Name;
}

std::vector<int> AllWeaponIDs() {
  platform::Device d(platform::DeviceOptions{.dataDir = match_test::ShippedDataDir()});
  const std::size_t n = d.Run([] { return zt_GameData::Instance()->AllWeapons.size(); });
  std::vector<int> ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(static_cast<int>(i));
  return ids;
}

INSTANTIATE_TEST_SUITE_P(ShippedTable, EveryWeapon, ::testing::ValuesIn(AllWeaponIDs()));

}  // namespace
}  // namespace gun_test
