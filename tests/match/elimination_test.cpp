/*
 * Plays rounds that end when a team has nobody left alive and checks that the devices in the room
 * count the same rounds, results and living players. The tests start a match with Play, cause
 * deaths with Die, wait for the result and for the next round, and then compare what each device
 * holds. The harder cases change the room in the middle of this: players join late or leave, the
 * master goes away, both teams die at once, or messages arrive from the wrong sender or for the
 * wrong round. The last test checks that the records of this mode survive encoding and that bad
 * arguments are refused.
 */
#include <gtest/gtest.h>

#include "match/elimination.h"
#include "match/extensions_modes.h"
#include "match/game_finish.h"
#include "match/match_messages.h"
#include "platform/replication/network_view.h"
#include "tests/match/round_fixture.h"
#include "tests/platform/net/record_round_trip.h"

namespace match_test {
namespace {

using platform::net::IntArray;
using platform::net::Table;
using platform::net::Value;

class EliminationTest : public RoundFixture {
 protected:
  zt_Elimination* Elim(int i) { return Find<zt_Elimination>(i); }
  // Round ends every device has seen.
  std::vector<int> CountRoundEnds() {
    std::vector<int> counts(devices.size(), 0);
    // Each handler keeps its own share of this vector, so the counts stay valid for as long as a
    // handler can be called.
    counts_ = std::make_shared<std::vector<int>>(devices.size(), 0);
    for (std::size_t i = 0; i < devices.size(); ++i)
      On(static_cast<int>(i), [this, i] { zt_EventHandler::OnRoundEnd().Add([c = counts_, i] { ++(*c)[i]; }); });
    return counts;
  }
  // CountRoundEnds must have run first, since the pointer is null until then. Rounds that ended
  // before that call are not counted.
  int RoundEnds(int i) { return (*counts_)[static_cast<std::size_t>(i)]; }
  std::shared_ptr<std::vector<int>> counts_;
};

TEST_F(EliminationTest, TheShippedModeSpawnsAfterTheRound) {
  // Device 0 plays for team 1 and device 1 for team 2, with a goal of three rounds.
  Play("ELIM", {1, 2}, 3);
  const GameModesEnabled* info = On(0, [] { return zt_Extensions::GetModeInfo(GameMode::ELIM); });
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->onPlayerDie, OnPlayerDie::SpawnAfterRoundFinish);
  EXPECT_EQ(info->onRoundStartedSpawn, OnRoundStartedSpawn::WaitUntilRoundFinish);
  // Both players are in the round with a character, and no other spawn request brings one back.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(gm(i)->LocalPlayer) << i;
    EXPECT_TRUE(gm(i)->spawnInQueque) << i;
    EXPECT_FALSE(ui(i)->killLimitShown);
  }
}

