#include "platform/nav/nav_mesh_agent.h"

#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>

#include "platform/core/device.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_native.h"
#include "platform/nav/navigation_world.h"

namespace platform {
namespace {

using nav_detail::Ptr;
using nav_detail::ToVec;

// Closer than this to the stopping point counts as there; float rounding in the corridor would
// otherwise leave an agent creeping toward it for ever.
constexpr float kArriveEpsilon = 1e-3f;
// An outside move of the transform that the surface walk cannot follow this closely is a teleport.
constexpr float kTeleportTolerance = 0.05f;
// A walk toward the next corner keeps the corners after it: they are found again from the
// corridor at least this often, and at once on any other change of the corridor.
constexpr int kKeptCornerFrames = 8;

float HorizontalDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

struct NavMeshAgent::Impl {
  Impl() { corridor.init(nav_detail::kMaxPathPolys); }
  dtPathCorridor corridor;
  std::vector<Vec3> corners;
  // The corners are those of the corridor as it stands (a standing agent asks every frame).
  bool cornersFresh = false;
  // Frames the corners have been kept across the agent's own walk.
  int keptFrames = 0;
  // The path before the current one, for an agent sent back to where it was going just before.
  struct Earlier {
    bool valid = false;
    Vec3 requested{0.f}, destination{0.f}, end{0.f};
    NavPathStatus status = NavPathStatus::PathComplete;
    std::vector<dtPolyRef> polys;
  };
  Earlier earlier;

  // Every change of the corridor goes through these, so that the corners are found again after it.
  void Reset(dtPolyRef ref, const Vec3& position) {
    corridor.reset(ref, Ptr(position));
    cornersFresh = false;
  }
  void SetCorridor(const nav_detail::Plan& plan) {
    corridor.setCorridor(Ptr(plan.end), plan.polys.data(), static_cast<int>(plan.polys.size()));
    cornersFresh = false;
  }
  void MovePosition(const Vec3& position, NavMesh::Native& n) {
    corridor.movePosition(Ptr(position), n.query.get(), &n.filter);
    cornersFresh = false;
  }

  // The straightened path ahead from the corridor's position.
  const std::vector<Vec3>& FindCorners(NavMesh::Native& n) {
    if (cornersFresh) return corners;
    float verts[nav_detail::kMaxCorners * 3];
    unsigned char flags[nav_detail::kMaxCorners];
    dtPolyRef polys[nav_detail::kMaxCorners];
    const int count = corridor.findCorners(verts, flags, polys, nav_detail::kMaxCorners, n.query.get(), &n.filter);
    corners.clear();
    for (int i = 0; i < count; ++i) corners.push_back(ToVec(&verts[i * 3]));
    cornersFresh = true;
    keptFrames = 0;
    return corners;
  }

