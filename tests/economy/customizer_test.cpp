// The weapon customiser: the stored text, the choice on the owner's gun and on the copies other
// devices (and a newcomer) show, and what a hostile "SyncCustomizer" can do.
#include <gtest/gtest.h>

#include "combat/gun_base.h"
#include "economy/customizer.h"
#include "economy/customizer_messages.h"
#include "economy/customizer_screen.h"

#include <set>
#include "platform/replication/network_view.h"
#include "tests/combat/replication_fixture.h"
#include "tests/platform/net/record_round_trip.h"

namespace {

// Checks weapon customisation from its stored text up to the scene that edits it. The first tests
// call the text conversion, the range check and the preferences directly; the match tests compare
// the owner's gun with the copies held by other simulated devices; the last ones drive the editing
// component and its scene. A choice is five numbers in the order suppressor, sight, foregrip,
// magazine, camouflage, and both the preferences and the network message carry it as one
// comma-separated text.
TEST(CustomizerText, MissingOrBadPiecesReadAsZero) {
  struct Case {
    const char* line;
    zt_AttachmentChoice ids;
  };
  // An unreadable piece keeps its place as 0, so later numbers do not shift: "a,2,b,4,c" gives
  // 0,2,0,4,0. A piece must be a number throughout, which " 2" and "3x" are not, and 99999999999
  // does not fit a 32-bit int. Pieces after the fifth are dropped.
  const Case cases[] = {
      {"0,2,1,0,3", {0, 2, 1, 0, 3}}, {"1,2", {1, 2, 0, 0, 0}},       {"", {0, 0, 0, 0, 0}},
      {"a,2,b,4,c", {0, 2, 0, 4, 0}}, {"1,2,3,4,5,6,7", {1, 2, 3, 4, 5}}, {"1, 2,3x,,9", {1, 0, 0, 0, 9}},
      {"99999999999,1", {0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(zt_CustomizerData::DecompileLine(c.line), c.ids) << c.line;
  // Written without spaces, because a piece with a leading space would read back as 0.
  EXPECT_EQ(zt_CustomizerData::CompileArray({0, 2, 1, 0, 3}), "0,2,1,0,3");
}

TEST(CustomizerText, OutOfRangeNumbersChangeNothing) {
  CustomizerInfo weapon;
  weapon.Attachments.Suppressers.resize(2);
  weapon.Attachments.Sights.resize(3);
  weapon.Attachments.Magazines.resize(2);  // no foregrips at all
  weapon.Camos = {CamoInfo{.ID = 0}, CamoInfo{.ID = 5}};
  const zt_AttachmentChoice current{1, 1, 0, 1, 5};
  // Every number fits here: sight 2 is the last of three, and 0 also stands for a kind without
  // models.
  EXPECT_EQ(zt_CustomizerData::Within(weapon, {0, 2, 0, 0, 0}, current), (zt_AttachmentChoice{0, 2, 0, 0, 0}));
  // Suppressor 2 is one past the last, sight -1 is negative, foregrip 1 does not exist, magazine 7
  // is beyond the two, and camouflage 3 lies between the IDs 0 and 5 without being either.
  EXPECT_EQ(zt_CustomizerData::Within(weapon, {2, -1, 1, 7, 3}, current), current) << "each piece out of range keeps its value";
}

TEST(CustomizerText, SavedChoicesComeBackAndBadStoredTextsFallBack) {
  platform::Device device{platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}};
  device.Run([&] {
    const zt_CustomizerData* data = zt_CustomizerData::Instance();
    ASSERT_NE(data, nullptr) << "data/CustomizerData.json does not load";
    EXPECT_EQ(data->LoadAttachmentsForWeapon("M4"), (zt_AttachmentChoice{})) << "never saved";
    data->SaveAttachmentsForWeapon("M4", {0, 2, 1, 0, 3});
    EXPECT_EQ(device.prefs().GetString("cmz.att.M4"), "0,2,1,0,3");
    // Saving also records the weapon itself; the customiser scene opens on the weapon named by
    // this key.
    EXPECT_EQ(device.prefs().GetString("cmz.cweapon"), "M4");
    EXPECT_EQ(data->LoadAttachmentsForWeapon("M4"), (zt_AttachmentChoice{0, 2, 1, 0, 3}));
    // On loading, 9 and 42 are out of range for the M4 and x is no number, so these become 0 while
    // both 1s survive. The fallback is 0, not the value saved earlier.
    device.prefs().SetString("cmz.att.M4", "1,9,x,1,42");
    EXPECT_EQ(data->LoadAttachmentsForWeapon("M4"), (zt_AttachmentChoice{1, 0, 0, 1, 0}));
  });
}

TEST(CustomizerRecord, RoundTripsAndChecksEveryArgument) {
  record_test::ExpectRoundTrip(zt_SyncCustomizerMessage{3, "0,2,1,0,3"});
  record_test::ExpectEveryArgumentChecked(zt_SyncCustomizerMessage{3, "0,2,1,0,3"});
  std::string error;
  // A negative gun ID is refused while decoding, so no listener gets to see it.
  EXPECT_FALSE(platform::net::DecodeArgs<zt_SyncCustomizerMessage>(
      platform::net::EncodeArgs(zt_SyncCustomizerMessage{-1, "0"}), error));
  // All digits, but 65 characters long: the length alone is enough to refuse the text.
  EXPECT_FALSE(platform::net::DecodeArgs<zt_SyncCustomizerMessage>(
      platform::net::EncodeArgs(zt_SyncCustomizerMessage{0, std::string(65, '1')}), error));
}

class CustomizerMatchTest : public replication_test::ReplicationTest {
 protected:
  match_test::MatchOptions Options() {
    auto options = replication_test::CombatOptions();
    options.parts.economy = true;
    return options;
  }
  // Looks the gun up by its ID, not by slot, so the same call serves the owner's character and the
  // copies. Gives null without a gun manager, the gun or its component, so callers check the
  // result.
  zt_CustomizerWeapon* M4(platform::GameObject* character) {
    zt_GunManager* guns = Guns(character);
    if (!guns) return nullptr;
    for (const auto& gun : guns->AllGuns)
      if (gun && gun->GunID == 0) return gun->gameObject().GetComponent<zt_CustomizerWeapon>();
    return nullptr;
  }
  // p0's choice goes into its preferences before the match begins, because the gun takes it from
  // there. The closing second gives the announcement time to reach p1's copy.
  void Start() {
    AddPlayer("p0", Options());
    // An extended magazine, a holographic sight, a grip, the urban camouflage.
    On(0, [&] { device(0).prefs().SetString("cmz.att.M4", "1,2,1,1,3"); });
    AddPlayer("p1", Options());
    Host(0, replication_test::Room("TDM"));
    Join(1);
    JoinTeams({1, 2});
    ASSERT_NE(Own(0), nullptr);
    ASSERT_NE(CopyOf(1, 0), nullptr);
    sim.RunFor(1.0);
  }
  // Must stay equal to the text stored in Start. No number is 0, so a copy still showing the
  // untouched gun cannot pass for a synchronised one.
  static constexpr zt_AttachmentChoice kChosen{1, 2, 1, 1, 3};
};

TEST_F(CustomizerMatchTest, TheOwnersChoiceIsShownByTheOthersAndByANewcomer) {
  Start();
  zt_CustomizerWeapon* own = M4(Own(0));
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->isSync);
  EXPECT_EQ(own->AttachmentsIds, kChosen);
  ASSERT_NE(M4(CopyOf(1, 0)), nullptr);
  EXPECT_EQ(M4(CopyOf(1, 0))->AttachmentsIds, kChosen);
  // The material proves that the camouflage was applied to the copy and not merely stored as a
  // number.
  EXPECT_EQ(M4(CopyOf(1, 0))->CamoRender.Materials.at(0), "mat_m4_urban");
  // Exactly one model of each kind shows on the owner's gun.
  for (std::size_t kind = 0; kind < 4; ++kind) {
    int shown = 0;
    for (const auto& model : own->Attachments.Models[kind]) shown += model->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1) << "kind " << kind;
    EXPECT_TRUE(own->Attachments.Models[kind][static_cast<std::size_t>(kChosen[kind])]->activeSelf()) << "kind " << kind;
  }

  // p2 joins after the choice was first announced, so its copy depends on the choice being sent
  // once more.
  AddPlayer("p2", Options());
  Join(2);
  JoinTeam(2, 1);
  ASSERT_TRUE(sim.RunUntil([&] { return CopyOf(2, 0) != nullptr; }, 10.0));
  sim.RunFor(1.0);
  ASSERT_NE(M4(CopyOf(2, 0)), nullptr);
  EXPECT_EQ(M4(CopyOf(2, 0))->AttachmentsIds, kChosen) << "told again to the newcomer";
}

TEST_F(CustomizerMatchTest, AnExtendedMagazineHoldsItsExtraOnceHoweverOftenTheGunIsDrawn) {
  Start();
  zt_GunManager* guns = Guns(Own(0));
  ASSERT_NE(guns, nullptr);
  zt_Gun* m4 = guns->PlayerEquip[zt_GunManager::Primary].get();
  ASSERT_NE(m4, nullptr);
  ASSERT_EQ(m4->GunID, 0);
  // The clip size from the gun's own data, without the magazine's extra.
  const int base = m4->Info.FirstPerson.bulletsPerClip;
  EXPECT_EQ(m4->bulletsPerClip, base + 10);
  // If each draw added the extra again, three rounds would end at base + 40 instead of base + 10.
  for (int i = 0; i < 3; ++i) {
    On(0, [&] { EXPECT_TRUE(guns->SwitchToSlot(zt_GunManager::Secondary)); });
    sim.RunFor(2.0);
    On(0, [&] { EXPECT_TRUE(guns->SwitchToSlot(zt_GunManager::Primary)); });
    sim.RunFor(2.0);
    // Makes sure the gun really was put away and drawn again; otherwise the clip check would prove
    // nothing.
    ASSERT_EQ(guns->GetCurrentWeapon(), m4) << "switch " << i;
    EXPECT_EQ(m4->bulletsPerClip, base + 10) << "switch " << i;
  }
}

// A character made in the frame its owner's guns announce themselves (everyone respawning at a
// round's start) hears the announcement before it starts: it is listened to, never "not found".
TEST(CustomizerSync, ACharacterHearsItsGunsFromTheMomentItIsMade) {
  platform::Device device(platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"});
  device.Run([&] {
    platform::GameObject& character = device.scene().CreateObject("Player2");
    character.AddComponent<platform::NetworkView>();
    character.AddComponent<zt_CustomizerSync>();
    platform::net::RpcCall call{.viewId = 0, .method = std::string(zt_SyncCustomizerMessage::kName),
                                .args = platform::net::EncodeArgs(zt_SyncCustomizerMessage{0, "1,2,1,1,3"})};
    // Delivered in the same Run that makes the character, before any Tick, so the component has
    // been added but has not started.
    character.GetComponent<platform::NetworkView>()->Receive(call);
  });
  EXPECT_FALSE(device.log().Contains(platform::LogLevel::Error, "not found on object")) << "the call reached no listener";
}

TEST_F(CustomizerMatchTest, AHostileSyncCustomizerChangesNothingAndCrashesNothing) {
  Start();
  zt_CustomizerWeapon* copy = M4(CopyOf(1, 0));
  ASSERT_NE(copy, nullptr);
  // Another player speaking for p0's character is turned down before anything is read.
  On(1, [&] {
    auto* view = CopyOf(1, 0)->GetComponent<platform::NetworkView>();
    view->RPC(zt_SyncCustomizerMessage{0, "0,0,0,0,0"}, platform::net::RpcTarget::All);
  });
  sim.RunFor(0.5);
  On(0, [&] {});
  EXPECT_EQ(copy->AttachmentsIds, kChosen);
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Refused SyncCustomizer"));

  // The owner itself, with numbers and guns that make no sense: nothing out of range is taken.
  auto send = [&](const std::vector<zt_SyncCustomizerMessage>& messages) {
    // The owner passes the check on who is speaking, so these messages reach the checks on their
    // contents.
    On(0, [&] {
      auto* view = Own(0)->GetComponent<platform::NetworkView>();
      for (const auto& m : messages) view->RPC(m, platform::net::RpcTarget::Others);
    });
    sim.RunFor(0.5);
  };
  // In "2,3,2,2,4" each number is one above the valid choice 1,2,1,1,3, which tests the upper
  // limit exactly. The last two texts are valid, so only the gun ID can stop them.
  send({{0, "9,9,9,9,9"}, {0, "-1,-1,-1,-1,-1"}, {0, "2,3,2,2,4"}, {4, "0,0,0,0,0"}, {99999, "0,0,0,0,0"}});
  EXPECT_EQ(copy->AttachmentsIds, kChosen);
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "carries no customisable gun 4"));
  // A text that is not numbers reads as the gun as it comes.
  send({{0, "junk"}, {0, ",,,,,,,,"}});
  // Unlike an out-of-range number, which keeps the copy's value, an unreadable piece becomes 0,
  // and 0 is a valid choice, so here the copy does change.
  EXPECT_EQ(copy->AttachmentsIds, (zt_AttachmentChoice{0, 0, 0, 0, 0}));
}

}  // namespace