TEST_F(EliminationTest, AGoalOfThreePlaysExactlyThreeRoundsOnEveryDeviceWithAPlayerWhoJoinsInRoundTwo) {
  Play("ELIM", {1, 2}, 3);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Elim(i)->elimState, ElimState::Playing);
  // Device 1 is alone in team 2, so its death wipes the team and ends round 1.
  Die(1);
  ASSERT_TRUE(RunUntilResults(1));
  EXPECT_EQ(Elim(0)->elimState, ElimState::Restarting);
  EXPECT_TRUE(Elim(1)->UI.RoundStateShown);
  ASSERT_TRUE(RunUntilRound(2));
  // A third player joins during round 2: it takes the master's count and waits for round 3.
  AddPlayer("late", {.countdown = false});
  Join(2);
  JoinTeam(2, 2);
  sim.RunFor(0.5);
  EXPECT_EQ(Mode(2)->CurrentRound, 2);
  // NumberOfRounds counts down the rounds still to be played: with a goal of three it is 2 in
  // round 2 and 0 after the last result.
  EXPECT_EQ(Mode(2)->NumberOfRounds, Mode(0)->NumberOfRounds);
  EXPECT_EQ(Mode(2)->Results, Mode(0)->Results);
  EXPECT_FALSE(gm(2)->LocalPlayer);
  // The newcomer has picked team 2 but has no character, so it must not be among the living. If it
  // were, the team could not be wiped out in this round.
  EXPECT_EQ(AliveActors(2, Team::Team2), AliveActors(0, Team::Team2));
  Die(0);
  ASSERT_TRUE(RunUntilResults(2));
  ASSERT_TRUE(RunUntilRound(3));
  EXPECT_TRUE(gm(2)->LocalPlayer);
  EXPECT_EQ(AliveActors(0, Team::Team2).size(), 2u);
  // Team 2 now has two players, so both have to die before round 3 ends.
  Die(1);
  Die(2);
  ASSERT_TRUE(RunUntilResults(3));
  sim.RunFor(2.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(Mode(i)->NumberOfRounds, 0) << i;
    EXPECT_EQ(Elim(i)->elimState, ElimState::Finish) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "DELTA WON THIS ROUND!") << i;
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Finishing) << i;
    // The end-of-match summary reckoned the rewards.
    EXPECT_TRUE(Find<zt_GameFinish>(i)->TotalScoreText.shown) << i;
  }
  ExpectSameResults(3);
  EXPECT_EQ(Mode(0)->Results[0], (zt_RoundRecord{1, Team::Team1, zt_RoundEnd::Wipe}));
  EXPECT_EQ(Mode(0)->Results[1], (zt_RoundRecord{2, Team::Team2, zt_RoundEnd::Wipe}));
  // Rounds 1 and 3 went to team 1 and round 2 to team 2, hence 2 : 1.
  EXPECT_EQ(RoomScore(2, Team::Team1), 2);
  EXPECT_EQ(RoomScore(2, Team::Team2), 1);
  // No fourth round starts.
  sim.RunFor(8.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Mode(i)->CurrentRound, 3) << i;
}

TEST_F(EliminationTest, AGrenadeThatKillsTheLastTwoPlayersGivesOneResult) {
  Play("ELIM", {1, 2, 2}, 3);
  CountRoundEnds();
  Die(1);
  sim.RunFor(0.5);
  // One explosion: the last of each team dies in the same frame.
  Die(0);
  // No simulated time passes between the two deaths, so both teams are empty before any device can
  // react to the first one.
  Die(2);
  ASSERT_TRUE(RunUntilResults(1));
  sim.RunFor(1.0);
  ExpectSameResults(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RoundEnds(i), 1) << i;
  // Which team gets the point is left open; the sum shows that one point was given and not two.
  EXPECT_EQ(RoomScore(1, Team::Team1) + RoomScore(1, Team::Team2), 1);
  // The next round still starts with everyone.
  ASSERT_TRUE(RunUntilRound(2));
  EXPECT_EQ(AliveActors(1, Team::Team2).size(), 2u);
}

TEST_F(EliminationTest, ARoundThatRunsOutOfTimeEndsTheRoundWithoutAPointNotTheMatch) {
  // The last argument is the length of a round in seconds, short enough here to run out within the
  // wait below.
  Play("ELIM", {1, 2}, 3, 20);
  ASSERT_TRUE(RunUntilResults(1, 30.0));
  EXPECT_EQ(Mode(0)->Results[0], (zt_RoundRecord{1, Team::None, zt_RoundEnd::Time}));
  ExpectSameResults(1);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(timer(i)->isFinish) << i;
  EXPECT_EQ(RoomScore(1, Team::Team1) + RoomScore(1, Team::Team2), 0);
  ASSERT_TRUE(RunUntilRound(2));
  // The new round has its full clock again.
  EXPECT_GT(SecondsLeft(1), 15.0);
}

TEST_F(EliminationTest, TheMasterLeavingMidRoundEndsTheRoundOnce) {
  Play("ELIM", {1, 2, 2}, 3);
  CountRoundEnds();
  // The master is the last of its team: the new master ends the round, once.
  client(0).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return client(1).IsMasterClient(); }, 5.0));
  ASSERT_TRUE(sim.RunUntil([&] { return Mode(1)->Results.size() == 1 && Mode(2)->Results.size() == 1; }, 5.0));
  sim.RunFor(2.0);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(Mode(i)->Results, (std::vector<zt_RoundRecord>{{1, Team::Team2, zt_RoundEnd::Wipe}})) << i;
    // A count of 1 shows that a change of master does not repeat the end of the round.
    EXPECT_EQ(RoundEnds(i), 1) << i;
  }
  // With one team empty nobody starts a round: the match waits for players again.
  sim.RunFor(8.0);
  EXPECT_EQ(Mode(1)->CurrentRound, 1);
  EXPECT_FALSE(Mode(1)->RoundOpen());
  EXPECT_EQ(gm(2)->GameMatchState, MatchState::Waiting);
}

