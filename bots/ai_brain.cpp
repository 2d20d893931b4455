/*
 * Decides what a bot does: whom it targets, where it walks, when it fires, crouches or takes
 * cover. FrameDecisions steers the fight while there is a target, and SlowTick finds or swaps
 * targets and refreshes the sight flags that the fight reads. Decisions are kept in the shared
 * state s, with AgentState choosing the next branch, and are carried out through body. The code
 * here only reads s.time and s.delta, so they must be current before a tick is run.
 */
#include "bots/ai_brain.h"

#include <cmath>
#include <limits>

using platform::Vec2;
using platform::Vec3;

// A value outside the enum falls through the switch and is printed as its number.
std::string ToString(AIAgentState state) {
  switch (state) {
    case AIAgentState::Idle: return "Idle";
    case AIAgentState::Patroling: return "Patroling";
    case AIAgentState::Following: return "Following";
    case AIAgentState::Covering: return "Covering";
    case AIAgentState::Looking: return "Looking";
    case AIAgentState::Searching: return "Searching";
  }
  return std::to_string(static_cast<int>(state));
}

namespace {
// Candidates farther than this are not considered at all.
constexpr float kCandidateHorizon = 1000.0f;
}  // namespace

// --- ticks ---

void zt_AIBrain::FrameDecisions() {
  // A bot in cover is handled by Covering alone; the distance bands of TargetControl apply to the
  // other states.
  if (!s.isGameStarted || !body.HasTarget()) return;
  if (s.AgentState == AIAgentState::Covering) {
    SetDebug(1);
    Covering();
  } else {
    SetDebug(2);
    TargetControl();
  }
}

void zt_AIBrain::SlowTick(bool matchFinished) {
  if (s.death || matchFinished || !s.isGameStarted) return;
  if (!body.HasTarget()) {
    SetDebug(3);
    Search();
    RandomPatrol(body.Mode() == GameMode::TDM);
  } else {
    SetDebug(4);
    CloserEnemyCheck();
    // Runs after CloserEnemyCheck, so that the sight flags describe the target held after a
    // possible swap.
    LineOfFire();
  }
  Footsteps();
}

// --- engaging ---

void zt_AIBrain::TargetControl() {
  const float d = platform::Distance(body.TargetActualPosition(), body.Position());
  if (d >= cfg.LosseRange) {
    // A bot already chasing, or one that Cover marked as personal, keeps its distant target and
    // searches around it. Any other bot drops the target and goes back to patrolling.
    if (s.AgentState == AIAgentState::Following || s.AgentState == AIAgentState::Searching || s.personal) {
      SetDebug(10);
      RandomPatrol(true);
    } else {
      SetDebug(11);
      body.ResetTarget(true);
      RandomPatrol(false);
      s.AgentState = AIAgentState::Patroling;
    }
    SetSpeed(s.defaultSpeed);
    if (!body.WeaponFiring()) body.SetUpperState(4);
  } else if (d <= cfg.FollowRange) {
    SetDebug(12);
    Follow();
  } else if (d < cfg.LookRange) {
    SetDebug(13);
    TargetInSight(false);
  } else if (d < cfg.LosseRange) {
    SetDebug(14);
    TargetInSight(true);
  } else {
    // The branches above cover every ordinary distance. This one is reached only when a NaN makes
    // each of the comparisons false.
    body.Log("Unknown state: " + std::to_string(d));
  }
}

void zt_AIBrain::Follow() {
  body.SetStoppingDistance(3.0f);
  s.lookToDirection = false;
  SetCrouch(false);
  SetSpeed(s.defaultSpeed);
  SetDestination(TargetPosition(), 3.0f);
  // Farther than 3 units along the path the bot keeps running and firing. Once closer it looks for
  // cover near the target, and stands and looks if there is none.
  if (body.NavRemainingDistance() > 3.0f) {
    SetDebug(20);
    s.AgentState = AIAgentState::Following;
    body.Fire(FireReason::Normal);
    return;
  }
  if (Cover(false, true)) {
    SetDebug(21);
    s.AgentState = AIAgentState::Covering;
  } else {
    SetDebug(22);
    Look();
  }
  body.Fire(FireReason::Forced);
}

