/*
 * Checks the way from GameData.json to a settings object. The shipped file must load and hold the
 * content the game relies on, omitted keys must keep their defaults, and faulty files must be
 * refused with an error that gives the file and, where there is one, the field. The faulty files
 * form a table: each row writes one into its own scratch folder, and a single test loads it and
 * compares the error text. The last test takes a bad file through Instance, which returns null and
 * logs the error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "match/game_data.h"
#include "match/staff_credentials.h"
#include "match_test_support.h"

namespace {

using match_test::ScratchData;
using nlohmann::json;

TEST(GameDataLoad, ShippedSettingsLoad) {
  auto device = match_test::ShippedDevice();
  device.Run([] {
    // TryLoad hands back the error text along with the value, so a failure here says what is wrong
    // with the file; Instance would only give null.
    const auto result = platform::Device::Current().resources().TryLoad<zt_GameData>("GameData");
    ASSERT_TRUE(result.value) << result.error;
  });
}

TEST(GameDataLoad, ShippedWeaponTableHasEveryGunType) {
  auto device = match_test::ShippedDevice();
  device.Run([] {
    const zt_GameData* data = zt_GameData::Instance();
    ASSERT_NE(data, nullptr);
    std::set<GunType> types;
    for (const auto& weapon : data->AllWeapons) types.insert(weapon.Type);
    // Walks the table of enumerator names, so a gun type added there also needs a weapon in the
    // shipped file.
    for (const auto& entry : kGunTypeNames) EXPECT_TRUE(types.contains(entry.value)) << entry.name;
    // Burning areas credit their kills to "Molotov" only when it is not the first weapon.
    EXPECT_GE(data->GetWeaponID("Molotov"), 1);
  });
}

TEST(GameDataLoad, ShippedModesMapsAndStaff) {
  auto device = match_test::ShippedDevice();
  device.Run([] {
    const zt_GameData* data = zt_GameData::Instance();
    ASSERT_NE(data, nullptr);
    std::set<GameMode> modes;
    for (const auto& m : data->gameModes) {
      modes.insert(m.gameMode);
      // SND and LSM must be listed but switched off. Once one of them gets its logic, this
      // condition and isEnabled in the shipped file have to change together.
      const bool hasModeLogic = m.gameMode != GameMode::SND && m.gameMode != GameMode::LSM;
      EXPECT_EQ(m.isEnabled, hasModeLogic) << ToString(m.gameMode);
    }
    // The set drops repeated modes, so equal sizes mean that each named mode has an entry, not
    // merely that the list is long enough.
    EXPECT_EQ(modes.size(), kGameModeNames.size());

    bool hasTestArena = false;
    for (const auto& scene : data->AllScenes) hasTestArena |= scene.RealSceneName == "ArenaSmall";
    EXPECT_TRUE(hasTestArena);
    // Two maps are also what the table below needs, since one of its rows edits AllScenes[1].
    EXPECT_GE(data->AllScenes.size(), 2u);

    // Stops here on an empty list, because the loop after it would pass without checking a single
    // digest.
    ASSERT_FALSE(data->GameTeam.empty());
    // A failure prints the user name only, which keeps the stored password value out of the
    // streamed message.
    for (const auto& member : data->GameTeam) EXPECT_TRUE(IsStaffPasswordDigest(member.Password)) << member.UserName;
    EXPECT_FALSE(data->Player1.empty());
    EXPECT_FALSE(data->BotTeam2.empty());
  });
}

TEST(GameDataLoad, ValuesComeFromTheFileAndOmittedKeysKeepTheirDefaults) {
  ScratchData scratch;
  json doc = match_test::ShippedGameData();
  doc.erase("AFKTimeLimit");
  // Drops a whole nested record, where the line before drops a single number; both must fall back
  // to their defaults.
  doc.erase("DefaultSettings");
  doc["CountDownTime"] = 11;
  doc["lobbyJoinMethod"] = "DirectToMap";
  // These fractions are exact in binary, so the colour can be compared with plain equality after
  // the trip through the file.
  doc["Team2Color"] = {0.5, 0.25, 0.125, 0.75};
  // Replaces the whole record by one key. bulletsPerClip then comes from the file as 17, while
  // maxSpread, no longer given, returns to its default of 4.
  doc["AllWeapons"][0]["FirstPerson"] = json::object({{"bulletsPerClip", 17}});
  scratch.WriteGameData(doc);
  auto device = scratch.MakeDevice();
  device.Run([] {
    const zt_GameData* data = zt_GameData::Instance();
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->AFKTimeLimit, 60.0f);
    EXPECT_EQ(data->DefaultSettings.DefaultWeaponFoV, 60);
    EXPECT_EQ(data->CountDownTime, 11);
    EXPECT_EQ(data->lobbyJoinMethod, LobbyJoinMethod::DirectToMap);
    EXPECT_EQ(data->Team2Color, Color(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(data->AllWeapons[0].FirstPerson.bulletsPerClip, 17);
    EXPECT_FLOAT_EQ(data->AllWeapons[0].FirstPerson.maxSpread, 4.0f);
  });
}

// One faulty settings file and what its error has to say. The write function receives an empty
// scratch folder and may leave it empty, as the missing-file row does.
struct BadFile {
  const char* name;
  std::function<void(ScratchData&)> write;
  std::vector<std::string> mustSay;  // fragments of the error, in order
  // Text that must not appear in the error. Empty means there is no such check, and the
  // initializer lets rows leave it out.
  std::string mustNotSay = {};
};

json Shipped() { return match_test::ShippedGameData(); }

// Starts from a new copy of the shipped document on each call, so no edit reaches another row and
// the edit is the only difference from a file that loads.
void WriteEdited(ScratchData& s, const std::function<void(json&)>& edit) {
  json doc = Shipped();
  edit(doc);
  s.WriteGameData(doc);
}

// The rows rely on the shipped file having enough entries to edit: indices run up to
// AllWeapons[3], gameModes[1], AllScenes[1] and GameTeam[1]. Shortening one of those lists can
// break rows here. The paths in the expected errors use the same zero-based indices as the edits.
std::vector<BadFile> BadFiles() {
  // Unknown keys are refused instead of skipped. CountdownTime differs from CountDownTime only in
  // the case of one letter, and if it were ignored, the count-down would quietly keep its default
  // of 7.
  return {
      {"missing file", [](ScratchData&) {}, {"GameData.json: ", "does not exist"}},
      {"syntax error", [](ScratchData& s) { s.WriteText("GameData", R"({"$type": "GameData", "CountDownTime": 7,)"); },
       {"GameData.json: syntax error"}},
      {"not an object", [](ScratchData& s) { s.WriteText("GameData", "[1, 2]"); }, {"GameData.json: ", "object"}},
      {"another asset type", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["$type"] = "ShopData"; }); },
       {"GameData.json: ", "ShopData", "not \"GameData\""}},
      {"wrong type", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["CountDownTime"] = "seven"; }); },
       {"GameData.json: CountDownTime: expected an integer, found a string"}},
      {"wrong type in a weapon",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"][2]["FireRate"] = "fast"; }); },
       {"GameData.json: AllWeapons[2].FireRate: expected a number"}},
      {"colour of three numbers", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["Team1Color"] = {1, 0, 0}; }); },
       {"GameData.json: Team1Color: expected a list of 4 numbers"}},
      {"unknown key", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["CountdownTime"] = 5; }); },
       {"GameData.json: CountdownTime: is not a known setting"}},
      {"unknown key in a nested record",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"][0]["FirstPerson"]["bulletPerClip"] = 5; }); },
       {"GameData.json: AllWeapons[0].FirstPerson.bulletPerClip: is not a known setting"}},
      {"run-time field in the file", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["VirtualCoins"]["UserCoins"] = 9; }); },
       {"GameData.json: VirtualCoins.UserCoins: is not a known setting"}},
      {"empty weapon table", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"] = json::array(); }); },
       {"GameData.json: AllWeapons: must list at least one weapon"}},
      {"no weapon table", [](ScratchData& s) { WriteEdited(s, [](json& d) { d.erase("AllWeapons"); }); },
       {"GameData.json: AllWeapons: is missing"}},
      {"no maps", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllScenes"] = json::array(); }); },
       {"GameData.json: AllScenes: must list at least one map"}},
      {"map without a scene to load",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllScenes"][1].erase("RealSceneName"); }); },
       {"GameData.json: AllScenes[1].RealSceneName: is missing"}},
      {"unknown gun type", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"][0]["Type"] = "Laser"; }); },
       {"GameData.json: AllWeapons[0].Type: \"Laser\" is not one of Shotgun, Machinegun"}},
      {"mode name in the wrong case",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["gameModes"][0]["gameMode"] = "tdm"; }); },
       {"GameData.json: gameModes[0].gameMode: \"tdm\" is not one of TDM, FFA"}},
      {"enumeration as a number", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AmmoType"] = 0; }); },
       {"GameData.json: AmmoType: expected a string"}},
      {"weapon that never stops firing",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"][3]["FireRate"] = 0; }); },
       {"GameData.json: AllWeapons[3].FireRate: must be more than 0"}},
      {"weapon that pays its buyer", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"][1]["Price"] = -50; }); },
       {"GameData.json: AllWeapons[1].Price: must not be negative"}},
      {"spread bounds crossed",
       [](ScratchData& s) {
         // Sets both bounds, so the row does not depend on the shipped spread: the maximum of 1
         // lies below the base of 3.
         WriteEdited(s, [](json& d) {
           d["AllWeapons"][0]["FirstPerson"]["baseSpread"] = 3;
           d["AllWeapons"][0]["FirstPerson"]["maxSpread"] = 1;
         });
       },
       {"GameData.json: AllWeapons[0].FirstPerson.maxSpread: must not be below baseSpread"}},
      {"two weapons of one name",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"][3]["Name"] = d["AllWeapons"][0]["Name"]; }); },
       {"GameData.json: AllWeapons[3].Name: ", "already the name of AllWeapons[0]"}},
      {"unnamed weapon", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["AllWeapons"][2]["Name"] = ""; }); },
       {"GameData.json: AllWeapons[2].Name: must not be empty"}},
      {"mode without goals",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["gameModes"][1]["GameGoalsOptions"] = json::array(); }); },
       {"GameData.json: gameModes[1].GameGoalsOptions: must offer at least one goal"}},
      {"coins worth no score", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["VirtualCoins"]["CoinScoreValue"] = 0; }); },
       {"GameData.json: VirtualCoins.CoinScoreValue: must be at least 1"}},
      {"clear-text staff password",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["GameTeam"][1]["Password"] = "hunter2"; }); },
       {"GameData.json: GameTeam[1].Password: must be an argon2id digest"},
       "hunter2"},
      {"damaged staff digest",
       [](ScratchData& s) {
         // Begins like a real digest but ends in a broken part, which shows that the check goes
         // beyond the leading argon2id marker.
         WriteEdited(s, [](json& d) { d["GameTeam"][0]["Password"] = "$argon2id$v=19$m=65536,t=2,p=1$broken"; });
       },
       {"GameData.json: GameTeam[0].Password: must be an argon2id digest"}},
      {"respawn before death", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["PlayerRespawnTime"] = -5; }); },
       {"GameData.json: PlayerRespawnTime: -5.0 is outside 0.0..600.0"}},
      {"count-down below zero", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["CountDownTime"] = -1; }); },
       {"GameData.json: CountDownTime: -1 is outside 0..600"}},
      {"a day of count-down", [](ScratchData& s) { WriteEdited(s, [](json& d) { d["CountDownTime"] = 86400; }); },
       {"GameData.json: CountDownTime: 86400 is outside 0..600"}},
      {"staff entry without a name",
       [](ScratchData& s) { WriteEdited(s, [](json& d) { d["GameTeam"][0]["UserName"] = ""; }); },
       {"GameData.json: GameTeam[0].UserName: must not be empty"}},
  };
}

TEST(GameDataLoad, BadFilesAreClearErrorsNamingFileAndField) {
  for (const auto& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    // A new folder and a new device for each row keep files and cached settings of the previous
    // row out of this one.
    ScratchData scratch;
    bad.write(scratch);
    auto device = scratch.MakeDevice();
    device.Run([&] {
      const auto result = platform::Device::Current().resources().TryLoad<zt_GameData>("GameData");
      // EXPECT instead of ASSERT, so the error text is still checked when a bad file was accepted.
      EXPECT_FALSE(result.value);
      // Position from which the next fragment is searched, which enforces their order. For the row
      // with two weapons of one name, the first fragment is found at 0 and is 35 characters long,
      // so the second must start at 35 or later.
      std::size_t at = 0;
      for (const auto& fragment : bad.mustSay) {
        const std::size_t found = result.error.find(fragment, at);
        EXPECT_NE(found, std::string::npos) << "missing \"" << fragment << "\" in: " << result.error;
        // Moves on only after a match. npos is the largest size_t, so adding a length to it would
        // wrap round to a small, meaningless position.
        if (found != std::string::npos) at = found + fragment.size();
      }
      // The error text also ends up in the device log, so a refused clear-text password must not
      // be quoted in it.
      if (!bad.mustNotSay.empty()) {
        EXPECT_EQ(result.error.find(bad.mustNotSay), std::string::npos) << result.error;
      }
    });
  }
}

// The game does not throw: a bad file means no settings and an error line in the device log.
TEST(GameDataLoad, InstanceOfABadFileIsNoneWithTheErrorLogged) {
  ScratchData scratch;
  // The same fault as the empty weapon table row, now seen from the game's side: TryLoad returns
  // the error to its caller, while Instance can only log it.
  WriteEdited(scratch, [](json& d) { d["AllWeapons"] = json::array(); });
  auto device = scratch.MakeDevice();
  device.Run([] {
    EXPECT_EQ(zt_GameData::Instance(), nullptr);
    EXPECT_TRUE(platform::Device::Current().log().Contains(platform::LogLevel::Error, "GameData.json: AllWeapons"));
  });
}

}  // namespace
