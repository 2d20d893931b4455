/*
 * Keeps the scene's cover points in one list and picks the point that suits a bot. Points enrol
 * when they awake and leave when destroyed, through the back reference that registration gave
 * them. Both searches pass over entries whose point is gone.
 */
#include "bots/ai_cover_point.h"

#include <algorithm>
#include <limits>

#include "platform/core/device.h"
#include "platform/core/random.h"

namespace {
struct CoverRegistryState {
  platform::Ref<zt_AICovertPointManager> instance;
};
}  // namespace

void zt_AICoverPoint::Awake() {
  if (zt_AICovertPointManager* manager = zt_AICovertPointManager::Instance()) manager->Register(*this);
}

void zt_AICoverPoint::OnDestroy() {
  if (CoverManager) CoverManager->Unregister(*this);
}

zt_AICovertPointManager* zt_AICovertPointManager::Instance() {
  platform::Device& device = platform::Device::Current();
  auto& state = device.State<CoverRegistryState>();
  // A registry already marked for destruction counts as missing, so the next call searches the
  // scene again instead of handing out one that is about to go.
  if (!state.instance || state.instance->isDestroyPending())
    state.instance = platform::Ref<zt_AICovertPointManager>(device.scene().FindObjectOfType<zt_AICovertPointManager>(true));
  return state.instance.get();
}

void zt_AICovertPointManager::Register(zt_AICoverPoint& point) {
  if (std::any_of(AllCovers.begin(), AllCovers.end(), [&](const auto& c) { return c.get() == &point; })) return;
  AllCovers.emplace_back(&point);
  // Set only once the point is listed; without it the point's OnDestroy would skip Unregister.
  point.CoverManager = platform::Ref<zt_AICovertPointManager>(this);
}

void zt_AICovertPointManager::Unregister(const zt_AICoverPoint& point) {
  std::erase_if(AllCovers, [&](const auto& c) { return !c || c.get() == &point; });
}

zt_AICoverPoint* zt_AICovertPointManager::GetCloseCover(const platform::Vec3& position, const zt_AICoverPoint* except, bool unlimited) const {
  zt_AICoverPoint* best = nullptr;
  float bestDistance = unlimited ? std::numeric_limits<float>::infinity() : MaxDistance;
  for (const auto& ref : AllCovers) {
    zt_AICoverPoint* point = ref.get();
    if (!point || point == except) continue;
    const float d = platform::Distance(point->transform().position(), position);
    // The strict comparison keeps the first of equals: distances 8, 5 and 5 give the second point.
    // A limited search starts at MaxDistance, so a point exactly that far away is not returned.
    if (d < bestDistance || (unlimited && !best)) {
      best = point;
      bestDistance = d;
    }
  }
  return best;
}

zt_AICoverPoint* zt_AICovertPointManager::GetCoverOnRadius(const platform::Vec3& position, float radius, platform::Random& random) const {
  std::vector<zt_AICoverPoint*> near;
  for (const auto& ref : AllCovers)
    if (zt_AICoverPoint* point = ref.get(); point && platform::Distance(point->transform().position(), position) <= radius) near.push_back(point);
  if (near.empty()) return nullptr;
  return near[static_cast<std::size_t>(random.Range(0, static_cast<int>(near.size())))];
}

void zt_AICovertPointManager::OnDestroy() {
  // Points may outlive the registry; clearing their back reference keeps their own OnDestroy from
  // calling into it.
  for (auto& ref : AllCovers)
    if (ref) ref->CoverManager = nullptr;
  AllCovers.clear();
}
