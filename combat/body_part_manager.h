#pragma once
// The character's body: the humanoid skeleton with its hit-box colliders, the list that links each
// hit collider to its bone and multiplier, the ragdoll the body turns into on death, and, on the
// victim's own client, the hand-back to the match controller for the respawn. It sits on the body
// object under the character's root; the body leaves the character when it becomes a ragdoll, so
// the respawn outlives the character object.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "match/network_helper.h"
#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/core/sequence.h"
#include "platform/physics/collider.h"

namespace platform {
class Animator;
class Rigidbody;
}  // namespace platform
class zt_PlayerHealthManager;

// The bones of the standard humanoid skeleton that the damage model and the ragdoll use.
enum class HumanoidBone : std::int32_t {
  Hips = 0,
  LeftUpperLeg,
  RightUpperLeg,
  LeftLowerLeg,
  RightLowerLeg,
  Spine,
  Head,
  LeftUpperArm,
  RightUpperArm,
  LeftLowerArm,
  RightLowerArm,
  RightHand,
};
std::string_view zt_HumanoidBoneName(HumanoidBone bone);

struct BodyHitBox {
  std::string Name;  // the collider's object name
  HumanoidBone Bone = HumanoidBone::Hips;
  float DamageMultiplier = 1.0f;
  platform::Ref<platform::Collider> collider;
};

class zt_BodyPartManager : public zt_NetworkHelper {
 public:
  static constexpr const char* HitBoxTag = "BodyPart";
  static constexpr const char* kHitBoxLayer = "Player";
  // The hit-box bones in the order their entries are made.
  static const std::vector<HumanoidBone>& HitBoxBones();

  std::vector<BodyHitBox> HitBoxs;
  std::vector<platform::Ref<platform::Rigidbody>> rigidBodys;
  bool ApplyVelocityToRagdoll = true;
  platform::Ref<platform::Animator> m_Animator;
  // The avatar: which object of the skeleton is which bone. Without it there is nothing to set up.
  std::map<HumanoidBone, platform::Ref<platform::GameObject>> Avatar;
  platform::Ref<platform::GameObject> RightHand;
  platform::Ref<platform::GameObject> PelvisBone;
  platform::Ref<platform::GameObject> KillCameraCache;
  platform::Vec3 Velocity{0.0f};

  // The ragdoll, kept as state: physics-driven bodies are not simulated for a dead character.
  bool isRagdoll = false;
  bool animatorEnabled = true;
  bool animationRemoved = false;
  platform::Vec3 ragdollHitPosition{0.0f};
  platform::Vec3 ragdollVelocity{0.0f};
  bool ragdollAutoDestroy = false;
  // The respawn hand-off: the fade started, and whether the spawn is still waited for.
  bool respawnFadeStarted = false;
  bool waitingForSpawn = false;
  bool respawnDone = false;

  // Builds the humanoid skeleton with its hit colliders under `body` (the body object) and fills the
  // avatar: the character template's body, shared by every character of the game.
  static zt_BodyPartManager& BuildHumanoid(platform::GameObject& body);

  const BodyHitBox* GetHitBox(int id) const;
  // The designer's set-up: hit boxes for the bones in HitBoxBones() order (head x10), every hit
  // collider tagged, layered and linked to the character's health.
  void SetUpHitBoxes();

  // The victim's own client: the ragdoll takes the weapon into its right hand and the respawn starts.
  void SetLocalRagdoll(const platform::Vec3& hitPos, platform::GameObject* weaponRoot, const platform::Vec3& velocity);
  void Ragdolled(const platform::Vec3& hitPos, bool autoDestroy);

  void OnDestroy() override;

 private:
  platform::Sequence Respawn();
  void FinishRespawn();
  platform::Subscription spawned_;
};
