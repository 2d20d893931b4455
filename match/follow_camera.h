#pragma once
// The view of a player who watches the match instead of playing: it follows one living actor
// (another player, or a bot) from behind and above, and moves on to the next or the previous one on
// a key or the spectator panel's buttons. The room menu enables it exactly while spectating; when
// the followed actor dies or leaves, the view moves on to the next one by itself.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/key_code.h"
#include "runtime/managed_behaviour.h"

class zt_SpectatorCamera : public zt_ManagedBehaviour, public zt_ManagedLateUpdate {
 public:
  // Where the view sits relative to the followed actor: behind it and above its feet.
  static constexpr float kFollowDistance = 3.5f;
  static constexpr float kFollowHeight = 2.0f;
  static constexpr float kLookHeight = 1.5f;

  platform::KeyCode NextTargetKey = platform::KeyCode::RightArrow;
  platform::KeyCode PreviousTargetKey = platform::KeyCode::LeftArrow;
  bool FollowBots = true;

  // The followed actor's object name (a nickname or a bot's name); empty when nobody can be
  // followed, and then the view stays where it is.
  std::string Target;
  bool hasTarget() const { return !Target.empty(); }

  // The actors that can be followed now, in the match controller's registry order.
  std::vector<std::string> Candidates() const;
  // The spectator panel's buttons (and the keys above); they wrap around.
  void NextTarget();
  void PreviousTarget();

  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;

 private:
  void Step(int direction);
  void Follow();
  void ShowTarget();
};