void zt_AIBrain::TargetInSight(bool overridePoint) {
  if (s.AgentState == AIAgentState::Following || body.Health() <= 50) {
    // AllOrNothing is set when SwitchCover has used up its switches, and sends the bot on to
    // Follow even if cover was found.
    if (Cover(overridePoint, false) && (s.time - s.CoverTime) < 17.0 && !s.AllOrNothing) {
      SetDebug(30);
      if (body.HasTarget()) body.Fire(FireReason::OnMove);
      if (s.strafing) {
        // strafingTime also marks the first frame of a strafe: it arrives here at 5 seconds or
        // more, one random side point is picked, and zeroing it keeps that point for the rest of
        // the strafe.
        if (s.strafingTime > 0.0f) {
          const Vec3 right = body.Rotation() * platform::kRight;
          s.strafingPosition = StrafePoint(body.Position(), right, static_cast<float>(body.RandomRange(-3, 3)));
          s.strafingTime = 0.0f;
        }
        SetDestination(StrafeDestination(s.strafingPosition, body.Position().y), 2.0f);
        SetCrouch(false);
      } else {
        // After 5 seconds of crouching the bot begins to strafe, and a reset is scheduled 4
        // seconds later.
        s.strafingTime += s.delta;
        if (s.strafingTime >= 5.0f) {
          s.strafing = true;
          body.ScheduleResetStrafing(4.0);
        }
        SetCrouch(true);
      }
    } else {
      SetDebug(31);
      Follow();
      s.AgentState = AIAgentState::Following;
    }
  } else if (s.AgentState == AIAgentState::Covering) {
    if ((s.time - s.CoverTime) < 5.0 || TargetDistance() < 7.0f) {
      SetDebug(32);
    } else {
      SetDebug(33);
      Cover(true, false);
    }
  } else {
    SetDebug(34);
    Look();
  }
}

void zt_AIBrain::Look() {
  if (s.AgentState != AIAgentState::Covering) {
    // Five seconds of looking, added up over frames, turn into a chase. The frame that switches
    // neither turns nor fires, and a bot in cover does not run this timer.
    if (s.lookTime >= 5.0f) {
      SetDebug(40);
      s.AgentState = AIAgentState::Following;
      s.lookTime = 0.0f;
      return;
    }
    s.AgentState = AIAgentState::Looking;
    s.lookTime += s.delta;
  }
  TurnToward(TargetPosition() - body.Position());
  body.Fire(FireReason::Normal);
  SetCrouch(s.playerInFront);
  // Follows SetCrouch because that call sets a speed of its own and would overwrite this one.
  SetSpeed(s.playerInFront ? s.defaultSpeed : 5.5f);
  s.lookToDirection = false;
}

// Returns true only when the bot is sent to a cover point. The false paths also give new orders:
// with a target the bot chases it, without one it may still walk to a point from the last lookup.
bool zt_AIBrain::Cover(bool overridePoint, bool toTarget) {
  const Vec3 reference = toTarget ? TargetPosition() : body.Position();
  if (!overridePoint) {
    // With an override the old point is kept until the path is complete, so repeated calls do not
    // redirect a bot on its way. Without one, a new point is looked up on each call.
    s.CoverPoint = body.NearestCover(reference, -1, false);
  } else if (body.NavPathComplete()) {
    s.CoverPoint = body.NearestCover(reference, s.CoverPoint.id, false);
  }
  if (s.CoverPoint) {
    SetDebug(50);
    body.SetStoppingDistance(0.1f);
    SetSpeed(s.playerInFront ? s.defaultSpeed : 6.0f);
    SetDestination(s.CoverPoint.position, 0.1f);
    s.AgentState = AIAgentState::Covering;
    // Each successful call restarts the clock, so time in cover is counted from the latest order
    // to take cover, not from the arrival.
    s.CoverTime = s.time;
    body.Fire(FireReason::OnMove);
    return true;
  }
  if (body.HasTarget()) {
    SetDebug(51);
    SetDestination(TargetPosition(), 3.0f);
    SetSpeed(s.playerInFront ? s.defaultSpeed : 7.0f);
    // This mark makes TargetControl keep the target even beyond LosseRange.
    s.personal = true;
    s.AgentState = AIAgentState::Searching;
    return false;
  }
  SetDebug(52);
  s.CoverPoint = body.NearestCover(body.Position(), -1, true);
  if (s.CoverPoint) SetDestination(s.CoverPoint.position, 0.1f);
  SetSpeed(s.defaultSpeed);
  return false;
}