TEST_F(EliminationTest, ANewMasterStartsTheNextRoundWhenTheOldOneLeftBetweenRounds) {
  Play("ELIM", {1, 1, 2, 2}, 3);
  Die(2);
  Die(3);
  // Waits until the later master knows the result, so that the departure falls in the pause
  // between the rounds.
  ASSERT_TRUE(sim.RunUntil([&] { return Mode(1)->Results.size() == 1; }, 5.0));
  client(0).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return Mode(1)->CurrentRound == 2 && Mode(3)->RoundOpen(); }, 15.0));
  EXPECT_EQ(AliveActors(3, Team::Team1), (std::vector<int>{client(1).LocalActorNumber()}));
  // One of three rounds has been played. The new master must carry on with the 2 that are left and
  // not begin again from 3.
  EXPECT_EQ(Mode(3)->NumberOfRounds, 2);
}

TEST_F(EliminationTest, ATeamThatWinsThreeOfFourRoundsWinsAlthoughItLostTheLast) {
  Play("ELIM", {1, 2}, 4);
  for (int round = 1; round <= 4; ++round) {
    ASSERT_TRUE(RunUntilRound(round)) << round;
    // Device 1 dies in rounds 1 to 3 and device 0 in round 4, so team 1 leads 3 : 1 although the
    // last point goes to team 2.
    Die(round < 4 ? 1 : 0);
    ASSERT_TRUE(RunUntilResults(static_cast<std::size_t>(round))) << round;
  }
  // The end panel and Winner are read after the final result is there, because the last round's
  // result alone does not settle them.
  ASSERT_TRUE(sim.RunUntil([&] { return timer(1)->Result() != nullptr; }, 5.0));
  EXPECT_EQ(Mode(0)->Results.back().winner, Team::Team2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ui(i)->endPanel.winnerLine, "DELTA WON THIS ROUND!") << i;
  EXPECT_TRUE(Winner(0));
  EXPECT_FALSE(Winner(1));
}

TEST_F(EliminationTest, EqualRoundPointsGiveNobodyTheWin) {
  Play("ELIM", {1, 2}, 2);
  // One wipe for each team makes 1 : 1 when the two rounds are over.
  Die(1);
  ASSERT_TRUE(RunUntilResults(1));
  ASSERT_TRUE(RunUntilRound(2));
  Die(0);
  ASSERT_TRUE(RunUntilResults(2));
  ASSERT_TRUE(sim.RunUntil([&] { return timer(0)->Result() && timer(1)->Result(); }, 5.0));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Winner(i)) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "NO ONE WON THIS ROUND!") << i;
  }
}

TEST_F(EliminationTest, APlayerWithoutATeamNeverWins) {
  Play("ELIM", {1, 2}, 1);
  // A watcher who never took a team.
  AddPlayer("watcher", {.countdown = false});
  // Joins the room without the JoinTeam call that other late players make, so it stays without a
  // team.
  Join(2);
  Die(1);
  ASSERT_TRUE(sim.RunUntil([&] { return timer(0)->Result() && timer(2)->Result(); }, 10.0));
  EXPECT_TRUE(Winner(0));
  EXPECT_FALSE(Winner(1));
  EXPECT_FALSE(Winner(2));
}

