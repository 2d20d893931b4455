/*
 * Builds a character's jointed body with its hit boxes and, at death, turns that body into a
 * ragdoll that sees the local player through to the next spawn. BuildHumanoid fills Avatar, and
 * SetUpHitBoxes derives from it the HitBoxs list that zt_BodyPart components index by id. For the
 * local player SetLocalRagdoll calls Ragdolled and then, depending on the game mode, either
 * removes the body after a delay or starts Respawn. Respawn ends in FinishRespawn at once or
 * through the spawn event; spawned_ and waitingForSpawn track that subscription, which OnDestroy
 * also drops.
 */
#include "combat/body_part_manager.h"

#include <algorithm>

#include "combat/body_part.h"
#include "combat/kill_cam.h"
#include "combat/player_health_manager.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/room_menu.h"
#include "platform/core/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/presentation/animator.h"
#include "runtime/event_handler.h"

// Limb also uses these names for the objects it creates, so a change here renames those bones in
// the scene.
std::string_view zt_HumanoidBoneName(HumanoidBone bone) {
  switch (bone) {
    case HumanoidBone::Hips: return "Hips";
    case HumanoidBone::LeftUpperLeg: return "LeftUpperLeg";
    case HumanoidBone::RightUpperLeg: return "RightUpperLeg";
    case HumanoidBone::LeftLowerLeg: return "LeftLowerLeg";
    case HumanoidBone::RightLowerLeg: return "RightLowerLeg";
    case HumanoidBone::Spine: return "Spine";
    case HumanoidBone::Head: return "Head";
    case HumanoidBone::LeftUpperArm: return "LeftUpperArm";
    case HumanoidBone::RightUpperArm: return "RightUpperArm";
    case HumanoidBone::LeftLowerArm: return "LeftLowerArm";
    case HumanoidBone::RightLowerArm: return "RightLowerArm";
    case HumanoidBone::RightHand: return "RightHand";
  }
  return "Unknown";
}

// The order decides the hit-box ids: with a collider on each of these bones, LeftUpperLeg gets 0
// and Head 7. Hips and RightHand are left out, as BuildHumanoid gives them no collider.
const std::vector<HumanoidBone>& zt_BodyPartManager::HitBoxBones() {
  static const std::vector<HumanoidBone> kBones{
      HumanoidBone::LeftUpperLeg, HumanoidBone::LeftLowerLeg, HumanoidBone::RightUpperLeg, HumanoidBone::RightLowerLeg,
      HumanoidBone::Spine,        HumanoidBone::LeftUpperArm, HumanoidBone::LeftLowerArm,  HumanoidBone::Head,
      HumanoidBone::RightUpperArm, HumanoidBone::RightLowerArm};
  return kBones;
}

namespace {

// A limb segment hanging down from its joint.
platform::GameObject& Limb(platform::GameObject& parent, HumanoidBone bone, const platform::Vec3& local, float length, float radius) {
  platform::GameObject& o = parent.scene().CreateObject(std::string(zt_HumanoidBoneName(bone)), &parent.transform());
  o.transform().SetLocalPosition(local);
  auto& c = o.AddComponent<platform::CapsuleCollider>();
  c.SetDirection(1);
  c.SetHeight(length);
  c.SetRadius(radius);
  // The centre lies half the length below the joint, so the capsule starts at the joint instead of
  // straddling it: a length of 0.44 puts it at y -0.22.
  c.SetCenter(platform::Vec3(0.0f, -length * 0.5f, 0.0f));
  return o;
}

}  // namespace