// The branches are tried in order, so a target in front within LookRange wins over forced fire and
// over changing cover. The crouch and the turn are settled after them, whichever branch ran.
void zt_AIBrain::Covering() {
  const float d = TargetDistance();
  const double inCover = s.time - s.CoverTime;
  if (d <= cfg.LookRange && s.playerInFront) {
    if (s.strafing) {
      SetDebug(60);
      s.AgentState = AIAgentState::Covering;
      SetDestination(StrafeDestination(s.strafingPosition, body.Position().y), 2.0f);
    } else {
      SetDebug(61);
      s.AgentState = AIAgentState::Following;
      SetDestination(TargetPosition(), 3.0f);
    }
    body.Fire(FireReason::Normal);
  } else if (d > cfg.LosseRange && inCover >= 7.0) {
    SetDebug(62);
    s.AgentState = AIAgentState::Searching;
    SetCrouch(false);
    body.Fire(FireReason::OnMove);
  } else if (s.ForceCoverFire && !s.ObstacleBetweenTarget) {
    SetDebug(63);
    body.Fire(FireReason::Forced);
    // Uses the time read at the top of the method. Ten seconds at one point are enough, and a
    // successful switch restarts the count through Cover.
    if (inCover >= 10.0) SwitchCover();
  } else if (d >= 7.0f && inCover >= 10.0) {
    SetDebug(64);
    SwitchCover();
    body.Fire(FireReason::OnMove);
  } else if (s.playerInFront) {
    SetDebug(65);
    body.Fire(FireReason::Normal);
  } else {
    SetDebug(66);
    body.Fire(FireReason::Forced);
    Look();
    SetCrouch(false);
  }
  // Comes after the branches because some of them stand the bot up. SetCrouch still refuses if a
  // branch has just changed the state to Following.
  if (body.NavPathComplete() && s.CoverPoint && s.CoverPoint.crouch) SetCrouch(true);
  if (s.lookToDirection)
    LookTowardHit();
  else if (body.HasTarget())
    TurnToward(TargetPosition() - body.Position());
}

void zt_AIBrain::SwitchCover() {
  if (!body.NavPathComplete()) return;
  // The count goes 0, 1, 2, 3, so four switches are allowed. The fifth call resets it, goes for
  // the target and sets AllOrNothing.
  if (s.SwitchCoverTimes <= 3) {
    SetDebug(70);
    Cover(true, true);
    ++s.SwitchCoverTimes;
  } else {
    SetDebug(71);
    s.AgentState = AIAgentState::Following;
    SetDestination(TargetPosition(), 3.0f);
    s.SwitchCoverTimes = 0;
    s.AllOrNothing = true;
  }
}

// The reaction depends on the state. In cover with the target in front, the bot stays and is
// allowed forced fire; otherwise it turns toward the hit and moves to cover. A bot following a
// target within LookRange only turns, and in the remaining cases it seeks the nearest cover.
void zt_AIBrain::OnGetHit(const Vec3& direction) {
  s.LastHitDirection = direction;
  if (s.AgentState == AIAgentState::Covering) {
    if (s.playerInFront) {
      SetDebug(80);
      s.ForceCoverFire = true;
      s.lookToDirection = false;
    } else {
      SetDebug(81);
      s.lookToDirection = true;
      Cover(true, false);
    }
    if (body.Health() <= 50 && body.NavPathComplete()) Cover(true, false);
  } else if (s.AgentState == AIAgentState::Following && body.HasTarget() && TargetDistance() <= cfg.LookRange) {
    SetDebug(82);
    s.lookToDirection = true;
  } else {
    SetDebug(83);
    Cover(false, false);
  }
}

void zt_AIBrain::LookTowardHit() {
  // A zero vector stands for no recorded hit, and leaves heading, crouch and speed as they are.
  if (s.LastHitDirection == Vec3(0.0f)) return;
  Vec3 direction = TargetPosition() - s.LastHitDirection;
  if (direction == Vec3(0.0f)) direction = (body.Rotation() * platform::kForward) * 10.0f;
  TurnToward(direction);
  SetCrouch(s.playerInFront);
  SetSpeed(s.playerInFront ? s.defaultSpeed : 8.0f);
}

void zt_AIBrain::SetCrouch(bool crouch) {
  // Looking and following are done upright, so a crouch asked for in these states becomes a
  // request to stand. Set AgentState before calling.
  if (s.AgentState == AIAgentState::Looking || s.AgentState == AIAgentState::Following) crouch = false;
  body.SetCrouchAnimation(crouch);
  SetSpeed(crouch ? 3.5f : s.defaultSpeed);
}

// While the crouch animation is on, the requested speed is replaced by 2, so the order of
// SetCrouch and SetSpeed matters.
void zt_AIBrain::SetSpeed(float speed) { body.SetNavSpeed(body.CrouchAnimation() ? 2.0f : speed); }

// --- without a target ---

