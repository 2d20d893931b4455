#pragma once
// Designer-placed places where a bot takes cover, and the scene's registry of them.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object_ref.h"

class zt_AICovertPointManager;
namespace platform {
class Random;
}

class zt_AICoverPoint : public platform::Component {
 public:
  bool Crouch = false;  // a bot that has reached this point crouches
  platform::Ref<zt_AICovertPointManager> CoverManager;
  int TryTimes = 0;

  void Awake() override;
  void OnDestroy() override;
};

class zt_AICovertPointManager : public platform::Component {
 public:
  float MaxDistance = 50.0f;
  bool ShowGizmos = true;
  // The scene's points in the order they were created.
  std::vector<platform::Ref<zt_AICoverPoint>> AllCovers;

  // The scene's registry (looked up and cached per device), or null.
  static zt_AICovertPointManager* Instance();

  void Register(zt_AICoverPoint& point);
  void Unregister(const zt_AICoverPoint& point);

  // The nearest point to `position` within MaxDistance (any distance when `unlimited`), skipping
  // `except`; the first of equally near ones.
  zt_AICoverPoint* GetCloseCover(const platform::Vec3& position, const zt_AICoverPoint* except = nullptr, bool unlimited = false) const;
  // A point drawn uniformly among those within `radius` of `position`; null when none is.
  zt_AICoverPoint* GetCoverOnRadius(const platform::Vec3& position, float radius, platform::Random& random) const;

  void OnDestroy() override;
};
