#pragma once
// The cloud a smoke grenade leaves: it only blocks the view, so it is state for presentation and
// for whoever asks whether a point lies in smoke; it clears itself after its duration.
#include "platform/core/component.h"
#include "platform/core/math.h"

class zt_SmokeArea : public platform::Component {
 public:
  float Radius = 5.0f;
  float Duration = 15.0f;
  bool isNetwork = false;

  bool active() const { return active_; }
  bool Contains(const platform::Vec3& point) const;

  void Start() override;

 private:
  bool active_ = false;
};
