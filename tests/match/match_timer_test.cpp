/*
 * Plays whole matches on simulated devices to check the shared round clock: the start countdown,
 * late joiners, a change of master, the closing of the room, the end of a round and the restart.
 * Device 0 creates the room and is its first master, and the clock and the result travel to the
 * others as room properties. Tests advance simulated time and then compare the devices with one
 * another. The last tests need no match: they check the result record by itself and the text of
 * the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "match/game_finish.h"
#include "tests/match/match_fixture.h"

namespace match_test {
namespace {

using platform::net::Table;
using platform::net::Value;

class TimerTest : public MatchFixture {};

// Follows the start countdown of every device frame by frame.
struct CountdownLog {
  std::vector<std::vector<int>> shown;   // per device, the numbers in order
  std::vector<double> lastShownAt;       // when the last number appeared
  std::vector<double> startedAt;         // when the clock started
};

// Steps the simulation frame by frame for the given time and notes each change of the number on
// every device. The interface and the clock state come in as callables because the fixture's own
// accessors are protected and this is a free function.
CountdownLog WatchCountdown(MatchFixture& f, platform::Simulation& sim, int devices, double seconds,
                            const std::function<zt_UIReferences*(int)>& ui, const std::function<bool(int)>& running) {
  CountdownLog log;
  log.shown.resize(static_cast<std::size_t>(devices));
  // A negative time means that the event has not been seen, which the check for the clock's start
  // below relies on.
  log.lastShownAt.assign(static_cast<std::size_t>(devices), -1);
  log.startedAt.assign(static_cast<std::size_t>(devices), -1);
  (void)f;
  const double end = sim.now() + seconds;
  while (sim.now() < end) {
    sim.Step();
    for (int i = 0; i < devices; ++i) {
      auto& numbers = log.shown[static_cast<std::size_t>(i)];
      zt_UIReferences* u = ui(i);
      if (!u) continue;  // a device that left the room is in the main menu
      // A number stays on screen for many frames, so it is recorded just when it differs from the
      // last one. A countdown that starts over, going from 4 back to 6, is therefore recorded as
      // well.
      if (u->countdown.shown && (numbers.empty() || std::to_string(numbers.back()) != u->countdown.text)) {
        numbers.push_back(std::stoi(u->countdown.text));
        log.lastShownAt[static_cast<std::size_t>(i)] = sim.now();
      }
      // Keeps the first frame in which the clock runs; later frames do not overwrite it.
      if (log.startedAt[static_cast<std::size_t>(i)] < 0 && running(i)) log.startedAt[static_cast<std::size_t>(i)] = sim.now();
    }
  }
  return log;
}

// The fixture's default countdown time is 7, yet 6 is the first number shown and 1 the last. The
// clock starts one second after the 1 appears.
TEST_F(TimerTest, StartCountdownShowsSixToOneAndTheClockStartsASecondLater) {
  StartMatch(3, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  int matchStarts = 0;
  // The handler is added in each device's own scope, so one match start on each of the three
  // devices makes three calls.
  for (int i = 0; i < 3; ++i) On(i, [&] { zt_EventHandler::onMatchStart().Add([&] { ++matchStarts; }); });
  const CountdownLog log = WatchCountdown(*this, sim, 3, 9.0, [&](int i) { return ui(i); }, [&](int i) { return ClockRunning(i); });
  for (int i = 0; i < 3; ++i) {
    const std::size_t d = static_cast<std::size_t>(i);
    // The master started its countdown before the others' maps were loaded; they join it late.
    const std::vector<int> full{6, 5, 4, 3, 2, 1};
    const auto& seen = log.shown[d];
    ASSERT_FALSE(seen.empty()) << "device " << i;
    // Compares with the tail of the full list. A device that came in at 3 has seen 3, 2, 1, which
    // is matched against the last three entries.
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), full.end() - static_cast<long>(seen.size()))) << "device " << i;
    EXPECT_EQ(seen.back(), 1);
    ASSERT_GT(log.startedAt[d], 0) << "device " << i;
    EXPECT_NEAR(log.startedAt[d] - log.lastShownAt[d], 1.0, 0.05) << "device " << i;
    EXPECT_FALSE(ui(i)->countdown.shown);
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Playing);
    EXPECT_NEAR(timer(i)->CurrentTime, timer(0)->CurrentTime, 0.1);
  }
  // The host was there from the beginning, so it must have seen all six numbers.
  EXPECT_EQ(log.shown[0].size(), 6u);
  EXPECT_EQ(matchStarts, 3);
  EXPECT_EQ(On(0, [] { int s = 0; platform::NetworkBridge::Current().client().CurrentRoom().CustomProperties().Get("rTs").TryGetInt(s); return s; }),
            static_cast<int>(RoomTimeState::Started));
}

TEST_F(TimerTest, WithoutCountdownTheMasterStartsAtOnceAndTheMatchPlays) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  sim.RunFor(0.3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ClockRunning(i)) << i;
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Playing);
    // About half a second has gone by: 0.1 s after the host enters, 0.1 s after the second player
    // enters and the 0.3 s above. The tolerance leaves room for the time the joining takes.
    EXPECT_NEAR(timer(i)->CurrentTime, 120.0f - 0.5f, 0.3f);
  }
}

TEST_F(TimerTest, ALateJoinerShowsTheSameRemainingTime) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  RunUntilClockRuns();
  // After twenty seconds, a newcomer that started a full clock of its own would be off by far more
  // than the 0.05 s allowed below.
  sim.RunFor(20.0);
  AddPlayer("late");
  Join(2);
  sim.RunFor(1.0);
  ASSERT_TRUE(ClockRunning(2));
  EXPECT_EQ(gm(2)->GameMatchState, MatchState::Playing);
  EXPECT_NEAR(timer(2)->CurrentTime, timer(0)->CurrentTime, 0.05);
  EXPECT_NEAR(timer(2)->CurrentTime, timer(1)->CurrentTime, 0.05);
  EXPECT_EQ(ui(2)->timeText.text, ui(0)->timeText.text);
}

TEST_F(TimerTest, ANewMasterRestartsACountdownTheOldOneLeftUnfinished) {
  StartMatch(3, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  // The case needs a master that leaves in mid-countdown; if the clock were already running, the
  // rest would prove nothing.
  ASSERT_EQ(timer(1)->TimeState, RoomTimeState::Countdown);
  ASSERT_FALSE(timer(1)->Initialized);
  client(0).LeaveRoom();
  // Device 0 goes to the main menu, where there is no match clock to ask, so the test on i has to
  // come before ClockRunning.
  const CountdownLog log = WatchCountdown(*this, sim, 3, 9.0, [&](int i) { return ui(i); }, [&](int i) { return i > 0 && ClockRunning(i); });
  EXPECT_EQ(device(0).sceneName(), "MainMenu") << "the old master went back to the menu";
  for (int i = 1; i < 3; ++i) {
    const auto& seen = log.shown[static_cast<std::size_t>(i)];
    // The new master counts again from the beginning.
    ASSERT_GE(seen.size(), 6u) << i;
    // Looks at the last six numbers, since numbers of the first countdown may stand before them,
    // as in 6, 5, 6, 5, 4, 3, 2, 1. The size check above keeps end() - 6 inside the list.
    EXPECT_EQ(std::vector<int>(seen.end() - 6, seen.end()), (std::vector<int>{6, 5, 4, 3, 2, 1})) << i;
    EXPECT_GT(log.startedAt[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Playing);
  }
}

TEST_F(TimerTest, TheRoomClosesInEveryMatchsLastThirtySecondsAndReopensAfterARestart) {
  StartMatch(2, MatchRoom("TDM", 40, 50, RoundStyle::Rounds), MatchOptions{.countdown = false});
  // Read from client 1, which is not the master, so the change must have reached the other clients
  // too.
  auto roomOpen = [&] { return client(1).CurrentRoom().IsOpen() && client(1).CurrentRoom().IsVisible(); };
  sim.RunFor(5.0);
  EXPECT_TRUE(roomOpen());
  // Together with the five seconds before, about 11 of the 40 seconds are gone, which is just past
  // the thirty-second limit.
  sim.RunFor(6.0);  // 29 s left
  EXPECT_FALSE(roomOpen());
  AddPlayer("late");
  client(2).JoinRoom("room");
  sim.RunFor(1.0);
  EXPECT_FALSE(client(2).InRoom());
  // The round ends by time, the end countdown runs, and the next match starts open.
  ASSERT_TRUE(sim.RunUntil([&] { return timer(0)->isFinish; }, 40.0));
  // The end countdown runs from 10, so twelve seconds leave some slack for the restart.
  ASSERT_TRUE(sim.RunUntil([&] { return !timer(0)->isFinish; }, 12.0));
  sim.RunFor(0.5);
  EXPECT_TRUE(roomOpen());
  EXPECT_FALSE(timer(1)->isFinish);
  EXPECT_NEAR(timer(1)->CurrentTime, timer(0)->CurrentTime, 0.1);
  // More than 35 of the 40 seconds shows that a new clock is running and not the rest of the old
  // one.
  EXPECT_GT(timer(1)->CurrentTime, 35.0f);
  // With the half second above, about 11.5 seconds of the new match have passed, so some 28.5 are
  // left and the room must have closed a second time.
  sim.RunFor(11.0);
  EXPECT_FALSE(roomOpen());
}

TEST_F(TimerTest, AfterARestartEveryClientRunsTheNewClockToTheEnd) {
  StartMatch(3, MatchRoom("TDM", 40, 50, RoundStyle::Rounds), MatchOptions{.countdown = false});
  std::vector<int> roundEnds(3, 0);
  // The index is captured by value because the handler runs long after the loop variable is gone,
  // while the counters are captured by reference so that the test sees them change.
  for (int i = 0; i < 3; ++i) On(i, [&, i] { zt_EventHandler::OnRoundEnd().Add([&, i] { ++roundEnds[static_cast<std::size_t>(i)]; }); });
  ASSERT_TRUE(sim.RunUntil([&] { return timer(0)->isFinish; }, 40.0));
  // Waits for all three devices, as they do not have to restart in the same frame.
  ASSERT_TRUE(sim.RunUntil([&] { return !timer(0)->isFinish && !timer(1)->isFinish && !timer(2)->isFinish; }, 12.0));
  sim.RunFor(10.0);
  for (int i = 0; i < 3; ++i) {
    // The count must still be 1 ten seconds into the new round; a client still holding the old
    // start time would have ended again and counted 2.
    EXPECT_EQ(roundEnds[static_cast<std::size_t>(i)], 1) << "device " << i << " ended the new round early";
    EXPECT_FALSE(timer(i)->isFinish);
    EXPECT_NEAR(timer(i)->CurrentTime, timer(0)->CurrentTime, 0.1);
  }
  ASSERT_TRUE(sim.RunUntil([&] { return timer(1)->isFinish; }, 30.0));
  // Device 1 was the one waited for; the short run lets the others reach their end as well.
  sim.RunFor(0.2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(roundEnds[static_cast<std::size_t>(i)], 2);
}

TEST_F(TimerTest, FinishRoundTwiceFiresRoundEndTwiceButCountsDownOnce) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  int roundEnds = 0;
  On(0, [&] { zt_EventHandler::OnRoundEnd().Add([&] { ++roundEnds; }); });
  JoinTeam(0, 1);
  sim.RunFor(0.5);
  // Both calls come in the same frame, before the end countdown can advance.
  On(0, [] {
    zt_MatchTimeManager::Instance()->FinishRound();
    zt_MatchTimeManager::Instance()->FinishRound();
  });
  EXPECT_EQ(roundEnds, 2);
  EXPECT_TRUE(menu(0)->isFinish);
  EXPECT_TRUE(gm(0)->GameFinish);
  // Starts with the text already on the panel, so the 10 is included before the first step.
  std::vector<std::string> shown{ui(0)->endPanel.countdownText};
  // 720 frames are twelve seconds at sixty frames a second, enough for a count from 10 down to 0.
  for (int frame = 0; frame < 60 * 12; ++frame) {
    sim.Step();
    if (shown.back() != ui(0)->endPanel.countdownText) shown.push_back(ui(0)->endPanel.countdownText);
  }
  // Two countdowns running side by side would skip numbers or show some of them again, so the
  // exact list proves that there was one.
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
  EXPECT_EQ(timer(0)->m_countdown, 10);
  // A one-match room ends on the summary screen.
  EXPECT_TRUE(Find<zt_GameFinish>(0)->contentShown);
}

TEST_F(TimerTest, ARoundsMatchRestartsWithScoresResetAndTheNextEndCountdownFromTen) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::Rounds), MatchOptions{.countdown = false});
  JoinTeam(0, 1);
  sim.RunFor(0.5);
  // The only device is killer and victim at once, which gives it a kill and a score to be reset
  // later.
  Kill(0, 0);
  sim.RunFor(0.5);
  // The kill must have been counted first, or the zero after the restart would say nothing about a
  // reset.
  ASSERT_EQ(On(0, [] { return zt_Extensions::GetKills(platform::NetworkBridge::Current().client().LocalPlayer()); }), 1);
  On(0, [] { zt_MatchTimeManager::Instance()->FinishRound(); });
  ASSERT_TRUE(sim.RunUntil([&] { return !timer(0)->isFinish; }, 11.0));
  sim.RunFor(0.5);
  EXPECT_EQ(timer(0)->m_countdown, 10);
  EXPECT_FALSE(gm(0)->GameFinish);
  EXPECT_FALSE(menu(0)->isFinish);
  // After the restart the player has no body in the scene and is back at the room camera with the
  // menu open.
  EXPECT_EQ(gm(0)->LocalPlayer.get(), nullptr);
  EXPECT_TRUE(gm(0)->m_RoomCamera->activeSelf());
  EXPECT_TRUE(ui(0)->menuShown);
  EXPECT_FALSE(ui(0)->endPanel.shown);
  EXPECT_EQ(On(0, [] { return zt_Extensions::GetKills(platform::NetworkBridge::Current().client().LocalPlayer()); }), 0);
  EXPECT_EQ(On(0, [] { return zt_Extensions::GetRoomScore(platform::NetworkBridge::Current().client().CurrentRoom(), Team::Team1); }), 0);
  EXPECT_GT(timer(0)->CurrentTime, 115.0f);
  On(0, [] { zt_MatchTimeManager::Instance()->FinishRound(); });
  sim.RunFor(1.0);
  // One second after the second finish the panel shows 9, so the countdown began at 10 again and
  // did not go on from where the first one stopped.
  EXPECT_EQ(ui(0)->endPanel.countdownText, "9");
}

TEST_F(TimerTest, OnlyAPlausibleStartTimeFromTheMasterMovesTheClock) {
  StartMatch(3, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2, 1});
  sim.RunFor(1.0);
  const double inf = std::numeric_limits<double>::infinity();
  // The writer is a device index. The function receives that client's service time, so a row can
  // give a start relative to now or a fixed value.
  struct Case {
    const char* name;
    int writer;
    std::function<double(double)> startTime;  // from the service clock
  } const cases[] = {
      {"a player ends the round at once", 1, [](double) { return -100000.0; }},
      {"a player moves the clock by a few seconds", 2, [](double now) { return now - 20.0; }},
      {"the master's start at infinity", 0, [inf](double) { return inf; }},
      {"the master's start at minus infinity", 0, [inf](double) { return -inf; }},
      {"the master's start that is not a number", 0, [](double) { return std::nan(""); }},
      {"the master's start far in the past", 0, [](double) { return -100000.0; }},
      {"the master's start far in the future", 0, [](double now) { return now + 100000.0; }},
  };
  for (const Case& c : cases) {
    // Writes the start time straight into the room, bypassing the clock's own code, as a client is
    // able to do.
    client(c.writer).SetRoomProperties(Table{{zt_MatchTimeManager::StartTimeKey, Value(c.startTime(client(c.writer).ServerTime()))}});
    sim.RunFor(1.0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(timer(i)->isFinish) << c.name << " on " << i;
      EXPECT_TRUE(std::isfinite(timer(i)->CurrentTime)) << c.name << " on " << i;
      // Comparing with device 0 catches a clock that moved on some devices; the checks on isFinish
      // and on a finite time catch one that moved everywhere to a useless value.
      EXPECT_NEAR(timer(i)->CurrentTime, timer(0)->CurrentTime, 0.1) << c.name << " on " << i;
      EXPECT_EQ(gm(i)->GameMatchState, MatchState::Playing) << c.name << " on " << i;
    }
  }
  // Device 1 is actor 2 and wrote the value itself, so even the writer's own client must ignore
  // it.
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Ignored the round clock written by actor 2, who is not the master client."));
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Warning, "Ignored the master's round start inf: it is no time of this round."));
  // A player's start time does not stay in the room either: a newcomer reads the master's.
  client(1).SetRoomProperties(Table{{zt_MatchTimeManager::StartTimeKey, Value(client(1).ServerTime() - 110.0)}});
  // A start 110 seconds ago would leave the newcomer about 10 of the 120 seconds. That would not
  // finish the round within this test, so it is the comparison with device 0 below that would
  // reveal it.
  sim.RunFor(0.5);
  AddPlayer("late", MatchOptions{.countdown = false});
  Join(3);
  sim.RunFor(1.0);
  EXPECT_FALSE(timer(3)->isFinish);
  EXPECT_NEAR(timer(3)->CurrentTime, timer(0)->CurrentTime, 0.1);
}

// The master leaves around the moment the match ends, by time or by the goal: the others must
// still all reach the end, with one result.
class MasterLeavesAtTheEndTest : public MatchFixture, public ::testing::WithParamInterface<std::tuple<bool, double>> {};

TEST_P(MasterLeavesAtTheEndTest, EveryoneElseFinishesWithTheSameResult) {
  // The first parameter chooses how the match ends, by the goal or by time. The second is the
  // master's leaving time in seconds relative to that end, negative for before it.
  const auto [byGoal, leaveAfterTheEnd] = GetParam();
  StartMatch(3, MatchRoom("TDM", byGoal ? 300 : 32, 2, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2, 2});
  // Puts Team2 ahead before the end. By time this one kill decides the match; by goal it is the
  // first of the two needed.
  Kill(1, 0);
  sim.RunFor(0.5);
  // Set after the setup, so that joining is quick and the delay affects just the end of the match.
  // With 0.15 s each way, the leaving times fall before, during and after the exchange of the
  // result.
  SetWeather({.latency = 0.15});
  double endsAt = 0.0;
  if (byGoal) {
    sim.RunFor(1.0);
    endsAt = sim.now();
  } else {
    endsAt = sim.now() + SecondsLeft(0);
  }
  bool goalScored = false;
  bool left = false;
  ASSERT_TRUE(sim.RunUntil([&] {
    if (byGoal && !goalScored && sim.now() >= endsAt) {
      Kill(2, 0);
      goalScored = true;
    }
    if (!left && sim.now() >= endsAt + leaveAfterTheEnd) {
      client(0).LeaveRoom();
      left = true;
    }
    // When the match ends by time no goal is ever scored, so both sides of the comparison are
    // false and the run stops as soon as the master has left.
    return goalScored == byGoal && left;
  }, 40.0));
  // Long enough for the result to reach everyone, and shorter than the ten-second end countdown,
  // so the panel can still be read.
  sim.RunFor(4.0);
  for (int i = 1; i < 3; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Finishing) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "REAPERS WON THIS ROUND!") << i;
  }
}

// Two ways of ending and six leaving times make twelve matches.
INSTANTIATE_TEST_SUITE_P(Timer, MasterLeavesAtTheEndTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(-0.3, -0.1, 0.0, 0.1, 0.3, 0.6)));

// A player joins while the match ends by the goal: it must end there too, with the same result.
class JoinAtTheEndTest : public MatchFixture, public ::testing::WithParamInterface<double> {};

TEST_P(JoinAtTheEndTest, TheNewcomerFinishesWithTheOthers) {
  // With a goal of 1, the single kill below ends the match.
  StartMatch(2, MatchRoom("TDM", 300, 1, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2});
  // The third device connects now but does not enter the room, so that the moment of joining can
  // be chosen exactly.
  AddPlayer("late", MatchOptions{.countdown = false});
  SetWeather({.latency = 0.15});
  const double joinAfterTheGoal = GetParam();
  // Half a second ahead, so that the earliest join, 0.4 s before the goal, still lies in the
  // future.
  const double goalAt = sim.now() + 0.5;
  bool goal = false;
  bool joined = false;
  ASSERT_TRUE(sim.RunUntil([&] {
    if (!goal && sim.now() >= goalAt) {
      Kill(0, 1);
      goal = true;
    }
    if (!joined && sim.now() >= goalAt + joinAfterTheGoal) {
      client(2).JoinRoom("room");
      joined = true;
    }
    return goal && joined;
  }, 5.0));
  // The request to join was just sent; the newcomer still has to enter the room and load the map
  // before its clock can be asked.
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(2); }, 5.0));
  sim.RunFor(4.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(timer(i)->isFinish) << i;
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Finishing) << i;
    EXPECT_EQ(ui(i)->endPanel.winnerLine, "DELTA WON THIS ROUND!") << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Timer, JoinAtTheEndTest, ::testing::Values(-0.4, -0.2, 0.0, 0.2, 0.4, 1.0));

TEST_F(TimerTest, AResultFromAnyoneButTheMasterEndsNothing) {
  StartMatch(3, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2, 1});
  sim.RunFor(0.5);
  zt_MatchResult forged;
  forged.winnerName = "p1";
  forged.winnerTeam = Team::Team2;
  // Uses the start of the round being played and an actual player and team, so that the writer is
  // the one thing wrong with the record.
  forged.roundStart = timer(0)->m_Reference;
  client(1).SetRoomProperties(Table{{PropertiesKeys::MatchResult, forged.Encode()}});
  sim.RunFor(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(timer(i)->isFinish) << i;
    // Beyond the clock not finishing, the result must not be kept, or it could be used when the
    // round really ends.
    EXPECT_EQ(timer(i)->Result(), nullptr) << i;
  }
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Warning, "Ignored a match result written by actor 2, who is not the master client."));
  // The master took it out of the room again: a newcomer plays on.
  EXPECT_TRUE(client(2).CurrentRoom().CustomProperties().Get(PropertiesKeys::MatchResult).IsNull());
  AddPlayer("late", MatchOptions{.countdown = false});
  Join(3);
  sim.RunFor(1.0);
  EXPECT_FALSE(timer(3)->isFinish);
}

TEST(MatchResultRecord, CrossesTheRoomUnchangedAndAnythingMalformedIsRefused) {
  zt_MatchResult r;
  r.winnerName = "Reapers";
  r.winnerTeam = Team::Team2;
  r.winnerActor = 0;
  r.roundStart = 1234.5;
  std::string why;
  const std::optional<zt_MatchResult> back = zt_MatchResult::Decode(r.Encode(), why);
  // Stops here on a refusal and prints the reason, since the lines below dereference the record.
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->winnerName, "Reapers");
  EXPECT_EQ(back->winnerTeam, Team::Team2);
  EXPECT_EQ(back->winnerActor, 0);
  EXPECT_EQ(back->roundStart, 1234.5);
  const Table good = r.Encode().AsTable();
  // Copies the valid table and replaces one key, so that a refusal can be traced to that single
  // value.
  auto with = [&](const char* key, Value v) {
    Table t = good;
    t.Set(key, std::move(v));
    return Value(t);
  };
  // Covers a value that is no table, a name too long or of the wrong type, a team and an actor out
  // of range, and a start that is infinite or null.
  const std::pair<Value, std::string> cases[] = {
      {Value("Reapers"), "not a table"},
      {with("name", Value(std::string(300, 'x'))), "'name'"},
      {with("name", Value(3)), "'name'"},
      {with("team", Value(7)), "'team'"},
      {with("actor", Value(-1)), "'actor'"},
      {with("start", Value(std::numeric_limits<double>::infinity())), "'start'"},
      {with("start", Value()), "'start'"},
  };
  for (const auto& [value, fragment] : cases) {
    std::string error;
    EXPECT_FALSE(zt_MatchResult::Decode(value, error)) << value.ToString();
    // The error must name the offending field; a refusal for some other reason would not pass.
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

// A round clock on a networked object of its own, drawing into the scene's interface.
zt_MatchTimeManager& AddClock(platform::Device& device) {
  auto& object = device.scene().CreateObject("Clock");
  object.AddComponent<platform::NetworkView>();
  return object.AddComponent<zt_MatchTimeManager>();
}

TEST(TimerDisplay, RemainingTimeIsShownInWholeSecondsRoundedUp) {
  struct Case {
    float seconds;
    const char* text;
  } const cases[] = {{59.2f, "01:00"}, {61.0f, "01:01"}, {0.3f, "00:01"}, {600.0f, "10:00"}, {125.5f, "02:06"}};
  platform::Device device = ShippedDevice();
  device.Run([&] {
    auto& ui = device.scene().CreateObject("UI").AddComponent<zt_UIReferences>();
    auto& clock = AddClock(device);
    for (const Case& c : cases) {
      clock.CurrentTime = c.seconds;
      // Called directly instead of through a device tick, so that the time set above is what gets
      // drawn.
      clock.OnUpdate();
      EXPECT_EQ(ui.timeText.text, c.text) << c.seconds;
    }
  });
}

TEST(TimerDisplay, TheClockTextIsWrittenAgainWithinTheSameSecondWhenSomeoneElseChangedIt) {
  platform::Device device = ShippedDevice();
  device.Run([&] {
    auto& ui = device.scene().CreateObject("UI").AddComponent<zt_UIReferences>();
    auto& clock = AddClock(device);
    clock.CurrentTime = 59.9f;
    clock.OnUpdate();
    EXPECT_EQ(ui.timeText.text, "01:00");
    // Stands for other code writing into the same text field. Both 59.9 and 59.5 round up to 60,
    // so a clock that compared just the seconds with its last drawing would leave this word
    // standing.
    ui.timeText.text = "paused";
    clock.CurrentTime = 59.5f;  // the same whole second
    clock.OnUpdate();
    EXPECT_EQ(ui.timeText.text, "01:00");
    // Rounds up to 59, a new whole second, so the ordinary change of text is checked as well.
    clock.CurrentTime = 58.5f;
    clock.OnUpdate();
    EXPECT_EQ(ui.timeText.text, "00:59");
  });
}

}  // namespace
}  // namespace match_test
