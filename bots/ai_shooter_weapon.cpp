/*
 * Decides when a bot attacks and with what, and replays those attacks on the other clients. Fire
 * checks the rules, starts a grenade throw or calls Shoot, then begins a reload or a pause. Shoot,
 * ThrowGrenade and Reload tell the other clients, whose handlers run VisualShot or the same
 * sequences with `network` true, leaving ammunition alone. The methods share attackTime, canFire,
 * bullets and FollowingShoots, which together gate the next attack. A gun must first be chosen
 * through SyncAIWeapon, as Start arranges; until then Fire and VisualShot return early.
 */
#include "bots/ai_shooter_weapon.h"

#include <algorithm>
#include <cmath>

#include "bots/ai_shooter_agent.h"
#include "bots/bot_messages.h"
#include "combat/bullet.h"
#include "combat/projectile.h"
#include "combat/weapon_seams.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"
#include "platform/replication/network_bridge.h"
#include "runtime/object_pooling.h"

using platform::Vec3;

namespace zt_AIWeaponRules {

// A shot is allowed from the exact moment attackTime is reached. Normal fire also needs the player
// in front; the other reasons skip that test but still respect obstacles, reloads and timing.
bool CanShoot(FireReason reason, bool canFire, bool obstacle, bool playerInFront, bool weaponChosen, double now, double attackTime) {
  if (!canFire || obstacle || !weaponChosen || now < attackTime) return false;
  return reason != FireReason::Normal || playerInFront;
}

// Needs at least 12 units of distance and six shots in the current run. Draws 186 to 199 pass, 14
// of 200, so a qualifying attack becomes a throw 7% of the time.
bool ThrowsGrenade(int grenades, float targetDistance, int followingShoots, int draw) {
  return grenades > 0 && targetDistance >= 12.0f && followingShoots > 5 && draw > 185;
}

// At time 10 with a rate of 3 and a factor of 2.5, moving fire waits until 17.5 and other fire
// until 13.
double NextAttackTime(FireReason reason, double now, float attackRate, float movingFactor) {
  return now + (reason == FireReason::OnMove ? attackRate * movingFactor : attackRate);
}

// Solves d = vT + gT²/2 for a flight time T at which v has length 15. Squaring v = d/T - gT/2
// gives a quadratic in T² whose discriminant is c. For d = (20, 0, 0) and g = (0, -10, 0): a =
// 225, b = 100, c = 10625, T is about 2.56 and v about (7.8, 12.8, 0), whose length is 15.
Vec3 LaunchVelocity(const Vec3& d, const Vec3& g) {
  constexpr float kSpeedSquared = 225.0f;  // a launch speed of 15
  const float a = glm::dot(d, g) + kSpeedSquared;
  const float b = glm::dot(g, g);
  const float c = a * a - b * glm::dot(d, d);
  // A negative c means no throw at this speed reaches the target; at gravity 10 on level ground
  // that starts beyond 22.5 units. Zero gravity is caught here too, since b divides below. A
  // negative `a` needs no test of its own, because it makes c negative as well.
  if (c < 0.0f || b <= 0.0f) {
    Vec3 flat(d.x, 0.0f, d.z);
    const float length = glm::length(flat);
    // A target straight above or below has no flat direction to normalize, so the lob goes
    // straight up.
    flat = length <= 0.00001f ? Vec3(0.0f) : flat / length;
    return {15.0f * flat.x, 10.5f, 15.0f * flat.z};
  }
  // Adding the root picks the longer flight time, hence the high arc; subtracting it would give
  // the flat one.
  const float T = std::sqrt((a + std::sqrt(c)) * 2.0f / b);
  return d / T - g * T / 2.0f;
}

}  // namespace zt_AIWeaponRules

// The scene's pool when it has a ring of that name. A scene without the arsenal's bullets (a test
// of the bots alone) is told once per bot, and the bot then fires without bullets.
zt_ObjectPooling* zt_AIShooterWeapon::PoolOf(const std::string& ring) {
  zt_ObjectPooling* pool = zt_ObjectPooling::Instance();
  if (pool && std::any_of(pool->PoolObjectList.begin(), pool->PoolObjectList.end(), [&](const PoolObject& p) { return p.Name == ring; })) return pool;
  if (!missingPoolTold_) device().log().Warning("Bot '" + transform().root().gameObject().name() + "' has no bullet pool '" + ring + "' to fire from");
  missingPoolTold_ = true;
  return nullptr;
}

double zt_AIShooterWeapon::Now() const { return device().time().time; }