void zt_AIBrain::RandomPatrol(bool precision) {
  if (s.death) return;
  float radius = cfg.PatrolRadius;
  // With precision the bot searches within 8 units of the target position; without it the wider
  // PatrolRadius applies and forced fire from cover is cancelled.
  if (precision) {
    radius = 8.0f;
    if (TargetDistance() < cfg.LookRange) {
      if (!body.HasTarget())
        if (const auto nearest = NearestCandidate()) body.TakeCandidate(*nearest, false);
      SetDebug(90);
      s.AgentState = AIAgentState::Looking;
    } else {
      SetDebug(91);
      s.AgentState = AIAgentState::Searching;
    }
  } else {
    SetDebug(92);
    s.AgentState = AIAgentState::Patroling;
    s.ForceCoverFire = false;
  }
  s.lookToDirection = false;
  body.ClearWeaponFiring();

  // Keeps the current destination while there is a path, the target is more than 5.2 units off and
  // the path is recent, so the bot does not pick a new goal on each call.
  if (body.NavHasPath() && TargetDistance() > 5.2f && (s.time - s.lastPathTime) <= 7.0) {
    SetDebug(93);
    SetDestination(s.finalPosition, 1.0f);
    return;
  }

  std::optional<Vec3> goal;
  // The upper bound has to be exclusive, since Search uses such a draw as an index, so two values
  // of twenty, 18 and 19, try a cover point as the goal.
  if (body.RandomRange(0, 20) >= 18) {
    if (const AICover cover = body.CoverOnRadius(body.Position(), 20.0f)) goal = cover.position;
  }
  if (!goal) {
    // The offset stays on the ground plane: a random height would pick whatever surface lies above
    // or below (a roof, a crate top) instead of a place on the bot's own floor.
    Vec3 offset = body.RandomInsideUnitSphere() * radius;
    offset.y = 0.0f;
    goal = TargetPosition() + offset;
    // Without a target in FFA, TargetPosition is the world origin, so the bot's own position is
    // added to place the goal around the bot.
    if (body.Mode() == GameMode::FFA && !body.HasTarget()) *goal += body.Position();
  }
  // If no point of the mesh is found, the previous finalPosition stays and is walked to again.
  if (const auto onMesh = body.SampleNavMesh(*goal, radius)) s.finalPosition = *onMesh;
  // The random part puts the time stamp ahead and varies how long a path is kept: with a draw of 3
  // at time 100 the stamp is 103, and the path counts as recent until 110.
  s.lastPathTime = s.time + body.RandomRange(0, 5);
  SetSpeed(body.RandomRange(0, 5) == 3 ? 4.0f : 6.0f);
  SetCrouch(false);
  SetDestination(s.finalPosition, 1.0f);
}

void zt_AIBrain::Search() {
  const auto& candidates = body.Candidates();
  const bool ffa = body.Mode() == GameMode::FFA;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const AICandidate& c = candidates[i];
    if (!c.present) continue;
    const float d = platform::Distance(c.position, body.Position());
    // In FFA any living candidate in range qualifies. In other modes this scan takes only living
    // bots of another team.
    const bool qualifies = ffa ? (d < cfg.LookRange && !c.dead)
                               : (c.isBot && d < cfg.LookRange && !c.dead && c.botTeam != body.BotTeam());
    if (qualifies) {
      SetDebug(100);
      body.TakeCandidate(i, true);
    }
  }
  // The random first target is tried once, on the master only. The chance is used up even when the
  // drawn slot is empty.
  if (body.IsMaster() && !s.randomOnStartTake && !candidates.empty() && cfg.GetRandomTargetOnStart) {
    const int pick = body.RandomRange(0, static_cast<int>(candidates.size()));
    if (candidates[static_cast<std::size_t>(pick)].present) body.TakeCandidate(static_cast<std::size_t>(pick), false);
    s.randomOnStartTake = true;
  }
}

void zt_AIBrain::CloserEnemyCheck() {
  const auto& candidates = body.Candidates();
  if (candidates.empty() || s.time < s.nextEnemysCheck) return;
  const float cur = TargetDistance();
  const Vec3 forward = body.Rotation() * platform::kForward;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const AICandidate& c = candidates[i];
    if (!c.present || body.IsCandidateTarget(i)) continue;
    const float d = platform::Distance(c.position, body.Position());
    // A swap needs a clear gain, which stops the bot from flipping between two similar distances.
    // With the target at 30, a candidate at 24 qualifies and one at 26 does not; it must also lie
    // within 55 degrees of the bot's heading.
    if (cur - d > 5.0f && d < cur && d <= cfg.LosseRange && platform::Angle(forward, c.position - body.Position()) < 55.0f) {
      SetDebug(110);
      body.TakeCandidate(i, false);
      // The 3-second pause starts only after a swap; without one the check runs again on the next
      // slow tick.
      s.nextEnemysCheck = s.time + 3.0;
    }
  }
}

