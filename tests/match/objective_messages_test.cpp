/*
 * Drives the objective records and their helpers directly, with no simulation and no room.
 * Well-formed records go through a wire round trip, while argument lists that contradict
 * themselves are paired with the text their refusal should contain. The control points' sync text
 * is formatted and parsed back, then fed broken lines that must fail with a matching reason. The
 * last test calls the step function with a table of head counts and repeats each call with the
 * resulting filling, to show that the earlier filling does not sway the outcome.
 */
#include "match/objective_messages.h"

#include <gtest/gtest.h>

#include "match/cover_point.h"
#include "tests/platform/net/record_round_trip.h"

namespace match_test {
namespace {

using platform::net::Value;

TEST(ObjectiveMessages, EveryRecordCrossesTheWireUnchangedAndChecksEachArgument) {
  auto both = [](const auto& record) {
    record_test::ExpectRoundTrip(record);
    record_test::ExpectEveryArgumentChecked(record);
  };
  both(zt_FlagStateMessage{FlagState::Captured});
  both(zt_DropFlagMessage{glm::vec3(1.5f, 0.0f, -3.0f)});
  // The carrier and the last number depend on the state: a picked-up flag names carrier 4 and has
  // -1 in place of a waiting time, while a dropped one has carrier 0 and waits 7.5.
  both(zt_FlagSnapshotMessage{FlagState::PickUp, 4, glm::vec3(2.0f), -1.0f});
  both(zt_FlagSnapshotMessage{FlagState::Dropped, 0, glm::vec3(2.0f), 7.5f});
  both(zt_ChangePointStateMessage{2, CovertPointStatus::Eviction});
  // Here two actors of team 1 stand against one of team 2. Team1 is therefore filling, a quarter
  // of the way, while Team2 still owns the point and the closing flag stays false.
  both(zt_PointStatusMessage{1, CovertPointStatus::Taking, Team::Team2, Team::Team1, 0.25f, {3, 4}, {7}, false});
  // The taking has just been completed: Team1 is now the owner, so the filling is back to None,
  // the progress to 0, and the closing flag is true.
  both(zt_PointStatusMessage{0, CovertPointStatus::Taked, Team::Team1, Team::None, 0.0f, {3}, {}, true});
  both(zt_SyncCoverPointMessage{"3|1|2,3||0.0000\n0|0|||0.0000\n"});
}

TEST(ObjectiveMessages, RecordsThatCannotBeTrueAreRefused) {
  record_test::ExpectRefused<zt_FlagStateMessage>({
      {{Value(3)}, "'state' must be within 0 .. 2"},  // a drop travels only as OnDropFlag
      {{Value(-1)}, "'state' must be within 0 .. 2"},
  });
  // State and carrier must agree both ways: state 1 without a carrier fails, and so does state 0
  // with carrier 3. The third row has a matching carrier, so its wait of 4 is the one thing that
  // can be refused.
  record_test::ExpectRefused<zt_FlagSnapshotMessage>({
      {{Value(1), Value(0), Value(glm::vec3(0.0f)), Value(-1.0f)}, "a carrier goes with a taken flag"},
      {{Value(0), Value(3), Value(glm::vec3(0.0f)), Value(-1.0f)}, "a carrier goes with a taken flag"},
      {{Value(0), Value(0), Value(glm::vec3(0.0f)), Value(4.0f)}, "only a dropped flag waits"},
      {{Value(3), Value(-2), Value(glm::vec3(0.0f)), Value(4.0f)}, "'carrier' must be within"},
  });
  // Status 3 is within the 0..4 that the sync text accepts, but this message reports a player
  // entering or leaving and takes just the two statuses for that.
  record_test::ExpectRefused<zt_ChangePointStateMessage>({
      {{Value(0), Value(3)}, "must be Taking (entered) or Eviction (left)"},
      {{Value(64), Value(1)}, "'point' must be within 0 .. 63"},
  });
  // Fills in the record's arguments in field order, with point 0 and progress 0.5 fixed, so that a
  // row spells out little more than the rule it breaks.
  auto status = [](platform::net::IntArray t1, platform::net::IntArray t2, int owner, int filling, bool taken, int st = 1) {
    return platform::net::ValueList{Value(0), Value(st), Value(owner), Value(filling), Value(0.5f), Value(t1), Value(t2), Value(taken)};
  };
  // An actor may stand in a point once: {3, 3} repeats within a team and {3}, {3} across both, and
  // the two share one message. In the fifth row the taken flag is true while the owner is 0, so no
  // team could have taken the point.
  record_test::ExpectRefused<zt_PointStatusMessage>({
      {status({3, 3}, {}, 0, 1, false), "each listed once"},
      {status({3}, {3}, 0, 1, false), "each listed once"},
      {status({0}, {}, 0, 1, false), "above 0"},
      {status({3}, {}, 1, 1, false), "a team does not take the point it owns"},
      {status({3}, {}, 0, 0, true, 3), "a point is taken by a team"},
      {status({3}, {}, 3, 0, false), "'owner' must be within 0 .. 2"},
  });
}

TEST(CoverPointSync, TextsOfEveryPointRoundTripAndBrokenLinesNameWhatIsWrong) {
  // A line holds no point number, so the order of the lines has to survive the trip. The second
  // entry has both occupant lists empty, which must come back as no occupants and not as a broken
  // field.
  const std::vector<zt_CoverPointSyncLine> lines{{CovertPointStatus::Taking, Team::Team2, {4, 9}, {2}, 0.5f},
                                                 {CovertPointStatus::Untaked, Team::None, {}, {}, 0.0f}};
  std::string why;
  const auto back = zt_ParseCoverPointSync(zt_FormatCoverPointSync(lines), why);
  ASSERT_TRUE(back) << why;
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].status, CovertPointStatus::Taking);
  EXPECT_EQ((*back)[0].owner, Team::Team2);
  EXPECT_EQ((*back)[0].team1, (platform::net::IntArray{4, 9}));
  EXPECT_EQ((*back)[0].team2, (platform::net::IntArray{2}));
  EXPECT_FLOAT_EQ((*back)[0].progress, 0.5f);
  EXPECT_TRUE((*back)[1].team1.empty());
  // An empty text is valid and means no points; it is not a refusal.
  EXPECT_TRUE(zt_ParseCoverPointSync("", why)->empty());