// Null until a gun is chosen, since WeaponID starts at -1. The pointer goes into m_AIWeapons and
// is good only while that list isn't resized, so it shouldn't be kept across a wait.
const AIWeapon* zt_AIShooterWeapon::Weapon() const {
  if (WeaponID < 0 || WeaponID >= static_cast<int>(m_AIWeapons.size())) return nullptr;
  return &m_AIWeapons[static_cast<std::size_t>(WeaponID)];
}

platform::Transform& zt_AIShooterWeapon::FirePoint() const {
  if (const AIWeapon* w = Weapon(); w && w->FirePoint) return w->FirePoint->transform();
  return transform();
}

// Here 1 goes with a shot, 2 with a throw or a reload, and 0 is set when a reload ends. The
// parameter is static, so it is built once and shared by all bots.
void zt_AIShooterWeapon::SetUpperState(int state) {
  static const platform::AnimatorParameter kUpperState("UpperState");
  if (animator_) animator_->SetInteger(kUpperState, state);
}

void zt_AIShooterWeapon::Awake() {
  zt_NetworkHelper::Awake();
  agent_ = platform::Ref<zt_AIShooterAgent>(GetComponent<zt_AIShooterAgent>());
  animator_ = platform::Ref<platform::Animator>(gameObject().GetComponentInChildren<platform::Animator>(true));
  BindRpcs();
}

void zt_AIShooterWeapon::Start() {
  attackTime = Now();
  auto* c = client();
  const bool master = !c || !c->InRoom() || c->IsMasterClient();
  // With an empty list WeaponID stays -1 and the bot doesn't fire.
  if (!master || m_AIWeapons.empty()) return;
  const int id = device().random().Range(0, static_cast<int>(m_AIWeapons.size()));
  // In a room the master picks its own gun through the same message as everyone else, so all
  // copies get the same index; offline there is no message and the choice is applied directly.
  if (platform::NetworkView* view = networkView(); view && c && c->InRoom())
    view->RPC(zt_BotWeaponMessage{id}, platform::net::RpcTarget::All);
  else
    SyncAIWeapon(id);
}

bool zt_AIShooterWeapon::SyncAIWeapon(int id) {
  // The identifier comes off the network: it picks from our own list only when it lies inside it.
  if (id < 0 || id >= static_cast<int>(m_AIWeapons.size())) {
    device().log().Warning("SyncAIWeapon: weapon " + std::to_string(id) + " is not one of the " + std::to_string(m_AIWeapons.size()) +
                           " guns of bot '" + transform().root().gameObject().name() + "'");
    return false;
  }
  // All models are hidden before the chosen one is shown, so a change of gun can't leave two
  // visible. Choosing a gun also fills its magazine.
  for (AIWeapon& w : m_AIWeapons)
    if (w.WeaponObject) w.WeaponObject->SetActive(false);
  WeaponID = id;
  AIWeapon& chosen = m_AIWeapons[static_cast<std::size_t>(id)];
  bullets = chosen.Bullets;
  if (chosen.WeaponObject) chosen.WeaponObject->SetActive(true);
  if (animator_)
    if (const zt_GameData* data = zt_GameData::Instance())
      animator_->SetInteger("GunType", static_cast<int>(data->GetWeapon(chosen.GunID).Type));
  return true;
}

// The choice made in Start isn't buffered, so a player who joins later needs this call to learn
// it. Before a choice there is nothing to send.
void zt_AIShooterWeapon::SendWeaponTo(const platform::net::Player& player) {
  if (WeaponID < 0) return;
  if (platform::NetworkView* view = networkView()) view->RPC(zt_BotWeaponMessage{WeaponID}, player);
}

void zt_AIShooterWeapon::BindRpcs() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_BotWeaponMessage>(*this, [this](const zt_BotWeaponMessage& m, const platform::RpcInfo&) { SyncAIWeapon(m.weapon); });
  view->RegisterRpc<zt_BotFireMessage>(*this, [this](const zt_BotFireMessage& m, const platform::RpcInfo&) { VisualShot(m.muzzle, m.look); });
  // `true` marks the throw as a replay: it uses the master's velocity and direction and sends
  // nothing on, so messages don't echo between clients.
  view->RegisterRpc<zt_BotGrenadeMessage>(*this, [this](const zt_BotGrenadeMessage& m, const platform::RpcInfo&) {
    StartSequence(ThrowGrenade(true, m.velocity, m.forward));
  });
  view->RegisterRpc<zt_BotReloadMessage>(*this, [this](const zt_BotReloadMessage&, const platform::RpcInfo&) { StartSequence(Reload(true)); });
}

