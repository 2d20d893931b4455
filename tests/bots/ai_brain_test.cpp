// The brain's decisions on a body made of plain numbers: no engine, no network.
#include <gtest/gtest.h>

#include <deque>

#include "bots/ai_brain.h"

using platform::Vec3;

namespace {

// Checks the bot brain's decisions without an engine: a test writes the situation into the fields
// of FakeBody and AIBrainState, runs one brain method or a whole Frame, and reads the outcome
// back. The brain sees the world only through the AIBody interface, and its orders end up as
// records such as destinations and shots. What must last between calls lives in the fixture's
// state, since a new brain is made for each call. Nothing moves by itself: positions, paths and
// remaining distances stay as the test sets them.
struct Destination {
  Vec3 position;
  float stop;
};

// The getters hand out the plain fields and the commands record what was asked. An ordered
// destination changes neither position nor hasPath nor remaining, so a test that needs a bot under
// way sets those itself.
class FakeBody : public AIBody {
 public:
  bool master = true;
  GameMode mode = GameMode::TDM;
  Team team = Team::Team1;
  int health = 100;
  Vec3 position{0.0f};
  platform::Quat rotation = platform::Identity();
  std::optional<Vec3> target;
  // Stays empty when a test assigns target directly; then no candidate counts as the current
  // target.
  std::optional<std::size_t> targetIndex;
  std::vector<AICandidate> candidates;
  std::vector<Destination> destinations;
  float navSpeed = 0.0f;
  float stopping = 0.0f;
  bool hasPath = false;
  bool pathComplete = true;
  float remaining = 0.0f;
  bool crouch = false;
  std::vector<FireReason> shots;
  std::vector<AICover> covers;  // the registry, nearest first by distance
  bool obstacle = false;
  // Taken from the front, one for each call, and clamped into the range asked for.
  std::deque<int> randoms;      // next RandomRange results; 0 when empty
  Vec3 sphere{0.0f};
  int resets = 0;
  // Counts only the takes that are to be told to the others; a silent take changes the target but
  // not this number.
  int announced = 0;

  bool IsMaster() const override { return master; }
  GameMode Mode() const override { return mode; }
  Team BotTeam() const override { return team; }
  int Health() const override { return health; }
  Vec3 Position() const override { return position; }
  platform::Quat Rotation() const override { return rotation; }
  void SetRotation(const platform::Quat& r) override { rotation = r; }
  bool HasTarget() const override { return target.has_value(); }
  // Needs a target: the optional is dereferenced unchecked, so HasTarget has to be asked first.
  Vec3 TargetActualPosition() const override { return *target; }
  const std::vector<AICandidate>& Candidates() const override { return candidates; }
  bool IsCandidateTarget(std::size_t i) const override { return targetIndex == i; }
  // Copies the candidate's position, so moving the candidate afterwards does not move the target.
  void TakeCandidate(std::size_t i, bool announce) override {
    target = candidates[i].position;
    targetIndex = i;
    announced += announce ? 1 : 0;
  }
  void ResetTarget(bool) override {
    target.reset();
    targetIndex.reset();
    ++resets;
  }
  // Keeps the whole history, so a test can tell no order at all from a repeated one; stopping
  // holds just the latest distance.
  void SetDestination(const Vec3& p, float stop) override {
    destinations.push_back({p, stop});
    stopping = stop;
  }
  void SetStoppingDistance(float stop) override { stopping = stop; }
  void SetNavSpeed(float s) override { navSpeed = s; }
  bool NavHasPath() const override { return hasPath; }
  bool NavPathComplete() const override { return pathComplete; }
  float NavRemainingDistance() const override { return remaining; }
  float NavSpeedOfMovement() const override { return 0.0f; }
  // The fake floor is flat at height 0 and each point has a place on it: (4, 7.2, 40) becomes (4,
  // 0, 40). The search radius plays no part.
  std::optional<Vec3> SampleNavMesh(const Vec3& p, float) override { return Vec3(p.x, 0.0f, p.z); }
  // A linear search measured from the reference point, which need not be the bot. Without
  // unlimited, a cover must be nearer than 50 m. The comparison is strict, so of two equally near
  // covers the first in the list wins, and a default AICover comes back when none qualifies.
  AICover NearestCover(const Vec3& reference, int exceptId, bool unlimited) override {
    AICover best;
    float bestDistance = unlimited ? 1e9f : 50.0f;
    for (const AICover& c : covers)
      if (c.id != exceptId && platform::Distance(c.position, reference) < bestDistance) {
        best = c;
        bestDistance = platform::Distance(c.position, reference);
      }
    return best;
  }
  // Ignores the centre and the radius: the first registered cover is the answer.
  AICover CoverOnRadius(const Vec3&, float) override { return covers.empty() ? AICover{} : covers.front(); }
  bool CrouchAnimation() const override { return crouch; }
  void SetCrouchAnimation(bool c) override { crouch = c; }
  void SetUpperState(int) override {}
  void Fire(FireReason reason) override { shots.push_back(reason); }
  bool WeaponFiring() const override { return false; }
  void ClearWeaponFiring() override {}
  Vec3 MuzzlePosition() const override { return position + Vec3(0.0f, 1.4f, 0.0f); }
  bool LineOfFireBlocked(const Vec3&, const Vec3&) override { return obstacle; }
  // The upper bound is exclusive. A queued 5 for the range 0 to 3 gives 2, and an empty queue
  // gives the lower bound.
  int RandomRange(int lo, int hi) override {
    if (randoms.empty()) return lo;
    const int v = randoms.front();
    randoms.pop_front();
    return std::clamp(v, lo, hi - 1);
  }
  Vec3 RandomInsideUnitSphere() override { return sphere; }
  // Only counts the request. The reset itself never runs, so strafing stays on once the brain has
  // started it.
  void ScheduleResetStrafing(double) override { ++strafeResets; }
  void PlayFootstep() override {}
  void Log(const std::string& line) override { logs.push_back(line); }

