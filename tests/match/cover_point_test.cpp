/*
 * Drives a control-point match on several simulated devices that share one room and checks that
 * each device's own copy of the points ends up the same. A test starts a match with Play, moves
 * players in or out of a point with Place, lets simulated time run and then compares owner,
 * status, occupants, takes and scores. A take needs seven seconds, so the run lengths are chosen
 * to stop just short of that or just past it. Later tests cover players who leave, fall or change
 * team, the score goal, and the sync text that brings a newcomer up to date.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/match/objective_fixture.h"

namespace match_test {
namespace {

using platform::net::Table;
using platform::net::Value;

// The control points of the map, in file order: A on the watchtower, B in the middle, C by the depot.
constexpr int kA = 0, kB = 1, kC = 2;
// Positions for Place. The expected occupants below rest on the first two lying inside B and C, so
// they must move along with the points if the map changes.
const platform::Vec3 kInB{0.0f, 1.0f, 0.0f};
const platform::Vec3 kInC{30.0f, 1.0f, -14.0f};
const platform::Vec3 kOutside{-40.0f, 1.0f, -40.0f};

class CoverPointTest : public ObjectiveTest {
 protected:
  // Returns a reference into device i's own copy of the point, so calls with different i read
  // separate state. The pointer is dereferenced unchecked, so the match must already have set up
  // its points.
  zt_CPBaseInfo& Info(int i, int point) { return *Cp(i)->Point(point); }
  Team Owner(int i, int point) { return Info(i, point).TeamOwner; }
  // Every device in the room agrees on the owner and status of the point.
  void ExpectAgreed(int point, Team owner, CovertPointStatus status, const std::string& why) {
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const int d = static_cast<int>(i);
      // A device that has left the room gets no more news, so its last state may rightly differ.
      if (!client(d).InRoom()) continue;
      EXPECT_EQ(Owner(d, point), owner) << why << ": device " << d;
      EXPECT_EQ(Info(d, point).pointStatus, status) << why << ": device " << d;
    }
  }
  // Looks the team up with find instead of operator[], so that asking does not add an entry to the
  // map under test. A team with no entry counts as 0.
  int Takes(int i, Team team) {
    auto& byTeam = Cp(i)->takesByTeam;
    auto it = byTeam.find(team);
    return it == byTeam.end() ? 0 : it->second;
  }
};

TEST_F(CoverPointTest, OnePlayerAloneTakesAnUnownedPointAfterSevenSecondsAsTheBarCountsDown) {
  // The list gives the team of each device in order: device 0 plays for team 2, device 1 for team
  // 1.
  Play("CP", {2, 1});
  EXPECT_TRUE(Cp(0)->CPObjectsShown);
  EXPECT_EQ(Cp(0)->objetivePoints.size(), 3u);
  EXPECT_EQ(Cp(0)->UI.maxGoal, 200);
  EXPECT_EQ(Info(0, kA).Name, "A");
  std::set<std::string> bar;
  Place(1, kInB);
  // Samples the bar every 0.1 s for about 6.5 s. Each number stands for roughly a second, so none
  // can slip by between two samples, and the run stops before the seven seconds are up.
  for (double t = 0.0; t < 6.5; t += 0.1) {
    sim.RunFor(0.1);
    if (Cp(1)->UI.CoverBarShown) bar.insert(Cp(1)->UI.BarText);
  }
  ExpectAgreed(kB, Team::None, CovertPointStatus::Taking, "still taking");
  // Brings the total to about 7.7 s, past the end of the take.
  sim.RunFor(1.2);
  ExpectAgreed(kB, Team::Team1, CovertPointStatus::Taked, "taken");
  // The set drops repeats, so equality means that all seven numbers were shown and no other text
  // was, such as a 0.
  EXPECT_EQ(bar, (std::set<std::string>{"TAKING POINT IN: <b>1</b>", "TAKING POINT IN: <b>2</b>", "TAKING POINT IN: <b>3</b>", "TAKING POINT IN: <b>4</b>",
                                        "TAKING POINT IN: <b>5</b>", "TAKING POINT IN: <b>6</b>", "TAKING POINT IN: <b>7</b>"}));
  EXPECT_FALSE(Cp(1)->UI.CoverBarShown);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(PlayerScore(i, 1), 250) << i;
    EXPECT_EQ(Takes(i, Team::Team1), 1) << i;
    EXPECT_EQ(Cp(i)->takesByActor[Actor(1)], 1) << i;
    EXPECT_EQ(Info(i, kB).pointBase->takenSounds, 1) << i;
  }
  // The owner staying, leaving and coming back takes nothing more.
  Place(1, kOutside);
  // The nine seconds after the return are longer than a full take, so a second award to the same
  // owner would show up in the score and the take count.
  sim.RunFor(0.5);
  Place(1, kInB);
  sim.RunFor(9.0);
  EXPECT_EQ(PlayerScore(0, 1), 250);
  EXPECT_EQ(Takes(0, Team::Team1), 1);
  ExpectAgreed(kB, Team::Team1, CovertPointStatus::Taked, "held");
}

TEST_F(CoverPointTest, TwoAgainstOneEndsAlikeInEitherOrderOfArrival) {
  Play("CP", {2, 1, 1, 2});
  // B: the two arrive first, then the one.
  Place(1, kInB);
  Place(2, kInB);
  sim.RunFor(0.3);
  Place(3, kInB);
  // 0.3 + 5.5 gives 5.8 s since the pair arrived, short of the seven of a normal take. At double
  // speed the point would have fallen after 3.5 s. The next two seconds bring it to 7.8 s.
  sim.RunFor(5.5);
  EXPECT_EQ(Owner(0, kB), Team::None) << "taken at double speed";
  sim.RunFor(2.0);
  ExpectAgreed(kB, Team::Team1, CovertPointStatus::Taked, "B");
  // C: the one arrives first, then the two.
  Place(3, kInC);
  // The lone enemy gets half a second of progress here, then faces one opponent for 0.3 s. The
  // take by the pair must still end within 7.5 s of the second one's arrival, as if the enemy had
  // never begun.
  sim.RunFor(0.5);
  Place(1, kInC);
  sim.RunFor(0.3);
  Place(2, kInC);
  sim.RunFor(5.5);
  EXPECT_EQ(Owner(0, kC), Team::None) << "taken at double speed";
  sim.RunFor(2.0);
  ExpectAgreed(kC, Team::Team1, CovertPointStatus::Taked, "C");
  ExpectAgreed(kB, Team::Team1, CovertPointStatus::Taked, "B, left behind");
  for (int i = 0; i < 4; ++i) {
    // Two takes at 250 points each make 500 for a player who was in on both. The outnumbered
    // player gets nothing for its head start on C.
    EXPECT_EQ(Takes(i, Team::Team1), 2) << i;
    EXPECT_EQ(PlayerScore(i, 1), 500) << i;
    EXPECT_EQ(PlayerScore(i, 3), 0) << i;
  }
}

TEST_F(CoverPointTest, AContestThatReachesALaggingDeviceAtTheLastMomentLeavesEveryDeviceAgreeing) {
  Play("CP", {1, 1, 2});
  // Device 2 is far away: what it says reaches the room late, and so does what it hears.
  sim.service().SetWeather(client(2).Id(), platform::net::LinkWeather{.latency = 0.250, .jitter = 0.040});
  Place(1, kInB);
  sim.RunFor(6.65);
  Place(2, kInB);  // its word reaches the room at about 6.9 s
  sim.RunFor(3.0);
  // The expected values are read from device 0 instead of being written out, because either
  // outcome of so close a contest is acceptable. What matters is that all devices reach the same
  // one.
  const Team owner = Owner(0, kB);
  const CovertPointStatus status = Info(0, kB).pointStatus;
  ExpectAgreed(kB, owner, status, "after the contest");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Takes(i, Team::Team1), Takes(0, Team::Team1)) << i;
    EXPECT_EQ(PlayerScore(i, 1), PlayerScore(0, 1)) << i;
  }
  // The contest then ends the same everywhere too.
  Place(2, kOutside);
  // Eight seconds cover a whole take from zero, in case the contest stopped the first one.
  sim.RunFor(8.0);
  ExpectAgreed(kB, Team::Team1, CovertPointStatus::Taked, "after the enemy left");
}

TEST_F(CoverPointTest, AnOccupantWhoDisconnectsIsCountedOut) {
  Play("CP", {2, 1, 2});
  Place(1, kInB);
  Place(2, kInB);
  sim.RunFor(1.0);
  ExpectAgreed(kB, Team::None, CovertPointStatus::Contested, "one against one");
  // Read while the client is still in the room, as the failure message below needs it after the
  // departure.
  const int gone = Actor(2);
  client(2).LeaveRoom();
  sim.RunFor(0.5);
  // Device 2 is out of the room, so the two that remain are checked.
  for (int i : {0, 1}) {
    EXPECT_EQ(Info(i, kB).team2ActorsIn, std::vector<int>{}) << i;
    EXPECT_EQ(Info(i, kB).team1ActorsIn, std::vector<int>{Actor(1)}) << i;
    EXPECT_NE(Info(i, kB).team2ActorsIn.size(), 1u) << "actor " << gone << " still counted";
  }
  // With the half second above this makes eight seconds without an opponent, enough for a full
  // take.
  sim.RunFor(7.5);
  EXPECT_EQ(Owner(0, kB), Team::Team1);
  EXPECT_EQ(Owner(1, kB), Team::Team1);
}

TEST_F(CoverPointTest, AFallenOccupantIsCountedOut) {
  Play("CP", {2, 1, 2});
  Place(1, kInB);
  Place(2, kInB);
  sim.RunFor(1.0);
  Fall(2);
  sim.RunFor(0.5);
  ExpectAgreed(kB, Team::None, CovertPointStatus::Taking, "the enemy fell");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Info(i, kB).team2ActorsIn.empty()) << i;
}

TEST_F(CoverPointTest, APlayerWhoChangesTeamInsideIsCountedForItsNewTeam) {
  Play("CP", {2, 1, 2});
  Place(1, kInB);
  Place(2, kInB);
  sim.RunFor(1.0);
  ExpectAgreed(kB, Team::None, CovertPointStatus::Contested, "one against one");
  // The player does not move, so no entering or leaving of the point can correct the lists; the
  // team change alone has to. On runs the call on device 2, which makes Current() that device's
  // bridge.
  On(2, [] { zt_Extensions::SetPlayerTeam(platform::NetworkBridge::Current().client().LocalPlayer(), Team::Team1); });
  sim.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Info(i, kB).team2ActorsIn.empty()) << i;
    EXPECT_EQ(Info(i, kB).team1ActorsIn.size(), 2u) << i;
  }
  ExpectAgreed(kB, Team::None, CovertPointStatus::Taking, "two of one team");
}

TEST_F(CoverPointTest, TicketsAddBothScoresInOneWriteAndStopAtTheEnd) {
  // The last argument is the score goal, which both teams reach below.
  Play("CP", {2, 1}, 20);
  // Each team takes a point at the same time.
  Place(1, kInB);
  Place(0, kInC);
  sim.RunFor(7.5);
  ExpectAgreed(kB, Team::Team1, CovertPointStatus::Taked, "B");
  ExpectAgreed(kC, Team::Team2, CovertPointStatus::Taked, "C");
  // One owned point gives 5 here, so this is a yield and not a count of points.
  EXPECT_EQ(Cp(0)->GetTeamBases(Team::Team1), 5);
  // Every device sees both scores change together, never one without the other.
  std::vector<std::vector<std::pair<int, int>>> seen(2);
  for (int i = 0; i < 2; ++i)
    On(i, [&, i] {
      // Records the pair whenever either score is among the changed keys. If the scores were
      // written one after the other, the first write would leave an unequal pair such as 5 : 0,
      // which the loop below would catch.
      zt_NetworkCallbacks::Instance().onRoomPropertiesUpdate.Add([&, i](const Table& changed) {
        if (!changed.Contains(PropertiesKeys::Team1Score) && !changed.Contains(PropertiesKeys::Team2Score)) return;
        seen[static_cast<std::size_t>(i)].emplace_back(RoomScore(i, Team::Team1), RoomScore(i, Team::Team2));
      });
    });
  ASSERT_TRUE(sim.RunUntil([&] { return timer(0)->isFinish && timer(1)->isFinish; }, 30.0));
  sim.RunFor(2.0);
  const int s1 = RoomScore(0, Team::Team1), s2 = RoomScore(0, Team::Team2);
  EXPECT_EQ(s1, 20);
  EXPECT_EQ(s2, 20);
  for (int i = 0; i < 2; ++i)
    for (const auto& [a, b] : seen[static_cast<std::size_t>(i)]) EXPECT_EQ(a, b) << "device " << i << " saw " << a << " : " << b;
  // Frozen after the end, on every device, and a tie has no winner.
  sim.RunFor(10.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(RoomScore(i, Team::Team1), s1) << i;
    EXPECT_EQ(RoomScore(i, Team::Team2), s2) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "NO ONE WON THIS ROUND!") << i;
    EXPECT_EQ(Cp(i)->UI.Team1ScoreText, "20") << i;
  }
}

TEST_F(CoverPointTest, ANewcomerGetsEveryPointAsItStandsWithItsProgress) {
  Play("CP", {2, 1});
  Place(1, kInB);
  sim.RunFor(7.5);
  Place(1, kInC);
  // Three of the seven seconds are about 0.43 of a take, which is why the newcomer's progress is
  // expected above 0.4.
  sim.RunFor(3.0);
  JoinLate("late", 2);
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Info, "Sync Data: "));
  EXPECT_EQ(Owner(2, kB), Team::Team1);
  EXPECT_EQ(Info(2, kB).pointStatus, CovertPointStatus::Taked);
  EXPECT_EQ(Info(2, kC).pointStatus, CovertPointStatus::Taking);
  EXPECT_EQ(Info(2, kC).team1ActorsIn, std::vector<int>{Actor(1)});
  EXPECT_EQ(Info(2, kC).fillingTeam, Team::Team1);
  EXPECT_NEAR(Info(2, kC).pointBase->takingProgress, Info(0, kC).pointBase->takingProgress, 0.1f);
  EXPECT_GT(Info(2, kC).pointBase->takingProgress, 0.4f);
  // A second sync replaces what the newcomer holds, it does not add to it.
  const std::string text = On(0, [] { return zt_CoverPoint::Instance()->SyncText(); });
  On(2, [&] {
    std::string why;
    zt_CoverPoint::Instance()->ApplySync(*zt_ParseCoverPointSync(text, why));
  });
  EXPECT_EQ(Info(2, kC).team1ActorsIn, std::vector<int>{Actor(1)});
  // Three seconds before the join and four after it make up the seven of a take, so the newcomer
  // has to go on from the progress it was given.
  sim.RunFor(4.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Owner(i, kC), Team::Team1) << i;
}

TEST_F(CoverPointTest, ASyncFromAnyoneButTheMasterOrOfAnotherMapIsRefused) {
  Play("CP", {2, 1});
  // The text has three lines for the map's three points, so the sender is what is wrong with it.
  // The second message comes from the master but describes one point, so there the size is wrong.
  On(1, [] {
    zt_CoverPoint::Instance()->networkView()->RPC(zt_SyncCoverPointMessage{"3|2|||0\n3|2|||0\n3|2|||0\n"}, platform::net::RpcTarget::All);
  });
  On(0, [] { zt_CoverPoint::Instance()->networkView()->RPC(zt_SyncCoverPointMessage{"3|2|||0\n"}, platform::net::RpcTarget::All); });
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i)
    for (int p : {kA, kB, kC}) EXPECT_EQ(Owner(i, p), Team::None) << i << " " << p;
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "SyncCoverPointGame"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Ignored a cover point sync of 1 points for a map of 3"));
}

TEST_F(CoverPointTest, ANewMatchStartsWithNoPointOwned) {
  Play("CP", {2, 1});
  Place(1, kInB);
  sim.RunFor(7.5);
  ExpectAgreed(kB, Team::Team1, CovertPointStatus::Taked, "taken");
  // The master clears the result for the next match.
  client(0).SetRoomProperties(Table{{PropertiesKeys::MatchResult, Value()}, {PropertiesKeys::Team1Score, Value(0)}});
  // Player 1 still stands in B, but half a second is far too short for a new take, so an owner
  // found now would be left over from the last match.
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Cp(i)->GetTeamBases(Team::Team1), 0) << i;
    EXPECT_EQ(Takes(i, Team::Team1), 0) << i;
  }
}

}  // namespace
}  // namespace match_test
