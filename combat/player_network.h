#pragma once
// A player's object on every client: the owner drives it, the others see a third-person copy.
// zt_PlayerNetwork streams the owner's movement and action state to the copies (see
// combat/player_sync.h for the order), plays the owner's shots on the copies as harmless visual
// bullets, mirrors the third-person weapon and keeps the per-copy facts other components rely on:
// the owner's name and team, whether it is a team-mate, and whether the local player may hurt it.
// zt_NetworkGun is one third-person weapon model of a copy; it spawns the visual bullets and
// grenades.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "combat/player_messages.h"
#include "combat/player_sync.h"
#include "combat/weapon_seams.h"
#include "match/gun_info.h"
#include "match/match_enums.h"
#include "match/ui_references.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "runtime/managed_behaviour.h"

class zt_Gun;
class zt_GunManager;
class zt_PlayerHealthManager;
namespace platform {
class Animator;
class AudioSource;
class CharacterController;
class ParticleEffect;
}  // namespace platform

// What the owner's legs report each frame.
struct zt_MovementReadout {
  PlayerState State = PlayerState::Idle;
  bool Grounded = true;
  platform::Vec3 Velocity{0.f};
};

// The legs of the device's characters. The first-person controller lives in a subsystem that does
// not build on this one, so whoever assembles the device binds this reading of it
// (device.Bind<zt_ICharacterMovement>).
class zt_ICharacterMovement {
 public:
  virtual ~zt_ICharacterMovement() = default;
  // Nothing when the character has no legs of that kind.
  virtual std::optional<zt_MovementReadout> ReadMovement(platform::GameObject& character) const = 0;
};

class zt_NetworkGun : public platform::Component {
 public:
  platform::Ref<zt_Gun> LocalGun;
  std::string Bullet;  // projectile template of a grenade weapon; taken from LocalGun when empty
  platform::Ref<platform::ParticleEffect> MuzzleFlash;
  platform::Ref<platform::GameObject> DesactiveOnOffAmmo;
  platform::Ref<platform::GameObject> LeftHandPosition;
  platform::Ref<platform::AudioSource> Source;
  int WeaponID = -1;  // taken from LocalGun on first use
  BulletData m_BulletData;
  platform::Vec3 bulletPosition{0.f};
  platform::Quat bulletRotation = platform::Identity();
  int VisualShots = 0;    // visual bullets spawned
  int GrenadesThrown = 0;  // visual grenades made

  // The weapon identifier this model stands for (-1 while nothing links it).
  int GetWeaponID();
  GunType Type() const;
  void Fire(const platform::Vec3& hitPoint);
  void GrenadeFire(float spread, const platform::Vec3& position, const platform::Quat& rotation, const platform::Vec3& angular);
  void PlayFireSound();
};

class zt_PlayerNetwork : public zt_ManagedBehaviour,
                         public zt_ManagedUpdate,
                         public platform::StreamObserver,
                         public zt_IWeaponReplication {
 public:

  // --- set-up ---
  Team RemoteTeam = Team::None;
  PlayerFPState FPState = PlayerFPState::Idle;
  platform::Ref<platform::GameObject> HeatTarget;
  float SmoothingDelay = 8.f;
  std::vector<platform::Ref<zt_NetworkGun>> NetworkGuns;
  platform::Ref<platform::GameObject> WeaponRoot;  // the parent of the third-person weapons
  platform::Ref<zt_PlayerTransformSync> TransformSync;
  platform::Ref<zt_GunManager> gunManager;
  platform::Ref<platform::Animator> m_PlayerAnimation;
  platform::Ref<zt_PlayerHealthManager> PDM;
  platform::Ref<platform::CharacterController> m_CController;
  // Where the owner looks: the head target follows it (the gun manager's view camera when empty).
  platform::Ref<platform::GameObject> LookSource;

  // --- run time ---
  bool m_ReceivedNetworkUpdate = false;
  platform::Ref<zt_NetworkGun> CurrenGun;
  bool FrienlyFire = false;
  bool SendInfo = false;
  bool isFriend = false;
  bool isWeaponBlocked = false;
  platform::Ref<zt_NetworkGun> currentGun;
  int currentGunID = -1;
  platform::Vec3 HeadPos{0.f};
  platform::Quat HeadRot = platform::Identity();
  int m_state = 0;
  bool m_grounded = true;
  int CurNetGun = -1;
  platform::Vec3 velocity{0.f};
  std::string RemotePlayerName;
  zt_TextWidget DrawName;  // the name plate over the copy
  int StreamsRefused = 0;

  // --- operations ---
  platform::GameObject* NetGunsRoot();
  void SetNetworkWeapon(GunType type);
  void CurrentTPVGun(bool local = false);
  bool isOwner() const;

  // zt_IWeaponReplication: the owner's guns call these.
  void IsFire(GunType type, const platform::Vec3& hitPosition) override;
  void IsFireGrenade(float spread, const platform::Vec3& position, const platform::Quat& rotation, const platform::Vec3& angular) override;
  void SetActiveGrenade(bool active) override;
  void SetWeaponBlocked(bool blocked) override;
  void SetFPState(PlayerFPState state) override { FPState = state; }

  void OnSerializeView(platform::NetworkStream& stream, const platform::StreamInfo& info) override;

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Replication; }
  void OnUpdate() override;

 private:
  void SlowLoop();
  void TeamMate();
  void Enemy();
  void FeedAnimation(int state, bool grounded, const platform::Vec3& vel, PlayerFPState fp);
  // The owner's legs through the device's zt_ICharacterMovement; without them the character
  // controller's velocity and ground contact are used and the state is Idle, Walking or Jumping
  // from them.
  zt_MovementReadout ReadMovement() const;
  zt_PlayerSyncState OwnerState() const;
  void FireSync(const zt_FireSyncMessage& m);
  void FireGrenadeRpc(const zt_FireGrenadeMessage& m);
  void SyncOffAmmoGrenade(const zt_SyncOffAmmoGrenadeMessage& m);
  void RPCSetWBlocked(const zt_WeaponBlockedMessage& m);
  void LinkNetworkGuns();

  bool inRoom_ = false;
  bool roundEnded_ = false;
  platform::Subscription entered_, roundEnd_;
};
