/*
 * Makes a placed pad throw players upward. Equip gives the pad a trigger box and a component
 * filled from the map record; OnTriggerEnter later hands the stored force to the controller of
 * whoever enters.
 */
#include "movement/jump_platform.h"

#include "movement/first_person_controller.h"
#include "platform/core/game_object.h"
#include "platform/physics/collider.h"
#include "platform/presentation/audio_source.h"

namespace {
// The pad's trigger reaches this high above its position, enough for a standing capsule's feet.
constexpr float kTriggerHeight = 0.6f;
}  // namespace

void zt_JumpPlatform::OnTriggerEnter(platform::Collider& other) {
  platform::GameObject& o = other.gameObject();
  // Both the tag and the controller are required, so other objects crossing the pad cause neither
  // throw nor sound.
  if (!o.CompareTag(kPlayerTag)) return;
  auto* controller = o.GetComponent<zt_FirstPersonController>();
  if (!controller) return;
  controller->PlatformJump(JumpForce);
  if (!JumpSound.empty()) platform::PlayClipAtPoint(gameObject().device(), JumpSound, transform().position());
}

zt_JumpPlatform& zt_JumpPlatform::Equip(platform::GameObject& pad, const MapJumpPlatform& record) {
  auto& box = pad.AddComponent<platform::BoxCollider>();
  box.SetIsTrigger(true);
  // The footprint is a square, not a circle: Radius 1.5 gives sides of 3.
  box.SetSize({record.Radius * 2.f, kTriggerHeight, record.Radius * 2.f});
  // Raising the centre by half the height rests the box's bottom on the pad's origin.
  box.SetCenter({0.f, kTriggerHeight * 0.5f, 0.f});
  auto& platformComponent = pad.AddComponent<zt_JumpPlatform>();
  platformComponent.JumpForce = record.Force;
  platformComponent.JumpSound = "JumpPlatform";
  return platformComponent;
}
