// zt_Gun: set-up, drawing, the per-frame input step and every way of firing.
#include <algorithm>

#include "combat/bullet.h"
#include "combat/decal_impacts.h"
#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "combat/weapon_animation.h"
#include "combat/weapon_auto_fire.h"
#include "combat/weapon_hits.h"
#include "combat/weapon_recoil.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"
#include "platform/presentation/particle_effect.h"
#include "runtime/event_handler.h"
#include "runtime/object_pooling.h"

namespace {

// Shots whose aim point is closer than this to the muzzle leave from the camera, so a gun pressed
// against a wall still hits where the crosshair points.
constexpr float kMuzzleAimDistance = 5.f;
// Distance ahead of the camera at which the aim point is put when the ray meets nothing.
constexpr float kFarAim = 100.f;
constexpr float kReloadAfterShot = 0.2f;

}  // namespace

void zt_Gun::Bind(zt_GunManager* manager) { manager_ = manager; }

void zt_Gun::Awake() {
  zt_ManagedBehaviour::Awake();
  // A manager given through Bind before this runs is kept; the search upward is only the fallback.
  if (!manager_) manager_ = gameObject().GetComponentInParent<zt_GunManager>();
}

double zt_Gun::Now() const { return device().time().time; }

// Runs each time the gun is enabled, so a crosshair that appears later is not picked up until the
// next draw.
void zt_Gun::FindNeighbours() {
  crosshair_ = MakeLink(device().scene().FindObjectOfType<zt_IGunCrosshair>(true));
  replication_ = MakeLink(gameObject().GetComponentInParent<zt_IWeaponReplication>());
}

// The holder is the character at the root of the gun's camera rig.
bool zt_Gun::PlayerRunning() const {
  const zt_IPlayerMotion* motion = platform::Bound<zt_IPlayerMotion>();
  // With no motion service bound, the holder counts as not running.
  return motion && motion->IsRunning(transform().root().gameObject());
}

bool zt_Gun::PlayerCrouching() const {
  const zt_IPlayerMotion* motion = platform::Bound<zt_IPlayerMotion>();
  return motion && motion->IsCrouching(transform().root().gameObject());
}

// Null when nothing was found or the component has since gone, so callers test the result each
// time.
zt_IWeaponReplication* zt_Gun::Replication() const { return replication_.get(); }

zt_IGunCrosshair* zt_Gun::Crosshair() const { return crosshair_.get(); }

platform::Transform& zt_Gun::Camera() const {
  // Without a manager or view camera, aiming falls back to the gun's own transform.
  if (manager_ && manager_->ViewCamera) return manager_->ViewCamera->transform();
  return transform();
}

platform::Vec3 zt_Gun::MuzzlePosition() const { return muzzlePoint ? muzzlePoint->transform().position() : transform().position(); }

// The order matters: the row is fetched first, the settings are copied out of it, and Setup then
// reads bulletsPerClip and numberOfClips from those settings.
void zt_Gun::Initialized() {
  if (initialized_) return;
  initialized_ = true;
  const zt_GameData* data = zt_GameData::Instance();
  if (data) {
    AmmoType = data->AmmoType;
    Info = data->GetWeapon(GunID);
  }
  // Assigns only the zt_GunSettings part of the gun, leaving its run-time state alone.
  static_cast<zt_GunSettings&>(*this) = Info.FirstPerson;
  DefaultSpreat = baseSpread;
  DefaultMaxSpread = maxSpread;
  spread = baseSpread;
  Setup(false);
}

// With 30 rounds per clip and 3 clips under Bullets, Setup(false) turns the reserve into 90
// rounds. Later calls must pass true, or the 90 would be multiplied by 30 again.
void zt_Gun::Setup(bool initial) {
  bulletsLeft = bulletsPerClip;
  if (!initial && AmmoType == AmmunitionType::Bullets) numberOfClips *= bulletsPerClip;
  CanAim = true;
  // Kept aside because the next line overwrites the whole row, fire mode included.
  const GunType mode = Info.Type;
  if (const zt_GameData* data = zt_GameData::Instance()) Info = data->GetWeapon(GunID);
  // The player's chosen fire mode survives a new set-up of the same weapon.
  if (initialized_ && initial) Info.Type = mode;
  // The table refuses such rates when it loads; a row changed since must still not hang the loop.
  if (!(Info.FireRate > 0.f)) {
    // This only reports the rate; m_CanFire does the refusing by testing it on each call.
    device().log().Error("Gun " + Info.Name + " (ID " + std::to_string(GunID) + "): FireRate " + std::to_string(Info.FireRate) +
                         " must be more than 0 seconds; the gun will not fire.");
  }
  FireModeText = zt_GunMath::FireModeLabel(Info.Type);
}