zt_BodyPartManager& zt_BodyPartManager::BuildHumanoid(platform::GameObject& body) {
  platform::Scene& scene = body.scene();
  auto& manager = body.AddComponent<zt_BodyPartManager>();
  manager.m_Animator = platform::Ref<platform::Animator>(body.AddComponent<platform::Animator>());
  // Heights in metres above the character's feet.
  platform::GameObject& hips = scene.CreateObject("Hips", &body.transform());
  // Positions are relative to the parent, so heights add up along the chain: the head sits at 0.95
  // + 0.1 + 0.62 = 1.67, and the lower leg starts at 0.95 - 0.02 - 0.46 = 0.47 and ends at 0.03.
  hips.transform().SetLocalPosition(platform::Vec3(0.0f, 0.95f, 0.0f));
  platform::GameObject& spine = scene.CreateObject("Spine", &hips.transform());
  spine.transform().SetLocalPosition(platform::Vec3(0.0f, 0.1f, 0.0f));
  auto& torso = spine.AddComponent<platform::BoxCollider>();
  torso.SetSize(platform::Vec3(0.38f, 0.5f, 0.22f));
  torso.SetCenter(platform::Vec3(0.0f, 0.25f, 0.0f));
  platform::GameObject& head = scene.CreateObject("Head", &spine.transform());
  head.transform().SetLocalPosition(platform::Vec3(0.0f, 0.62f, 0.0f));
  head.AddComponent<platform::SphereCollider>().SetRadius(0.12f);
  platform::GameObject& lUpLeg = Limb(hips, HumanoidBone::LeftUpperLeg, platform::Vec3(-0.1f, -0.02f, 0.0f), 0.44f, 0.075f);
  platform::GameObject& lLoLeg = Limb(lUpLeg, HumanoidBone::LeftLowerLeg, platform::Vec3(0.0f, -0.46f, 0.0f), 0.44f, 0.06f);
  platform::GameObject& rUpLeg = Limb(hips, HumanoidBone::RightUpperLeg, platform::Vec3(0.1f, -0.02f, 0.0f), 0.44f, 0.075f);
  platform::GameObject& rLoLeg = Limb(rUpLeg, HumanoidBone::RightLowerLeg, platform::Vec3(0.0f, -0.46f, 0.0f), 0.44f, 0.06f);
  platform::GameObject& lUpArm = Limb(spine, HumanoidBone::LeftUpperArm, platform::Vec3(-0.26f, 0.48f, 0.0f), 0.3f, 0.05f);
  platform::GameObject& lLoArm = Limb(lUpArm, HumanoidBone::LeftLowerArm, platform::Vec3(0.0f, -0.31f, 0.0f), 0.26f, 0.045f);
  platform::GameObject& rUpArm = Limb(spine, HumanoidBone::RightUpperArm, platform::Vec3(0.26f, 0.48f, 0.0f), 0.3f, 0.05f);
  platform::GameObject& rLoArm = Limb(rUpArm, HumanoidBone::RightLowerArm, platform::Vec3(0.0f, -0.31f, 0.0f), 0.26f, 0.045f);
  // Has no collider and is no hit box; it is the point to which SetLocalRagdoll attaches the
  // weapon.
  platform::GameObject& rHand = scene.CreateObject("RightHand", &rLoArm.transform());
  rHand.transform().SetLocalPosition(platform::Vec3(0.0f, -0.28f, 0.0f));

  auto set = [&manager](HumanoidBone bone, platform::GameObject& o) { manager.Avatar[bone] = platform::Ref<platform::GameObject>(o); };
  set(HumanoidBone::Hips, hips);
  set(HumanoidBone::Spine, spine);
  set(HumanoidBone::Head, head);
  set(HumanoidBone::LeftUpperLeg, lUpLeg);
  set(HumanoidBone::LeftLowerLeg, lLoLeg);
  set(HumanoidBone::RightUpperLeg, rUpLeg);
  set(HumanoidBone::RightLowerLeg, rLoLeg);
  set(HumanoidBone::LeftUpperArm, lUpArm);
  set(HumanoidBone::LeftLowerArm, lLoArm);
  set(HumanoidBone::RightUpperArm, rUpArm);
  set(HumanoidBone::RightLowerArm, rLoArm);
  set(HumanoidBone::RightHand, rHand);
  // Has to come after Avatar and m_Animator are set, since SetUpHitBoxes returns at once without
  // them.
  manager.SetUpHitBoxes();
  return manager;
}

