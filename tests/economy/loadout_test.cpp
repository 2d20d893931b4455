// Class loadouts on a device without an account service: the stored keys, and what SetUpClasses
// lets through to the arsenal.
#include <gtest/gtest.h>

#include "combat/gun_manager.h"
#include "economy/class_customize.h"
#include "economy/class_manager.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace {

// Checks how stored weapon IDs become the loadouts a player spawns with, on a phone without an
// account. Tests write choices through zt_ClassManager or straight into the preferences, then read
// the result through Spawned. An ID that the weapon table, the slot, the class or the player's
// level does not allow is replaced by the slot's default when loadouts are built. The class itself
// lives both in the manager's m_Class and in preference keys, and the tests compare these.
class LoadoutTest : public ::testing::Test {
 protected:
  platform::Device device{platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}};
  template <typename F>
  decltype(auto) Run(F&& f) {
    return device.Run(std::forward<F>(f));
  }
  zt_ClassManager* Classes() { return Run([] { return zt_ClassManager::Instance(); }); }
  // Reads the class and builds the loadouts in one step on the device. The class goes into chosen,
  // so that member is only current after a call to this.
  zt_GunManager::PlayerClassLoadOut Spawned() {
    return Run([&] {
      chosen = Classes()->m_Class;
      return Classes()->LoadOuts();
    });
  }
  PlayerClass chosen = PlayerClass::Assault;
};

TEST_F(LoadoutTest, NothingStoredGivesTheDesignerDefaultsAndAssault) {
  ASSERT_NE(Classes(), nullptr) << "data/ClassManager.json does not load";
  const auto loadout = Spawned();
  EXPECT_EQ(chosen, PlayerClass::Assault);
  // All four classes share these defaults; the later tests expect the same numbers whenever an ID
  // is refused.
  for (const auto* l : {&loadout.m_AssaultClass, &loadout.m_EngineerClass, &loadout.m_SupportClass, &loadout.m_ReconClass}) {
    EXPECT_EQ(l->primary, 0);
    EXPECT_EQ(l->secondary, 7);
    EXPECT_EQ(l->Knife, 10);
    EXPECT_EQ(l->Special, 9);
  }
}

TEST_F(LoadoutTest, StoredKeysAreSpeltAsTheGameAlwaysStoredThem) {
  Run([&] {
    zt_ClassManager* classes = Classes();
    classes->Set(PlayerClass::Support, zt_ClassManager::PrimarySlot, 4);
    classes->Set(PlayerClass::Engineer, zt_ClassManager::SecondarySlot, 8);
    // The trailing space in the Support key and the spellings "Secundary" and "Enginner" are part
    // of the stored names. Tidying them up would lose the choices players already have.
    EXPECT_EQ(device.prefs().GetInt("PrimaryIDSupport ", -1), 4);
    EXPECT_FALSE(device.prefs().HasKey("PrimaryIDSupport"));
    EXPECT_EQ(device.prefs().GetInt("SecundaryIDEnginner", -1), 8);
    device.prefs().SetInt("ClassID", 3);
    device.prefs().SetInt("class.kit.id", 2);
    // Clears the weapon choices only; ClassID and class.kit.id are set just before to show that
    // they survive.
    classes->DeleteKeys();
    EXPECT_FALSE(device.prefs().HasKey("PrimaryIDSupport "));
    EXPECT_EQ(device.prefs().GetInt("ClassID"), 3) << "the class and kit stay";
    EXPECT_EQ(device.prefs().GetInt("class.kit.id"), 2);
    // Copies the stored class and kit into the manager; code 3 is Recon.
    classes->GetID();
    EXPECT_EQ(classes->m_Class, PlayerClass::Recon);
    EXPECT_EQ(classes->ClassKit, 2);
    // 7 names no class, so m_Class keeps the Recon read a moment ago instead of going back to
    // Assault.
    device.prefs().SetInt("ClassID", 7);
    classes->GetID();
    EXPECT_EQ(classes->m_Class, PlayerClass::Recon) << "an unknown class code keeps the class";
  });
}

TEST_F(LoadoutTest, TamperedOrForbiddenIdsGiveTheSlotsDefault) {
  struct Case {
    const char* what;
    const char* key;
    int stored;
    int expected;
  };
  // The first two IDs name no weapon at all. The others are real weapons in the wrong place: 5 is
  // refused to the Engineer here, yet a Recon may carry it as primary. The expected value is the
  // default of the slot concerned.
  const Case cases[] = {
      {"an ID beyond the weapon table", "PrimaryIDAssault", 99, 0},
      {"a negative ID", "SecundaryIDAssault", -3, 7},
      {"a machine gun as the knife", "KnifeIDAssault", 0, 10},
      {"a burst rifle, allowed nowhere", "PrimaryIDRecon", 6, 0},
      {"a weapon not in the class's list", "PrimaryIDEnginner", 5, 0},
      {"a pistol as the grenade", "GrenadeIDSupport ", 8, 9},
  };
  for (const Case& c : cases) Run([&] { device.prefs().SetInt(c.key, c.stored); });
  // The keys were written behind the manager's back, so it has to read them again before the
  // loadouts are built.
  Run([&] { Classes()->GetID(); });
  const auto loadout = Spawned();
  EXPECT_EQ(loadout.m_AssaultClass.primary, 0);
  EXPECT_EQ(loadout.m_AssaultClass.secondary, 7);
  EXPECT_EQ(loadout.m_AssaultClass.Knife, 10);
  EXPECT_EQ(loadout.m_ReconClass.primary, 0);
  EXPECT_EQ(loadout.m_EngineerClass.primary, 0);
  EXPECT_EQ(loadout.m_SupportClass.Special, 9);
  for (const Case& c : cases) EXPECT_TRUE(device.log().Contains(platform::LogLevel::Warning, "the default is carried")) << c.what;
}

