// The four-slot arsenal: switching, quick knife and grenade, picking up and dropping, blocking.
#include "runtime/event_handler.h"
#include "tests/combat/gun_range_fixture.h"

namespace gun_test {
namespace {

// The helpers compare whole lists and names instead of flags, so a gun that stays visible after a
// switch fails the test even when the manager's index is right.
class GunManagerTest : public GunRange {
 protected:
  // Searches AllGuns and not just the four equipped slots, so a gun that has left its slot but is
  // still shown appears here too. An expected list with one name therefore also proves that
  // everything else is hidden.
  std::vector<std::string> ActiveGuns() {
    std::vector<std::string> out;
    for (auto& g : manager->AllGuns)
      if (g && g->gameObject().activeSelf()) out.push_back(g->gameObject().name());
    return out;
  }
  // The slot must be filled, since its gun is dereferenced without a check. Tests that empty a
  // slot don't ask for that slot's name.
  std::string SlotName(int slot) { return manager->PlayerEquip[static_cast<std::size_t>(slot)]->gameObject().name(); }
};

// Fixes the slot order that the other tests rely on by index: 0 primary, 1 pistol, 2 grenade, 3
// knife.
TEST_F(GunManagerTest, DefaultLoadoutFillsFourSlotsAndShowsThePrimary) {
  EXPECT_EQ(SlotName(0), "M4");
  EXPECT_EQ(SlotName(1), "Pistol");
  EXPECT_EQ(SlotName(2), "Frag Grenade");
  EXPECT_EQ(SlotName(3), "Knife");
  EXPECT_EQ(manager->currentWeaponIndex, 0);
  EXPECT_EQ(ActiveGuns(), std::vector<std::string>{"M4"});
  EXPECT_TRUE(manager->CanSwich);
}

TEST_F(GunManagerTest, SwitchTakesSwichTimeAndAnnouncesTheNewGun) {
  std::vector<int> announced;
  // Subscribes before the switch starts, so an early or repeated announcement would lengthen the
  // list and fail the comparison with a single ID.
  On([&] { zt_EventHandler::OnChangeWeapon().Add([&](int id) { announced.push_back(id); }); });
  ASSERT_TRUE(On([&] { return manager->SwitchToSlot(1); }));
  EXPECT_FALSE(manager->CanSwich);
  // A second request while the first runs is refused.
  EXPECT_FALSE(On([&] { return manager->SwitchToSlot(2); }));
  // Halfway through, the old gun must still be current; the change has to fall in the second half.
  // The extra 0.05 s below gives the last frame room to finish it.
  RunFor(manager->SwichTime * 0.5);
  EXPECT_EQ(manager->GetCurrentGunID(), IdOf("M4"));
  RunFor(manager->SwichTime * 0.5 + 0.05);
  EXPECT_EQ(manager->GetCurrentGunID(), IdOf("Pistol"));
  EXPECT_EQ(ActiveGuns(), std::vector<std::string>{"Pistol"});
  EXPECT_EQ(announced, std::vector<int>{IdOf("Pistol")});
  EXPECT_TRUE(manager->CanSwich);
}

TEST_F(GunManagerTest, SameOrEmptySlotIsRefused) {
  EXPECT_FALSE(On([&] { return manager->SwitchToSlot(0); }));
  // With four slots the valid indices are 0 to 3, so 4 and -1 test the values just outside either
  // end.
  EXPECT_FALSE(On([&] { return manager->SwitchToSlot(4); }));
  EXPECT_FALSE(On([&] { return manager->SwitchToSlot(-1); }));
  manager->PlayerEquip[2] = {};
  EXPECT_FALSE(On([&] { return manager->SwitchToSlot(2); }));
}

TEST_F(GunManagerTest, NextAndPreviousWrapAround) {
  // Starting from slot 0, going back wraps to 3, and going forward from 3 wraps to 0.
  On([&] { manager->SwitchPrevious(); });
  RunFor(manager->SwichTime + 0.05);
  EXPECT_EQ(manager->currentWeaponIndex, 3);
  On([&] { manager->SwitchNext(); });
  RunFor(manager->SwichTime + 0.05);
  EXPECT_EQ(manager->currentWeaponIndex, 0);
  // An empty slot is stepped over.
  manager->PlayerEquip[1] = {};
  // From slot 0 with slot 1 empty, the next filled slot is 2.
  On([&] { manager->SwitchNext(); });
  RunFor(manager->SwichTime + 0.05);
  EXPECT_EQ(manager->currentWeaponIndex, 2);
}

TEST_F(GunManagerTest, EveryPairOfSlotsSwitches) {
  for (int from = 0; from < 4; ++from)
    for (int to = 0; to < 4; ++to) {
      if (from == to) continue;
      // The previous pass leaves the player on its target slot, so the starting slot must be
      // restored: after 0->1 the test goes back to 0 before trying 0->2. The check is needed
      // because switching to the slot already held is refused, as when 2->3 is followed by 3->0.
      if (manager->currentWeaponIndex != from) {
        ASSERT_TRUE(On([&] { return manager->SwitchToSlot(from); }));
        RunFor(manager->SwichTime + 0.05);
      }
      ASSERT_TRUE(On([&] { return manager->SwitchToSlot(to); })) << from << "->" << to;
      RunFor(manager->SwichTime + 0.05);
      EXPECT_EQ(manager->currentWeaponIndex, to);
      EXPECT_EQ(ActiveGuns(), std::vector<std::string>{SlotName(to)});
    }
}

TEST_F(GunManagerTest, QuickKnifeStrikesAndReturns) {
  Wall(40.f);
  RecordingBot& bot = Bot(1.5f);
  RunFor(0.1);
  On([&] { manager->QuickKnife(); });
  EXPECT_TRUE(manager->isFastFire);
  EXPECT_EQ(manager->GetCurrentGunID(), IdOf("Knife"));
  // No time has run since QuickKnife, so the strike must land inside the call itself and not in a
  // later frame.
  ASSERT_EQ(bot.hits.size(), 1u);
  EXPECT_EQ(bot.hits[0].damage, 55);
  EXPECT_EQ(bot.hits[0].weapon, "Knife");
  EXPECT_FALSE(bot.hits[0].fromBot);
  // No switching while the quick action runs.
  EXPECT_FALSE(On([&] { return manager->SwitchToSlot(1); }));
  // Two seconds cover the strike and the way back to the primary; the flag, the index and the
  // visible gun must all be restored by then.
  RunFor(2.0);
  EXPECT_FALSE(manager->isFastFire);
  EXPECT_EQ(manager->currentWeaponIndex, 0);
  EXPECT_EQ(ActiveGuns(), std::vector<std::string>{"M4"});
  EXPECT_TRUE(manager->CanSwich);
}

TEST_F(GunManagerTest, QuickGrenadeThrowsAndReturns) {
  On([&] { manager->QuickGrenade(); });
  EXPECT_TRUE(manager->isFastFire);
  // Unlike the knife, the throw is checked only after time has run. Three seconds cover both the
  // release and the return to slot 0.
  RunFor(3.0);
  EXPECT_EQ(thrown, 1);
  EXPECT_FALSE(manager->isFastFire);
  EXPECT_EQ(manager->currentWeaponIndex, 0);
  // With the hand empty there is nothing to throw quickly.
  manager->PlayerEquip[2]->bulletsLeft = 0;
  // The grenade still occupies slot 2, so it is the empty hand and not an empty slot that refuses
  // the action.
  On([&] { manager->QuickGrenade(); });
  EXPECT_FALSE(manager->isFastFire);
}

TEST_F(GunManagerTest, KnifeReachesOnlyItsRange) {
  zt_Gun& knife = Hold(IdOf("Knife"));
  RecordingBot& far = Bot(4.f);
  RunFor(0.1);
  // At 4 m the swing misses, yet it still counts as a shot fired.
  Press();
  EXPECT_TRUE(far.hits.empty());
  EXPECT_EQ(knife.ShotsFired, 1);
  // Waits out the rate of the missed swing; otherwise the next press would be held back and the
  // closer bot would prove nothing about range.
  RunFor(knife.Info.FireRate + 0.1);
  far.gameObject().transform().SetPosition({0.f, zt_WeaponContent::kEyeHeight, 1.5f});
  RunFor(0.05);
  Press();
  ASSERT_EQ(far.hits.size(), 1u);
  // The swing's rate holds back a second press.
  Press();
  EXPECT_EQ(far.hits.size(), 1u);
}

TEST_F(GunManagerTest, PickUpWithoutPickUpManagerIsLogged) {
  // The last two values of the record are 2 spare clips and 17 loaded rounds. Without a manager
  // the pick-up is given up and slot 0 keeps its gun.
  On([&] { zt_EventHandler::PickUpGunEvent(GunPickUpData{IdOf("AK47"), {}, 0.f, 2, 17}); });
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "Need a 'Pick Up Manager' in scene!"));
  EXPECT_EQ(SlotName(0), "M4");
}