void zt_Gun::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  // Must come before the crosshair is changed below, which goes through the link found here.
  FindNeighbours();
  PlaySound(TakeSound, false);
  CanFire = false;
  CanAim = false;
  StartSequence(DrawSequence());
  // Held only while the gun is enabled and removed in OnDisable, so a gun that is put away takes
  // no ammunition from a kit.
  kitSub_ = zt_EventHandler::OnKitAmmo().Add([this](int bullets, int clips, int projectiles) { OnPickUpAmmo(bullets, clips, projectiles); });
  // From then on OnUpdate returns at once, until something sets m_enable again.
  roundEndSub_ = zt_EventHandler::OnRoundEnd().Add([this] { m_enable = false; });
  if (zt_IGunCrosshair* cross = Crosshair()) cross->Change(zt_GunMath::CrosshairStyle(Info.Type));
  if (Info.Type == GunType::Shotgun) device().log().Info("active cross by: " + gameObject().name());
  FireModeText = zt_GunMath::FireModeLabel(Info.Type);
}

platform::Sequence zt_Gun::DrawSequence() {
  if (auto* anim = GetComponent<platform::Animator>()) anim->Play("Draw");
  co_await platform::WaitSeconds{DrawTime};
  CanFire = true;
  CanAim = true;
  // inReloadMode was set when the gun was put away in mid-reload; the reload is asked for again
  // once the draw is over.
  if (inReloadMode) Reload(kReloadAfterShot);
}

void zt_Gun::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  zt_EventHandler::OnKitAmmo().Remove(kitSub_);
  zt_EventHandler::OnRoundEnd().Remove(roundEndSub_);
  // Hiding the gun stops its sequences; a reload cut short resumes when it is drawn again instead of
  // leaving the gun marked as reloading for ever.
  if (isReloading) inReloadMode = true;
  // Cleared only after inReloadMode has noted it, or the cut-short reload would be lost.
  isReloading = false;
  isBursting = false;
  isFiring = false;
  isAiming = false;
  // A throw stopped before its release has not spent the grenade. Left set, this flag would make
  // GrenadeFire turn away later throws.
  if (grenadeFired && grenadeSeq_) grenadeFired = false;
  alreadyKnife = false;
  // The copies must not keep showing a reload or a shot of a gun that was put away.
  FPState = PlayerFPState::Idle;
  if (zt_IWeaponReplication* sync = Replication()) sync->SetFPState(FPState);
}

void zt_Gun::DisableWeapon(bool /*isFastKill*/) {
  CanAim = false;
  CanFire = false;
  // Noted here as well, so that the next DrawSequence takes the reload up again.
  if (isReloading) inReloadMode = true;
  isFiring = false;
  isAiming = false;
}

bool zt_Gun::FireRatePassed() const { return zt_GunMath::FireRatePassed(Now(), nextFireTime, Info.FireRate); }

bool zt_Gun::m_CanFire() const {
  const zt_GameData* data = zt_GameData::Instance();
  // A rate that is not positive is folded into the CanFire value. With no game data, firing while
  // running is allowed.
  return zt_GunMath::CanFireNow({bulletsLeft, numberOfClips, bulletsPerClip, CanFire && Info.FireRate > 0.f, isReloading, PlayerRunning(),
                                 !data || data->CanFireWhileRunning});
}

bool zt_Gun::m_CanReload() const {
  // The last value is fixed at true, so the CanFireWhileRunning setting has no say in reloading.
  return zt_GunMath::CanReloadNow({bulletsLeft, numberOfClips, bulletsPerClip, CanFire, isReloading, PlayerRunning(), true});
}

