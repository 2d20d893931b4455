/*
 * Plays capture-the-flag matches on several simulated devices and checks that they all end up with
 * the same picture. Each device holds its own copy of both flags, with a carrier, a state and a
 * return timer, while the team scores belong to the room. A test starts a match with Play, moves
 * characters onto or away from the flags with Place, and lets time run so that the calls reach the
 * other devices. Only then does it compare the copies, so the RunFor between two steps is part of
 * the test: without it the next step would act on a flag the others have not yet seen move.
 */
#include <gtest/gtest.h>

#include "tests/match/objective_fixture.h"

namespace match_test {
namespace {

using platform::net::Table;
using platform::net::Value;

class CaptureFlagTest : public ObjectiveTest {
 protected:
  // Every device's copy of the flag of `team` agrees on the carrier and state given.
  void ExpectEverywhere(Team team, int carrierActor, FlagState state, const std::string& why) {
    // A carrierActor of 0 means that nobody holds the flag. Devices that have left the room are
    // skipped, since their copies no longer follow the match.
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (!client(static_cast<int>(i)).InRoom()) continue;
      zt_FlagPoint* flag = Flag(static_cast<int>(i), team);
      ASSERT_NE(flag, nullptr) << i;
      EXPECT_EQ(flag->m_CarryingActor, carrierActor) << why << ": device " << i;
      EXPECT_EQ(flag->State, state) << why << ": device " << i;
    }
  }
  bool AtHomeEverywhere(Team team) {
    // IsHome is asked through On, as the device that owns the copy. A device outside the room does
    // not count against the result.
    for (std::size_t i = 0; i < devices.size(); ++i)
      if (client(static_cast<int>(i)).InRoom() && !On(static_cast<int>(i), [&] { return Flag(static_cast<int>(i), team)->IsHome(); })) return false;
    return true;
  }
};

TEST_F(CaptureFlagTest, OnlyTheRoomsModeBindsTheFlags) {
  Play("CTF", {2, 1});
  EXPECT_TRUE(Ctf(0)->ContentShown);
  EXPECT_TRUE(Ctf(0)->UI.contentShown);
  EXPECT_EQ(Ctf(0)->UI.FlagImg1, On(0, [] { return zt_Extensions::GetTeamColor(Team::Team1); }));
  ASSERT_NE(Flag(0, Team::Team1), nullptr);
  EXPECT_EQ(Flag(0, Team::Team1)->FlagTeam, Team::Team1);
  EXPECT_EQ(Flag(0, Team::Team2)->FlagTeam, Team::Team2);
  EXPECT_FLOAT_EQ(Flag(0, Team::Team1)->ReturnTime, 15.0f);
  // The master's first frame sends no flag home: a flag that was never dropped has no timer.
  EXPECT_EQ(Flag(0, Team::Team1)->m_ReturnTimer, -1.0f);
  // No capture line may be in the log yet: binding the flags at the start must not look like a
  // capture.
  EXPECT_EQ(Lines(0, "Capture"), 0);
}

TEST_F(CaptureFlagTest, OneCaptureUnderLatencyGivesOnePointAndOneCaptureScoreOnEveryDevice) {
  // The list gives the team of each device in order: here devices 0 and 2 play for Team2 and
  // device 1 for Team1. Device 0 is the master.
  Play("CTF", {2, 1, 2});
  Weather(0.150);
  // A Team1 player (not the master) takes the enemy flag and carries it to its own.
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(1.0);
  ExpectEverywhere(Team::Team2, Actor(1), FlagState::PickUp, "taken");
  // Two units beside the flag's home is still close enough to capture, so the carrier need not
  // stand exactly on the spot.
  Place(1, StandAt(kTeam1FlagHome) + platform::Vec3(0.0f, 0.0f, 2.0f));
  sim.RunFor(3.0);
  ExpectEverywhere(Team::Team2, 0, FlagState::Captured, "captured");
  EXPECT_TRUE(AtHomeEverywhere(Team::Team2));
  // The capture is logged once, on the carrier's device. The room score must also be 1 on every
  // device: if each of the three counted the capture for itself, it would come to 3.
  EXPECT_EQ(Lines(1, "Capture"), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RoomScore(i, Team::Team1), 1) << i;
    EXPECT_EQ(RoomScore(i, Team::Team2), 0) << i;
    EXPECT_EQ(PlayerScore(i, 1), 500) << i;
    EXPECT_EQ(Ctf(i)->UI.Team1ScoreText, "1") << i;
    ASSERT_EQ(Ctf(i)->Captures().size(), 1u) << i;
    EXPECT_EQ(Ctf(i)->Captures()[0], (std::pair<int, Team>{Actor(1), Team::Team1})) << i;
  }
  // Standing on at home while holding nothing takes and scores nothing more.
  sim.RunFor(2.0);
  EXPECT_EQ(RoomScore(0, Team::Team1), 1);
}