const BodyHitBox* zt_BodyPartManager::GetHitBox(int id) const {
  if (id < 0 || id >= static_cast<int>(HitBoxs.size())) return nullptr;
  // Points into the vector, so the result must not be kept across a call of SetUpHitBoxes, which
  // refills it.
  return &HitBoxs[static_cast<std::size_t>(id)];
}

// Can be run again after the body or its parent changes: both lists are rebuilt and existing
// zt_BodyPart components are reused. When it returns early, the old lists stay as they were.
void zt_BodyPartManager::SetUpHitBoxes() {
  if (!m_Animator || Avatar.empty()) return;
  HitBoxs.clear();
  platform::GameObject& root = transform().root().gameObject();
  // The health is looked up at the top of the hierarchy as it is now. If none is there, the parts
  // get an empty link, and zt_BodyPart::ReceiveDamage drops their hits until this runs again under
  // the right root.
  zt_PlayerHealthManager* health = root.GetComponent<zt_PlayerHealthManager>();
  if (gameObject().GetComponentsInChildren<platform::Collider>(true).empty()) {
    device().log().Warning("This player has not been ragdolled yet.");
  } else {
    const int layer = platform::PhysicsWorld::Of(device()).NameToLayer(kHitBoxLayer);
    for (HumanoidBone bone : HitBoxBones()) {
      auto it = Avatar.find(bone);
      platform::GameObject* boneObject = it == Avatar.end() ? nullptr : it->second.get();
      platform::Collider* collider = boneObject ? boneObject->GetComponent<platform::Collider>() : nullptr;
      // A bone missing from Avatar and one without a collider end here alike. Skipping it moves
      // the ids of the later bones down by one, so an id is no fixed number for a bone.
      if (!collider) {
        device().log().Warning("The bone: " + std::string(zt_HumanoidBoneName(bone)) + " doesn't have a collider.");
        continue;
      }
      if (layer >= 0) boneObject->SetLayer(layer);
      boneObject->SetTag(HitBoxTag);
      HitBoxs.push_back(BodyHitBox{boneObject->name(), bone, bone == HumanoidBone::Head ? 10.0f : 1.0f,
                                   platform::Ref<platform::Collider>(collider)});
      zt_BodyPart* part = boneObject->GetComponent<zt_BodyPart>();
      if (!part) part = &boneObject->AddComponent<zt_BodyPart>();
      // The id is the index of the entry just pushed, which is what GetHitBox expects.
      part->HitBoxIdentifier = static_cast<int>(HitBoxs.size()) - 1;
      part->BodyManager = platform::Ref<zt_BodyPartManager>(*this);
      part->HealtScript = health ? platform::Ref<zt_PlayerHealthManager>(*health) : platform::Ref<zt_PlayerHealthManager>();
    }
  }
  // Taken as a snapshot: a rigid body added later is not released by Ragdolled until this method
  // runs again.
  rigidBodys.clear();
  for (platform::Rigidbody* body : gameObject().GetComponentsInChildren<platform::Rigidbody>(true))
    rigidBodys.emplace_back(*body);
  if (auto it = Avatar.find(HumanoidBone::RightHand); it != Avatar.end()) RightHand = it->second;
  if (auto it = Avatar.find(HumanoidBone::Hips); it != Avatar.end()) PelvisBone = it->second;
}

void zt_BodyPartManager::SetLocalRagdoll(const platform::Vec3& hitPos, platform::GameObject* weaponRoot, const platform::Vec3& velocity) {
  gameObject().SetActive(true);
  // Must be set before Ragdolled, which copies it to the bodies.
  Velocity = velocity;
  if (weaponRoot && RightHand) {
    const platform::Vec3 local = weaponRoot->transform().localPosition();
    weaponRoot->transform().SetParent(&RightHand->transform(), false);
    // The weapon keeps the same local offset, now measured from the hand.
    weaponRoot->transform().SetLocalPosition(local);
  }
  // No automatic removal here, because the respawn below runs on this object and FinishRespawn
  // destroys it.
  Ragdolled(hitPos, false);
  zt_GameData* data = zt_GameData::Instance();
  const GameMode mode = GetGameMode();
  // Applies when there is no game data or the current mode isn't listed; if a mode is listed
  // twice, the last entry wins.
  OnPlayerDie rule = OnPlayerDie::SpawnAfterDelay;
  if (data)
    for (const GameModesEnabled& m : data->gameModes)
      if (m.gameMode == mode) rule = m.onPlayerDie;
  // No respawn sequence in this case: the kill camera display goes at once and the body after 5
  // seconds.
  if (rule == OnPlayerDie::SpawnAfterRoundFinish) {
    zt_KillCamUI::Hide();
    device().scene().Destroy(gameObject(), 5.0);
    return;
  }
  StartSequence(Respawn());
}