// Input comes first, then spread, then the state sent to the copies, so spread and state follow
// from this frame's isFiring and isAiming.
void zt_Gun::OnUpdate() {
  if (!m_enable || !manager_) return;
  const zt_GameData* data = zt_GameData::Instance();
  const bool chatting = data && data->isChating;
  const bool meleeOrThrow = Info.Type == GunType::Grenade || Info.Type == GunType::Knife;
  if (manager_->isGameStarted && !chatting && !manager_->isFastFire) {
    const bool assisted = data && data->AutoWeaponFire && manager_->AutoFireAssist;
    if (assisted) {
      if (manager_->AutoFireAssist->Fire) AutoFire();
      isFiring = manager_->AutoFireAssist->Fire && m_CanFire() && !meleeOrThrow;
    } else {
      // Taken before the shots below spend any rounds, so it reflects the magazine as this frame
      // found it.
      isFiring = manager_->FireHeld() && m_CanFire() && !meleeOrThrow;
      // 1 << 20 sets no practical limit, leaving the count to the fire rate, the frame time and
      // the rounds left.
      if (Info.Type == GunType::Machinegun && manager_->FireHeld() && m_CanFire()) AutomaticFire(1 << 20);
    }
    isAiming = manager_->AimHeld() && CanAim && !meleeOrThrow;
  } else if (!alreadyKnife) {
    // Not reached during a quick knife swing, whose isFiring lasts until KnifeReturn clears it.
    isFiring = false;
  }
  if (zt_IGunCrosshair* cross = Crosshair()) cross->OnAim(isAiming);

  // Worked out from the saved defaults because baseSpread and maxSpread are overwritten just
  // below; feeding those back in would compound the change every frame.
  const auto bounds = zt_GunMath::AimSpreadBounds(Info.Type, isAiming, isReloading, DefaultSpreat, DefaultMaxSpread);
  baseSpread = bounds.base;
  maxSpread = bounds.max;
  // Stepped after the held fire above, so bullets spawned in this frame carry the spread left by
  // the previous one.
  spread = zt_GunMath::StepSpread(spread, isFiring, PlayerCrouching(), spreadPerSecond, decreaseSpreadPerSec, bounds);

  FPState = static_cast<PlayerFPState>(zt_GunMath::FPStateOf(isReloading, isFiring, isAiming, PlayerRunning()));
  if (zt_IWeaponReplication* sync = Replication()) sync->SetFPState(FPState);
  if (Info.Type == GunType::Grenade) UpdateGrenadeModels();
}

void zt_Gun::UpdateGrenadeModels() {
  const bool show = bulletsLeft > 0 || isReloading;
  for (auto& model : OnAmmoLauncher)
    if (model) model->SetActive(show);
  // The models are set every frame, but the copies are told only when the value changes;
  // activeGrenade remembers what was last sent.
  if (show != activeGrenade) {
    activeGrenade = show;
    if (zt_IWeaponReplication* sync = Replication()) sync->SetActiveGrenade(show);
  }
}

void zt_Gun::OnFire() {
  if (!manager_ || !manager_->isGameStarted) return;
  // Comes before the m_CanFire test, which could return without a sound.
  if (bulletsLeft <= 0 && !isReloading && Info.Type != GunType::Knife) PlaySound(DryFireSound, false);
  // With a round already loaded, the press breaks off a split reload. This must precede the
  // m_CanFire test, which reads isReloading.
  if ((Info.Type == GunType::Shotgun || Info.Type == GunType::Sniper) && isReloading && bulletsLeft >= 1)
    if (auto* anim = GetComponent<zt_WeaponAnimation>(); anim && anim->isSplitReloading()) anim->CancelReload();
  if (!m_CanFire()) return;
  switch (Info.Type) {
    case GunType::Shotgun:
      ShotgunFire();
      break;
    case GunType::Machinegun:
      break;  // held fire, every frame
    case GunType::Sniper:
      SniperFire();
      break;
    case GunType::Pistol:
      // A limit of 1 means one press gives at most one shot, however long the frame was.
      AutomaticFire(1);
      break;
    case GunType::Burst:
      if (!isBursting) burstSeq_ = StartSequence(BurstFire());
      break;
    case GunType::Grenade:
      if (!grenadeFired) grenadeSeq_ = StartSequence(GrenadeFire(false, {}));
      break;
    case GunType::Knife:
      Knife_Fire(false);
      break;
    default:
      device().log().Warning("Unknown gun type");
  }
}

