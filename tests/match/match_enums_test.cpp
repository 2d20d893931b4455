/*
 * Fixes the numbers and names of the match enumerations, which other clients and data files depend
 * on. One test compares the integers, and the others check that printing and parsing agree, that
 * parsing takes exact names and that an unknown number can still be printed.
 */
#include <gtest/gtest.h>

#include "match/gun_info.h"
#include "match/match_enums.h"

namespace {

// The integers travel over the network; a reordering of an enumeration must fail here.
TEST(MatchEnums, WireValuesAreFixed) {
  // Holding both sides as plain integers lets one table cover values of different enumeration
  // types.
  struct Case {
    int actual;
    int expected;
  };
  const Case cases[] = {
      {static_cast<int>(GameMode::TDM), 0},         {static_cast<int>(GameMode::SND), 3},
      {static_cast<int>(GameMode::ELIM), 7},        {static_cast<int>(GameMode::DM), 8},
      {static_cast<int>(Team::None), 0},            {static_cast<int>(Team::All), 3},
      {static_cast<int>(MatchState::Finishing), 3}, {static_cast<int>(RoundStyle::OneMacht), 1},
      {static_cast<int>(RoomTimeState::Waiting), 3}, {static_cast<int>(PlayerState::Climbing), 5},
      {static_cast<int>(PlayerClass::Engineer), 3}, {static_cast<int>(LobbyJoinMethod::DirectToMap), 1},
      {static_cast<int>(LobbyJoinMethod::WaitingRoom), 2}, {static_cast<int>(AmmunitionType::Bullets), 1},
      {static_cast<int>(KillFeedWeaponShowMode::WeaponIcon), 1}, {static_cast<int>(GunType::Shotgun), 0},
      {static_cast<int>(GunType::Knife), 6},        {static_cast<int>(Role::Moderator), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(MatchEnums, EveryGameModeNameRoundTrips) {
  // Runs over every number from TDM at 0 to DM at 8. A mode added after DM needs a higher bound
  // here, or its name goes untested.
  for (int v = 0; v <= 8; ++v) {
    const auto mode = static_cast<GameMode>(v);
    const auto parsed = TryParseGameMode(ToString(mode));
    // Must be an ASSERT, as the next line dereferences the result.
    ASSERT_TRUE(parsed) << v;
    EXPECT_EQ(*parsed, mode);
  }
  EXPECT_EQ(ToString(GameMode::DM), "DM");
  EXPECT_EQ(ToString(GameMode::ELIM), "ELIM");
}

TEST(MatchEnums, TeamNamesAreTheWireTexts) {
  EXPECT_EQ(ToString(Team::None), "None");
  EXPECT_EQ(ToString(Team::Team1), "Team1");
  EXPECT_EQ(ToString(Team::Team2), "Team2");
  EXPECT_EQ(ToString(Team::All), "All");
}

TEST(MatchEnums, OneMatchKeepsItsDataSpelling) {
  EXPECT_EQ(ToString(RoundStyle::OneMacht), "OneMacht");
  EXPECT_EQ(TryParseRoundStyle("OneMacht"), RoundStyle::OneMacht);
  // The correctly spelt word is refused on purpose: data uses "OneMacht", and accepting both would
  // hide a mismatch.
  EXPECT_FALSE(TryParseRoundStyle("OneMatch"));
}

TEST(MatchEnums, ParsingAcceptsOnlyExactNames) {
  // Covers wrong case, blanks on either side, a number in place of a name, the empty text and a
  // valid name with an extra letter.
  const char* const refused[] = {"tdm", "Tdm", " TDM", "TDM ", "0", "", "TDMX"};
  for (const char* text : refused) EXPECT_FALSE(TryParseGameMode(text)) << '"' << text << '"';
  EXPECT_FALSE(TryParseTeam("team1"));
  EXPECT_FALSE(TryParseTeam("1"));
  // The enumerator is spelt Engineer, so this near miss must not parse.
  EXPECT_FALSE(TryParsePlayerClass("Enginner"));
  EXPECT_EQ(TryParseGunType("Burst"), GunType::Burst);
}

// A corrupt value off the wire still shows up readably in a log line.
TEST(MatchEnums, ValueOutsideTheEnumerationPrintsItsNumber) {
  // Both a number above the last mode and a negative one are tried, so the fallback has to keep
  // the sign.
  EXPECT_EQ(ToString(static_cast<GameMode>(42)), "42");
  EXPECT_EQ(ToString(static_cast<Team>(-1)), "-1");
}

}  // namespace
