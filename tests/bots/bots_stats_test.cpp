/*
 * Checks the text that carries the bots' table and the places that bots and players share, both
 * without a running match. Encode joins the fields of a bot with commas and ends each record with
 * a bar; Parse turns such text into entries and a list of errors. The slot tests put one vector
 * through a series of calls, so each result depends on the places filled before it.
 */
#include <gtest/gtest.h>

#include "bots/bots_stats.h"

namespace {

// The team travels as its number, with 0 for None, and a negative count is written as it stands:
// Kim's -1 kills stay -1.
TEST(BotsStatsText, EncodesOneBarTerminatedRecordPerBotInTableOrder) {
  const std::vector<BotsStats> table{{"John", 3, 1, 150, Team::Team1, 1001}, {"Sarah", 0, 4, 0, Team::Team2, 1002}, {"Kim", -1, 0, 0, Team::None, 7}};
  EXPECT_EQ(zt_BotsStatsText::Encode(table), "John,3,1,150,1,1001|Sarah,0,4,0,2,1002|Kim,-1,0,0,0,7|");
  EXPECT_EQ(zt_BotsStatsText::Encode({}), "");
}

TEST(BotsStatsText, ParsesWhatItEncodes) {
  const std::vector<BotsStats> table{{"John", 3, 1, 150, Team::Team1, 1001}, {"Sarah", 0, 4, 0, Team::Team2, 1002}};
  const auto parsed = zt_BotsStatsText::Parse(zt_BotsStatsText::Encode(table));
  EXPECT_EQ(parsed.entries, table);
  EXPECT_TRUE(parsed.errors.empty());
}

TEST(BotsStatsText, SkipsEmptyPiecesBetweenBars) {
  const auto parsed = zt_BotsStatsText::Parse("||John,1,2,3,1,5|||");
  ASSERT_EQ(parsed.entries.size(), 1u);
  EXPECT_EQ(parsed.entries[0].Name, "John");
  EXPECT_TRUE(parsed.errors.empty());
}

struct MalformedCase {
  const char* text;
  const char* errorFragment;
};

class BotsStatsMalformed : public ::testing::TestWithParam<MalformedCase> {};

// A bad record is dropped and named; the good records around it are kept.
TEST_P(BotsStatsMalformed, DropsTheRecordAndKeepsTheOthers) {
  // The bad record sits between two good ones, so a parser that stopped at the first error would
  // lose "Also" and fail the count of two.
  const std::string text = std::string("Good,1,0,50,1,1001|") + GetParam().text + "|Also,0,0,0,2,1002|";
  const auto parsed = zt_BotsStatsText::Parse(text);
  ASSERT_EQ(parsed.entries.size(), 2u) << text;
  EXPECT_EQ(parsed.entries[0].Name, "Good");
  EXPECT_EQ(parsed.entries[1].Name, "Also");
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_NE(parsed.errors[0].find(GetParam().errorFragment), std::string::npos) << parsed.errors[0];
}

// Numbers are read strictly: an empty field, a fraction, a leading space and a plus sign are each
// refused, and 99999999999 does not fit a 32-bit int. Teams 7 and -1 are valid ints but not valid
// teams.
INSTANTIATE_TEST_SUITE_P(Cases, BotsStatsMalformed,
                         ::testing::Values(MalformedCase{"John,1,2,3,1", "5 fields"}, MalformedCase{"John,1,2,3,1,5,9", "7 fields"},
                                           MalformedCase{"John", "1 fields"}, MalformedCase{",1,2,3,1,5", "Name is empty"},
                                           MalformedCase{"John,x,2,3,1,5", "Kills 'x'"}, MalformedCase{"John,1,,3,1,5", "Deaths ''"},
                                           MalformedCase{"John,1,2,3.5,1,5", "Score '3.5'"}, MalformedCase{"John,1,2,3,7,5", "Team 7"},
                                           MalformedCase{"John,1,2,3,-1,5", "Team -1"}, MalformedCase{"John,1,2,3,1,99999999999", "ViewID"},
                                           MalformedCase{"John,1,2,3,1, 5", "ViewID ' 5'"}, MalformedCase{"John,+1,2,3,1,5", "Kills '+1'"}));

TEST(BotsStatsText, ReportsOnlyTheStartOfAnOverlongRecord) {
  const std::string text(10000, 'x');
  const auto parsed = zt_BotsStatsText::Parse(text);
  EXPECT_TRUE(parsed.entries.empty());
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_LT(parsed.errors[0].size(), 200u);
}

// A comma would shift the fields, so "Jo,hn" followed by five numbers would read as 7 fields, and
// a bar would cut the record in two.
TEST(BotsStatsText, NamesMustNotCarryTheSeparators) {
  EXPECT_TRUE(zt_BotsStatsText::IsValidName("John"));
  EXPECT_FALSE(zt_BotsStatsText::IsValidName(""));
  EXPECT_FALSE(zt_BotsStatsText::IsValidName("Jo,hn"));
  EXPECT_FALSE(zt_BotsStatsText::IsValidName("Jo|hn"));
}

// Claiming again succeeds without using a second place. Once John and Sarah fill both, Kim is
// turned away, yet a player still has space because a bot can be displaced.
TEST(BotSlots, ABotClaimsTheFirstFullyFreePlaceOnceAndKeepsIt) {
  std::vector<PlayersSlots> slots(2);
  EXPECT_TRUE(zt_BotSlots::Claim(slots, "John"));
  EXPECT_TRUE(zt_BotSlots::Claim(slots, "John"));  // already holds one
  EXPECT_EQ(slots[0].Bot, "John");
  EXPECT_TRUE(slots[1].IsFree());
  EXPECT_TRUE(zt_BotSlots::Claim(slots, "Sarah"));
  EXPECT_FALSE(zt_BotSlots::HasSpaceForBot(slots));
  EXPECT_FALSE(zt_BotSlots::Claim(slots, "Kim"));
  EXPECT_TRUE(zt_BotSlots::HasSpaceForPlayer(slots));
}

// The result names the bot that had to go. nullopt covers two outcomes, a player who already has a
// place and a player for whom none is left, so it does not tell them apart.
TEST(BotSlots, APlayerDisplacesTheFirstBotAndOnlyOnce) {
  std::vector<PlayersSlots> slots{{"", "John"}, {"", "Sarah"}};
  EXPECT_EQ(zt_BotSlots::TakeForPlayer(slots, "p1"), std::optional<std::string>("John"));
  EXPECT_EQ(slots[0].Player, "p1");
  EXPECT_EQ(slots[0].Bot, "");
  EXPECT_EQ(zt_BotSlots::TakeForPlayer(slots, "p1"), std::nullopt);  // already placed
  EXPECT_EQ(zt_BotSlots::TakeForPlayer(slots, "p2"), std::optional<std::string>("Sarah"));
  EXPECT_EQ(zt_BotSlots::TakeForPlayer(slots, "p3"), std::nullopt);  // no place left
  // The displaced bot cannot come back: no place is fully free.
  EXPECT_FALSE(zt_BotSlots::Claim(slots, "John"));
}

// A result that is present but empty means the player got a place and no bot had to leave, which
// differs from nullopt.
TEST(BotSlots, APlayerTakesAFreePlaceWithoutDisplacingAnyone) {
  std::vector<PlayersSlots> slots(1);
  EXPECT_EQ(zt_BotSlots::TakeForPlayer(slots, "p1"), std::optional<std::string>(""));
  EXPECT_TRUE(zt_BotSlots::HoldsPlayer(slots, "p1"));
}

}  // namespace
