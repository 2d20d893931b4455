/*
 * Checks maps first as data and then as running scenes. The data tests alter a small valid map,
 * write it into a scratch data folder and compare the loader's error text, or read the shipped
 * maps directly. The scene tests load a map on whole devices and look at what the scene holds,
 * what was logged and where the player ends up.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "match/game_mode_object.h"
#include "match/map_data.h"
#include "match/map_objects.h"
#include "match/map_scenes.h"
#include "match/spawn_point.h"
#include "tests/match/match_fixture.h"
#include "tests/match/match_test_support.h"

namespace match_test {
namespace {

using nlohmann::json;

// The valid base that the tests below alter. The edits rely on its layout: spawn point 0 belongs
// to Team1 and point 1 to Team2, and TDM is among the modes, so turning point 1 into a Team1 point
// leaves Team2 without one.
json SmallMap() {
  return json::parse(R"({
    "$type": "Map", "Name": "Tiny", "Modes": ["TDM", "FFA"],
    "SpawnPoints": [{"Team": "Team1", "Position": [1, 0, 1]}, {"Team": "Team2", "Position": [-1, 0, -1]}]
  })");
}

// Writes the map as maps/Tiny.json into a fresh data folder, loads it through a device and returns
// the loader's error, which is empty when the map is accepted. The scratch folder is declared
// before the device, so it is destroyed after it.
std::string LoadError(const json& map) {
  ScratchData scratch;
  // WriteText opens a file but creates no folder, so the maps folder has to exist first.
  std::filesystem::create_directories(scratch.dir() / "maps");
  scratch.WriteText("maps/Tiny", map.dump());
  platform::Device device = scratch.MakeDevice();
  return device.resources().TryLoad<zt_MapData>(MapResourceName("Tiny")).error;
}

TEST(MapLoad, ShippedMapsReadAndOutpostCarriesEveryKindOfObject) {
  platform::Device device = ShippedDevice();
  auto arena = device.resources().TryLoad<zt_MapData>(MapResourceName("ArenaSmall"));
  ASSERT_TRUE(arena.value) << arena.error;
  auto outpost = device.resources().TryLoad<zt_MapData>(MapResourceName("Outpost"));
  ASSERT_TRUE(outpost.value) << outpost.error;
  // Dereferencing is fine from here on because the ASSERT above has already ended the test if the
  // map did not load.
  const zt_MapData& o = *outpost.value;
  for (GameMode m : {GameMode::TDM, GameMode::FFA, GameMode::CTF, GameMode::CP, GameMode::GR, GameMode::ELIM, GameMode::DM}) EXPECT_TRUE(o.HasMode(m)) << ToString(m);
  EXPECT_EQ(o.Flags.size(), 2u);
  EXPECT_FALSE(o.ControlPoints.empty());
  EXPECT_FALSE(o.BombSites.empty());
  EXPECT_FALSE(o.Ladders.empty());
  EXPECT_FALSE(o.JumpPlatforms.empty());
  EXPECT_FALSE(o.DamageAreas.empty());
  EXPECT_FALSE(o.Kits.empty());
  EXPECT_FALSE(o.CoverPoints.empty());
  EXPECT_FALSE(o.GunPickUps.empty());
  EXPECT_FALSE(o.Geometry.empty());
  EXPECT_GT(o.SpawnPointCount(Team::Team1), 0);
  EXPECT_GT(o.SpawnPointCount(Team::Team2), 0);
}

// One way to spoil the small map: the edit changes the JSON in place, and the expected fragment
// must then appear in the error.
struct BadMap {
  const char* what;
  std::function<void(json&)> edit;
  const char* expected;  // part of the error
};

TEST(MapLoad, BadFilesNameFileAndField) {
  // Each row breaks one rule, and its fragment names the place the loader must report. Entries
  // count from 0: the small map has two modes, so a pushed "XYZ" is reported as entry 2.
  const BadMap cases[] = {
      {"empty spawn list", [](json& m) { m["SpawnPoints"] = json::array(); }, "maps/Tiny.json: SpawnPoints: is empty"},
      {"no spawn list", [](json& m) { m.erase("SpawnPoints"); }, "maps/Tiny.json: SpawnPoints: is missing"},
      {"team mode without Team2", [](json& m) { m["SpawnPoints"][1]["Team"] = "Team1"; }, "SpawnPoints: has no point of Team2"},
      {"unknown team", [](json& m) { m["SpawnPoints"][0]["Team"] = "Blue"; }, "SpawnPoints[0].Team: \"Blue\" is not one of"},
      {"position of wrong type", [](json& m) { m["SpawnPoints"][1]["Position"] = "here"; }, "SpawnPoints[1].Position"},
      {"missing name", [](json& m) { m.erase("Name"); }, "maps/Tiny.json: Name: is missing"},
      {"unknown mode", [](json& m) { m["Modes"].push_back("XYZ"); }, "Modes: entry 2 \"XYZ\""},
      {"gun race without weapons", [](json& m) { m["Modes"].push_back("GR"); }, "GunOrderList: is missing or empty"},
      {"misspelt key", [](json& m) { m["Ladder"] = json::array(); }, "Ladder"},
      {"flag of no team", [](json& m) { m["Flags"] = json::parse(R"([{"Team": "All", "Position": [0,0,0]}])"); }, "Flags[0].Team"},
      {"ladder without height", [](json& m) { m["Ladders"] = json::parse(R"([{"Position": [0,0,0]}])"); }, "Ladders[0].Height: is missing"},
      {"weapon lying with no gun", [](json& m) { m["GunPickUps"] = json::parse(R"([{"Position": [0,0,0]}])"); }, "GunPickUps[0].GunID: is missing"},
      {"weapon lying with a negative gun", [](json& m) { m["GunPickUps"] = json::parse(R"([{"GunID": -2, "Position": [0,0,0]}])"); },
       "GunPickUps[0].GunID: must be 0 or more, found -2"},
      {"weapon lying with unknown detection", [](json& m) { m["GunPickUps"] = json::parse(R"([{"GunID": 1, "Position": [0,0,0], "Detect": "Look"}])"); },
       "GunPickUps[0].Detect: \"Look\" is not one of"},
      {"weapon lying with negative ammunition",
       [](json& m) { m["GunPickUps"] = json::parse(R"([{"GunID": 1, "Position": [0,0,0], "Bullets": -1}])"); }, "GunPickUps[0].Bullets: must be 0 or more"},
      {"capture the flag with one flag",
       [](json& m) {
         // The rule belongs to the mode, so the mode is added together with the flag. One flag for
         // Team1 leaves Team2 without its own.
         m["Modes"].push_back("CTF");
         m["Flags"] = json::parse(R"([{"Team": "Team1", "Position": [0,0,0]}])");
       },
       "Flags: capture the flag needs exactly one flag of each team"},
  };
  for (const BadMap& c : cases) {
    // Every case starts from a fresh map, so an edit cannot carry over into the next row.
    json map = SmallMap();
    c.edit(map);
    const std::string error = LoadError(map);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
  // The unedited map must load. Otherwise the errors above could come from the base map and not
  // from the edits.
  EXPECT_EQ(LoadError(SmallMap()), "");
}

TEST(MapLoad, FreeForAllOnlyMapNeedsNoTeamPoints) {
  // With TDM gone from the modes, a single point for "All" is enough; the same list would lack a
  // Team2 point in a team mode.
  json map = SmallMap();
  map["Modes"] = json::array({"FFA"});
  map["SpawnPoints"] = json::parse(R"([{"Team": "All", "Position": [0, 0, 0]}])");
  EXPECT_EQ(LoadError(map), "");
}

class MapSceneTest : public MatchFixture {};

TEST_F(MapSceneTest, BrokenMapIsLoggedAndThePlayerGoesBackToTheLobby) {
  ScratchData scratch;
  std::filesystem::create_directories(scratch.dir() / "maps");
  // The device reads its settings from the same folder as the maps, so the shipped settings are
  // copied in beside the broken map.
  std::filesystem::copy_file(ShippedDataDir() / "GameData.json", scratch.dir() / "GameData.json");
  json map = SmallMap();
  map["SpawnPoints"] = json::array();
  scratch.WriteText("maps/Tiny", map.dump());
  platform::Device device = scratch.MakeDevice();
  zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{});
  // The scene can be found even though its map is unusable; the error is looked for after the
  // scene has been loaded.
  ASSERT_NE(device.scenes().Find("Tiny"), nullptr);
  device.LoadSceneNow("Tiny");
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "The map 'Tiny' cannot be loaded: maps/Tiny.json: SpawnPoints: is empty"));
  // The way back to the menu is complete after one tick, not inside the load itself.
  device.Tick(0.02);
  EXPECT_EQ(device.sceneName(), "MainMenu");
}

TEST_F(MapSceneTest, EveryClientBuildsTheSameSceneViewsAndOnlyTheRoomsModeObjectsStay) {
  StartMatch(2, MatchRoom("CTF", 120, 3, RoundStyle::OneMacht, "Outpost"));
  std::vector<std::pair<std::string, int>> first;
  for (int i = 0; i < 2; ++i) {
    // Names and ids are gathered in the order the search returns them. Equal lists mean that an id
    // stands for the same object on both clients.
    std::vector<std::pair<std::string, int>> views;
    for (auto* view : device(i).scene().FindObjectsOfType<platform::NetworkView>(true))
      if (view->isSceneView()) views.emplace_back(view->gameObject().name(), view->viewId());
    if (i == 0) first = views;
    else EXPECT_EQ(views, first);
    // Guards the two indexed reads below. The manager and the menu must keep ids 1 and 2, ahead of
    // whatever views the map adds.
    ASSERT_GE(views.size(), 2u);
    EXPECT_EQ(views[0], (std::pair<std::string, int>{"GameManager", 1}));
    EXPECT_EQ(views[1], (std::pair<std::string, int>{"RoomMenu", 2}));
  }
  // The flags of capture the flag stay; control points and bomb sites leave this room.
  for (auto* object : device(1).scene().FindObjectsOfType<zt_GameModeObject>(true))
    EXPECT_EQ(object->gameObject().activeSelf(), object->m_GameMode == GameMode::CTF) << object->gameObject().name();
  EXPECT_EQ(device(1).scene().FindObjectsOfType<zt_MapFlag>().size(), 2u);
  // Without the argument true the search leaves out inactive objects. Outpost does have control
  // points, as the first test of the shipped maps shows, so an empty result means they were
  // switched off for this room.
  EXPECT_TRUE(device(1).scene().FindObjectsOfType<zt_MapControlPoint>().empty());
  // The ten points come from the shipped Outpost map, so a change to its spawn list has to be
  // followed here.
  EXPECT_EQ(device(1).scene().FindObjectsOfType<zt_SpawnPoint>().size(), 10u);
  EXPECT_FALSE(device(1).scene().FindObjectsOfType<zt_MapLadder>().empty());
  // The room's mode logic binds on every client, and no other.
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Info, "Game Mode: Capture The Flag"));
  EXPECT_FALSE(device(1).log().Contains(platform::LogLevel::Warning, "No Game Mode has been assigned yet!"));
  // Nobody has scored yet, so the answer must be no. The call goes through On because it has to
  // run in device 1's scope.
  EXPECT_FALSE(On(1, [&] { return gm(1)->isLocalPlayerWinner(); }));
}

}  // namespace
}  // namespace match_test