TEST_F(GunManagerTest, PickingUpANewGunDropsTheOldOne) {
  auto& pickUps = On([&]() -> RecordingPickUps& { return device.scene().CreateObject("PickUps").AddComponent<RecordingPickUps>(); });
  zt_Gun& m4 = *manager->GetCurrentWeapon();
  m4.bulletsLeft = 21;
  m4.numberOfClips = 95;
  On([&] { zt_EventHandler::PickUpGunEvent(GunPickUpData{IdOf("AK47"), {}, 0.f, 2, 17}); });
  // The old gun is dropped during the event, before the switch to the new one has had time to run.
  ASSERT_EQ(pickUps.drops.size(), 1u);
  EXPECT_EQ(pickUps.drops[0].gunID, IdOf("M4"));
  // The reserve is handed over in whole clips: 95 / 30 gives 3, and the 5 odd rounds are not
  // carried. The second number is the magazine, 21.
  EXPECT_EQ(pickUps.drops[0].info, (std::array<int, 2>{3, 21}));
  RunFor(manager->SwichTime + 0.05);
  zt_Gun* ak = manager->GetCurrentWeapon();
  ASSERT_NE(ak, nullptr);
  EXPECT_EQ(ak->GunID, IdOf("AK47"));
  EXPECT_EQ(SlotName(0), "AK47");
  EXPECT_EQ(ak->bulletsLeft, 17);
  // For this gun numberOfClips counts rounds, not clips, so the 2 clips picked up become 60.
  EXPECT_EQ(ak->numberOfClips, 2 * 30);
  EXPECT_EQ(ActiveGuns(), std::vector<std::string>{"AK47"});
  // The picked-up gun fires.
  RunFor(ak->DrawTime + 0.05);
  On([&] { manager->SetFire(true); });
  Step(3);
  EXPECT_LT(ak->bulletsLeft, 17);
}

