#pragma once
// The decisions of a bot's brain as plain functions of its state, what it perceives and what it can
// ask of the world. The agent component (ai_shooter_agent.h) implements AIBody over the engine; a
// test implements it over plain numbers and calls the decisions directly.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/match_enums.h"
#include "platform/core/math.h"

enum class AIAgentState : std::int32_t { Idle = 0, Patroling = 1, Following = 2, Covering = 3, Looking = 4, Searching = 5 };
std::string ToString(AIAgentState state);

// Why the brain asks the weapon to fire: a plain shot needs the target in front, a moving one is
// slower, a forced one ignores where the target is.
enum class FireReason : std::int32_t { Normal = 0, OnMove = 1, Forced = 2 };

struct AIBrainSettings {
  bool GetRandomTargetOnStart = true;
  float FollowRange = 10.0f;  // at or inside: close in
  float LookRange = 25.0f;    // sight range for searching and engaging
  float PatrolRadius = 20.0f;
  float LosseRange = 50.0f;   // at or beyond: the target is lost
  float RotationLerp = 6.0f;
  bool DebugStates = false;
};

// A place to take cover, as the registry hands it out.
struct AICover {
  int id = -1;  // -1: none
  platform::Vec3 position{0.0f};
  bool crouch = false;
  explicit operator bool() const { return id >= 0; }
};

// One entry of the bot's candidate list.
struct AICandidate {
  bool present = true;  // false: the object is gone
  platform::Vec3 position{0.0f};
  bool dead = false;    // its root object is marked "(die)"
  bool isBot = false;
  Team botTeam = Team::None;  // for a bot
};

struct AIBrainState {
  AIAgentState AgentState = AIAgentState::Idle;
  bool death = false;
  bool isGameStarted = false;
  bool personal = false;  // the target attacked the bot or is being chased in person
  bool playerInFront = false;
  bool ObstacleBetweenTarget = false;
  bool ForceCoverFire = false;
  bool lookToDirection = false;
  bool strafing = false;
  bool randomOnStartTake = false;
  bool AllOrNothing = false;  // after too many cover switches: charge for the rest of this life
  platform::Vec3 finalPosition{0.0f};
  double lastPathTime = 0.0;
  float defaultSpeed = 3.5f;
  double stepTime = 0.0;
  AICover CoverPoint;
  double CoverTime = 0.0;
  platform::Vec3 LastHitDirection{0.0f};
  int SwitchCoverTimes = 0;
  float lookTime = 0.0f;
  float strafingTime = 0.0f;
  // The sidestep point on the ground plane: x and z of the world.
  platform::Vec2 strafingPosition{0.0f};
  double nextEnemysCheck = 0.0;
  double time = 0.0;   // game time at the start of this frame
  float delta = 0.0f;  // frame time
  std::vector<int> DebugPath;
};

// What the brain perceives and commands. Target and candidates are the agent's; positions are
// world positions.
class AIBody {
 public:
  virtual ~AIBody() = default;

  virtual bool IsMaster() const = 0;
  virtual GameMode Mode() const = 0;
  virtual Team BotTeam() const = 0;
  virtual int Health() const = 0;

  virtual platform::Vec3 Position() const = 0;
  virtual platform::Quat Rotation() const = 0;
  virtual void SetRotation(const platform::Quat& rotation) = 0;

  virtual bool HasTarget() const = 0;
  virtual platform::Vec3 TargetActualPosition() const = 0;  // only asked with a target
  virtual const std::vector<AICandidate>& Candidates() const = 0;
  virtual bool IsCandidateTarget(std::size_t index) const = 0;
  // announce: the master tells the other clients (zt_BotTargetMessage); otherwise, and on any other
  // client, the target is set here only.
  virtual void TakeCandidate(std::size_t index, bool announce) = 0;
  // toAll: the master tells the other clients too; elsewhere only this copy forgets.
  virtual void ResetTarget(bool toAll) = 0;

  virtual void SetDestination(const platform::Vec3& position, float stoppingDistance) = 0;
  virtual void SetStoppingDistance(float stoppingDistance) = 0;
  virtual void SetNavSpeed(float speed) = 0;
  virtual bool NavHasPath() const = 0;
  virtual bool NavPathComplete() const = 0;
  virtual float NavRemainingDistance() const = 0;
  virtual float NavSpeedOfMovement() const = 0;
  virtual std::optional<platform::Vec3> SampleNavMesh(const platform::Vec3& point, float radius) = 0;

  // The registry's nearest point to `reference` (within its range unless `unlimited`), other than
  // the one with id `exceptId`.
  virtual AICover NearestCover(const platform::Vec3& reference, int exceptId, bool unlimited) = 0;
  virtual AICover CoverOnRadius(const platform::Vec3& center, float radius) = 0;

  virtual bool CrouchAnimation() const = 0;
  virtual void SetCrouchAnimation(bool crouch) = 0;
  virtual void SetUpperState(int state) = 0;

  virtual void Fire(FireReason reason) = 0;
  virtual bool WeaponFiring() const = 0;
  virtual void ClearWeaponFiring() = 0;
  virtual platform::Vec3 MuzzlePosition() const = 0;
  // Something other than a player's character lies between the two points.
  virtual bool LineOfFireBlocked(const platform::Vec3& from, const platform::Vec3& to) = 0;

  virtual int RandomRange(int minInclusive, int maxExclusive) = 0;
  virtual platform::Vec3 RandomInsideUnitSphere() = 0;

  virtual void ScheduleResetStrafing(double delaySeconds) = 0;
  virtual void PlayFootstep() = 0;
  virtual void Log(const std::string& line) = 0;
};

// One decision pass over a bot. Build it on the spot: zt_AIBrain(state, settings, body).SlowTick().
class zt_AIBrain {
 public:
  zt_AIBrain(AIBrainState& state, const AIBrainSettings& settings, AIBody& body) : s(state), cfg(settings), body(body) {}

  // Step 4 of the frame tick: the caller has sampled time and delta, handled death, the end of the
  // match and the streamed pose.
  void FrameDecisions();
  void SlowTick(bool matchFinished);

  void TargetControl();
  void Follow();
  void TargetInSight(bool overridePoint);
  void Look();
  bool Cover(bool overridePoint, bool toTarget);
  void Covering();
  void SwitchCover();
  void OnGetHit(const platform::Vec3& direction);
  void LookTowardHit();
  void SetCrouch(bool crouch);
  void SetSpeed(float speed);
  void RandomPatrol(bool precision);
  void Search();
  void CloserEnemyCheck();
  void LineOfFire();
  void Footsteps();
  void ResetStrafing();

  platform::Vec3 TargetPosition() const;
  float TargetDistance() const;
  std::optional<std::size_t> NearestCandidate() const;
  void TurnToward(const platform::Vec3& direction);
  void SetDebug(int code);

  // The sidestep point: `offset` metres along the bot's right axis, kept on the ground plane.
  static platform::Vec2 StrafePoint(const platform::Vec3& position, const platform::Vec3& right, float offset);
  // The strafe point as a destination at the bot's own height.
  static platform::Vec3 StrafeDestination(const platform::Vec2& point, float height) { return {point.x, height, point.y}; }

  static constexpr std::size_t kDebugTrail = 25;

 private:
  void SetDestination(const platform::Vec3& position, float stop) { body.SetDestination(position, stop); }

  AIBrainState& s;
  const AIBrainSettings& cfg;
  AIBody& body;
};