TEST_F(LoadoutTest, TheMatchsClassButtonsChooseTheClassOfTheNextSpawn) {
  // The buttons run Assault, Engineer, Recon, Support; this order is separate from the codes kept
  // in the preferences.
  const std::pair<int, PlayerClass> buttons[] = {
      {0, PlayerClass::Assault}, {1, PlayerClass::Engineer}, {2, PlayerClass::Recon}, {3, PlayerClass::Support}};
  for (const auto& [button, expected] : buttons) {
    EXPECT_TRUE(Run([&] { return Classes()->ChangeMatchClass(button); }));
    EXPECT_EQ(Classes()->m_Class, expected) << button;
    // A button changes both the manager's class and the stored one, and this reads the stored one.
    EXPECT_EQ(Run([] { return zt_ClassManager::GetSavePlayerClass(); }), expected) << button;
  }
  // There is no fifth button: the call reports failure and Support, chosen last in the loop,
  // stays.
  EXPECT_FALSE(Run([&] { return Classes()->ChangeMatchClass(4); }));
  EXPECT_EQ(Classes()->m_Class, PlayerClass::Support);
  Run([&] { device.prefs().SetInt(zt_ClassManager::PlayerClassKey(), 9); });
  EXPECT_EQ(Run([] { return zt_ClassManager::GetSavePlayerClass(); }), PlayerClass::Assault) << "outside 1 to 3 reads as Assault";
  // The stored code 9 reads as Assault, but the manager still holds Support, and the spawn follows
  // the manager.
  Spawned();
  EXPECT_EQ(chosen, PlayerClass::Support) << "the arsenal takes the asset's class";
}

TEST_F(LoadoutTest, WithoutAnAccountServiceNothingIsLockedByPrice) {
  Run([&] { Classes()->Set(PlayerClass::Recon, zt_ClassManager::PrimarySlot, 5); });
  EXPECT_EQ(Spawned().m_ReconClass.primary, 5) << "a bolt sniper, in the Recon list";
}

TEST_F(LoadoutTest, AFreeWeaponAboveThePlayersLevelIsLockedWhileLevelsLockWeapons) {
  Run([&] {
    zt_GameData* data = zt_GameData::Instance();
    ASSERT_NE(data, nullptr);
    // The desert pistol made free but kept for level 3; a new player is on level 0.
    data->AllWeapons[8].Price = 0;
    data->AllWeapons[8].LevelUnlock = 3;
    Classes()->Set(PlayerClass::Assault, zt_ClassManager::SecondarySlot, 8);
    // Refusal gives the reason as text, and an empty text means the weapon is allowed. At price 0,
    // only the level can be the reason.
    EXPECT_EQ(Classes()->Refusal(PlayerClass::Assault, zt_ClassManager::SecondarySlot, 8), "above the player's level");
    data->LockWeaponsByLevel = false;
    EXPECT_EQ(Classes()->Refusal(PlayerClass::Assault, zt_ClassManager::SecondarySlot, 8), "");
    // Switched on again because the spawn below must meet the level lock: 8 stays stored, but the
    // default 7 is carried.
    data->LockWeaponsByLevel = true;
  });
  EXPECT_EQ(Spawned().m_AssaultClass.secondary, 7);
}

TEST_F(LoadoutTest, BurstWeaponsAreInNoSlotsList) {
  Run([&] {
    device.scenes().Register("ClassCustomization",
                             [this] { QUOR::ClassCustomization::BuildClassCustomizationScene(device.scene()); });
    device.LoadSceneNow("ClassCustomization");
  });
  device.Tick(0.02);
  auto* editor = device.scene().FindObjectOfType<QUOR::ClassCustomization::zt_ClassCustomize>();
  ASSERT_NE(editor, nullptr);
  for (int slot = 0; slot < 4; ++slot) {
    Run([&] { editor->ShowList(slot); });
    for (auto* entry : editor->Entries()) EXPECT_NE(entry->ID, 6) << "slot " << slot;
    // An empty list would pass the check above without testing anything.
    EXPECT_FALSE(editor->Entries().empty()) << "slot " << slot;
  }
  auto* recon = device.scene().Find("ReconButton");
  ASSERT_NE(recon, nullptr);
  Run([&] { recon->GetComponent<platform::ui::Button>()->Click(); });
  // The two keys number the classes differently: Recon is 3 under ClassID and 1 under the match's
  // class key, while Engineer is 1 and 3.
  EXPECT_EQ(device.prefs().GetInt("ClassID"), 3);
  EXPECT_EQ(device.prefs().GetInt(zt_ClassManager::PlayerClassKey()), 1);
  EXPECT_EQ(editor->ClassText->text(), "RECON CLASS");
  Run([&] { editor->ChangeClass(PlayerClass::Engineer); });
  EXPECT_EQ(device.prefs().GetInt("ClassID"), 1);
  EXPECT_EQ(device.prefs().GetInt(zt_ClassManager::PlayerClassKey()), 3);
}

}  // namespace