  int strafeResets = 0;
  std::vector<std::string> logs;
};

class BrainTest : public ::testing::Test {
 protected:
  // Made afresh for each call; what one call decides reaches the next through state and body.
  zt_AIBrain brain() { return zt_AIBrain(state, settings, body); }
  // Moves the clock before the decisions and keeps time and delta in step, as timers may use
  // either.
  void Frame(double dt = 0.1) {
    state.time += dt;
    state.delta = static_cast<float>(dt);
    brain().FrameDecisions();
  }

  AIBrainState state;
  AIBrainSettings settings;
  FakeBody body;
};

// --- ranges ---

struct RangeCase {
  float distance;
  AIAgentState expected;
  bool keepsTarget;
};

// Runs one frame for each case, starting from a patrolling bot that already has a target straight
// ahead.
class TargetControlRanges : public BrainTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(TargetControlRanges, TheTargetsDistanceChoosesTheBehaviour) {
  state.isGameStarted = true;
  state.AgentState = AIAgentState::Patroling;
  body.target = Vec3(0.0f, 0.0f, GetParam().distance);
  body.remaining = GetParam().distance;  // the path runs straight to the target
  Frame();
  EXPECT_EQ(state.AgentState, GetParam().expected) << ToString(state.AgentState);
  EXPECT_EQ(body.HasTarget(), GetParam().keepsTarget);
}

// Following turns into looking somewhere between 5 and 15 m, and the target is given up somewhere
// between 30 and 60 m.
INSTANTIATE_TEST_SUITE_P(Cases, TargetControlRanges,
                         ::testing::Values(RangeCase{5.0f, AIAgentState::Following, true},   // closes in
                                           RangeCase{15.0f, AIAgentState::Looking, true},    // in sight: turns and fires
                                           RangeCase{30.0f, AIAgentState::Looking, true},    // far sight
                                           RangeCase{60.0f, AIAgentState::Patroling, false}  // lost
                                           ));

TEST_F(BrainTest, FollowChasesTheTargetAndFiresWhileFarFromIt) {
  state.isGameStarted = true;
  body.target = Vec3(0.0f, 0.0f, 8.0f);
  // 8 m lies beyond the stopping distance of 3 m expected below, so the bot both moves and fires,
  // once in this single frame.
  body.remaining = 8.0f;
  Frame();
  ASSERT_FALSE(body.destinations.empty());
  EXPECT_EQ(body.destinations.back().position, Vec3(0.0f, 0.0f, 8.0f));
  EXPECT_FLOAT_EQ(body.destinations.back().stop, 3.0f);
  EXPECT_EQ(body.shots, std::vector<FireReason>{FireReason::Normal});
}

TEST_F(BrainTest, ALostTargetThatWasChasedInPersonIsSearchedNearby) {
  state.isGameStarted = true;
  // With personal set, a target 55 m away is kept and searched for; the 60 m case above leaves
  // personal at its default and ends with no target.
  state.personal = true;
  body.target = Vec3(0.0f, 0.0f, 55.0f);
  Frame();
  EXPECT_TRUE(body.HasTarget());
  EXPECT_EQ(body.resets, 0);
  EXPECT_EQ(state.AgentState, AIAgentState::Searching);
}

// --- looking ---

TEST_F(BrainTest, ALookingBotTurnsTowardItsTargetForFiveSecondsThenFollows) {
  state.isGameStarted = true;
  state.AgentState = AIAgentState::Looking;
  body.target = Vec3(15.0f, 0.0f, 0.0f);  // to the right: not in front
  double elapsed = 0.0;
  // The limit of 10 seconds ends the loop even if the bot never stops looking.
  while (state.AgentState == AIAgentState::Looking && elapsed < 10.0) {
    Frame(0.1);
    elapsed += 0.1;
  }
  EXPECT_EQ(state.AgentState, AIAgentState::Following);
  // The change is expected on the 51st frame of 0.1 s. The tolerance allows one frame either way,
  // because repeated additions of 0.1 are not exact.
  EXPECT_NEAR(elapsed, 5.1, 0.11);
  // It has turned most of the way toward the target, without tilting.
  const Vec3 forward = body.rotation * platform::kForward;
  // An x above 0.9 on a unit vector means less than about 26 degrees off the target's direction.
  EXPECT_GT(forward.x, 0.9f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  EXPECT_FALSE(body.shots.empty());
}

// --- speed and crouch ---

TEST_F(BrainTest, ACrouchingBotMovesAtTwoWhateverSpeedIsAsked) {
  // Covering is set first because a crouch is refused while looking or following, as the next test
  // shows.
  state.AgentState = AIAgentState::Covering;
  brain().SetCrouch(true);
  EXPECT_TRUE(body.crouch);
  EXPECT_FLOAT_EQ(body.navSpeed, 2.0f);
  for (float asked : {3.5f, 6.0f, 8.0f}) {
    brain().SetSpeed(asked);
    EXPECT_FLOAT_EQ(body.navSpeed, 2.0f) << asked;
  }
  // The bot has to stand up before an asked speed counts again.
  brain().SetCrouch(false);
  brain().SetSpeed(6.0f);
  EXPECT_FLOAT_EQ(body.navSpeed, 6.0f);
}

TEST_F(BrainTest, NoCrouchWhileLookingOrFollowing) {
  for (AIAgentState s : {AIAgentState::Looking, AIAgentState::Following}) {
    state.AgentState = s;
    brain().SetCrouch(true);
    EXPECT_FALSE(body.crouch) << ToString(s);
  }
}

// --- cover ---

TEST_F(BrainTest, CoverGoesToTheNearestPointAndFallsBackToChasing) {
  body.target = Vec3(0.0f, 0.0f, 20.0f);
  // From the origin the first point is 3 m away and the second 10 m, so the first is taken.
  body.covers = {AICover{0, Vec3(3.0f, 0.0f, 0.0f), true}, AICover{1, Vec3(-10.0f, 0.0f, 0.0f), false}};
  EXPECT_TRUE(brain().Cover(false, false));
  EXPECT_EQ(state.AgentState, AIAgentState::Covering);
  EXPECT_EQ(body.destinations.back().position, Vec3(3.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(body.destinations.back().stop, 0.1f);

  body.covers.clear();
  // The state remembers the point last taken, so emptying the registry alone would not leave the
  // bot without cover.
  state.CoverPoint = {};
  EXPECT_FALSE(brain().Cover(false, false));
  EXPECT_EQ(state.AgentState, AIAgentState::Searching);
  // With no cover to be had, the bot goes for the target's own position and marks the chase as
  // personal.
  EXPECT_TRUE(state.personal);
  EXPECT_EQ(body.destinations.back().position, Vec3(0.0f, 0.0f, 20.0f));
}

TEST_F(BrainTest, AfterFourCoverSwitchesTheBotChargesForTheRestOfItsLife) {
  body.target = Vec3(0.0f, 0.0f, 20.0f);
  // Two points, so that ruling out the one in use still leaves another to switch to. The body
  // never moves, so both stay 3 m away.
  body.covers = {AICover{0, Vec3(3.0f, 0.0f, 0.0f), false}, AICover{1, Vec3(-3.0f, 0.0f, 0.0f), false}};
  for (int i = 0; i < 4; ++i) {
    brain().SwitchCover();
    EXPECT_EQ(state.AgentState, AIAgentState::Covering) << i;
    EXPECT_FALSE(state.AllOrNothing);
  }
  EXPECT_EQ(state.SwitchCoverTimes, 4);
  // The fifth call finds the count at 4: instead of a new cover it orders the charge, sets
  // AllOrNothing and puts the count back to 0.
  brain().SwitchCover();
  EXPECT_EQ(state.AgentState, AIAgentState::Following);
  EXPECT_TRUE(state.AllOrNothing);
  EXPECT_EQ(state.SwitchCoverTimes, 0);
  EXPECT_EQ(body.destinations.back().position, Vec3(0.0f, 0.0f, 20.0f));
  // From now on a bot that would take cover follows instead.
  state.AgentState = AIAgentState::Following;
  // The count is 0 again, yet cover does not come back: AllOrNothing outlasts it.
  brain().TargetInSight(false);
  EXPECT_EQ(state.AgentState, AIAgentState::Following);
}

TEST_F(BrainTest, NoCoverSwitchWhileThePathIsNotComplete) {
  body.target = Vec3(0.0f, 0.0f, 20.0f);
  body.pathComplete = false;
  // An incomplete path stops the switch before it has any effect: no count and no new destination.
  brain().SwitchCover();
  EXPECT_EQ(state.SwitchCoverTimes, 0);
  EXPECT_TRUE(body.destinations.empty());
}

// --- strafing ---

TEST_F(BrainTest, TheStrafePointLiesBesideTheBotOnItsOwnFloor) {
  // A bot standing on a deck 4 m up, turned to face +x: its right axis is -z.
  body.position = Vec3(10.0f, 4.0f, -6.0f);
  body.rotation = platform::Euler(0.0f, 90.0f, 0.0f);
  body.target = Vec3(30.0f, 4.0f, -6.0f);
  body.covers = {AICover{0, Vec3(11.0f, 4.0f, -6.0f), false}};
  state.AgentState = AIAgentState::Following;
  state.strafing = true;
  // Strafing is already under way here, so the call goes straight to choosing a point.
  state.strafingTime = 1.0f;
  body.randoms = {2};  // the sideways offset
  brain().TargetInSight(false);
  ASSERT_FALSE(body.destinations.empty());
  const Vec3 d = body.destinations.back().position;
  EXPECT_FLOAT_EQ(body.destinations.back().stop, 2.0f);
  EXPECT_NEAR(d.y, 4.0f, 1e-4f);   // the bot's own height, not a ground coordinate
  EXPECT_NEAR(d.x, 10.0f, 1e-4f);  // nothing forward or back
  // The right axis (0, 0, -1) times the offset 2, added to the bot's z of -6, gives -8.
  EXPECT_NEAR(d.z, -8.0f, 1e-4f);  // two metres to the right
  EXPECT_NEAR(platform::Distance(d, body.position), 2.0f, 1e-4f);
}

TEST_F(BrainTest, StrafePointIgnoresATiltedRightAxis) {
  // Both x and y of this axis are about 0.707. Flattened and brought back to length 1 it is (1,
  // 0), so an offset of -3 gives x = -3; without the new length it would be about -2.12.
  const Vec3 right = glm::normalize(Vec3(1.0f, 1.0f, 0.0f));
  const auto point = zt_AIBrain::StrafePoint(Vec3(0.0f, 7.0f, 0.0f), right, -3.0f);
  EXPECT_NEAR(point.x, -3.0f, 1e-5f);
  EXPECT_NEAR(point.y, 0.0f, 1e-5f);  // the ground plane's second axis is z
  // The point's second value becomes z and the height passed in becomes y.
  const Vec3 destination = zt_AIBrain::StrafeDestination(point, 7.0f);
  EXPECT_EQ(destination, Vec3(-3.0f, 7.0f, 0.0f));
}

TEST_F(BrainTest, StrafingStartsAfterFiveSecondsCrouchedInCover) {
  body.target = Vec3(0.0f, 0.0f, 15.0f);
  body.covers = {AICover{0, Vec3(1.0f, 0.0f, 0.0f), false}};
  state.AgentState = AIAgentState::Following;
  // 49 steps of 0.1 s make 4.9 s, just short of the limit. Only delta is set, so the time in cover
  // is summed from it and not read from the clock. The state is put back each round because the
  // call may change it.
  for (int i = 0; i < 49; ++i) {
    state.delta = 0.1f;
    state.AgentState = AIAgentState::Following;
    brain().TargetInSight(false);
  }
  EXPECT_FALSE(state.strafing);
  // Two more steps instead of one, since the sum of fifty float steps need not reach 5 exactly.
  state.AgentState = AIAgentState::Following;
  brain().TargetInSight(false);
  state.AgentState = AIAgentState::Following;
  brain().TargetInSight(false);
  EXPECT_TRUE(state.strafing);
  EXPECT_EQ(body.strafeResets, 1);
}

// --- hits ---

TEST_F(BrainTest, AHitInCoverWithTheAttackerInFrontForcesCoverFire) {
  state.AgentState = AIAgentState::Covering;
  state.playerInFront = true;
  body.target = Vec3(0.0f, 0.0f, 20.0f);
  brain().OnGetHit(Vec3(1.0f, 0.0f, 20.0f));
  EXPECT_TRUE(state.ForceCoverFire);
  EXPECT_FALSE(state.lookToDirection);
  // The hit is kept as it was passed in, neither normalized nor made relative to the bot.
  EXPECT_EQ(state.LastHitDirection, Vec3(1.0f, 0.0f, 20.0f));
}

TEST_F(BrainTest, AHitWhileFollowingATargetInRangeLooksTowardTheHit) {
  state.AgentState = AIAgentState::Following;
  body.target = Vec3(0.0f, 0.0f, 20.0f);
  // The hit comes from the side while the target stands ahead, so the bot has something new to
  // look toward.
  brain().OnGetHit(Vec3(5.0f, 0.0f, 0.0f));
  EXPECT_TRUE(state.lookToDirection);
}

// --- without a target ---

TEST_F(BrainTest, TeamSearchPicksOnlyEnemyBotsInSight) {
  body.mode = GameMode::TDM;
  body.master = false;  // no random first target
  // Each of the first four fails on one point. The human at 10 m is nearer than the enemy at 18 m,
  // so distance alone does not decide.
  body.candidates = {AICandidate{true, Vec3(0, 0, 10), false, false, Team::None},    // a human player
                     AICandidate{true, Vec3(0, 0, 12), false, true, Team::Team1},    // a team-mate bot
                     AICandidate{true, Vec3(0, 0, 30), false, true, Team::Team2},    // out of sight
                     AICandidate{true, Vec3(0, 0, 20), true, true, Team::Team2},     // dead
                     AICandidate{true, Vec3(0, 0, 18), false, true, Team::Team2}};   // the one
  brain().Search();
  EXPECT_EQ(body.targetIndex, std::optional<std::size_t>(4));
  EXPECT_EQ(body.announced, 1);
}

TEST_F(BrainTest, FreeForAllSearchPicksAnyoneAliveInSightTheLastOneWins) {
  body.mode = GameMode::FFA;
  body.master = false;
  body.candidates = {AICandidate{true, Vec3(0, 0, 10), false, false, Team::None}, AICandidate{true, Vec3(0, 0, 12), false, true, Team::None},
                     AICandidate{true, Vec3(0, 0, 30), false, true, Team::None}};
  brain().Search();
  EXPECT_EQ(body.targetIndex, std::optional<std::size_t>(1));
  // The search does not stop at the first match: it takes the one at 10 m, then the one at 12 m,
  // and announces both. The one at 30 m is out of sight.
  EXPECT_EQ(body.announced, 2);
}

TEST_F(BrainTest, TheMasterTakesARandomFirstTargetOncePerLife) {
  // At 100 and 200 m neither can be found by sight, so only the random first pick can give a
  // target.
  body.candidates = {AICandidate{true, Vec3(0, 0, 100), false, false, Team::None}, AICandidate{true, Vec3(0, 0, 200), false, false, Team::None}};
  body.randoms = {1};
  brain().Search();
  EXPECT_EQ(body.targetIndex, std::optional<std::size_t>(1));
  EXPECT_EQ(body.announced, 0);  // set directly, the others are not told
  EXPECT_TRUE(state.randomOnStartTake);
  // Dropping the target leaves randomOnStartTake set, so the second search makes no random pick
  // and finds nobody in sight.
  body.ResetTarget(false);
  brain().Search();
  EXPECT_FALSE(body.HasTarget());
}

TEST_F(BrainTest, TeamPatrolHeadsForTheNearestEnemyAndTakesItWithinSight) {
  state.isGameStarted = true;
  body.master = false;
  body.candidates = {AICandidate{true, Vec3(0, 0, 40), false, false, Team::None}};
  // Scaled by 8 this is (4, 7.2, 0). Added to the enemy at z = 40 and put on the floor, it gives
  // the goal (4, 0, 40).
  body.sphere = Vec3(0.5f, 0.9f, 0.0f);
  brain().SlowTick(false);
  EXPECT_EQ(state.AgentState, AIAgentState::Searching);
  ASSERT_FALSE(body.destinations.empty());
  const Vec3 goal = body.destinations.back().position;
  EXPECT_NEAR(goal.x, 4.0f, 1e-4f);  // 8 m patrol radius around the enemy, on its floor
  EXPECT_NEAR(goal.y, 0.0f, 1e-4f);
  EXPECT_NEAR(goal.z, 40.0f, 1e-4f);

  // From 40 m the enemy comes to 20 m, which is within sight, so the same tick now takes it as the
  // target.
  body.candidates[0].position = Vec3(0, 0, 20);
  body.hasPath = false;
  brain().SlowTick(false);
  EXPECT_EQ(state.AgentState, AIAgentState::Looking);
  EXPECT_TRUE(body.HasTarget());
}

TEST_F(BrainTest, APatrolLegIsKeptWhileItLasts) {
  state.isGameStarted = true;
  state.finalPosition = Vec3(5, 0, 5);
  state.lastPathTime = 0.0;
  // The leg is 3 seconds old and its end is still about 7.1 m away, so the old goal is ordered
  // again instead of a new one.
  state.time = 3.0;
  body.mode = GameMode::FFA;
  body.position = Vec3(10, 0, 0);  // far enough from where it is heading
  body.hasPath = true;
  brain().RandomPatrol(false);
  EXPECT_EQ(body.destinations.back().position, Vec3(5, 0, 5));
  EXPECT_FLOAT_EQ(body.destinations.back().stop, 1.0f);
}

TEST_F(BrainTest, ACloserEnemyInFrontTakesOverTheTarget) {
  body.target = Vec3(0, 0, 30);
  body.targetIndex = 0;
  // The second candidate, at 20 m, is also closer than the current target at 30 m, but it stands
  // 90 degrees to the side.
  body.candidates = {AICandidate{true, Vec3(0, 0, 30), false, false, Team::None}, AICandidate{true, Vec3(20, 0, 0), false, false, Team::None},
                     AICandidate{true, Vec3(0, 0, 10), false, false, Team::None}};
  state.time = 10.0;
  brain().CloserEnemyCheck();
  EXPECT_EQ(body.targetIndex, std::optional<std::size_t>(2));  // the one at the side is not seen
  // Set by the check itself: 10 plus an interval of 3 seconds.
  EXPECT_DOUBLE_EQ(state.nextEnemysCheck, 13.0);
  body.candidates.push_back(AICandidate{true, Vec3(0, 0, 2), false, false, Team::None});
  // 12 is before 13, so even an enemy 2 m in front has to wait.
  state.time = 12.0;
  brain().CloserEnemyCheck();
  EXPECT_EQ(body.targetIndex, std::optional<std::size_t>(2));  // not before the next check
}

TEST_F(BrainTest, LineOfFireSeesWhetherTheTargetIsInFrontAndUnblocked) {
  // About 4 degrees off the forward axis, which still counts as in front; the 5 m offset below is
  // about 14 degrees and does not.
  body.target = Vec3(1.5f, 0.0f, 20.0f);
  body.obstacle = true;
  brain().LineOfFire();
  EXPECT_TRUE(state.playerInFront);
  EXPECT_TRUE(state.ObstacleBetweenTarget);
  body.target = Vec3(5.0f, 0.0f, 20.0f);
  body.obstacle = false;
  brain().LineOfFire();
  EXPECT_FALSE(state.playerInFront);
  EXPECT_FALSE(state.ObstacleBetweenTarget);
  body.master = false;
  body.obstacle = true;
  // The body reports an obstacle, but on a device that is not the master the flag keeps its
  // earlier value.
  brain().LineOfFire();
  EXPECT_FALSE(state.ObstacleBetweenTarget);  // only the master looks
}

TEST_F(BrainTest, TheDebugTrailKeepsTheLastDistinctCodes) {
  settings.DebugStates = true;
  // Each code is set twice and stored once. Of the 30 distinct codes the last 25 stay, 5 to 29;
  // with the repeats stored, the trail would begin at 17.
  for (int i = 0; i < 30; ++i) {
    brain().SetDebug(i);
    brain().SetDebug(i);
  }
  ASSERT_EQ(state.DebugPath.size(), zt_AIBrain::kDebugTrail);
  EXPECT_EQ(state.DebugPath.front(), 5);
  EXPECT_EQ(state.DebugPath.back(), 29);
}

}  // namespace