TEST_F(GunManagerTest, PickingUpTheSameGunGivesItsAmmunition) {
  // The pick-up manager has to exist before the event is raised, or the pick-up ends in the logged
  // error tested above.
  On([&] { device.scene().CreateObject("PickUps").AddComponent<RecordingPickUps>(); });
  zt_Gun& m4 = *manager->GetCurrentWeapon();
  const int before = m4.numberOfClips;
  On([&] { zt_EventHandler::PickUpGunEvent(GunPickUpData{IdOf("M4"), {}, 0.f, 2, 17}); });
  // The 17 loaded rounds go to the reserve as well, so it grows by 60 + 17 = 77.
  EXPECT_EQ(m4.numberOfClips, before + 2 * 30 + 17);
  EXPECT_EQ(SlotName(0), "M4");
}

TEST_F(GunManagerTest, ThrowingTheCurrentGunReportsItsAmmunition) {
  auto& pickUps = On([&]() -> RecordingPickUps& { return device.scene().CreateObject("PickUps").AddComponent<RecordingPickUps>(); });
  On([&] { manager->ThrwoCurrent(false); });
  ASSERT_EQ(pickUps.drops.size(), 1u);
  // An untouched M4 leaves with 4 clips in reserve and a full magazine of 30.
  EXPECT_EQ(pickUps.drops[0].info, (std::array<int, 2>{4, 30}));
  // The argument of ThrwoCurrent reaches the drop as its autoDestroy flag.
  EXPECT_FALSE(pickUps.drops[0].autoDestroy);
}

TEST_F(GunManagerTest, BlockedWeaponsNeitherShowSwitchNorFire) {
  zt_Gun& m4 = *manager->GetCurrentWeapon();
  On([&] { manager->BlockAllWeapons(); });
  EXPECT_TRUE(ActiveGuns().empty());
  EXPECT_FALSE(On([&] { return manager->SwitchToSlot(1); }));
  On([&] { manager->SetFire(true); });
  Step(10);
  EXPECT_EQ(m4.bulletsLeft, 30);
  // No time runs between the release and the checks, so the gun must be visible and switching
  // allowed at once.
  On([&] {
    manager->SetFire(false);
    manager->ReleaseWeapons(true);
  });
  EXPECT_EQ(ActiveGuns(), std::vector<std::string>{"M4"});
  EXPECT_TRUE(manager->CanSwich);
}

