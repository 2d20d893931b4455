#include "tools/match_runner/autopilot_rounds.h"

#include <algorithm>
#include <cmath>

#include "match/demolition.h"
#include "match/game_manager.h"
#include "platform/input/input.h"
#include "platform/nav/navigation_world.h"
#include "platform/replication/network_bridge.h"

namespace runner {
namespace {

float YawOf(const platform::Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

// The head carries the look's pitch; without one the character's body looks straight ahead.
platform::Transform& Head(platform::Transform& body) {
  for (platform::Transform* child : body.children())
    if (child->gameObject().name() == "CameraRoot") return *child;
  return body;
}

float Horizontal(const platform::Vec3& a, const platform::Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

void RoundObjective::Hold(bool down) {
  if (down == keyDown_) return;
  platform::Input& input = platform::Input::Of(device_);
  if (down)
    input.PressKey(platform::KeyCode::F);
  else
    input.ReleaseKey(platform::KeyCode::F);
  keyDown_ = down;
}

void RoundObjective::LetGo() { Hold(false); }

RoundSteer RoundObjective::Toward(const platform::Vec3& point, float stopWithin) {
  RoundSteer s;
  zt_GameManager* gm = zt_GameManager::Instance();
  platform::Transform& me = gm->LocalPlayer->transform();
  s.active = true;
  platform::Vec3 toward = point - me.position();
  if (Horizontal(point, me.position()) <= stopWithin) {
    s.holdStill = true;
  } else {
    auto path = platform::NavigationWorld::Of(device_).CalculatePath(me.position(), point);
    if (path.corners.size() >= 2) toward = path.corners[1] - me.position();
  }
  toward.y = 0.f;
  s.moveDirection = platform::Normalized(toward);
  if (glm::length(toward) > 1e-3f) s.yawError = platform::DeltaAngle(YawOf(me.forward()), YawOf(toward));
  return s;
}

RoundSteer RoundObjective::Next(bool enemyInSight) {
  if (mode_ != GameMode::DM) return {};
  zt_Demolition* dm = zt_Demolition::Instance();
  zt_DemolitionBombManager* manager = zt_DemolitionBombManager::Instance();
  zt_GameManager* gm = zt_GameManager::Instance();
  auto& client = platform::NetworkBridge::Current().client();
  const int me = client.LocalActorNumber();
  if (!dm || !manager || !manager->Bomb || !gm || !gm->LocalPlayer || !zt_GameManager::statics().isLocalAlive || !dm->RoundOpen() ||
      dm->AliveTeam(me) == Team::None) {
    Hold(false);
    return {};
  }
  const zt_DemolitionBomb& bomb = *manager->Bomb;
  const platform::Vec3 bombAt = bomb.transform().position();
  const auto zones = device_.scene().FindObjectsOfType<zt_DemolitionBombZone>();
  if (zones.empty()) return {};
  // A defender keeps to one site; the attackers all go for the site of their carrier.
  const platform::Vec3 site = zones[static_cast<std::size_t>(index_) % zones.size()]->transform().position();
  auto siteOf = [&](int actor) { return zones[static_cast<std::size_t>(std::max(actor, 0)) % zones.size()]->transform().position(); };

  if (dm->AliveTeam(me) == dm->terroristsTeam) {
    if (manager->isLocalPlayerTheCarrier() && bomb.bombStatus == BombStatus::Carried) {
      // In the site: stand and hold the key until the plant is done (any release would cancel it).
      if (manager->canLocalPlant() || manager->planting) {
        Hold(true);
        RoundSteer s = Toward(siteOf(me), 1e9f);
        s.yawError = 0.f;
        return s;
      }
      Hold(false);
      return Toward(siteOf(me), 0.5f);
    }
    Hold(false);
    if (enemyInSight) return {};
    if (bomb.bombStatus == BombStatus::Initial || bomb.bombStatus == BombStatus::Droped) return Toward(bombAt, 0.0f);
    // Escort the carrier to its site, then keep near the ticking bomb.
    if (bomb.bombStatus == BombStatus::Carried) return Toward(siteOf(manager->carrierActorNumber), 3.0f);
    if (bomb.bombStatus == BombStatus::Actived) return Toward(bombAt, 4.0f);
    return {};
  }

  // A defender.
  if (bomb.bombStatus != BombStatus::Actived) {
    Hold(false);
    if (enemyInSight) return {};
    RoundSteer s = Toward(site, 2.5f);
    // On guard: face the way the attackers come, from where the bomb starts.
    const platform::Vec3 approach = bomb.InitialPosition - gm->LocalPlayer->transform().position();
    if (s.holdStill && glm::length(approach) > 1.f)
      s.yawError = platform::DeltaAngle(YawOf(gm->LocalPlayer->transform().forward()), YawOf(approach));
    return s;
  }
  platform::Transform& body = gm->LocalPlayer->transform();
  const float away = Horizontal(bombAt, body.position());
  if (away > 0.7f && !manager->defusing) {
    Hold(false);
    return Toward(bombAt, 0.0f);
  }
  // Close enough: stand, look down at the bomb, and hold the key while it is in sight.
  RoundSteer s = Toward(bombAt, 1e9f);
  platform::Transform& head = Head(body);
  const platform::Vec3 toBomb = bombAt + platform::Vec3(0.f, 0.15f, 0.f) - head.position();
  const float wanted = glm::degrees(std::atan2(-toBomb.y, std::hypot(toBomb.x, toBomb.z)));
  const platform::Vec3 f = head.forward();
  const float current = glm::degrees(std::atan2(-f.y, std::hypot(f.x, f.z)));
  const float error = wanted - current;
  // Which way the finger pitches is learnt: a correction that made the error larger is turned round.
  if (pitchTrials_ < 20 && std::abs(lastPitchError_) > 3.f && std::abs(error) > std::abs(lastPitchError_) + 0.5f) {
    pitchSign_ = -pitchSign_;
    ++pitchTrials_;
  }
  lastPitchError_ = error;
  s.pitchError = error * pitchSign_;
  if (away > 0.05f) s.yawError = platform::DeltaAngle(YawOf(body.forward()), YawOf(bombAt - body.position()));
  Hold(dm->bombInSight || manager->defusing);
  return s;
}

}  // namespace runner