// Called every frame while the assist wants fire, so a pistol repeats without new presses.
// Grenades fall to the default case and are not thrown.
void zt_Gun::AutoFire() {
  if (!m_CanFire()) return;
  switch (Info.Type) {
    case GunType::Shotgun:
      ShotgunFire();
      break;
    case GunType::Machinegun:
    case GunType::Pistol:
      AutomaticFire(1 << 20);
      break;
    case GunType::Sniper:
      SniperFire();
      break;
    case GunType::Burst:
      if (!isBursting) burstSeq_ = StartSequence(BurstFire());
      break;
    case GunType::Knife:
      // As this comes every frame, the flag keeps a new swing from starting before the last has
      // returned.
      if (!alreadyKnife) Knife_Fire(false);
      break;
    default:
      break;
  }
}

// A pellet count of 0 or less still fires one bullet.
int zt_Gun::ShotsOf(int pellets) const { return std::max(1, pellets); }

void zt_Gun::AutomaticFire(int maxShots) {
  // The schedule sees the frame time as well as the rate, so a fast gun on a slow frame can owe
  // several shots, which the loop below fires together.
  const auto schedule = zt_GunMath::ScheduleShots(Now(), device().time().deltaTime, nextFireTime, Info.FireRate, bulletsLeft, maxShots);
  nextFireTime = schedule.nextFireTime;
  auto* anim = GetComponent<platform::Animator>();
  for (int i = 0; i < schedule.shots; ++i) {
    FireOneShot();
    if (anim) anim->Play(isAiming ? "AimFire" : "Fire");
    // Counted down after FireOneShot, whose own test for an empty magazine still sees this round.
    // AfterShot then decides on the reload, respecting AutoReload.
    --bulletsLeft;
    Kick();
    if (muzzleFlash && !isAiming) muzzleFlash->SetActive(true);
  }
  if (schedule.shots > 0) AfterShot(kReloadAfterShot);
}

void zt_Gun::ShotgunFire() {
  const auto schedule = zt_GunMath::ScheduleShots(Now(), device().time().deltaTime, nextFireTime, Info.FireRate, bulletsLeft, 1);
  nextFireTime = schedule.nextFireTime;
  if (schedule.shots == 0) return;
  // Each pellet is a bullet of its own, but the whole blast costs one round: 8 pellets spawn 8
  // bullets and take 1 from the magazine.
  for (int p = 0; p < ShotsOf(pelletsPerShot); ++p) FireOneShot();
  if (auto* anim = GetComponent<platform::Animator>()) anim->Play(isAiming ? "AimFire" : "Fire");
  Invoke("SecondFireSound", [this] { PlaySound(SecondFireSound, false); }, delayForSecondFireSound);
  --bulletsLeft;
  Kick();
  // The reload waits for the second sound and 0.3 seconds more, so a delay of 0.4 starts it after
  // 0.7.
  AfterShot(delayForSecondFireSound + 0.3f);
}

void zt_Gun::SniperFire() {
  const auto schedule = zt_GunMath::ScheduleShots(Now(), device().time().deltaTime, nextFireTime, Info.FireRate, bulletsLeft, 1);
  nextFireTime = schedule.nextFireTime;
  if (schedule.shots == 0) return;
  FireOneShot();
  if (auto* anim = GetComponent<platform::Animator>()) anim->Play(isAiming ? "AimFire" : "Fire");
  if (manager_ && manager_->HeadAnimator) manager_->HeadAnimator->Play("Sniper");
  Invoke("SecondFireSound", [this] { PlaySound(SecondFireSound, false); }, delayForSecondFireSound);
  --bulletsLeft;
  Kick();
  AfterShot(delayForSecondFireSound + 0.2f);
}

void zt_Gun::AfterShot(float reloadDelay) {
  // The reserve may be in magazines or rounds; either way, more than 0 means there is something to
  // load.
  if (bulletsLeft <= 0 && numberOfClips > 0 && AutoReload) Reload(reloadDelay);
}

