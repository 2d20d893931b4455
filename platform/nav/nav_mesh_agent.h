#pragma once
// A component that walks its object over the device's navigation mesh: given a destination it plans
// a path at once (no pending state), then every frame moves along the path's corners at its speed,
// turning toward where it goes, and stops within the stopping distance. The same inputs give the
// same motion on every run.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace platform {

class NavigationWorld;

class NavMeshAgent : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  // Plans from the agent's position to the surface point nearest `point`. False, with the current
  // path kept, when the agent is not on a mesh or nothing of the mesh lies near `point`.
  bool SetDestination(const Vec3& point);
  // The surface point standing in for the destination; the agent's own position without a path.
  Vec3 destination() const;
  // The point the path was planned to, as asked (not moved onto the surface).
  Vec3 requestedDestination() const { return requested_; }
  // The destination of the path before this one, while it is remembered: SetDestination back to
  // it takes that path up again from where the agent stands instead of planning anew. Forgotten on
  // ResetPath, a warp or a new mesh.
  bool hasEarlierPath() const;
  Vec3 earlierDestination() const;
  // Forgets the path; the agent stops where it is.
  void ResetPath();
  // Puts the agent at the surface point nearest `position` and re-plans any path from there. False,
  // with nothing changed, when no surface lies near `position`.
  bool Warp(const Vec3& position);

  float speed() const { return speed_; }                        // top speed (m/s)
  void SetSpeed(float metresPerSecond) { speed_ = std::max(0.f, metresPerSecond); }
  float angularSpeed() const { return angularSpeed_; }          // turn rate (degrees/s)
  void SetAngularSpeed(float degreesPerSecond) { angularSpeed_ = std::max(0.f, degreesPerSecond); }
  float acceleration() const { return acceleration_; }          // m/s², 0 for instant speed changes
  void SetAcceleration(float metresPerSecondSquared) { acceleration_ = std::max(0.f, metresPerSecondSquared); }
  float stoppingDistance() const { return stoppingDistance_; }  // stop this close to the end (m)
  void SetStoppingDistance(float metres) { stoppingDistance_ = std::max(0.f, metres); }
  // Slow down before the end so as to stop there rather than arrive at full speed.
  bool autoBraking() const { return autoBraking_; }
  void SetAutoBraking(bool on) { autoBraking_ = on; }

  // A stopped agent keeps its path and stands still until resumed.
  bool isStopped() const { return isStopped_; }
  void SetStopped(bool stopped);
  void Stop() { SetStopped(true); }
  void Resume() { SetStopped(false); }

  // Whether the agent writes its simulated position and heading to its transform each frame.
  bool updatePosition() const { return updatePosition_; }
  void SetUpdatePosition(bool on) { updatePosition_ = on; }
  bool updateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool on) { updateRotation_ = on; }

  Vec3 velocity() const { return velocity_; }  // of the last frame's motion (m/s)
  Vec3 nextPosition() const { return position_; }  // the simulated position on the surface
  // Along the path from the agent to its end (m); 0 without a path.
  float remainingDistance() const { return remaining_; }
  // Without a path the status is PathComplete: there is nowhere left to go.
  NavPathStatus pathStatus() const { return status_; }
  bool hasPath() const { return hasPath_; }
  bool pathPending() const { return false; }
  bool isOnNavMesh() const { return onMesh_; }
  // The corners still ahead, the agent's position first; empty without a path.
  std::vector<Vec3> pathCorners() const;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Impl;
  const NavMesh* CurrentMesh();
  bool Seat(const Vec3& position);
  bool Replan(const Vec3& point);
  void RememberPath();
  bool ReturnToEarlierPath(const Vec3& point);
  void Refresh();
  void FollowExternalMove();
  void Move(float dt);
  void Turn(float dt);
  void Halt();

  std::unique_ptr<Impl> impl_;
  float speed_ = 3.5f;
  float angularSpeed_ = 120.f;
  float acceleration_ = 8.f;
  float stoppingDistance_ = 0.f;
  bool autoBraking_ = true;
  bool isStopped_ = false;
  bool updatePosition_ = true;
  bool updateRotation_ = true;

  bool onMesh_ = false;
  bool hasPath_ = false;
  NavPathStatus status_ = NavPathStatus::PathComplete;
  Vec3 requested_{0.f};
  Vec3 destination_{0.f};
  Vec3 position_{0.f};
  Vec3 velocity_{0.f};
  float currentSpeed_ = 0.f;
  float remaining_ = 0.f;
  const NavigationWorld* world_ = nullptr;
  std::uint64_t generation_ = 0;
};

}  // namespace platform