void zt_AIBrain::LineOfFire() {
  if (!body.IsMaster() || !body.HasTarget()) {
    // Only the obstacle flag is cleared here; playerInFront keeps its last value.
    s.ObstacleBetweenTarget = false;
    return;
  }
  const Vec3 target = TargetPosition();
  // The inverse rotation gives the target's offset in the bot's own frame, where x is the distance
  // to the side. An x of 1.5 counts as in front and an x of 3 does not, however far away the
  // target is.
  const Vec3 local = glm::inverse(body.Rotation()) * (body.TargetActualPosition() - body.Position());
  s.playerInFront = local.x > -2.0f && local.x < 2.0f;
  s.ObstacleBetweenTarget = body.LineOfFireBlocked(body.MuzzlePosition(), target);
}

void zt_AIBrain::Footsteps() {
  const float speed = body.NavSpeedOfMovement();
  if (speed < 1.0f) return;
  // These are minimum gaps. Steps are checked only in SlowTick, so the real gap runs up to the
  // first tick past this time.
  const double every = speed > 5.0f ? 0.45 : 0.6;
  if (s.time - s.stepTime > every) {
    s.stepTime = s.time;
    body.PlayFootstep();
  }
}

// Clearing both values ends the strafe and starts the 5-second count in TargetInSight from zero.
void zt_AIBrain::ResetStrafing() {
  s.strafingTime = 0.0f;
  s.strafing = false;
}

// --- queries ---

std::optional<std::size_t> zt_AIBrain::NearestCandidate() const {
  const auto& candidates = body.Candidates();
  std::optional<std::size_t> best;
  float bestDistance = kCandidateHorizon;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].present) continue;
    const float d = platform::Distance(candidates[i].position, body.Position());
    // The strict comparison keeps the earlier of two equally near candidates. Only presence and
    // distance decide, and the horizon is the starting bound, so the result is empty if nobody is
    // nearer than that.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Always gives a point, so callers must not take it as proof of a target. Outside FFA the nearest
// candidate stands in, or a point 3 units ahead if none is found; in FFA, or with an empty list,
// it is the world origin, and TargetDistance then measures to there.
Vec3 zt_AIBrain::TargetPosition() const {
  if (body.HasTarget()) return body.TargetActualPosition();
  if (body.Mode() != GameMode::FFA && !body.Candidates().empty()) {
    if (const auto nearest = NearestCandidate()) return body.Candidates()[*nearest].position;
    return body.Position() + (body.Rotation() * platform::kForward) * 3.0f;
  }
  return Vec3(0.0f);
}

float zt_AIBrain::TargetDistance() const { return platform::Distance(body.Position(), TargetPosition()); }

void zt_AIBrain::TurnToward(const Vec3& direction) {
  // Only the heading turns: the body stays upright whatever height the target is at.
  const Vec3 flat(direction.x, 0.0f, direction.z);
  // A target straight above or below leaves no heading to turn to, so the rotation is kept.
  if (glm::length(flat) < 1e-4f) return;
  body.SetRotation(platform::Slerp(body.Rotation(), platform::LookRotation(flat), s.delta * cfg.RotationLerp));
}

void zt_AIBrain::SetDebug(int code) {
  if (!cfg.DebugStates) return;
  // Only direct repeats are dropped. A bot that keeps following writes 2, 12, 20 again every
  // frame, and the oldest codes are erased once the trail is full.
  if (!s.DebugPath.empty() && s.DebugPath.back() == code) return;
  s.DebugPath.push_back(code);
  if (s.DebugPath.size() > kDebugTrail) s.DebugPath.erase(s.DebugPath.begin());
}

// Works on the ground plane, and the y of the result holds the world z. From (10, 0, 5) with right
// (1, 0, 0) and an offset of -2 it gives (8, 5); the callers pass the bot's height separately to
// StrafeDestination.
Vec2 zt_AIBrain::StrafePoint(const Vec3& position, const Vec3& right, float offset) {
  const Vec3 flatRight = platform::Normalized(Vec3(right.x, 0.0f, right.z));
  const Vec3 point = position + flatRight * offset;
  return {point.x, point.z};
}
