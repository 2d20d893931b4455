/*
 * Keeps a spectator's view behind one actor, remembered by name rather than by pointer. The
 * candidate list is rebuilt from the game manager's registry whenever it is needed, so a name that
 * has dropped out shows that its actor can no longer be followed. Key presses, enabling and a lost
 * target all go through one stepping routine, which also refreshes the panel text. The view is
 * then placed from the actor looked up afresh by that name.
 */
#include "match/follow_camera.h"

#include <algorithm>

#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/text_case.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/text/format_text.h"

std::vector<std::string> zt_SpectatorCamera::Candidates() const {
  std::vector<std::string> names;
  const zt_GameManager* gm = zt_GameManager::Instance();
  if (!gm) return names;
  for (const SceneActors& actor : gm->OthersActorsInScene)
    if (actor.isAlive && actor.Actor && actor.Actor->activeInHierarchy() && (actor.isRealPlayer || FollowBots)) names.push_back(actor.Name);
  return names;
}

void zt_SpectatorCamera::Step(int direction) {
  const std::vector<std::string> names = Candidates();
  if (names.empty()) {
    Target.clear();
    ShowTarget();
    return;
  }
  // Signed, because the index below can be -1 and must not turn into a huge unsigned value.
  const auto n = static_cast<int>(names.size());
  const auto it = std::find(names.begin(), names.end(), Target);
  // From nobody (or from an actor no longer followable) a step forward takes the first one.
  int index = it == names.end() ? (direction > 0 ? -1 : 0) : static_cast<int>(it - names.begin());
  // Adding n before the second remainder keeps a step back in range: with three names, 0 - 1 gives
  // -1, then 2, the last one.
  index = ((index + direction) % n + n) % n;
  Target = names[static_cast<std::size_t>(index)];
  ShowTarget();
}

void zt_SpectatorCamera::NextTarget() { Step(1); }
void zt_SpectatorCamera::PreviousTarget() { Step(-1); }

void zt_SpectatorCamera::ShowTarget() {
  auto* ui = zt_UIReferences::Instance();
  if (!ui) return;
  ui->spectatorTargetText = Target.empty() ? std::string() : platform::Format("<size=8>{0}:</size>\n{1}", zt_ToUpper(zt_GameTexts::Spectating), Target);
}

void zt_SpectatorCamera::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  // With no target set, the step below starts at the first candidate.
  Target.clear();
  NextTarget();
  Follow();
}

void zt_SpectatorCamera::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  Target.clear();
  ShowTarget();
}

void zt_SpectatorCamera::OnLateUpdate() {
  const platform::Input& input = platform::Input::Of(device());
  if (input.GetKeyDown(NextTargetKey)) {
    NextTarget();
  } else if (input.GetKeyDown(PreviousTargetKey)) {
    PreviousTarget();
  } else {
    const std::vector<std::string> names = Candidates();
    // The followed actor died or left: the next one in the list takes its place.
    if (std::find(names.begin(), names.end(), Target) == names.end()) NextTarget();
  }
  Follow();
}

void zt_SpectatorCamera::Follow() {
  const zt_GameManager* gm = zt_GameManager::Instance();
  const SceneActors* actor = gm && hasTarget() ? gm->FindActor(Target) : nullptr;
  const platform::Transform* followed = actor ? actor->transform() : nullptr;
  // Without an actor to look at, the view keeps its last position.
  if (!followed) return;
  platform::Vec3 back = followed->forward();
  back.y = 0.0f;
  // An actor facing straight up or down leaves almost no horizontal direction, and normalizing a
  // zero vector would give NaN, so a fixed axis stands in.
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : platform::Vec3(0.0f, 0.0f, 1.0f);
  const platform::Vec3 feet = followed->position();
  transform().SetPosition(feet - back * kFollowDistance + platform::Vec3(0.0f, kFollowHeight, 0.0f));
  transform().LookAt(feet + platform::Vec3(0.0f, kLookHeight, 0.0f));
}
