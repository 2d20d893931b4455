#include "tools/match_runner/autopilot.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "bots/ai_manager.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/ui_references.h"
#include "movement/touch_layout.h"
#include "platform/input/input.h"
#include "platform/nav/navigation_world.h"
#include "platform/physics/physics_world.h"
#include "platform/replication/network_bridge.h"
#include "tools/match_runner/autopilot_objectives.h"

namespace runner {
namespace {

constexpr int kStickFinger = 1;
constexpr int kLookFinger = 2;
constexpr int kFireFinger = 3;
constexpr float kFireRange = 45.f;
constexpr float kFireCone = 6.f;  // degrees off the target that still fire

float YawOf(const platform::Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

}  // namespace

bool Autopilot::InMap() {
  auto* bridge = platform::NetworkBridge::Find(device_);
  return bridge && bridge->client().InRoom() && !bridge->client().IsQueuePaused() &&
         device_.Run([] { return zt_GameManager::Instance() != nullptr; });
}

void Autopilot::ChooseTeam() {
  zt_RoomMenu* menu = zt_RoomMenu::Instance();
  if (!menu) return;
  auto& client = platform::NetworkBridge::Current().client();
  bool roomPicks = false;
  client.CurrentRoom().CustomProperties().Get(PropertiesKeys::TeamSelectionKey).TryGetBool(roomPicks);
  // The automatic-team screen hides the team buttons: a player cannot press them, and a press would
  // be undone by the room's own pick a moment later.
  const zt_UIReferences* ui = zt_UIReferences::Instance();
  if (roomPicks || !menu->showMenu || (ui && ui->autoTeamLook)) {
    // A room that picks the teams itself: play once it has given one, press no team button.
    teamChosen_ = zt_Extensions::GetPlayerTeam(client.LocalPlayer()) != Team::None;
    return;
  }
  // The team buttons: everyone in free for all, otherwise alternating sides by arrival.
  menu->JoinTeam(mode_ == GameMode::FFA ? 0 : 1 + index_ % 2);
  teamChosen_ = true;
}

Autopilot::Aim Autopilot::Look() {
  Aim aim;
  zt_GameManager* gm = zt_GameManager::Instance();
  if (!gm || !gm->LocalActor.Actor || !zt_GameManager::statics().isLocalAlive) return aim;
  platform::Transform& me = gm->LocalActor.Actor->transform();
  auto& client = platform::NetworkBridge::Current().client();
  const Team myTeam = zt_Extensions::GetPlayerTeam(client.LocalPlayer());
  zt_AIMananger* bots = zt_AIMananger::Instance();
  // The room's player list is copied out once per look, not once per actor.
  std::optional<std::vector<platform::net::Player>> players;
  auto teamOf = [&](const SceneActors& a) {
    if (a.isRealPlayer) {
      if (!players) players = client.PlayerList();
      for (const auto& p : *players)
        if (p.NickName() == a.Name) return zt_Extensions::GetPlayerTeam(p);
      return Team::None;
    }
    if (bots)
      for (const BotsStats& b : bots->BotsStatistics)
        if (b.Name == a.Name) return b.Team;
    return Team::None;
  };
  const platform::Vec3 eye = me.position() + platform::Vec3(0, 0.6f, 0);
  const SceneActors* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const SceneActors& a : gm->OthersActorsInScene) {
    if (!a.Actor || !a.isAlive || a.Actor.get() == gm->LocalActor.Actor.get()) continue;
    // The team is looked up only for one nearer than the nearest enemy so far.
    const float d = platform::Distance(a.Actor->transform().position(), me.position());
    if (!(d < bestDistance) || (mode_ != GameMode::FFA && teamOf(a) == myTeam)) continue;
    bestDistance = d;
    best = &a;
  }
  // The mode's objective sets the way first; without one, a kit when hurt or a weapon lying close
  // is worth the walk while no enemy is in sight.
  const ObjectiveGoal goal = ObjectiveGoalFor(mode_, index_);
  auto steerTo = [&](const platform::Vec3& place) {
    aim = Aim{};
    aim.hasTarget = true;
    aim.distance = platform::Distance(place, me.position());
    platform::Vec3 toward = place - me.position();
    auto path = platform::NavigationWorld::Of(platform::Device::Current()).CalculatePath(me.position(), place);
    if (path.corners.size() >= 2) toward = path.corners[1] - me.position();
    toward.y = 0.f;
    aim.moveDirection = platform::Normalized(toward);
    aim.yawError = platform::DeltaAngle(YawOf(me.forward()), YawOf(toward));
  };
  // Looked for only when it may set the way: with no objective and no enemy in sight.
  auto pickUp = [&] { return goal.has ? std::nullopt : PickUpGoal(me.root().gameObject()); };
  if (!best) {
    if (goal.has) return Toward(goal, aim);
    if (const auto place = pickUp()) steerTo(*place);
    return aim;
  }
  const platform::Vec3 target = best->Actor->transform().position();
  aim.hasTarget = true;
  aim.distance = bestDistance;
  // In sight when nothing but the two characters themselves stands between the eyes and the
  // target's chest.
  const platform::Vec3 chest = target + platform::Vec3(0, 0.4f, 0);
  const platform::Vec3 line = chest - eye;
  aim.inSight = true;
  for (const auto& hit : platform::Physics::RaycastAll(eye, platform::Normalized(line), glm::length(line), platform::kAllLayers,
                                                      platform::QueryTriggerInteraction::Ignore)) {
    const platform::GameObject& root = hit.root().gameObject();
    if (&root != &me.root().gameObject() && &root != &best->Actor->transform().root().gameObject()) {
      aim.inSight = false;
      break;
    }
  }
  platform::Vec3 toward = target - me.position();
  if (!aim.inSight) {
    // Out of sight, the objective or a pick-up sets the way and the face: no path to the enemy.
    if (goal.has) return Toward(goal, aim);
    if (const auto place = pickUp()) {
      steerTo(*place);
      return aim;
    }
    auto path = platform::NavigationWorld::Of(platform::Device::Current()).CalculatePath(me.position(), target);
    if (path.corners.size() >= 2) toward = path.corners[1] - me.position();
  }
  toward.y = 0.f;
  aim.moveDirection = platform::Normalized(toward);
  platform::Vec3 face = target - me.position();
  face.y = 0.f;
  aim.yawError = platform::DeltaAngle(YawOf(me.forward()), YawOf(aim.inSight ? face : toward));
  if (goal.has) return Toward(goal, aim);
  return aim;
}

Autopilot::Aim Autopilot::Toward(const ObjectiveGoal& goal, Aim aim) {
  // The objective sets the way; an enemy in range still draws the eyes and the fire.
  platform::Transform& me = zt_GameManager::Instance()->LocalActor.Actor->transform();
  platform::Vec3 toward = goal.position - me.position();
  toward.y = 0.f;
  aim.objective = true;
  aim.arrived = glm::length(toward) <= goal.arrive;
  auto path = platform::NavigationWorld::Of(platform::Device::Current()).CalculatePath(me.position(), goal.position);
  if (path.corners.size() >= 2) {
    toward = path.corners[1] - me.position();
    toward.y = 0.f;
  }
  aim.moveDirection = platform::Normalized(toward);
  const bool engaging = aim.hasTarget && aim.inSight && aim.distance < kFireRange;
  if (!engaging) {
    aim.inSight = false;
    aim.yawError = platform::DeltaAngle(YawOf(me.forward()), YawOf(toward));
  }
  aim.hasTarget = true;
  return aim;
}

void Autopilot::Release() {
  platform::Input& input = platform::Input::Of(device_);
  if (stickDown_) input.EndTouch(kStickFinger);
  if (lookDown_) input.EndTouch(kLookFinger);
  if (fireDown_) input.EndTouch(kFireFinger);
  stickDown_ = lookDown_ = fireDown_ = false;
}

void Autopilot::Drive(const Aim& aim) {
  platform::Input& input = platform::Input::Of(device_);
  const zt_TouchLayout& layout = zt_TouchLayout::Of(device_);
  if (!aim.hasTarget || layout.screenWidth == 0) {
    Release();
    return;
  }
  zt_GameManager* gm = zt_GameManager::Instance();
  platform::Transform& me = gm->LocalActor.Actor->transform();

  // The stick: push toward the path, in the character's own frame; walk, so the gun can fire.
  const platform::Vec3 local = me.InverseTransformDirection(aim.moveDirection);
  const bool close = aim.objective ? aim.arrived : (aim.inSight && aim.distance < 12.f) || aim.holdStill;
  // On the way to an objective with nobody in sight it runs (the stick pushed fully).
  const float reach = aim.objective && !aim.inSight ? 1.0f : 0.75f;
  const platform::Vec2 push = close ? platform::Vec2(0.f) : platform::Vec2(local.x, local.z) * reach;
  if (!stickDown_) {
    input.BeginTouch(kStickFinger, layout.Center(zt_TouchControlId::Stick));
    stickDown_ = true;
  } else {
    input.MoveTouch(kStickFinger, layout.StickPoint(push));
  }

  // The look finger: learn how far a pixel turns the view, then move by the error.
  const float yaw = YawOf(me.forward());
  if (std::abs(lastPixels_) > 2.f) {
    const float turned = platform::DeltaAngle(lastYaw_, yaw) / lastPixels_;
    if (turned > 1e-4f) degreesPerPixel_ = 0.7f * degreesPerPixel_ + 0.3f * turned;
  }
  lastYaw_ = yaw;
  float pixels = std::clamp(aim.yawError / degreesPerPixel_ * 0.5f, -80.f, 80.f);
  const float pitchPixels = std::clamp(aim.pitchError / degreesPerPixel_ * 0.5f, -40.f, 40.f);
  if (!lookDown_ || std::abs(lookFinger_.x - layout.LookPoint().x) > 250.f || std::abs(lookFinger_.y - layout.LookPoint().y) > 150.f) {
    if (lookDown_) input.EndTouch(kLookFinger);
    lookFinger_ = layout.LookPoint();
    input.BeginTouch(kLookFinger, lookFinger_);
    lookDown_ = true;
    pixels = 0.f;
  } else {
    lookFinger_.x += pixels;
    lookFinger_.y += pitchPixels;
    input.MoveTouch(kLookFinger, lookFinger_);
  }
  lastPixels_ = pixels;

  // The fire button: held while the enemy is in sight, in range and in front.
  const bool fire = aim.inSight && aim.distance < kFireRange && std::abs(aim.yawError) < kFireCone;
  if (fire && !fireDown_) input.BeginTouch(kFireFinger, layout.Center(zt_TouchControlId::Fire));
  if (!fire && fireDown_) input.EndTouch(kFireFinger);
  fireDown_ = fire;
}

void Autopilot::Act() {
  if (!InMap()) return;
  device_.Run([&] {
    if (!teamChosen_) {
      ChooseTeam();
      return;
    }
    Aim aim = Look();
    // The round modes' objectives (the bomb, the sites) come before hunting, unless they say not.
    const RoundSteer steer = rounds_.Next(aim.hasTarget && aim.inSight);
    if (steer.active) {
      aim.hasTarget = true;
      aim.inSight = false;
      aim.moveDirection = steer.moveDirection;
      aim.yawError = steer.yawError;
      aim.pitchError = steer.pitchError;
      aim.holdStill = steer.holdStill;
    }
    Drive(aim);
    zt_GameManager* gm = zt_GameManager::Instance();
    pickUpKeys_.Act(device_, gm && zt_GameManager::statics().isLocalAlive && gm->LocalActor.Actor ? gm->LocalActor.Actor.get() : nullptr);
  });
}

}  // namespace runner
