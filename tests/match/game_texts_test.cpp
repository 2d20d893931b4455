/*
 * Pins the shared game texts and option lists to their exact contents, so that an accidental edit,
 * a lost markup tag or a changed order fails a test. The comparisons keep odd spellings such as
 * "Patick" and "PLAYER STAR" as they stand, because the texts are data here and not prose to be
 * corrected.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "match/game_texts.h"

namespace {

TEST(GameTexts, NamePoolHasAllEightySevenNamesInOrder) {
  // ASSERT stops the test on a wrong size; the indexes below go up to 86 and would read past the
  // end of a shorter pool.
  ASSERT_EQ(zt_GameTexts::RandomNames.size(), 87u);
  EXPECT_EQ(zt_GameTexts::RandomNames[0], "John");
  EXPECT_EQ(zt_GameTexts::RandomNames[22], "Patick");
  EXPECT_EQ(zt_GameTexts::RandomNames[46], "Tobiass");
  EXPECT_EQ(zt_GameTexts::RandomNames[56], "Sthepen");
  EXPECT_EQ(zt_GameTexts::RandomNames[86], "Bill");
}

// Bots are named from the pool without repeats; a duplicate would give two bots one name.
TEST(GameTexts, NamePoolHasNoDuplicates) {
  // The set drops repeated names, so its size equals the pool's just when every name is distinct.
  std::set<std::string_view> unique(zt_GameTexts::RandomNames.begin(), zt_GameTexts::RandomNames.end());
  EXPECT_EQ(unique.size(), zt_GameTexts::RandomNames.size());
}

TEST(GameTexts, MultiLineTextsUseRealLineBreaks) {
  EXPECT_EQ(zt_GameTexts::PlayerStart, "PLAYER STAR:\n<size=14><color=black>{0}</color></size>");
  EXPECT_EQ(zt_GameTexts::GRPlayerWinning, "PLAYER WINNING:\n<size=10><color=black>{0} | {1}/{2}</color></size>");
  EXPECT_EQ(zt_GameTexts::DisconnectCause,
            "<size=25><b>OPPS!</b></size>\nCOULD NOT CONNECT TO THE SERVER.\nCAUSE: {0}");
  // The literal "\\n" is a backslash followed by the letter n. Finding that pair would mean the
  // text shows the two characters instead of breaking the line.
  EXPECT_EQ(std::string(zt_GameTexts::DisconnectCause).find("\\n"), std::string::npos);
}

TEST(GameTexts, MarkupAndSlotsAreKept) {
  EXPECT_EQ(zt_GameTexts::PickUpWeapon, "Press [E] for pick up <color=#70ABFF>{0}</color>");
  EXPECT_EQ(zt_GameTexts::PickUpWeaponEquipped, "<color=#70ABFF>{0}</color> is already equipped.");
  EXPECT_EQ(zt_GameTexts::WaitingPlayers, "WAITING FOR PLAYERS <b>{0} OF {1}</b>");
  EXPECT_EQ(zt_GameTexts::Spectators, "<b>{0}</b> SPECTATORS");
  EXPECT_EQ(zt_GameTexts::CoverPointTime, "TAKING POINT IN: <b>{0}</b>");
  EXPECT_EQ(zt_GameTexts::KickQuestion, "KICK '{0}'?");
  EXPECT_EQ(zt_GameTexts::OpenChatStart, "[Server]: Press 'T' or 'Y' for open chat box");
}

TEST(GameTexts, JoinInKeepsItsTrailingBlank) { EXPECT_EQ(zt_GameTexts::JoinIn, "Join in "); }

TEST(GameTexts, TextureFilterOptionsInMenuOrder) {
  ASSERT_EQ(zt_GameTexts::AntiStropicOptions.size(), 3u);
  EXPECT_EQ(zt_GameTexts::AntiStropicOptions[0], "Disable");
  EXPECT_EQ(zt_GameTexts::AntiStropicOptions[2], "Force Enable");
}

}  // namespace