void zt_AIShooterWeapon::Fire(FireReason reason) {
  zt_AIShooterAgent* agent = agent_.get();
  if (!agent) return;
  const double now = Now();
  // Passing this test also guarantees that Weapon() is not null, which Shoot relies on when it
  // dereferences it.
  if (!zt_AIWeaponRules::CanShoot(reason, canFire, agent->ObstacleBetweenTarget(), agent->playerInFront(), Weapon() != nullptr, now, attackTime)) return;
  const float distance = agent->TargetDistance();
  // Checked before the random draw, so a bot without a usable grenade template goes straight to
  // shooting.
  const bool canThrow = !Grenade.empty() && device().templates().Has(Grenade);
  if (canThrow && zt_AIWeaponRules::ThrowsGrenade(Grenades, distance, FollowingShoots, device().random().Range(0, 200))) {
    StartSequence(ThrowGrenade(false, Vec3(0.0f), Vec3(0.0f)));
    // The wait of 3.3 seconds covers the 0.7 before the grenade appears. A throw uses no bullet
    // and doesn't lengthen the run of shots.
    attackTime = now + 3.3;
  } else {
    Shoot(reason, now);
  }
  if (bullets <= 0) {
    // Closes the gate until Reload(false) reopens it at its end; otherwise later calls could start
    // more reloads on top of this one.
    canFire = false;
    StartSequence(Reload(false));
  } else if (FollowingShoots > 5 && device().random().Range(0, 15) > 12) {
    attackTime += device().random().Range(0.01f, 5.0f);
    FollowingShoots = 0;
  }
  isFiring = true;
}

// Expects agent_ and a chosen gun, both checked by Fire. A missing pool costs only the visible
// bullet: ammunition, counters, sound and the message to the others go on as usual.
void zt_AIShooterWeapon::Shoot(FireReason reason, double now) {
  const AIWeapon& w = *Weapon();
  zt_AIShooterAgent& agent = *agent_;
  SetUpperState(1);
  attackTime = zt_AIWeaponRules::NextAttackTime(reason, now, w.AttackRate, device().random().Range(2.0f, 5.0f));
  const Vec3 muzzle = FirePoint().position();
  const Vec3 look = agent.TargetPosition();
  const zt_GameData* data = zt_GameData::Instance();
  platform::GameObject& root = transform().root().gameObject();
  if (zt_ObjectPooling* pool = PoolOf(w.BulletName))
    if (platform::GameObject* shot = pool->Instantiate(w.BulletName, muzzle, root.transform().rotation())) {
      shot->transform().LookAt(look);
      if (auto* bullet = shot->GetComponent<zt_Bullet>()) {
        // The record is a member reused from shot to shot, so it is cleared before filling.
        m_BulletData = BulletData{};
        m_BulletData.isNetwork = false;
        m_BulletData.Damage = w.Damage;
        m_BulletData.Position = root.transform().position();
        m_BulletData.WeaponID = w.GunID;
        m_BulletData.MaxSpread = 3.0f;
        m_BulletData.Spread = 2.0f;
        m_BulletData.Speed = 200.0f;
        m_BulletData.LifeTime = 10.0f;
        m_BulletData.WeaponName = data ? data->GetWeapon(w.GunID).Name : w.Name;
        bullet->SetUp(m_BulletData);
        bullet->AISetUp(agent.AIName(), agent.ViewID(), agent.AITeam);
        bullet->Shooter = platform::Ref<platform::GameObject>(root);
      }
    }
  if (FireSource && FireSource->enabled()) {
    FireSource->pitch = device().random().Range(0.85f, 1.1f);
    FireSource->Play();
  }
  --bullets;
  ++FollowingShoots;
  ++ShotsFired;
  // Goes to the others alone, since this copy has already fired. Sending the muzzle and the aim
  // point lets them draw the shot along the master's line even if their copy of the bot stands
  // slightly elsewhere.
  if (platform::NetworkView* view = networkView(); view && client() && client()->InRoom())
    view->RPC(zt_BotFireMessage{muzzle, look}, platform::net::RpcTarget::Others);
}

// Mirrors Shoot for display: the bullet carries zero damage and isNetwork set, and gets no
// AISetUp. Bullets, attackTime and FollowingShoots stay untouched because the master keeps them.
// If the gun choice hasn't arrived yet, the shot is skipped and not counted.
void zt_AIShooterWeapon::VisualShot(const Vec3& position, const Vec3& look) {
  const AIWeapon* w = Weapon();
  if (!w) return;
  ++ShotsFired;
  SetUpperState(1);
  const zt_GameData* data = zt_GameData::Instance();
  if (zt_ObjectPooling* pool = PoolOf(w->BulletName))
    if (platform::GameObject* shot = pool->Instantiate(w->BulletName, position, platform::Identity())) {
      shot->transform().LookAt(look);
      if (auto* bullet = shot->GetComponent<zt_Bullet>()) {
        BulletData record;
        record.Damage = 0.0f;
        record.isNetwork = true;
        record.Position = transform().root().position();
        record.WeaponID = w->GunID;
        record.MaxSpread = 3.0f;
        record.Spread = 2.0f;
        record.Speed = 200.0f;
        record.LifeTime = 10.0f;
        record.WeaponName = data ? data->GetWeapon(w->GunID).Name : w->Name;
        bullet->SetUp(record);
        bullet->Shooter = platform::Ref<platform::GameObject>(transform().root().gameObject());
      }
    }
  if (FireSource && FireSource->enabled()) {
    FireSource->pitch = device().random().Range(0.85f, 1.1f);
    FireSource->Play();
  }
}