namespace {

TEST(CustomizerScreen, RandomizeStaysWithinEveryKindAndSkipsEmptyOnes) {
  platform::Device device{platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}};
  device.Run([&] {
    CustomizerInfo weapon;
    weapon.WeaponName = "Test";
    weapon.Attachments.Suppressers.resize(3);
    weapon.Attachments.Magazines.resize(1);  // sights and foregrips: none
    weapon.Camos = {CamoInfo{.ID = 4}, CamoInfo{.ID = 9}};
    platform::GameObject& o = device.scene().CreateObject("Test");
    o.SetActive(false);
    auto& custom = o.AddComponent<zt_Customizer>();
    custom.WeaponInfo = weapon;
    custom.AttachmentsIDs = {0, 0, 0, 0, 4};
    std::array<std::set<int>, 5> seen;
    // With an even draw, the chance that 200 rounds miss a given one of three suppressors is
    // (2/3)^200, so the exact sets below can be expected. They prove both that nothing else is
    // drawn and that every option is reached.
    for (int i = 0; i < 200; ++i) {
      custom.Randomize();
      for (std::size_t k = 0; k < 5; ++k) seen[k].insert(custom.AttachmentsIDs[k]);
    }
    EXPECT_EQ(seen[0], (std::set<int>{0, 1, 2}));
    EXPECT_EQ(seen[1], (std::set<int>{0}));
    EXPECT_EQ(seen[2], (std::set<int>{0}));
    EXPECT_EQ(seen[3], (std::set<int>{0}));
    // The draw yields camouflage IDs, not the positions 0 and 1.
    EXPECT_EQ(seen[4], (std::set<int>{4, 9}));
    EXPECT_FALSE(custom.ChangeAttachment(zt_AttachType::Sights, 0)) << "a kind without models takes nothing";
    EXPECT_FALSE(custom.ChangeCamo(5));
    EXPECT_TRUE(custom.ChangeCamo(9));
    EXPECT_EQ(custom.AttachmentsIDs[4], 9);
  });
}