TEST_F(EliminationTest, MessagesOfAnotherRoundOrFromAPlayerWhoIsNotTheMasterAreIgnored) {
  Play("ELIM", {1, 1, 2}, 3);
  // A death from a round that has not begun: nobody leaves the living sets.
  On(1, [] { zt_Elimination::Instance()->networkView()->RPC(zt_ElimPlayerDeathMessage{2}, platform::net::RpcTarget::All); });
  // A result and a round start sent by a player who is not the master.
  On(2, [] {
    auto* view = zt_Elimination::Instance()->networkView();
    view->RPC(zt_ElimFinishRoundMessage{1, Team::Team2, zt_RoundEnd::Wipe, 0}, platform::net::RpcTarget::All);
    // If this were accepted, the round would jump to 5 and both living sets would be empty, which
    // is what the checks below would catch.
    view->RPC(zt_ElimStartRoundMessage{5, {}, {}}, platform::net::RpcTarget::All);
  });
  sim.RunFor(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(AliveActors(i, Team::Team1).size(), 2u) << i;
    EXPECT_TRUE(Mode(i)->Results.empty()) << i;
    EXPECT_EQ(Mode(i)->CurrentRound, 1) << i;
    EXPECT_FALSE(timer(i)->isFinish) << i;
  }
  // The death of round 1 arriving after round 1 is over changes nothing in round 2.
  Die(2);
  ASSERT_TRUE(RunUntilRound(2));
  // By now this player is alive again in round 2, so a late message of round 1 that was believed
  // would remove it and wipe its team.
  On(2, [] { zt_Elimination::Instance()->networkView()->RPC(zt_ElimPlayerDeathMessage{1}, platform::net::RpcTarget::All); });
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AliveActors(i, Team::Team2).size(), 1u) << i;
}

TEST_F(EliminationTest, PlayersWhoLeaveAreRemovedFromTheLivingSets) {
  Play("ELIM", {1, 2, 2}, 3);
  // Read before the departure, while the client still has its place in the room.
  const int leaver = client(2).LocalActorNumber();
  client(2).LeaveRoom();
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(AliveActors(i, Team::Team2), (std::vector<int>{client(1).LocalActorNumber()})) << i;
    // The face of a player who left stays on the panel in the colour of the dead; it can still be
    // found there.
    EXPECT_EQ(Elim(i)->UI.FindFace(leaver)->color, zt_RoundModeUI::kDead) << i;
  }
  EXPECT_TRUE(Mode(0)->RoundOpen());
  Die(1);
  ASSERT_TRUE(RunUntilResults(1));
  EXPECT_EQ(Mode(1)->Results[0].winner, Team::Team1);
}

TEST_F(EliminationTest, ANewcomerSeesTheDeadInRedAndItselfInGrey) {
  Play("ELIM", {1, 1, 2}, 3);
  // Team 1 keeps device 0 alive, so the round is still open when the newcomer arrives with one
  // player dead.
  Die(1);
  sim.RunFor(0.5);
  AddPlayer("late", {.countdown = false});
  Join(3);
  sim.RunFor(0.5);
  zt_Elimination* late = Elim(3);
  EXPECT_EQ(late->elimState, ElimState::Playing);
  EXPECT_EQ(AliveActors(3, Team::Team1), AliveActors(0, Team::Team1));
  EXPECT_EQ(AliveActors(3, Team::Team2), AliveActors(0, Team::Team2));
  EXPECT_EQ(late->UI.FindFace(std::to_string(client(1).LocalActorNumber()))->color, zt_RoundModeUI::kDead);
  // The living player's face is plain white, in contrast to the one above.
  EXPECT_EQ(late->UI.FindFace(std::to_string(client(0).LocalActorNumber()))->color, Color(1.0f));
  EXPECT_EQ(late->UI.Team1ScoreText, "0");
  JoinTeam(3, 2);
  sim.RunFor(0.3);
  // Choosing a team in mid-round brings a waiting notice and no character.
  EXPECT_TRUE(late->UI.WaitingForRoundUI);
  EXPECT_FALSE(gm(3)->LocalPlayer);
}