TEST_F(CaptureFlagTest, TwoEnemiesTouchingTheFlagInTheSameFrameGiveOneCarrierEverywhere) {
  Play("CTF", {2, 1, 1});
  Weather(0.080, 0.040);
  // The two Team1 players stand half a unit to either side of the flag, equally far from it, so
  // neither has a head start.
  Place(1, StandAt(kTeam2FlagHome) + platform::Vec3(0.5f, 0.0f, 0.0f));
  Place(2, StandAt(kTeam2FlagHome) + platform::Vec3(-0.5f, 0.0f, 0.0f));
  sim.RunFor(1.5);
  // Which of the two wins is left open. The test takes the carrier that device 0 names and then
  // demands the same one from every device.
  const int carrier = Flag(0, Team::Team2)->m_CarryingActor;
  EXPECT_TRUE(carrier == Actor(1) || carrier == Actor(2)) << carrier;
  ExpectEverywhere(Team::Team2, carrier, FlagState::PickUp, "one carrier");
}

TEST_F(CaptureFlagTest, ADroppedFlagTakenAgainBeforeTheReturnTimeIsNotSentHome) {
  Play("CTF", {2, 1, 1});
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(0.5);
  ASSERT_EQ(Flag(0, Team::Team2)->m_CarryingActor, Actor(1));
  const platform::Vec3 away{20.0f, 1.0f, 30.0f};
  Place(1, away);
  sim.RunFor(0.5);
  Fall(1);
  sim.RunFor(0.5);
  ExpectEverywhere(Team::Team2, 0, FlagState::Dropped, "dropped");
  // The return time is 15 seconds and the fall was half a second ago, so a running timer must
  // still be well above 10.
  for (int i = 0; i < 3; ++i) EXPECT_GT(Flag(i, Team::Team2)->m_ReturnTimer, 10.0f) << i;
  // A team-mate picks it up where it lies, long before it would go home.
  Place(2, away);
  sim.RunFor(0.5);
  ExpectEverywhere(Team::Team2, Actor(2), FlagState::PickUp, "taken again");
  // -1 means that no timer is running. Picking the flag up must clear the timer on every device,
  // not just on the one that took it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Flag(i, Team::Team2)->m_ReturnTimer, -1.0f) << i;
  // 20 seconds is longer than the whole return time, so a timer left over from the drop would have
  // sent the flag home by now.
  sim.RunFor(20.0);
  ExpectEverywhere(Team::Team2, Actor(2), FlagState::PickUp, "still carried after the return time");
}

TEST_F(CaptureFlagTest, TheCarrierDisconnectsAndTheFlagDropsWhereItWasThenReturnsOnTime) {
  Play("CTF", {2, 1, 2});
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(0.5);
  const platform::Vec3 away{-20.0f, 1.0f, 20.0f};
  Place(1, away);
  sim.RunFor(0.5);
  ASSERT_EQ(Flag(0, Team::Team2)->m_CarryingActor, Actor(1));
  client(1).LeaveRoom();
  sim.RunFor(0.5);
  ExpectEverywhere(Team::Team2, 0, FlagState::Dropped, "dropped by the master");
  // Device 1 has left the room, so only the two remaining devices are asked where the flag lies.
  for (int i : {0, 2}) EXPECT_LT(platform::Distance(Flag(i, Team::Team2)->transform().position(), away), 1.0f) << i;
  // Together with the half second above, this makes 14 seconds since the carrier left, just short
  // of the 15. The next 1.5 seconds bring it to 15.5, so the flag must go home between the two
  // checks.
  sim.RunFor(13.5);
  EXPECT_FALSE(AtHomeEverywhere(Team::Team2)) << "home before its return time";
  sim.RunFor(1.5);
  ExpectEverywhere(Team::Team2, 0, FlagState::InHome, "returned");
  EXPECT_TRUE(AtHomeEverywhere(Team::Team2));
}

TEST_F(CaptureFlagTest, ACarrierWhoseCharacterIsRemovedWithoutDyingDropsTheFlagWhereItWasLastSeen) {
  Play("CTF", {2, 1});
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(0.5);
  const platform::Vec3 away{-15.0f, 1.0f, 30.0f};
  Place(1, away);
  sim.RunFor(0.5);
  ASSERT_EQ(Flag(0, Team::Team2)->m_CarryingActor, Actor(1));
  // This removes the character while its player stays in the room. There is neither a death nor a
  // departure to trigger the drop, so the loss of the character itself must do it.
  On(1, [] { zt_GameManager::Instance()->DestroyPlayer(true); });
  sim.RunFor(0.5);
  ExpectEverywhere(Team::Team2, 0, FlagState::Dropped, "dropped");
  for (int i = 0; i < 2; ++i) EXPECT_LT(platform::Distance(Flag(i, Team::Team2)->transform().position(), away), 1.0f) << i;
}