// There is no wait after the call: the new gun must be current, placed in slot 0 and the sole one
// visible without the usual SwichTime.
TEST_F(GunManagerTest, GunRaceSwitchesAtOnce) {
  On([&] { manager->SwitchToGunID(IdOf("Bolt Sniper")); });
  EXPECT_EQ(manager->GetCurrentGunID(), IdOf("Bolt Sniper"));
  EXPECT_EQ(SlotName(0), "Bolt Sniper");
  EXPECT_EQ(ActiveGuns(), std::vector<std::string>{"Bolt Sniper"});
}

TEST_F(GunManagerTest, BlockingDuringAQuickKnifeLeavesNothingStuck) {
  On([&] { manager->QuickKnife(); });
  ASSERT_TRUE(manager->isFastFire);
  On([&] { manager->BlockAllWeapons(); });
  // Runs as long as the uninterrupted quick knife needs. The quick action must clear its flag even
  // though the block came in the middle of it.
  RunFor(2.0);
  EXPECT_FALSE(manager->isFastFire);
  On([&] { manager->ReleaseWeapons(false); });
  EXPECT_EQ(manager->currentWeaponIndex, 0);
  EXPECT_EQ(ActiveGuns(), std::vector<std::string>{"M4"});
  // An accepted switch shows that neither the quick action nor the block still holds the manager.
  EXPECT_TRUE(On([&] { return manager->SwitchToSlot(1); }));
}

// The player's replication component as the guns see it.
class RecordingSync : public platform::Component, public zt_IWeaponReplication {
 public:
  // Gets one entry per reported shot, so its size can be compared with the rounds spent.
  std::vector<std::pair<GunType, platform::Vec3>> shots;
  int grenades = 0;
  std::vector<bool> blocked;
  PlayerFPState state = PlayerFPState::Idle;
  std::vector<PlayerFPState> states;
  void IsFire(GunType type, const platform::Vec3& aimPoint) override { shots.emplace_back(type, aimPoint); }
  void IsFireGrenade(float, const platform::Vec3&, const platform::Quat&, const platform::Vec3&) override { ++grenades; }
  void SetActiveGrenade(bool) override {}
  void SetWeaponBlocked(bool b) override { blocked.push_back(b); }
  // Consecutive reports of the same state are stored once: Idle, Idle, Firing leaves two entries.
  // The latest state is kept in any case.
  void SetFPState(PlayerFPState s) override {
    if (states.empty() || states.back() != s) states.push_back(s);
    state = s;
  }
};

TEST_F(GunManagerTest, ReplicationHearsShotsStateAndBlocking) {
  // The recorder must be in place before the first shot, because the test later compares its count
  // with the whole magazine's loss.
  auto& sync = On([&]() -> RecordingSync& { return manager->transform().root().gameObject().AddComponent<RecordingSync>(); });
  // The near face of this wall lies at z = 24.75, a quarter of a metre before the given distance;
  // the aim point below is checked against that.
  Wall(25.f);
  zt_Gun& gun = Hold(IdOf("M4"));
  gun.AutoReload = false;
  On([&] { manager->SetFire(true); });
  Step(3);
  EXPECT_EQ(sync.state, PlayerFPState::Firing);
  On([&] { manager->SetFire(false); });
  ASSERT_FALSE(sync.shots.empty());
  EXPECT_EQ(static_cast<int>(sync.shots.size()), 30 - gun.bulletsLeft);
  EXPECT_EQ(sync.shots[0].first, GunType::Machinegun);
  // The aim point is where the camera's ray meets the wall.
  EXPECT_NEAR(sync.shots[0].second.z, 24.75f, 0.01f);
  On([&] { manager->Reload(); });
  // This wait must be shorter than ReloadTime to catch the gun in mid-reload. The next wait then
  // adds a full ReloadTime, which puts the end of the reload 0.3 s behind.
  RunFor(0.3);
  EXPECT_EQ(sync.state, PlayerFPState::Reloading);
  RunFor(gun.Info.ReloadTime);
  EXPECT_EQ(sync.state, PlayerFPState::Idle);
  On([&] { manager->SetAim(true); });
  Step();
  EXPECT_EQ(sync.state, PlayerFPState::Aiming);
  On([&] {
    manager->BlockAllWeapons();
    manager->ReleaseWeapons(true);
  });
  // The exact list requires one report per change, in order; a repeated report would fail.
  EXPECT_EQ(sync.blocked, (std::vector<bool>{true, false}));
}

// An unknown ID gives a null pointer along with the log entry, so callers must check the result.
TEST_F(GunManagerTest, UnknownGunIdIsLogged) {
  EXPECT_EQ(On([&] { return manager->GetGunOnListById(999); }), nullptr);
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "Gun: 999 has not been added on this player list."));
}

}  // namespace
}  // namespace gun_test