  const std::pair<std::string, std::string> broken[] = {
      {"3|1|2|0.1", "line 1: expected 5 fields"},
      {"9|1|||0", "line 1: status '9' is not 0..4"},
      {"0|0|||0\n3|5|||0", "line 2: owner '5' is not a team"},
      {"0|0|2,x||0", "occupant 'x' is not an actor number"},
      {"0|0|2,2||0", "each listed once"},
      {"0|0|2|2|0", "each listed once"},
      {"0|0|-4||0", "above 0"},
      {"0|0|||1.5", "progress '1.5' is not within 0..1"},
      {"0|0|||nan", "progress 'nan' is not within 0..1"},
      {"0|0|||", "progress '' is not within 0..1"},
  };
  for (const auto& [text, fragment] : broken) {
    // The string is reused for all rows; without clearing it, a reason left by an earlier row
    // could satisfy the search below.
    why.clear();
    EXPECT_FALSE(zt_ParseCoverPointSync(text, why)) << text;
    EXPECT_NE(why.find(fragment), std::string::npos) << text << ": " << why;
  }
}

TEST(CoverPointStep, TheNextStepDependsOnTheHeadCountsAlone) {
  struct Case {
    int a, b;
    Team owner, filling;
    float progress;
    CovertPointStatus status;
    Team nextFilling;
    float nextProgress;
    const char* why;
  };
  // The columns a and b are the heads of team 1 and team 2. Progress outlives a tie and a change
  // of side: 0.4 stays at 1 against 1, and Team2 alone continues from 0.4. It drops to 0 when the
  // point empties or the owner holds the majority, as with 2 against 1 for Team1, where Team2's
  // 0.6 is lost.
  const Case cases[] = {
      {1, 0, Team::None, Team::None, 0.0f, CovertPointStatus::Taking, Team::Team1, 0.0f, "alone in an unowned point"},
      {2, 1, Team::None, Team::Team1, 0.4f, CovertPointStatus::Taking, Team::Team1, 0.4f, "a majority goes on"},
      {1, 2, Team::Team1, Team::None, 0.0f, CovertPointStatus::Taking, Team::Team2, 0.0f, "the enemy's majority takes an owned point"},
      {1, 1, Team::None, Team::Team1, 0.4f, CovertPointStatus::Contested, Team::None, 0.4f, "equal numbers freeze the progress"},
      {0, 1, Team::None, Team::None, 0.4f, CovertPointStatus::Taking, Team::Team2, 0.4f, "the other side goes on from the progress reached"},
      {0, 0, Team::None, Team::Team2, 0.4f, CovertPointStatus::Untaked, Team::None, 0.0f, "the last one out of an unowned point"},
      {0, 0, Team::Team1, Team::Team2, 0.4f, CovertPointStatus::Taked, Team::None, 0.0f, "the last one out of an owned point"},
      {1, 0, Team::Team1, Team::None, 0.0f, CovertPointStatus::Taked, Team::None, 0.0f, "the owner in its own point takes nothing"},
      {2, 1, Team::Team1, Team::Team2, 0.6f, CovertPointStatus::Taked, Team::None, 0.0f, "the owner's majority holds and undoes the taking"},
  };
  for (const Case& c : cases) {
    const zt_PointStep step = zt_RecomputePoint(c.a, c.b, c.owner, c.filling, c.progress);
    EXPECT_EQ(step.status, c.status) << c.why;
    EXPECT_EQ(step.filling, c.nextFilling) << c.why;
    EXPECT_FLOAT_EQ(step.progress, c.nextProgress) << c.why;
    // The same counts reached in the other order give the same step.
    const zt_PointStep again = zt_RecomputePoint(c.a, c.b, c.owner, c.nextFilling, c.progress);
    // The second call differs from the first in the filling alone. In the row with equal numbers,
    // None replaces Team1 and the result must still be Contested with no one filling.
    EXPECT_EQ(again.status, step.status) << c.why;
    EXPECT_EQ(again.filling, step.filling) << c.why;
  }
}

}  // namespace
}  // namespace match_test
