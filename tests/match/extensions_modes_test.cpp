/*
 * Checks how zt_Extensions turns a mode or a team into records, names and colours taken from the
 * current device's settings. The fixture writes an edited copy of the shipped settings to a
 * scratch folder; its tests then make a device over that folder and call the helpers inside
 * device.Run. The last two tests do without the fixture, since one needs no settings and the other
 * checks the answers when none can be loaded.
 */
#include <gtest/gtest.h>

#include "match/extensions_modes.h"
#include "match_test_support.h"

namespace {

using match_test::ScratchData;
using nlohmann::json;

// Settings with a mode list of TDM, a second TDM entry and CTF; SND is left out.
class ExtensionsModes : public ::testing::Test {
 protected:
  void SetUp() override {
    json doc = match_test::ShippedGameData();
    // The whole list is replaced, not extended, so a mode left out here is really absent. The two
    // TDM entries show which one a lookup picks.
    doc["gameModes"] = json::array({{{"ModeName", "Deathmatch"}, {"gameMode", "TDM"}},
                                    {{"ModeName", "Second TDM"}, {"gameMode", "TDM"}},
                                    {{"ModeName", "Flags"}, {"gameMode", "CTF"}, {"GoalName", "Captures"}}});
    doc["Team1Name"] = "Blue";
    // Alpha 0.8 differs from an opaque 1, so a kept alpha can be told from a default one.
    doc["Team1Color"] = {0.1, 0.2, 0.9, 0.8};
    doc["Team2Name"] = "Red";
    doc["Team2Color"] = {0.9, 0.1, 0.1, 1.0};
    scratch.WriteGameData(doc);
  }
  ScratchData scratch;
};

TEST_F(ExtensionsModes, ModeInfoIsTheFirstMatchingEntry) {
  auto device = scratch.MakeDevice();
  device.Run([] {
    const GameModesEnabled* tdm = zt_Extensions::GetModeInfo(GameMode::TDM);
    ASSERT_NE(tdm, nullptr);
    EXPECT_EQ(tdm->ModeName, "Deathmatch");
    // Compares addresses: both lookups must give the same entry, not an equal copy.
    EXPECT_EQ(zt_Extensions::GetGameModeInfo(GameMode::TDM), tdm);
    EXPECT_EQ(zt_Extensions::GetModeInfo(GameMode::SND), nullptr);
  });
}

TEST_F(ExtensionsModes, NameOfConfiguredAndUnconfiguredModes) {
  auto device = scratch.MakeDevice();
  device.Run([] {
    EXPECT_EQ(zt_Extensions::GetName(GameMode::CTF), "Flags");
    EXPECT_EQ(zt_Extensions::GetName(GameMode::SND), "Not define: SND");
    EXPECT_EQ(zt_Extensions::GetName(GameMode::DM), "Not define: DM");
  });
}

TEST_F(ExtensionsModes, TeamNames) {
  auto device = scratch.MakeDevice();
  device.Run([] {
    EXPECT_EQ(zt_Extensions::GetTeamName(Team::Team1), "Blue");
    EXPECT_EQ(zt_Extensions::GetTeamName(Team::Team2), "Red");
    EXPECT_EQ(zt_Extensions::GetTeamName(Team::None), "Solo");
    EXPECT_EQ(zt_Extensions::GetTeamName(Team::All), "Solo");
  });
}

TEST_F(ExtensionsModes, TeamColoursAndAlpha) {
  auto device = scratch.MakeDevice();
  device.Run([] {
    struct Case {
      Team team;
      float alpha;
      Color expected;
    };
    const Case cases[] = {
        {Team::Team1, 0.0f, {0.1f, 0.2f, 0.9f, 0.8f}},   // stored alpha kept
        {Team::Team1, 0.5f, {0.1f, 0.2f, 0.9f, 0.5f}},   // replaced
        {Team::Team1, -1.0f, {0.1f, 0.2f, 0.9f, 0.8f}},  // not positive: kept
        {Team::Team2, 0.25f, {0.9f, 0.1f, 0.1f, 0.25f}},
        {Team::None, 0.0f, {1, 1, 1, 1}},
        {Team::All, 0.0f, {1, 1, 1, 1}},
        {Team::None, 0.3f, {1, 1, 1, 0.3f}},
    };
    for (const auto& c : cases) {
      const Color got = zt_Extensions::GetTeamColor(c.team, c.alpha);
      // Float tolerance is used because the stored channels pass through decimal text in the
      // settings file.
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << ToString(c.team) << " alpha " << c.alpha << " [" << i << "]";
    }
  });
}

TEST(ExtensionsTeams, OppositeTeam) {
  struct Case {
    Team team;
    Team expected;
  };
  // Only the two real sides swap. None gives All, so applying the function twice does not lead
  // back to None.
  const Case cases[] = {{Team::Team1, Team::Team2}, {Team::Team2, Team::Team1}, {Team::None, Team::All}, {Team::All, Team::All}};
  for (const auto& c : cases) EXPECT_EQ(zt_Extensions::OppsositeTeam(c.team), c.expected) << ToString(c.team);
}

// Without loadable settings the menus and name plates still show a new settings object's values.
TEST(ExtensionsTeams, WithoutSettingsNamesAndColoursFallBackToDefaults) {
  ScratchData scratch;
  auto device = scratch.MakeDevice();
  device.Run([] {
    EXPECT_EQ(zt_Extensions::GetTeamName(Team::Team1), "Team1");
    EXPECT_EQ(zt_Extensions::GetTeamColor(Team::Team2), Color(0, 1, 0, 1));
    // Names and colours have defaults but the mode list starts empty, so the lookup finds nothing
    // and GetName builds its text from the enumerator.
    EXPECT_EQ(zt_Extensions::GetModeInfo(GameMode::TDM), nullptr);
    EXPECT_EQ(zt_Extensions::GetName(GameMode::TDM), "Not define: TDM");
  });
}

}  // namespace