platform::Sequence zt_Gun::BurstFire() {
  const auto schedule = zt_GunMath::ScheduleShots(Now(), device().time().deltaTime, nextFireTime, Info.FireRate, bulletsLeft, 1);
  if (schedule.shots == 0) co_return;
  isBursting = true;
  // The rate counts from the start of the burst, not its last round. If the schedule gives 10.5 at
  // a rate of 0.5, the period began at 10.0; three rounds 0.1 apart end at 10.2 and the next burst
  // may start at 10.5.
  const double periodStart = schedule.nextFireTime - Info.FireRate;
  auto* anim = GetComponent<platform::Animator>();
  for (int round = 0; round < roundsPerBurst && bulletsLeft > 0; ++round) {
    if (round > 0) co_await platform::WaitSeconds{lagBetweenShots};
    // Tested again because a reload may have started, or the magazine changed, during the wait.
    if (bulletsLeft <= 0 || isReloading) break;
    FireOneShot();
    if (anim) anim->Play(isAiming ? "AimFire" : "Fire");
    --bulletsLeft;
    Kick();
  }
  nextFireTime = periodStart + Info.FireRate;
  isBursting = false;
  AfterShot(kReloadAfterShot);
}

// Recoil is looked for from the manager upward and skipped without one, while the camera shakes
// regardless. A knife swing comes through here too and adds to ShotsFired.
void zt_Gun::Kick() {
  ++ShotsFired;
  if (manager_)
    if (auto* recoil = manager_->gameObject().GetComponentInParent<zt_Recoil>()) recoil->SetRecoil(RecoilAmount, RecoilSpeed);
  zt_EventHandler::DoPlayerCameraShake(ShakerPresent{}, "fire", 0.3f);
}

std::optional<platform::RaycastHit> zt_Gun::AimRay(float maxDistance) const {
  const platform::Transform& cam = Camera();
  auto& world = platform::PhysicsWorld::Of(device());
  const platform::GameObject* self = &transform().root().gameObject();
  // Takes the first hit that StopsPlayerShot accepts, so it relies on the hits coming nearest
  // first. The holder's root is passed along for that test.
  for (const auto& hit : world.RaycastAll(cam.position(), cam.forward(), maxDistance, platform::kAllLayers, platform::QueryTriggerInteraction::Ignore))
    if (zt_WeaponHits::StopsPlayerShot(hit, self)) return hit;
  return std::nullopt;
}

// The bullet starts at the camera unless something is hit more than 5 from the muzzle. A hit 20
// away makes it leave the muzzle, turned toward the hit point; a hit 3 away, or none, keeps the
// camera's position and rotation.
platform::Vec3 zt_Gun::GetBulletPosition(platform::Quat& rotation, platform::Vec3& aimPoint) {
  const platform::Transform& cam = Camera();
  platform::Vec3 position = cam.position();
  rotation = cam.rotation();
  const auto hit = AimRay(platform::kInfinity);
  aimPoint = hit ? hit->point : cam.position() + cam.forward() * kFarAim;
  const platform::Vec3 muzzle = MuzzlePosition();
  if (hit && platform::Distance(hit->point, muzzle) > kMuzzleAimDistance) {
    position = muzzle;
    rotation = platform::LookRotation(hit->point - muzzle);
  }
  return position;
}

void zt_Gun::FillBulletSettings() {
  BulletSettings.Damage = static_cast<float>(Info.Damage);
  BulletSettings.ImpactForce = impactForce;
  BulletSettings.MaxSpread = maxSpread;
  BulletSettings.Spread = spread;
  BulletSettings.Speed = bulletSpeed;
  BulletSettings.WeaponName = Info.Name;
  // Where the holder stands, not where the bullet starts.
  BulletSettings.Position = transform().root().position();
  BulletSettings.isNetwork = false;
  BulletSettings.WeaponID = GunID;
  // The row's Range is handed over as the bullet's LifeTime, so changing it in the table changes
  // this too.
  BulletSettings.LifeTime = static_cast<float>(Info.Range);
}