TEST_F(CaptureFlagTest, TheMasterLeavesWhileAFlagIsCarriedAndNothingGoesHome) {
  Play("CTF", {2, 1, 2});
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(0.5);
  Place(1, platform::Vec3(10.0f, 1.0f, 10.0f));
  sim.RunFor(0.5);
  client(0).LeaveRoom();
  // 20 seconds outlasts the 15-second return time, so a new master that wrongly started a timer
  // for the carried flag would be caught here.
  sim.RunFor(20.0);
  for (int i : {1, 2}) {
    EXPECT_EQ(Flag(i, Team::Team2)->m_CarryingActor, Actor(1)) << i;
    EXPECT_EQ(Flag(i, Team::Team2)->State, FlagState::PickUp) << i;
    EXPECT_EQ(Flag(i, Team::Team1)->State, FlagState::InHome) << i;
    EXPECT_TRUE(On(i, [&] { return Flag(i, Team::Team1)->IsHome(); })) << i;
  }
}

TEST_F(CaptureFlagTest, ALateJoinerSeesTheCarriedFlagCarried) {
  Play("CTF", {2, 1});
  Weather(0.100, 0.040);
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(1.0);
  const platform::Vec3 away{15.0f, 1.0f, 15.0f};
  Place(1, away);
  sim.RunFor(1.0);
  // The flag was taken two seconds before this player joins, so the newcomer was not there for the
  // pick-up and has to be given the flag's present state.
  JoinLate("late", 2);
  EXPECT_EQ(Flag(2, Team::Team2)->m_CarryingActor, Actor(1));
  EXPECT_EQ(Flag(2, Team::Team2)->State, FlagState::PickUp);
  // Team1 is the side that may normally take this flag, so the refusal shows that the newcomer's
  // copy knows it is already carried.
  EXPECT_FALSE(On(2, [&] { return Flag(2, Team::Team2)->CanBePickedUpBy(Team::Team1); }));
  sim.RunFor(1.0);
  EXPECT_LT(platform::Distance(Flag(2, Team::Team2)->transform().position(), away), 1.5f);
  // And the carrier still captures it once, for every device, the newcomer's included.
  Place(1, StandAt(kTeam1FlagHome) + platform::Vec3(0.0f, 0.0f, 2.0f));
  sim.RunFor(2.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RoomScore(i, Team::Team1), 1) << i;
  ExpectEverywhere(Team::Team2, 0, FlagState::Captured, "captured");
}

TEST_F(CaptureFlagTest, TheOwnTeamCannotTakeItsFlagAtHomeButSendsItHomeFromWhereItLies) {
  Play("CTF", {2, 1, 2});
  // Its own team at home: nothing.
  Place(2, StandAt(kTeam2FlagHome));
  sim.RunFor(1.0);
  ExpectEverywhere(Team::Team2, 0, FlagState::InHome, "own team at home");
  // The defender is moved about 11 units from where the flag will fall, so that it cannot touch
  // the flag before the test wants it to.
  Place(2, StandAt(platform::Vec3(0.0f, 0.0f, 40.0f)));
  // An enemy takes it and falls with it.
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(0.5);
  const platform::Vec3 away{-10.0f, 1.0f, 35.0f};
  Place(1, away);
  sim.RunFor(0.5);
  Fall(1);
  sim.RunFor(0.5);
  ExpectEverywhere(Team::Team2, 0, FlagState::Dropped, "dropped");
  // A defender touches it where it lies: home at once, long before its return time.
  Place(2, away);
  // Only about 1.2 seconds have passed since the fall, far less than the 15-second return time, so
  // the timer cannot be what sent the flag home.
  sim.RunFor(0.7);
  ExpectEverywhere(Team::Team2, 0, FlagState::InHome, "returned by its team");
  EXPECT_TRUE(AtHomeEverywhere(Team::Team2));
}

