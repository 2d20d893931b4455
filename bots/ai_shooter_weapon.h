#pragma once
// A bot's gun. The master client, which runs every bot, fires real bullets and throws real
// grenades; the other clients play look-alike shots, throws and reloads from its remote calls.
#include <optional>
#include <string>
#include <vector>

#include "bots/ai_brain.h"
#include "match/gun_info.h"
#include "match/network_helper.h"
#include "platform/core/object_ref.h"
#include "platform/core/sequence.h"

class zt_AIShooterAgent;
class zt_ObjectPooling;
namespace platform {
class Animator;
class AudioSource;
}  // namespace platform

// One gun model the bot can carry.
struct AIWeapon {
  std::string Name;
  int GunID = 0;  // index in the game's weapon table
  int Bullets = 30;
  float AttackRate = 3.0f;  // seconds between shots
  float Damage = 20.0f;
  std::string BulletName = "Bullet";  // pool of the bullets fired on the master
  platform::Ref<platform::GameObject> WeaponObject;
  platform::Ref<platform::GameObject> FirePoint;
  std::vector<std::string> ReloadAudio;
};

// The pure timing rules of one shot.
namespace zt_AIWeaponRules {
// Whether Fire may shoot at all.
bool CanShoot(FireReason reason, bool canFire, bool obstacle, bool playerInFront, bool weaponChosen, double now, double attackTime);
// A grenade instead of a shot: far enough, after a run of shots, and a lucky draw (0..199).
bool ThrowsGrenade(int grenades, float targetDistance, int followingShoots, int draw);
// The next time a shot may go: moving fire is slowed to 2..5 times the rate (`factor` drawn in it).
double NextAttackTime(FireReason reason, double now, float attackRate, float movingFactor);
// The launch velocity that lands a speed-15 throw on `offset` (target minus thrower) under
// `gravity`, on the high arc; out of reach, a fixed lob toward it.
platform::Vec3 LaunchVelocity(const platform::Vec3& offset, const platform::Vec3& gravity);
}  // namespace zt_AIWeaponRules

class zt_AIShooterWeapon : public zt_NetworkHelper {
 public:
  int Grenades = 3;
  float GrenadeSpeed = 50.0f;
  std::vector<AIWeapon> m_AIWeapons;
  std::string Grenade;  // template of the thrown grenade
  platform::Ref<platform::GameObject> GrenadeFirePoint;
  platform::Ref<platform::AudioSource> FireSource;
  int bullets = 0;
  bool canFire = true;
  double attackTime = 0.0;
  int FollowingShoots = 0;
  int ShotsFired = 0;  // shots this copy fired or showed for the master, for the replay and tests
  bool isFiring = false;
  int WeaponID = -1;
  BulletData m_BulletData;

  const AIWeapon* Weapon() const;
  // The chosen gun's muzzle, or the bot itself before a gun is chosen.
  platform::Transform& FirePoint() const;

  void Fire(FireReason reason);
  platform::Vec3 GetVelocity(const platform::Vec3& target) const;
  void SendWeaponTo(const platform::net::Player& player);
  // Chooses gun `id`; an identifier outside the list is refused and logged.
  bool SyncAIWeapon(int id);
  bool isReloading() const { return reloading_; }

  void Awake() override;
  void Start() override;

 private:
  void BindRpcs();
  void Shoot(FireReason reason, double now);
  void VisualShot(const platform::Vec3& position, const platform::Vec3& look);
  platform::Sequence ThrowGrenade(bool network, platform::Vec3 velocity, platform::Vec3 forward);
  platform::Sequence Reload(bool network);
  void SetUpperState(int state);
  double Now() const;
  zt_ObjectPooling* PoolOf(const std::string& ring);

  platform::Ref<zt_AIShooterAgent> agent_;
  platform::Ref<platform::Animator> animator_;
  bool reloading_ = false;
  bool missingPoolTold_ = false;
};
