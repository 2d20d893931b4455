/*
 * Pulls a dead player's camera back from its target, lets it orbit that target, and fills the
 * panel about the killer. SetTarget, SpectPlayer and ChangeTarget choose whom to follow, and Start
 * launches the retreat. LateUpdate orbits only while there is a target and both canManipulate and
 * pulledBack are set. The panel functions share no state with the camera.
 */
#include "combat/kill_cam.h"

#include <algorithm>
#include <cmath>

#include "combat/advert_link.h"
#include "combat/health_readout.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/text_case.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

namespace {

// Wraps by one full turn at most before clamping: 365 becomes 5, but 725 becomes 365 and ends at
// max.
float ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, min, max);
}

std::vector<platform::GameObject*> LiveActors() {
  std::vector<platform::GameObject*> out;
  if (auto* gm = zt_GameManager::Instance())
    for (const SceneActors& a : gm->OthersActorsInScene)
      if (a.isAlive && a.Actor) out.push_back(a.Actor.get());
  return out;
}

}  // namespace

void zt_KillCam::SetTarget(const platform::net::Player& view, DamageCause cause, const std::string& killer, platform::GameObject* secureTarget) {
  // Applied before the follow setting is read, so the camera has something to look at even when
  // following killers is off. This alone does not enable orbiting.
  if (secureTarget) target = platform::Ref<platform::GameObject>(secureTarget);
  zt_GameData* data = zt_GameData::Instance();
  if (!data || !data->KillCamFollowEnemys) return;
  platform::GameObject* killerObject = nullptr;
  if (cause == DamageCause::Bot) {
    killerObject = device().scene().Find(killer);
  } else if (auto* gm = zt_GameManager::Instance()) {
    if (platform::Transform* t = gm->FindActor(view)) killerObject = &t->gameObject();
  }
  auto* bridge = platform::NetworkBridge::Find(device());
  const std::string local = bridge ? bridge->client().Nickname() : std::string();
  // A killer that is gone, or the player itself, leaves the camera on the body.
  if (killerObject && (cause == DamageCause::Bot || view.NickName() != local)) {
    target = platform::Ref<platform::GameObject>(killerObject);
    canManipulate = true;
  }
}

void zt_KillCam::SpectPlayer(platform::GameObject* player) {
  target = platform::Ref<platform::GameObject>(player);
  // A null player turns orbiting off, and LateUpdate then leaves the camera where it is.
  canManipulate = player != nullptr;
}

void zt_KillCam::ChangeTarget(bool next) {
  const auto actors = LiveActors();
  if (actors.empty()) return;
  const int count = static_cast<int>(actors.size());
  if (next)
    CurrentTarget = CurrentTarget + 1 >= count ? 0 : CurrentTarget + 1;
  else
    CurrentTarget = CurrentTarget - 1 < 0 ? count - 1 : CurrentTarget - 1;
  // The actor list is rebuilt on each call and may have shrunk since the index was stored.
  // Stepping back from 5 with three actors left gives 4, which becomes 2 here.
  CurrentTarget = std::clamp(CurrentTarget, 0, count - 1);
  SpectPlayer(actors[static_cast<std::size_t>(CurrentTarget)]);
}

void zt_KillCam::Start() {
  if (auto* adverts = platform::Bound<zt_IInterstitialAdverts>()) adverts->ShowInterstitial();
  transform().SetParent(nullptr);
  if (!target) {
    // There is nothing to retreat from, but without this flag a player chosen later could not be
    // orbited.
    pulledBack = true;
    return;
  }
  // Must come before PullBack, which takes its retreat direction from the camera's forward axis.
  transform().LookAt(target->transform().position());
  StartSequence(PullBack());
}

platform::Sequence zt_KillCam::PullBack() {
  const platform::Vec3 from = target ? target->transform().position() : transform().position();
  // Both ends are fixed before the loop, so a moving target changes where the camera looks but not
  // its path.
  const platform::Vec3 to = from - transform().forward() * kPullBackDistance;
  const double started = device().time().time;
  for (;;) {
    const float t = static_cast<float>(std::clamp((device().time().time - started) / kPullBackSeconds, 0.0, 1.0));
    transform().SetPosition(platform::Lerp(from, to, t));
    if (target) transform().LookAt(target->transform().position());
    if (t >= 1.0f) break;
    co_await platform::WaitFrame{};
  }
  pulledBack = true;
}

void zt_KillCam::LateUpdate() {
  if (!target || !canManipulate || !pulledBack) return;
  // Turning scales with distance: an input of 1 gives 24 degrees at distance 10 but 1.2 at 0.5.
  // Pitch does not scale.
  x += input.horizontal * xSpeed * distance * 0.02f;
  y -= input.vertical * ySpeed * 0.02f;
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  const platform::Quat rotation = platform::Euler(y, x, 0.0f);
  distance = std::clamp(distance - input.scroll * 5.0f, distanceMin, distanceMax);
  transform().SetRotation(rotation);
  transform().SetPosition(target->transform().position() + platform::Vec3(0.0f, 1.0f, 0.0f) + rotation * platform::Vec3(0.0f, 0.0f, -distance));
}

namespace zt_KillCamUI {

void Show(const std::string& killer, int gunID) {
  auto* ui = zt_UIReferences::Instance();
  zt_GameData* data = zt_GameData::Instance();
  if (!ui) return;
  auto& panel = ui->killCam;
  panel.shown = true;
  if (data && !data->AllWeapons.empty()) {
    const zt_GunInfo& gun = data->GetWeapon(gunID);
    panel.gunImage = gun.GunIcon;
    panel.gunName = zt_ToUpper(gun.Name);
  }
  std::string name = killer;
  // Searches from the start after each removal, so repeated markers go too. The actor lookup below
  // needs the cleaned name.
  for (std::size_t at = name.find("(die)"); at != std::string::npos; at = name.find("(die)")) name.erase(at, 5);
  panel.killerName = name;
  panel.spectatingText = platform::Format("<size=8>{0}:</size>\n{1}", zt_ToUpper(zt_GameTexts::Spectating), name);
  // Cleared first so that a killer who cannot be found does not show the previous one's health.
  panel.healthText.clear();
  auto* gm = zt_GameManager::Instance();
  const SceneActors* actor = gm ? gm->FindActor(name) : nullptr;
  if (actor && actor->Actor)
    if (auto* health = actor->Actor->GetComponent<zt_HealthReadout>())
      panel.healthText = platform::Format("HEALTH: {0}", static_cast<int>(std::floor(health->CurrentHealth())));
}

void Hide() {
  if (auto* ui = zt_UIReferences::Instance()) ui->killCam.shown = false;
}

}  // namespace zt_KillCamUI
