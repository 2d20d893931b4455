#include "movement/ladder.h"

#include <algorithm>
#include <string>

#include "platform/core/device.h"
#include "platform/core/scene.h"

namespace {

// Ladder-local layout (x along the rungs, y up from the foot, z toward the wall). A standing
// character's capsule is 2 high; the points keep it clear of both triggers so that being carried
// to a point never counts as entering one, and the triggers stay apart on the shortest ladders.
constexpr float kCapsuleHalf = 1.f;
constexpr float kStandLift = 1.1f;          // a capsule's middle above the surface it stands on
constexpr float kInFront = -0.1f;           // a capsule's middle in front of the rungs
constexpr float kBottomTriggerTop = 0.5f;   // above the foot
constexpr float kTopTriggerBelow = 1.2f;    // the top trigger starts this far below the top
constexpr float kTopTriggerAbove = 0.5f;
constexpr float kOntoTheTop = 1.2f;         // the top point lies this far past the rungs
constexpr float kWidth = 1.f;

platform::GameObject& Child(platform::GameObject& parent, const std::string& name, const platform::Vec3& local) {
  platform::GameObject& o = parent.scene().CreateObject(name, &parent.transform());
  o.transform().SetLocalPosition(local);
  return o;
}

platform::BoxCollider& Trigger(platform::GameObject& parent, const std::string& name, float bottom, float top, float nearZ, float farZ) {
  platform::GameObject& o = Child(parent, name, {0.f, (bottom + top) * 0.5f, (nearZ + farZ) * 0.5f});
  auto& box = o.AddComponent<platform::BoxCollider>();
  box.SetSize({kWidth, top - bottom, farZ - nearZ});
  box.SetIsTrigger(true);
  return box;
}

}  // namespace

float zt_Ladder::Now() const { return static_cast<float>(gameObject().device().time().time); }

bool zt_Ladder::CanUse() const { return Now() - LastTime > kReuseSeconds; }

void zt_Ladder::SetToTop() {
  LastTime = Now();
  CurrentPoint = 2;
  HasPending = true;
}

void zt_Ladder::ToBottom() {
  CurrentPoint = 0;
  HasPending = true;
}

void zt_Ladder::ToMiddle() {
  CurrentPoint = 1;
  HasPending = true;
}

void zt_Ladder::JumpOut() { LastTime = Now(); }

platform::Vec3 zt_Ladder::GetCurrent() const {
  const int i = std::clamp(CurrentPoint, 0, 2);
  if (const auto& p = Points[static_cast<std::size_t>(i)]) return p->transform().position();
  return transform().position();
}

platform::Vec3 zt_Ladder::AwayDirection() const {
  platform::Vec3 away = -transform().forward();
  away.y = 0.f;
  return platform::Normalized(away);
}

void zt_Ladder::Awake() {
  if (TopCollider) TopCollider->gameObject().SetName(kTopTriggerName);
  if (BottomCollider) BottomCollider->gameObject().SetName(kBottomTriggerName);
}

zt_Ladder& zt_Ladder::Equip(platform::GameObject& ladder, const MapLadder& record) {
  const float h = record.Height;
  // Below the top trigger there must be room for a whole capsule above the bottom one.
  const float topTriggerBottom = std::max(h - kTopTriggerBelow, kBottomTriggerTop + 2.f * kCapsuleHalf + 0.2f);
  const float middle = std::max(topTriggerBottom - kCapsuleHalf - 0.3f, kBottomTriggerTop + kCapsuleHalf + 0.1f);

  auto& l = ladder.AddComponent<zt_Ladder>();
  l.Points[0] = platform::Ref<platform::GameObject>(Child(ladder, "Bottom", {0.f, kStandLift, kInFront}));
  l.Points[1] = platform::Ref<platform::GameObject>(Child(ladder, "Middle", {0.f, middle, kInFront}));
  l.Points[2] = platform::Ref<platform::GameObject>(Child(ladder, "Top", {0.f, std::max(h, topTriggerBottom) + kStandLift, kOntoTheTop}));
  l.BottomCollider = platform::Ref<platform::Collider>(Trigger(ladder, kBottomTriggerName, -0.2f, kBottomTriggerTop, -1.f, 0.3f));
  l.TopCollider = platform::Ref<platform::Collider>(Trigger(ladder, kTopTriggerName, topTriggerBottom, std::max(h, topTriggerBottom) + kTopTriggerAbove, -0.8f, 0.6f));
  return l;
}