  // After a walk straight toward the corners in order, the corners not yet passed are those the
  // corridor would give from where the walk ended: the first `passed` are dropped and the rest kept.
  void KeepWalkedCorners(std::size_t passed) {
    if (++keptFrames > kKeptCornerFrames) return;
    corners.erase(corners.begin(), corners.begin() + static_cast<std::ptrdiff_t>(std::min(passed, corners.size())));
    cornersFresh = true;
  }
};

NavMeshAgent::NavMeshAgent() : impl_(std::make_unique<Impl>()) {}
NavMeshAgent::~NavMeshAgent() = default;

const NavMesh* NavMeshAgent::CurrentMesh() {
  const NavigationWorld* world = device().Find<NavigationWorld>();
  const std::uint64_t generation = world ? world->generation() : 0;
  bool replan = false;
  if (world != world_ || generation != generation_) {
    // The corridor's polygons belong to the mesh that was replaced.
    world_ = world;
    generation_ = generation;
    impl_->cornersFresh = false;
    impl_->earlier.valid = false;
    replan = hasPath_;
    onMesh_ = false;
    hasPath_ = false;
    status_ = NavPathStatus::PathComplete;
    remaining_ = 0.f;
    Halt();
  }
  if (!world || !world->mesh()) return nullptr;
  if (!onMesh_) {
    if (!Seat(transform().position())) return nullptr;
    if (replan) Replan(requested_);
  }
  return world->mesh();
}

bool NavMeshAgent::Seat(const Vec3& position) {
  const NavMesh* mesh = world_ ? world_->mesh() : nullptr;
  if (!mesh) return false;
  NavMesh::Native& n = mesh->native();
  const auto hit = n.Nearest(position, n.AgentExtents());
  if (!hit) return false;
  impl_->Reset(hit->ref, hit->point);
  impl_->earlier.valid = false;
  position_ = hit->point;
  onMesh_ = true;
  Halt();
  if (updatePosition_) transform().SetPosition(position_);
  return true;
}

void NavMeshAgent::RememberPath() {
  Impl::Earlier& e = impl_->earlier;
  e.valid = hasPath_;
  if (!hasPath_) return;
  const dtPathCorridor& corridor = impl_->corridor;
  e.requested = requested_;
  e.destination = destination_;
  e.end = ToVec(corridor.getTarget());
  e.status = status_;
  e.polys.assign(corridor.getPath(), corridor.getPath() + corridor.getPathCount());
}

bool NavMeshAgent::ReturnToEarlierPath(const Vec3& point) {
  Impl::Earlier& e = impl_->earlier;
  if (!e.valid || point != e.requested) return false;
  dtPathCorridor& corridor = impl_->corridor;
  // The earlier path leads on from any of its polygons: it is taken up from the one the agent is on.
  const auto from = std::find(e.polys.begin(), e.polys.end(), corridor.getFirstPoly());
  if (from == e.polys.end()) return false;
  Impl::Earlier back = std::move(e);
  RememberPath();
  impl_->Reset(corridor.getFirstPoly(), position_);
  corridor.setCorridor(Ptr(back.end), &*from, static_cast<int>(back.polys.end() - from));
  hasPath_ = true;
  status_ = back.status;
  requested_ = back.requested;
  destination_ = back.destination;
  Refresh();
  return true;
}

bool NavMeshAgent::Replan(const Vec3& point) {
  NavMesh::Native& n = world_->mesh()->native();
  dtPathCorridor& corridor = impl_->corridor;
  const auto plan = n.PlanPath(corridor.getFirstPoly(), position_, point);
  if (!plan || plan->status == NavPathStatus::PathInvalid) return false;
  // Planning again to the same place (after a warp or a new mesh) is no change of destination.
  if (!hasPath_ || point != requested_) RememberPath();
  impl_->Reset(corridor.getFirstPoly(), position_);
  impl_->SetCorridor(*plan);
  hasPath_ = true;
  status_ = plan->status;
  requested_ = point;
  destination_ = plan->target;
  Refresh();
  return true;
}

void NavMeshAgent::Refresh() {
  const auto& corners = impl_->FindCorners(world_->mesh()->native());
  remaining_ = 0.f;
  Vec3 from = position_;
  for (const Vec3& c : corners) {
    remaining_ += glm::length(c - from);
    from = c;
  }
}

bool NavMeshAgent::SetDestination(const Vec3& point) {
  if (!CurrentMesh()) return false;
  FollowExternalMove();
  // Game code sets the same destination every frame; the path to it has not changed.
  if (hasPath_ && point == requested_) return true;
  return ReturnToEarlierPath(point) || Replan(point);
}

Vec3 NavMeshAgent::destination() const { return hasPath_ ? destination_ : position_; }
bool NavMeshAgent::hasEarlierPath() const { return impl_->earlier.valid; }
Vec3 NavMeshAgent::earlierDestination() const { return impl_->earlier.requested; }

void NavMeshAgent::ResetPath() {
  impl_->earlier.valid = false;
  hasPath_ = false;
  status_ = NavPathStatus::PathComplete;
  remaining_ = 0.f;
  Halt();
  if (onMesh_) impl_->Reset(impl_->corridor.getFirstPoly(), position_);
}

bool NavMeshAgent::Warp(const Vec3& position) {
  CurrentMesh();
  if (!Seat(position)) return false;
  if (hasPath_ && !Replan(requested_)) ResetPath();
  return true;
}

void NavMeshAgent::SetStopped(bool stopped) {
  isStopped_ = stopped;
  if (stopped) Halt();
}

std::vector<Vec3> NavMeshAgent::pathCorners() const {
  if (!hasPath_ || !onMesh_ || !world_ || !world_->mesh() || world_->generation() != generation_) return {};
  std::vector<Vec3> out{position_};
  const auto& corners = impl_->FindCorners(world_->mesh()->native());
  out.insert(out.end(), corners.begin(), corners.end());
  return out;
}

void NavMeshAgent::OnEnable() { CurrentMesh(); }

void NavMeshAgent::OnDisable() {
  ResetPath();
  onMesh_ = false;
}

void NavMeshAgent::Update() {
  if (!CurrentMesh()) {
    Halt();
    return;
  }
  FollowExternalMove();
  const float dt = device().time().deltaTime;
  if (!hasPath_ || isStopped_ || dt <= 0.f) {
    Halt();
    return;
  }
  Move(dt);
  Turn(dt);
}

void NavMeshAgent::FollowExternalMove() {
  if (!updatePosition_) return;
  const Vec3 wanted = transform().position();
  if (glm::length(wanted - position_) <= 1e-4f) return;
  NavMesh::Native& n = world_->mesh()->native();
  dtPathCorridor& corridor = impl_->corridor;
  impl_->MovePosition(wanted, n);
  const Vec3 reached = ToVec(corridor.getPos());
  if (HorizontalDistance(reached, wanted) <= kTeleportTolerance) {
    position_ = reached;
    if (hasPath_) Refresh();
    return;
  }
  const bool hadPath = hasPath_;
  if (!Seat(wanted)) {
    // Moved off the surface: the agent stays at the nearest point it could follow to.
    position_ = reached;
    if (hasPath_) Refresh();
    return;
  }
  if (hadPath && !Replan(requested_)) ResetPath();
}

void NavMeshAgent::Move(float dt) {
  NavMesh::Native& n = world_->mesh()->native();
  dtPathCorridor& corridor = impl_->corridor;
  // Moving the corridor below leaves this list as it was found.
  const std::vector<Vec3>& corners = impl_->FindCorners(n);
  float remaining = 0.f;
  Vec3 from = position_;
  for (const Vec3& c : corners) {
    remaining += glm::length(c - from);
    from = c;
  }
  remaining_ = remaining;
  const float toStop = remaining - stoppingDistance_;
  if (corners.empty() || toStop <= kArriveEpsilon) {
    Halt();
    return;
  }

  float target = speed_;
  if (autoBraking_ && acceleration_ > 0.f) target = std::min(target, std::sqrt(2.f * acceleration_ * toStop));
  if (acceleration_ > 0.f && currentSpeed_ < target)
    currentSpeed_ = std::min(currentSpeed_ + acceleration_ * dt, target);
  else
    currentSpeed_ = target;

  // Walk the corners in order, so a step that passes a corner turns there instead of cutting it.
  const Vec3 start = position_;
  float step = std::min(currentSpeed_ * dt, toStop);
  std::size_t next = 0;
  while (step > 0.f && next < corners.size()) {
    const Vec3 corner = corners[next];
    const float length = glm::length(corner - position_);
    if (step >= length) {
      impl_->MovePosition(corner, n);
      step -= length;
      ++next;
    } else {
      const Vec3 partWay = position_ + (corner - position_) * (step / length);
      impl_->MovePosition(partWay, n);
      step = 0.f;
    }
    position_ = ToVec(corridor.getPos());
  }

  remaining_ = 0.f;
  if (next < corners.size()) {
    remaining_ = glm::length(corners[next] - position_);
    for (std::size_t i = next + 1; i < corners.size(); ++i) remaining_ += glm::length(corners[i] - corners[i - 1]);
  }
  impl_->KeepWalkedCorners(next);
  velocity_ = (position_ - start) / dt;
  if (remaining_ - stoppingDistance_ <= kArriveEpsilon) currentSpeed_ = 0.f;
  if (updatePosition_) transform().SetPosition(position_);
}

void NavMeshAgent::Turn(float dt) {
  if (!updateRotation_) return;
  const Vec3 heading(velocity_.x, 0.f, velocity_.z);
  if (glm::length(heading) < 1e-3f) return;
  const Quat target = LookRotation(heading);
  const Quat current = transform().rotation();
  const float angle = Angle(current, target);
  const float maxTurn = angularSpeed_ * dt;
  transform().SetRotation(angle <= maxTurn || angle < 1e-3f ? target : Slerp(current, target, maxTurn / angle));
}

void NavMeshAgent::Halt() {
  velocity_ = Vec3(0.f);
  currentSpeed_ = 0.f;
}

}  // namespace platform
