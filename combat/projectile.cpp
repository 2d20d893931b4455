/*
 * Launches a thrown body, waits for its fuse or first contact, then swaps it for an effect object
 * that carries the thrower's details. SetUp sets it moving and starts the fuse, so OnHit has to be
 * decided before that call. For a bot's throw, AISetUp must run before the projectile goes off,
 * because Detonate chooses whom to credit by AIFrom. Both triggers end in Detonate, and exploded_
 * keeps them from running it twice.
 */
#include "combat/projectile.h"

#include "combat/damage_area.h"
#include "combat/explosion_damage.h"
#include "combat/smoke_area.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/net/client.h"
#include "platform/replication/network_bridge.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace {
// Gives "None" when there is no bridge or the client is not connected.
std::string LocalNickname(platform::Device& device) {
  // The same name the health check compares with the service's stamp on the hit.
  auto* bridge = platform::NetworkBridge::Find(device);
  platform::net::NetworkClient* c = bridge ? &bridge->client() : nullptr;
  return c && c->IsConnected() ? c->Nickname() : std::string("None");
}
}  // namespace

void zt_Projectile::SetUp(const BulletData& data) {
  damage = data.Damage;
  impactForce = data.ImpactForce;
  speed = data.Speed;
  ID = data.WeaponID;
  mName = data.WeaponName;
  isNetwork = data.isNetwork;

  direction = glm::normalize(transform().forward());
  velocity = transform().forward() * speed;
  // The added unit direction makes the body leave one unit per second faster than the stored
  // velocity: a speed of 20 launches at 21.
  if (auto* body = GetComponent<platform::Rigidbody>()) body->SetVelocity(velocity + direction);
  // Impact projectiles get no fuse. Cancelling first keeps a repeated SetUp from leaving two
  // timers that would count down at double pace.
  if (!OnHit) {
    CancelInvoke("TimerTick");
    InvokeRepeating("TimerTick", [this] { TimerTick(); }, 1.0, 1.0);
  }
}

void zt_Projectile::AISetUp(int viewID, Team team, const std::string& botName) {
  AIViewID = viewID;
  AITeam = team;
  BotName = botName;
  AIFrom = true;
}

void zt_Projectile::FixedUpdate() {
  if (auto* body = GetComponent<platform::Rigidbody>()) body->AddTorque(platform::Vec3{0.0f, kSpinTorque, 0.0f});
}

// Ticks once a second, starting one second after SetUp, so a TimeToExploit of 3 goes off on the
// third tick, about three seconds after launch.
void zt_Projectile::TimerTick() {
  if (exploded_) return;
  TimeToExploit -= 1;
  if (TimeToExploit > 0) return;
  CancelInvoke("TimerTick");
  Detonate(transform().position(), platform::Identity());
}

void zt_Projectile::OnCollisionEnter(const platform::Collision& collision) {
  // Contact with another projectile is ignored, so two thrown together do not set each other off
  // in the air.
  if (!OnHit || exploded_ || !collision.gameObject || collision.gameObject->CompareTag(kTag)) return;
  const platform::Vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
  platform::Quat rotation = platform::Identity();
  // A normal of almost zero length gives no direction to look along, so the effect then keeps the
  // identity rotation.
  if (!collision.contacts.empty() && glm::length(collision.contacts.front().normal) > 1e-5f)
    rotation = platform::LookRotation(collision.contacts.front().normal);
  Detonate(point, rotation);
  // The projectile is destroyed only at the end of the frame, so its transform can still give the
  // push direction after Detonate.
  if (collision.rigidbody && impactForce != 0.0f)
    collision.rigidbody->AddForce(transform().forward() * impactForce, platform::ForceMode::Impulse);
}

platform::GameObject* zt_Projectile::Detonate(const platform::Vec3& position, const platform::Quat& rotation) {
  // Set before anything else, so another contact or tick in the same frame cannot leave a second
  // effect.
  exploded_ = true;
  platform::Scene& scene = device().scene();
  // Removal comes before the template check, so a projectile without an effect still disappears.
  scene.Destroy(gameObject());
  if (explosion.empty() || !device().templates().Has(explosion)) {
    device().log().Warning("The projectile '" + gameObject().name() + "' has no effect template '" + explosion + "' to leave.");
    return nullptr;
  }
  platform::GameObject* effect = scene.Instantiate(explosion, position, rotation);
  if (!effect) return nullptr;
  switch (m_Type) {
    case ProjectileType::Grenade:
      if (auto* blast = effect->GetComponent<zt_ExplosionDamage>()) {
        blast->isNetwork = isNetwork;
        blast->WeaponID = ID;
        // Damage comes from the weapon that threw it, while radius and force stay as the effect's
        // template set them.
        blast->explosionDamage = damage;
        if (AIFrom) {
          blast->AISetUp(AIViewID, AITeam, BotName);
        } else {
          // A bot killed by the blast is credited to the thrower through the thrower's view.
          blast->AIViewID = zt_GameManager::statics().LocalPlayerViewID;
        }
      }
      break;
    case ProjectileType::Molotov:
      // Only the thrower's name and the network flag are handed over; the weapon's damage is not,
      // so the fire burns with its template's value.
      if (auto* area = effect->GetComponentInChildren<zt_DamageArea>(true)) area->SetInfo(AIFrom ? BotName : LocalNickname(device()), isNetwork);
      break;
    case ProjectileType::Smoke:
      if (auto* smoke = effect->GetComponentInChildren<zt_SmokeArea>(true)) smoke->isNetwork = isNetwork;
      break;
  }
  return effect;
}