void zt_Gun::FireOneShot() {
  platform::GameObject& character = transform().root().gameObject();
  FillBulletSettings();

  platform::Vec3 aimPoint{0.f};
  firePosition = GetBulletPosition(fireRotation, aimPoint);
  if (zt_ObjectPooling* pool = zt_ObjectPooling::Instance())
    if (platform::GameObject* copy = pool->Instantiate(BulletName, firePosition, fireRotation))
      if (auto* bullet = copy->GetComponent<zt_Bullet>()) {
        // A pooled copy may have served another shot, so the shooter is written every time, and
        // before SetUp starts the bullet off.
        bullet->Shooter = platform::Ref<platform::GameObject>(character);
        bullet->ShooterName = zt_WeaponHits::LocalAttacker().name;
        bullet->SetUp(BulletSettings);
      }
  // Crosshair, replication and sound follow even when the pool gave no bullet.
  if (zt_IGunCrosshair* cross = Crosshair()) cross->OnFire();
  if (zt_IWeaponReplication* sync = Replication()) sync->IsFire(Info.Type, aimPoint);
  if (Info.Type != GunType::Grenade) PlaySound(FireSound, true);
  if (bulletsLeft <= 0) Reload(kReloadAfterShot);
}

// Returns how long the swing lasts, or 0 when the fire rate refuses it.
float zt_Gun::Knife_Fire(bool quickFire) {
  if (!quickFire) {
    // The magazine is passed as 1 because a knife needs no ammunition, leaving only the rate to
    // decide.
    const auto schedule = zt_GunMath::ScheduleShots(Now(), device().time().deltaTime, nextFireTime, Info.FireRate, 1, 1);
    if (schedule.shots == 0) return 0.f;
    nextFireTime = schedule.nextFireTime;
  } else {
    // A quick swing ignores the time still to wait, but starts a fresh wait for the next one.
    nextFireTime = Now() + Info.FireRate;
  }
  alreadyKnife = true;
  isFiring = true;
  platform::GameObject& character = transform().root().gameObject();
  const platform::Vec3 playerPosition = character.transform().position();
  // The ray is only as long as the weapon's Range. A hit with neither tag below does no damage,
  // though animation, sound and replication still run.
  if (auto hit = AimRay(static_cast<float>(Info.Range)); hit && hit->gameObject) {
    const std::string& tag = hit->gameObject->tag();
    const zt_WeaponHits::Attacker attacker = zt_WeaponHits::LocalAttacker();
    if (tag == "BodyPart") {
      zt_WeaponHits::HitBodyPart(*hit->gameObject, static_cast<float>(Info.Damage), attacker.name, playerPosition, GunID);
    } else if (tag == "AI") {
      zt_WeaponHits::HitBot(*hit->gameObject, Info.Damage, Info.Name, playerPosition, attacker);
      zt_Decals::SpawnBlood(*hit);
    }
  }
  if (auto* anim = GetComponent<platform::Animator>()) anim->Play(quickFire ? "QuickKnife" : "Knife");
  if (zt_IWeaponReplication* sync = Replication()) sync->IsFire(GunType::Knife, platform::Vec3{0.f});
  if (zt_IGunCrosshair* cross = Crosshair()) cross->OnFire();
  PlaySound(FireSound, false);
  Kick();
  StartSequence(KnifeReturn(KnifeAnimationLength, {}));
  return KnifeAnimationLength;
}

platform::Sequence zt_Gun::KnifeReturn(float after, std::function<void()> callBack) {
  co_await platform::WaitSeconds{after};
  isFiring = false;
  alreadyKnife = false;
  if (callBack) callBack();
}

void zt_Gun::FastKnifeFire(std::function<void()> callBack) {
  if (Info.Type != GunType::Knife) {
    // The callback runs at once when there is no swing to wait for, so the caller is not left
    // hanging.
    if (callBack) callBack();
    return;
  }
  Knife_Fire(true);
  // The swing's own return clears the flags; this one hands the hand back after it.
  StartSequence(KnifeReturn(KnifeAnimationLength + DrawTime, std::move(callBack)));
}

void zt_Gun::FastGrenadeFire(std::function<void()> callBack) {
  if (Info.Type != GunType::Grenade || grenadeFired || bulletsLeft <= 0) {
    if (callBack) callBack();
    return;
  }
  grenadeSeq_ = StartSequence(GrenadeFire(true, std::move(callBack)));
}

