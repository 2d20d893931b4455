#pragma once
// The camera a dead local player watches through: it pulls back from the body and then orbits the
// killer, and its panel names the killer with health and weapon.
#include <string>

#include "combat/damage_cause.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/core/sequence.h"
#include "platform/net/room_view.h"

class zt_KillCam : public platform::Component {
 public:
  // The orbit's input, set each frame by whoever reads the player's touches or keys.
  struct OrbitInput {
    float horizontal = 0.0f;
    float vertical = 0.0f;
    float scroll = 0.0f;
  };

  static constexpr double kPullBackSeconds = 1.0;
  static constexpr float kPullBackDistance = 3.0f;

  platform::Ref<platform::GameObject> target;
  float distance = 10.0f;
  float distanceMax = 15.0f;
  float distanceMin = 0.5f;
  float xSpeed = 120.0f;
  float ySpeed = 120.0f;
  float yMaxLimit = 80.0f;
  float yMinLimit = -20.0f;
  float x = 0.0f;
  float y = 0.0f;
  int CurrentTarget = 0;
  bool canManipulate = false;
  bool pulledBack = false;
  OrbitInput input;

  // view: the player whose client reported the killing damage; killer: the killer's object name.
  void SetTarget(const platform::net::Player& view, DamageCause cause, const std::string& killer, platform::GameObject* secureTarget);
  void SpectPlayer(platform::GameObject* player);
  // Steps through the other live actors of the match (wrapping both ways) and follows that one.
  void ChangeTarget(bool next);

  void Start() override;
  void LateUpdate() override;

 private:
  platform::Sequence PullBack();
};

namespace zt_KillCamUI {
// The kill-camera panel: the killer's name, its health as the registry knows it, and the weapon.
void Show(const std::string& killer, int gunID);
void Hide();
}  // namespace zt_KillCamUI