TEST(CustomizerScreen, OpensTheLastSavedWeaponAndWarnsBeforeLeavingUnsaved) {
  platform::Device device{platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}};
  device.Run([&] {
    device.prefs().SetString("cmz.cweapon", "AK47");
    device.scenes().Register("Customizer", [&] { BuildCustomizerScene(device.scene()); });
    device.LoadSceneNow("Customizer");
  });
  // One frame lets the scene's objects start, after which the manager has picked its weapon.
  device.Tick(0.02);
  auto* manager = device.scene().FindObjectOfType<zt_CustomizerManager>();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(manager->CurrentCustomizer.get(), nullptr);
  EXPECT_EQ(manager->CurrentCustomizer->WeaponName, "AK47");
  device.Run([&] {
    manager->OnSelectAttachment(zt_AttachType::Magazine, 1);
    manager->OnSelectCamo(2);
    // Nothing is saved yet, so leaving brings up the warning instead.
    manager->Exit();
  });
  EXPECT_TRUE(manager->Warning->activeSelf());
  device.Run([&] { manager->Save(); });
  // The AK47 had no stored choice, so the untouched kinds are 0; magazine 1 and camouflage 2 fill
  // the last two places.
  EXPECT_EQ(device.prefs().GetString("cmz.att.AK47"), "0,0,0,1,2");
  EXPECT_TRUE(device.log().Contains("successfully saved"));
}

}  // namespace