// Each way out runs the callback, including those that throw nothing. Hiding the gun in mid-throw
// stops the sequence instead, and OnDisable then clears grenadeFired.
platform::Sequence zt_Gun::GrenadeFire(bool fastFire, std::function<void()> done) {
  if (grenadeFired || Now() < nextFireTime) {
    if (done) done();
    co_return;
  }
  if (bulletsLeft <= 0) {
    // Only a normal throw with an empty hand starts a reload; a quick one just reports back.
    if (!fastFire && numberOfClips > 0) Reload(1.f);
    if (done) done();
    co_return;
  }
  isFiring = true;
  grenadeFired = true;
  // Counted from the start of the throw, not the release.
  nextFireTime = Now() + Info.FireRate;
  if (auto* anim = GetComponent<platform::Animator>()) anim->Play("Throw");
  if (ThrowByAnimation) {
    // The clip's release event comes at DelayFire into the throw.
    co_await platform::WaitSeconds{DelayFire};
  } else {
    // A quick throw also waits out DrawTime: a DelayFire of 0.4 becomes 0.9 with the default draw.
    co_await platform::WaitSeconds{DelayFire + (fastFire ? DrawTime : 0.f)};
  }
  ReleaseGrenade();
  isFiring = false;
  grenadeFired = false;
  if (!fastFire && bulletsLeft <= 0 && numberOfClips > 0 && AutoReload) {
    // Lets the rest of the throw play before reloading: 1.2 - 0.4 leaves 0.8 seconds. The floor at
    // 0 covers a DelayFire longer than the clip.
    co_await platform::WaitSeconds{std::max(0.f, ThrowAnimationLength - DelayFire)};
    Reload(0.f);
  }
  if (done) done();
}

void zt_Gun::ReleaseGrenade() {
  platform::Random& random = device().random();
  // The tiny upward nudge gives a zero random vector a direction to normalise. The spin is then
  // always 10 strong about a random axis.
  const platform::Vec3 angular = platform::Normalized(random.InsideUnitSphere() + platform::Vec3{0.f, 1e-4f, 0.f}) * 10.f;
  const platform::Vec3 position = MuzzlePosition();
  const platform::Quat rotation = Camera().rotation();
  FillBulletSettings();
  if (platform::GameObject* thrown = device().scene().Instantiate(grenade, position, rotation)) {
    if (auto* body = thrown->GetComponent<platform::Rigidbody>()) body->SetAngularVelocity(angular);
    if (auto* projectile = thrown->GetComponent<zt_IProjectileSetUp>()) projectile->SetUp(BulletSettings);
  }
  // The grenade is spent even if nothing could be instantiated.
  --bulletsLeft;
  ++ShotsFired;
  if (manager_)
    if (auto* recoil = manager_->gameObject().GetComponentInParent<zt_Recoil>()) recoil->SetRecoil(RecoilAmount, RecoilSpeed);
  // Sends the same pose and spin the local grenade got, so the copies need no random draw of their
  // own.
  if (zt_IWeaponReplication* sync = Replication()) sync->IsFireGrenade(spread, position, rotation, angular);
  PlaySound(FireSound, false);
}

void zt_Gun::CycleFireMode() {
  if (Info.Type != GunType::Machinegun && Info.Type != GunType::Pistol && Info.Type != GunType::Burst) return;
  const GunType next = zt_GunMath::NextFireMode(Info.Type, CanAuto, CanSemi, CanSingle);
  // The same mode coming back means there is nothing to switch to, so neither label nor sound
  // changes.
  if (next == Info.Type) return;
  Info.Type = next;
  FireModeText = zt_GunMath::FireModeLabel(next);
  PlaySound(SwitchModeSound, false);
}

void zt_Gun::PlaySound(const std::string& clip, bool spreadPitch) {
  auto* source = GetComponent<platform::AudioSource>();
  if (!source || !source->isActiveAndEnabled() || clip.empty()) return;
  if (spreadPitch) source->pitch = device().random().Range(1.f, 1.5f);
  // The clip is looked up by weapon name, a space and the sound's name: a gun named "Rifle" plays
  // "Rifle reload".
  source->PlayOneShot(Info.Name + " " + clip);
}
