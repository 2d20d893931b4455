/*
 * Checks that match messages and kill feed events survive being encoded and decoded, and that bad
 * input is refused with an error naming the cause. Fixed-form records go through shared round-trip
 * helpers; kill feed events are also compared with the literal table they produce, since the keys
 * present depend on the kind of line.
 */
#include "match/match_messages.h"

#include <gtest/gtest.h>

#include "match/kill_feed_message.h"
#include "tests/platform/net/record_round_trip.h"

namespace match_test {
namespace {

using platform::net::Table;
using platform::net::Value;

TEST(MatchMessages, EveryRecordCrossesTheWireUnchangedAndChecksEachArgument) {
  // A generic lambda, so that records of different types can pass through the same two checks.
  auto both = [](const auto& record) {
    record_test::ExpectRoundTrip(record);
    record_test::ExpectEveryArgumentChecked(record);
  };
  both(zt_MatchStateMessage{MatchState::Finishing});
  both(zt_SyncGameMessage{MatchState::Waiting});
  both(zt_CountDownMessage{4});
  both(zt_StartTimeMessage{3});
  // Finishing is 3, the highest state, so 4 is the first value past the range. The argument lists
  // are built by hand because a record could not normally hold such a state.
  record_test::ExpectRefused<zt_MatchStateMessage>({{{Value(4)}, "RPCMatchState: 'state' must be within 0 .. 3, got 4"}});
  record_test::ExpectRefused<zt_StartTimeMessage>({{{Value(-100000)}, "'wait' must be within"}});
}

TEST(KillFeedEvent, EachKindOfLineCrossesTheWireWithTheKeysItUses) {
  using namespace zt_KillFeedMessage;
  record_test::ExpectRoundTrip(Kill("a", "b", 3, Team::Team2, true));
  record_test::ExpectRoundTrip(TeamHighlight("a", "joined in", Team::Team1));
  record_test::ExpectRoundTrip(Line("a left"));
  EXPECT_EQ(platform::net::EncodeTable(Kill("a", "b", 3, Team::Team2, true)),
            (Table{{"killer", Value("a")}, {"killed", Value("b")}, {"gunid", Value(3)}, {"team", Value(2)}, {"headshot", Value(true)}, {"mt", Value(0)}}));
  // A plain line carries its text and its kind and nothing else; a key of another kind, such as an
  // empty killer, would make this comparison fail.
  EXPECT_EQ(platform::net::EncodeTable(Line("x")), (Table{{"message", Value("x")}, {"mt", Value(2)}}));

  // Every field is given a different, non-default value, so that swapped or forgotten fields show
  // up.
  const KillFeed feed = ToKillFeed(Kill("a", "b", 3, Team::Team2, true));
  EXPECT_EQ(feed.Killer, "a");
  EXPECT_EQ(feed.Killed, "b");
  EXPECT_EQ(feed.GunID, 3);
  EXPECT_EQ(feed.KillerTeam, Team::Team2);
  EXPECT_TRUE(feed.HeadShot);
}

TEST(KillFeedEvent, ALineWithoutTheKeysOfItsKindIsRefused) {
  // The first three rows leave out keys that their kind needs, the next two have them but go out
  // of range with a kind of 9 and a team of 7, and the last gives no kind at all.
  const std::pair<Table, std::string> cases[] = {
      {Table{{"mt", Value(0)}, {"killer", Value("x")}}, "KillFeed: a kill without"},
      {Table{{"mt", Value(1)}, {"killer", Value("x")}}, "KillFeed: a team line without"},
      {Table{{"mt", Value(2)}}, "KillFeed: a message line without"},
      {Table{{"mt", Value(9)}, {"message", Value("x")}}, "'mt' must be within 0 .. 2"},
      {Table{{"mt", Value(1)}, {"killer", Value("x")}, {"message", Value("m")}, {"team", Value(7)}}, "'team' must be within 0 .. 3"},
      {Table{{"message", Value("x")}}, "'mt' is missing"},
  };
  for (const auto& [table, fragment] : cases) {
    std::string error;
    EXPECT_FALSE(platform::net::DecodeTable<zt_KillFeedEvent>(table, error)) << fragment;
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace match_test
