/*
 * Counts points up to and including Radius as smoke once Start has run; a Duration of zero or less
 * schedules no removal.
 */
#include "combat/smoke_area.h"

#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"

bool zt_SmokeArea::Contains(const platform::Vec3& point) const {
  return active_ && glm::length(point - transform().position()) <= Radius;
}

void zt_SmokeArea::Start() {
  active_ = true;
  if (Duration > 0.0f) device().scene().Destroy(gameObject(), Duration);
}