Vec3 zt_AIShooterWeapon::GetVelocity(const Vec3& target) const {
  return zt_AIWeaponRules::LaunchVelocity(target - transform().root().position(), platform::PhysicsWorld::Of(device()).gravity());
}

// The vectors are taken by value because the sequence outlives its caller: a reference into the
// received message would dangle after the wait.
platform::Sequence zt_AIShooterWeapon::ThrowGrenade(bool network, Vec3 velocity, Vec3 forward) {
  SetUpperState(2);
  if (animator_) animator_->SetTrigger("Grenade");
  if (const AIWeapon* w = Weapon()) attackTime = Now() + w->AttackRate;
  co_await platform::WaitSeconds{0.7};
  // Tested after the wait because the replay handler doesn't check the template beforehand.
  // Leaving here, or when nothing could be created, spends no grenade.
  if (Grenade.empty() || !device().templates().Has(Grenade)) co_return;
  platform::Transform& from = GrenadeFirePoint ? GrenadeFirePoint->transform() : transform();
  platform::GameObject* thrown = device().scene().Instantiate(Grenade, from.position(), transform().root().rotation());
  if (!thrown) co_return;
  BulletData record;
  record.Damage = 100.0f;
  record.isNetwork = network;
  record.Position = transform().root().position();
  record.WeaponID = 3;
  record.MaxSpread = 3.0f;
  record.Spread = 2.0f;
  record.Speed = GrenadeSpeed;
  record.LifeTime = 5.0f;
  record.WeaponName = "Grenade";
  if (auto* projectile = thrown->GetComponent<zt_IProjectileSetUp>()) projectile->SetUp(record);
  if (auto* own = thrown->GetComponent<zt_Projectile>(); own && agent_) own->AISetUp(agent_->ViewID(), agent_->AITeam, agent_->AIName());
  // The master aims after the 0.7 second wait, so the throw follows where the target is now.
  // Without an agent it aims 10 units ahead. The other clients begin their own wait when this
  // message arrives.
  if (!network) {
    const Vec3 target = agent_ ? agent_->TargetPosition() : from.position() + transform().forward() * 10.0f;
    velocity = GetVelocity(target);
    forward = target - thrown->transform().position();
    --Grenades;
    if (platform::NetworkView* view = networkView(); view && client() && client()->InRoom())
      view->RPC(zt_BotGrenadeMessage{velocity, forward}, platform::net::RpcTarget::Others);
  }
  // A near-zero direction can't be turned into a rotation, so the grenade then keeps the one it
  // was created with.
  if (glm::length(forward) > 1e-5f) thrown->transform().SetRotation(platform::LookRotation(forward));
  if (auto* body = thrown->GetComponent<platform::Rigidbody>()) body->SetVelocity(velocity);
}

// Takes 0.25 seconds plus 0.5 per clip, so three clips make 1.75. The master announces it before
// the first wait, letting the other copies play alongside; on those copies it only animates and
// sounds.
platform::Sequence zt_AIShooterWeapon::Reload(bool network) {
  reloading_ = true;
  if (!network)
    if (platform::NetworkView* view = networkView(); view && client() && client()->InRoom())
      view->RPC(zt_BotReloadMessage{}, platform::net::RpcTarget::Others);
  co_await platform::WaitSeconds{0.25};
  SetUpperState(2);
  if (const AIWeapon* w = Weapon()) {
    // Copied because the loop waits between clips, and the gun list could change during a wait
    // while the loop still walks it.
    const std::vector<std::string> clips = w->ReloadAudio;
    for (const std::string& clip : clips) {
      if (FireSource) FireSource->PlayOneShot(clip);
      co_await platform::WaitSeconds{0.5};
    }
  }
  SetUpperState(0);
  if (!network) {
    canFire = true;
    // Looked up again instead of kept from before the waits, so the refill matches the gun held
    // now.
    if (const AIWeapon* w = Weapon()) bullets = w->Bullets;
  }
  reloading_ = false;
}