void zt_BodyPartManager::Ragdolled(const platform::Vec3& hitPos, bool autoDestroy) {
  // Detached so that the body stays in the world on its own and no longer follows its former
  // parent.
  transform().SetParent(nullptr);
  isRagdoll = true;
  ragdollHitPosition = hitPos;
  ragdollAutoDestroy = autoDestroy;
  animatorEnabled = false;
  // Switched off before the bodies are released, so that animation and physics don't both drive
  // the bones.
  if (m_Animator) m_Animator->SetEnabled(false);
  // Remote copies have no third-person animation velocity yet; the local body keeps the controller's.
  ragdollVelocity = ApplyVelocityToRagdoll ? Velocity : platform::Vec3(0.0f);
  for (auto& body : rigidBodys) {
    if (!body) continue;
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
    // Each body gets the same velocity, so the ragdoll carries on as a whole in the direction the
    // character was moving.
    if (ApplyVelocityToRagdoll) body->SetVelocity(ragdollVelocity);
  }
  animationRemoved = true;
  if (autoDestroy) device().scene().Destroy(gameObject(), 10.0);
}

platform::Sequence zt_BodyPartManager::Respawn() {
  zt_GameData* data = zt_GameData::Instance();
  // The wait is split into thirds so that the fade can start after two of them: with 5 seconds,
  // the fade flag is set after about 3.33 and the spawn is tried at 5.
  const double t = (data ? data->PlayerRespawnTime : 5.0f) / 3.0;
  co_await platform::WaitSeconds{2.0 * t};
  auto* menu = zt_RoomMenu::Instance();
  // A finished match suppresses just the fade; the spawn below is still tried.
  if (!menu || !menu->isFinish) respawnFadeStarted = true;
  co_await platform::WaitSeconds{t};
  auto* gm = zt_GameManager::Instance();
  auto* c = client();
  if (!gm || !c) co_return;
  if (gm->SpawnPlayer(zt_Extensions::GetPlayerTeam(c->LocalPlayer()))) {
    FinishRespawn();
    co_return;
  }
  // The controller may hold the spawn back (spectating, a queued spawn): clean up when it happens.
  waitingForSpawn = true;
  // The handler holds a bare this, so it must be removed before the object goes; FinishRespawn and
  // OnDestroy both see to that.
  spawned_ = zt_EventHandler::onLocalPlayerSpawn().Add([this] { FinishRespawn(); });
}

void zt_BodyPartManager::FinishRespawn() {
  // On the waiting path this runs from the very event it unsubscribes from. Clearing
  // waitingForSpawn afterwards keeps OnDestroy from removing the handler a second time.
  if (waitingForSpawn) zt_EventHandler::onLocalPlayerSpawn().Remove(spawned_);
  spawned_ = {};
  waitingForSpawn = false;
  respawnDone = true;
  if (KillCameraCache) device().scene().Destroy(*KillCameraCache);
  zt_KillCamUI::Hide();
  // Comes last, since it gives up the object that this method and the respawn sequence belong to.
  device().scene().Destroy(gameObject());
}

void zt_BodyPartManager::OnDestroy() {
  zt_NetworkHelper::OnDestroy();
  // Covers a body destroyed while still waiting, which would otherwise leave the event calling
  // into a dead object.
  if (waitingForSpawn) zt_EventHandler::onLocalPlayerSpawn().Remove(spawned_);
  waitingForSpawn = false;
}