TEST_F(CaptureFlagTest, ACarrierCannotCaptureWhileItsOwnFlagIsAway) {
  Play("CTF", {2, 1});
  // Each takes the other's flag.
  Place(1, StandAt(kTeam2FlagHome));
  Place(0, StandAt(kTeam1FlagHome));
  sim.RunFor(0.7);
  ASSERT_EQ(Flag(0, Team::Team2)->m_CarryingActor, Actor(1));
  ASSERT_EQ(Flag(0, Team::Team1)->m_CarryingActor, Actor(0));
  // Device 0 carries the Team1 flag away from its home; device 1 stands there with the Team2 flag.
  Place(0, platform::Vec3(30.0f, 1.0f, 30.0f));
  // The Team1 flag must be seen away from its home before device 1 arrives there, otherwise the
  // capture could rightly count.
  sim.RunFor(0.3);
  Place(1, StandAt(kTeam1FlagHome));
  sim.RunFor(2.0);
  EXPECT_EQ(RoomScore(0, Team::Team1), 0);
  // The refused capture costs the carrier nothing: it still holds the flag.
  EXPECT_EQ(Flag(0, Team::Team2)->m_CarryingActor, Actor(1));
  EXPECT_EQ(Lines(1, "Capture"), 0);
}

TEST_F(CaptureFlagTest, CallsFromPlayersWhoMayNotSendThemChangeNothing) {
  Play("CTF", {2, 1, 1});
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(0.5);
  ASSERT_EQ(Flag(0, Team::Team2)->m_CarryingActor, Actor(1));
  // Not the carrier: no capture. Not the master: no return, no drop.
  On(2, [&] {
    // The messages are sent straight through the flag's network view, past the flag's own methods,
    // so the receivers have to check the sender. Device 2 is a team-mate of the carrier, but
    // neither the carrier nor the master.
    platform::NetworkView* view = Flag(2, Team::Team2)->networkView();
    view->RPC(zt_FlagStateMessage{FlagState::Captured}, platform::net::RpcTarget::All);
    view->RPC(zt_FlagStateMessage{FlagState::InHome}, platform::net::RpcTarget::All);
    view->RPC(zt_DropFlagMessage{platform::Vec3(1.0f)}, platform::net::RpcTarget::All);
  });
  sim.RunFor(0.5);
  ExpectEverywhere(Team::Team2, Actor(1), FlagState::PickUp, "unchanged");
  EXPECT_EQ(RoomScore(0, Team::Team1), 0);
  // The master's log shows that the calls arrived and were turned down, which the unchanged flag
  // alone would not prove.
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "only the carrier captures a flag"));
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "only the master client sends a flag home"));
}

TEST_F(CaptureFlagTest, TheCaptureThatReachesTheGoalEndsTheMatchWithTimeLeft) {
  Play("CTF", {2, 1});
  // Team1 starts at 2 points, so a single capture brings it to 3, the goal. The check that follows
  // makes sure that 2 points alone do not end the match.
  client(0).SetRoomProperties(Table{{PropertiesKeys::Team1Score, Value(2)}});
  sim.RunFor(0.3);
  EXPECT_FALSE(timer(0)->isFinish);
  Place(1, StandAt(kTeam2FlagHome));
  sim.RunFor(0.5);
  Place(1, StandAt(kTeam1FlagHome) + platform::Vec3(0.0f, 0.0f, 2.0f));
  sim.RunFor(2.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(RoomScore(i, Team::Team1), 3) << i;
    // With more than 100 seconds left on each clock, the goal ended the match and not the time.
    EXPECT_GT(SecondsLeft(i), 100.0) << i;
  }
  // Device 1 plays for Team1 and wins; device 0 plays for Team2 and does not.
  EXPECT_TRUE(On(1, [] { return zt_GameManager::Instance()->isLocalPlayerWinner(); }));
  EXPECT_FALSE(On(0, [] { return zt_GameManager::Instance()->isLocalPlayerWinner(); }));
}

TEST_F(CaptureFlagTest, ATieHasNoWinnerNotEvenAPlayerWithoutATeam) {
  // The 0 leaves device 2 without a team. If a tie were held as "no team" and simply compared with
  // the player's own team, this player would count as a winner.
  Play("CTF", {2, 1, 0});
  client(0).SetRoomProperties(Table{{PropertiesKeys::Team1Score, Value(1)}, {PropertiesKeys::Team2Score, Value(1)}});
  sim.RunFor(0.3);
  // The master ends the round by hand, so the 1 to 1 score stands and neither team has reached the
  // goal.
  On(0, [] { zt_MatchTimeManager::Instance()->FinishRound(); });
  sim.RunFor(2.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(On(i, [] { return zt_GameManager::Instance()->isLocalPlayerWinner(); })) << i;
    EXPECT_FALSE(Ctf(i)->isLocalPlayerWinner()) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "NO ONE WON THIS ROUND!") << i;
  }
}

}  // namespace
}  // namespace match_test
