/*
 * Picks the spot on the ground a simulated player should walk to, and works the keys that take a
 * weapon or call an air drop. PickUpGoal measures medical kits first when the player is hurt, then
 * weapons, and keeps the nearest one in range. PickUpKeys remembers the key it holds between
 * calls, so a press in one call is followed by a release in the next.
 */
#include "tools/match_runner/pick_up_goals.h"

#include <limits>

#include "combat/gun_manager.h"
#include "combat/gun_pick_up.h"
#include "combat/item_manager.h"
#include "combat/player_health_manager.h"
#include "match/ui_references.h"
#include "platform/input/input.h"
#include "platform/replication/network_bridge.h"

namespace runner {
namespace {

constexpr float kKitSearch = 35.f;
constexpr float kWeaponSearch = 25.f;
constexpr float kHurt = 0.6f;       // of the full health: look for a kit
constexpr float kBadlyHurt = 0.35f;  // call an air drop

const zt_PlayerHealthManager* HealthOf(platform::GameObject& me) { return me.GetComponent<zt_PlayerHealthManager>(); }

// Without a gun manager the answer is true, so PickUpGoal does not send the player to a weapon.
bool Carries(platform::GameObject& me, int gunID) {
  const auto* guns = me.GetComponentInChildren<zt_GunManager>(true);
  if (!guns) return true;
  for (const auto& gun : guns->PlayerEquip)
    if (gun && gun->GunID == gunID) return true;
  return false;
}

}  // namespace

std::optional<platform::Vec3> PickUpGoal(platform::GameObject& me) {
  const zt_PlayerHealthManager* health = HealthOf(me);
  const platform::Vec3 at = me.transform().position();
  std::optional<platform::Vec3> best;
  float bestDistance = std::numeric_limits<float>::max();
  // Both comparisons are strict: an item exactly at the range is out, and of two equally near the
  // first found stays.
  auto consider = [&](const platform::Vec3& p, float range) {
    const float d = platform::Distance(p, at);
    if (d < range && d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  };
  // With a full health of 100 the search starts below 60. A kit in range ends the method here,
  // even when a weapon lies nearer.
  if (health && health->health < health->maxHealth * kHurt) {
    if (zt_ItemManager* items = zt_ItemManager::Instance())
      for (zt_KitBase* kit : items->OnGround())
        if (kit && kit->Kind() == zt_KitKind::Medical) consider(kit->transform().position(), kKitSearch);
    if (best) return best;
  }
  auto* bridge = platform::NetworkBridge::Find(me.device());
  const int localActor = bridge ? bridge->client().LocalActorNumber() : -1;
  if (zt_GunPickUpManager* pickUps = zt_GunPickUpManager::Instance())
    for (zt_GunPickUp* pickUp : pickUps->OnGround())
      // Not the weapon it just put down for this one: that would be an endless swap.
      if (pickUp && pickUp->m_DetectMode == zt_GunPickUp::DetectMode::Trigger && pickUp->PickupOnCollide && !Carries(me, pickUp->GunID) &&
          pickUp->key.owner != localActor)
        consider(pickUp->transform().position(), kWeaponSearch);
  return best;
}

void PickUpKeys::Act(platform::Device& device, platform::GameObject* me) {
  platform::Input& input = platform::Input::Of(device);
  // The release comes before the check of `me`, so a key held when the character went away is
  // still let go.
  if (down_ != platform::KeyCode::None) {
    input.ReleaseKey(down_);
    down_ = platform::KeyCode::None;
    return;
  }
  if (!me) return;
  const zt_UIReferences* ui = zt_UIReferences::Instance();
  const zt_PlayerHealthManager* health = HealthOf(*me);
  // The weapon prompt wins over the air drop. The call needs a living player below 35 of 100
  // health with kits left.
  const auto* kits = me->GetComponent<zt_ThrowKits>();
  // The prompt up and not the "already equipped" one: the weapon is worth taking.
  if (ui && ui->pickUpPrompt.shown && ui->pickUpPrompt.text.find("PRESS [E]") == 0)
    down_ = platform::KeyCode::E;
  else if (health && !health->dead && health->health < health->maxHealth * kBadlyHurt && kits && kits->AmountOfKits > 0)
    down_ = kits->ThrowKey;
  if (down_ != platform::KeyCode::None) input.PressKey(down_);
}

}  // namespace runner