TEST_F(EliminationTest, ADeadPlayerWatchesALivingTeamMateOrNobody) {
  Play("ELIM", {1, 1, 2}, 3);
  // Calls the death handler directly with a camera, without killing anyone, so the round stays
  // open. Device 2 has no team mate, so nobody is watched and the actor is 0.
  On(2, [] {
    auto& cam = platform::Device::Current().scene().CreateObject("KillCamera");
    zt_Elimination::Instance()->OnLocalDeath(&cam);
  });
  EXPECT_EQ(Mode(2)->SpectatedActor, 0);
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Info, "Any friend available to spectate"));
  // Device 0 has one living team mate, device 1, so the choice is certain.
  On(0, [] {
    auto& cam = platform::Device::Current().scene().CreateObject("KillCamera");
    zt_Elimination::Instance()->OnLocalDeath(&cam);
  });
  EXPECT_EQ(Mode(0)->SpectatedActor, client(1).LocalActorNumber());
  // The next round takes the kill camera away.
  Die(2);
  ASSERT_TRUE(RunUntilRound(2));
  EXPECT_FALSE(Mode(0)->LocalKillCamera);
  EXPECT_EQ(device(0).scene().Find("KillCamera"), nullptr);
}

TEST_F(EliminationTest, ARoomThatPlaysOnStartsAgainAndEveryoneCanSpawn) {
  // With a goal of one round the match is over after the first result, and this style of room then
  // sets up another match.
  Play("ELIM", {1, 2}, 1, 300, RoundStyle::Rounds);
  Die(1);
  ASSERT_TRUE(RunUntilResults(1));
  ASSERT_TRUE(sim.RunUntil([&] { return !timer(0)->isFinish && !timer(1)->isFinish; }, 20.0));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(gm(i)->spawnInQueque) << i;
    EXPECT_TRUE(Mode(i)->Results.empty()) << i;
  }
  // The teams are joined again for the new match, and its rounds count from 1 again with the full
  // goal.
  JoinTeams({1, 2});
  ASSERT_TRUE(RunUntilRound(1));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(gm(i)->LocalPlayer) << i;
  EXPECT_EQ(Mode(1)->NumberOfRounds, 1);
}

TEST(EliminationMessages, EveryRecordCrossesTheWireUnchangedAndChecksEachArgument) {
  // A generic lambda, so one call checks a record of whatever type both for its way there and back
  // and for its arguments.
  auto both = [](const auto& record) {
    record_test::ExpectRoundTrip(record);
    record_test::ExpectEveryArgumentChecked(record);
  };
  both(zt_ElimStartRoundMessage{2, {1, 3}, {2}});
  both(zt_ElimPlayerDeathMessage{4});
  both(zt_ElimFinishRoundMessage{3, Team::Team2, zt_RoundEnd::Time, 1});
  both(zt_ElimSyncMessage{1, 2, 5, 3, true, {1, 2, 4}, 2, {1, 0}});
  // Each row holds the arguments of a message and a part of the error expected for them. In the
  // first, actor 2 is in both teams; in the others the round is 0 and the actor number is
  // negative.
  record_test::ExpectRefused<zt_ElimStartRoundMessage>({
      {{Value(1), Value(IntArray{1, 2}), Value(IntArray{2})}, "actor 2 is listed twice"},
      {{Value(0), Value(IntArray{}), Value(IntArray{})}, "'round' must be within 1"},
      {{Value(1), Value(IntArray{-3}), Value(IntArray{})}, "is no player"},
  });
  // The results come as a flat array with two numbers for each round. The first row claims two
  // players of team 1 but lists one actor, the second has a single result although it is in round
  // 3, and the third contains a pair that is no valid result.
  record_test::ExpectRefused<zt_ElimSyncMessage>({
      {{Value(1), Value(2), Value(3), Value(1), Value(false), Value(IntArray{1}), Value(2), Value(IntArray{1, 0, 2, 1})}, "'team1Count' is larger"},
      {{Value(1), Value(3), Value(3), Value(1), Value(false), Value(IntArray{1}), Value(1), Value(IntArray{1, 0})}, "holds 1 results for round 3"},
      {{Value(1), Value(1), Value(3), Value(1), Value(false), Value(IntArray{}), Value(0), Value(IntArray{7, 0})}, "holds no result"},
  });
  record_test::ExpectRefused<zt_ElimFinishRoundMessage>({{{Value(1), Value(3), Value(0), Value(0)}, "'winner' must be within 0 .. 2"}});
}

}  // namespace
}  // namespace match_test
