/*
 * Shows a player's third-person weapon, shots and animation to the other clients, and on the
 * owner's side sends them what they need. The owner writes its pose, gun and movement to the
 * stream in OnSerializeView, and its shots, grenades and weapon blocking go out as remote calls. A
 * remote copy only stores what the stream brings; OnUpdate then moves the look target, feeds the
 * animator, sets the friend or enemy rules and picks the weapon model. That pick sets CurrenGun,
 * which the shot and grenade handlers need. Awake must link the references, handlers and models
 * first, and inRoom_ records that it got that far.
 */
#include "combat/player_network.h"

#include <algorithm>

#include "combat/body_part_manager.h"
#include "combat/bullet.h"
#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "combat/player_health_manager.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "platform/core/device.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"
#include "platform/presentation/particle_effect.h"
#include "platform/replication/network_bridge.h"
#include "runtime/event_handler.h"
#include "runtime/object_pooling.h"

using platform::net::Value;
using platform::net::ValueList;

namespace {

// Null when the device has no network bridge, which callers treat the same as being offline.
platform::net::NetworkClient* ClientOf(platform::Device& device) {
  auto* bridge = platform::NetworkBridge::Find(device);
  return bridge ? &bridge->client() : nullptr;
}

// The weapon row a model stands for: an arsenal copy on a remote character is never initialised,
// so its designer values are still the defaults and the table holds the real ones.
const zt_GunInfo* WeaponRow(int gunID) {
  const zt_GameData* data = zt_GameData::Instance();
  // A gun's ID is its index in AllWeapons, so -1 or an ID past the end gives null, and callers
  // then fall back on the gun's own fields.
  if (!data || gunID < 0 || gunID >= static_cast<int>(data->AllWeapons.size())) return nullptr;
  return &data->AllWeapons[static_cast<std::size_t>(gunID)];
}

}  // namespace

// --- zt_NetworkGun ---

int zt_NetworkGun::GetWeaponID() {
  // The ID is taken from the linked gun on the first call and kept. With neither an ID nor a gun
  // the result stays negative.
  if (WeaponID < 0 && LocalGun) WeaponID = LocalGun->GunID;
  return WeaponID;
}

// Asks the most reliable source first: an initialised gun, then the table row, then the gun's
// designer value. A model with no gun is looked up by WeaponID, and counts as a machine gun if
// that has no row.
GunType zt_NetworkGun::Type() const {
  if (LocalGun) {
    if (LocalGun->isInitialized()) return LocalGun->Type();
    const zt_GunInfo* row = WeaponRow(LocalGun->GunID);
    return row ? row->Type : LocalGun->Type();
  }
  if (const zt_GunInfo* row = WeaponRow(WeaponID)) return row->Type;
  return GunType::Machinegun;
}

void zt_NetworkGun::PlayFireSound() {
  if (!LocalGun || !Source) return;
  // A random pitch between 1 and 1.5 keeps repeated shots from sounding identical.
  Source->pitch = device().random().Range(1.f, 1.5f);
  Source->PlayOneShot(LocalGun->FireSound);
}

// Replays one of the owner's shots as a visual bullet from this copy's muzzle towards the hit
// point the owner sent. The sound plays even when no bullet could be taken from the pool.
void zt_NetworkGun::Fire(const platform::Vec3& hitPoint) {
  if (!LocalGun) return;
  zt_Gun& gun = *LocalGun;
  const zt_GunInfo* row = WeaponRow(gun.GunID);
  if (MuzzleFlash) MuzzleFlash->Play();
  bulletPosition = MuzzleFlash ? MuzzleFlash->transform().position() : transform().position();
  const platform::Vec3 toHit = hitPoint - bulletPosition;
  // A hit point practically on the muzzle gives no usable direction, so the model's own rotation
  // is used. For example, a distance of 0.00005 is under the 0.0001 limit.
  bulletRotation = glm::length(toHit) > 1e-4f ? platform::LookRotation(toHit) : transform().rotation();

  // Reads as (initialised or no row) ? gun : row. The table is used only for an uninitialised gun
  // that has a row; the speed below follows the same rule.
  const std::string& bulletName = gun.isInitialized() || !row ? gun.BulletName : row->FirstPerson.BulletName;
  zt_ObjectPooling* pool = zt_ObjectPooling::Instance();
  platform::GameObject* object = pool ? pool->Instantiate(bulletName, bulletPosition, bulletRotation) : nullptr;
  zt_Bullet* bullet = object ? object->GetComponent<zt_Bullet>() : nullptr;
  if (bullet) {
    m_BulletData.WeaponName = row ? row->Name : gun.Info.Name;
    m_BulletData.WeaponID = gun.GunID;
    // Damage and force are zero because health changes only through the SyncDamage message; a
    // copy's bullet must not hurt anyone a second time. Spread is zero as the direction already
    // comes from the owner's hit point. The record is a reused member, so these fields are written
    // anew for each shot.
    m_BulletData.Damage = 0.f;
    m_BulletData.ImpactForce = 0.f;
    m_BulletData.Spread = 0.f;
    m_BulletData.MaxSpread = 0.f;
    m_BulletData.Speed = gun.isInitialized() || !row ? gun.bulletSpeed : row->FirstPerson.bulletSpeed;
    m_BulletData.LifeTime = row ? static_cast<float>(row->Range) : 0.f;
    m_BulletData.Position = transform().root().position();
    m_BulletData.isNetwork = true;
    // The copy's own hit boxes surround the muzzle; the visual bullet must fly past them.
    bullet->Shooter = platform::Ref<platform::GameObject>(transform().root().gameObject());
    bullet->SetUp(m_BulletData);
    ++VisualShots;
  }
  PlayFireSound();
}

// Throws this copy's version of the owner's grenade, starting from the position, rotation and spin
// that were sent rather than from this copy's own pose, which may lag behind.
void zt_NetworkGun::GrenadeFire(float spread, const platform::Vec3& position, const platform::Quat& rotation, const platform::Vec3& angular) {
  if (!LocalGun) return;
  zt_Gun& gun = *LocalGun;
  const zt_GunInfo* row = WeaponRow(gun.GunID);
  std::string templateName = Bullet;
  // The model's own Bullet name wins, then the gun's grenade, then the table's. The gun's empty
  // name is kept only when there is no row, and the check below then reports it.
  if (templateName.empty()) templateName = !gun.grenade.empty() || !row ? gun.grenade : row->FirstPerson.grenade;
  if (templateName.empty() || !device().templates().Has(templateName)) {
    device().log().Error("The grenade template '" + templateName + "' of '" + gameObject().name() + "' does not exist.");
    return;
  }
  platform::GameObject* object = device().scene().Instantiate(templateName, position, rotation);
  if (!object) return;
  BulletData record;
  record.WeaponName = row ? row->Name : gun.Info.Name;
  record.WeaponID = gun.GunID;
  record.Spread = spread;
  record.MaxSpread = gun.isInitialized() || !row ? gun.maxSpread : row->FirstPerson.maxSpread;
  record.Speed = gun.isInitialized() || !row ? gun.bulletSpeed : row->FirstPerson.bulletSpeed;
  // This is the character's root, not the point of the throw; the grenade object itself was
  // already placed at the sent position.
  record.Position = transform().root().position();
  record.isNetwork = true;
  if (auto* body = object->GetComponent<platform::Rigidbody>()) body->SetAngularVelocity(angular);
  if (auto* projectile = object->GetComponent<zt_IProjectileSetUp>()) projectile->SetUp(record);
  ++GrenadesThrown;
  PlayFireSound();
}

// --- zt_PlayerNetwork: wake and lifetime ---

bool zt_PlayerNetwork::isOwner() const {
  platform::NetworkView* view = networkView();
  // A character without a network view counts as owned by this client.
  return !view || view->isMine();
}

// Order matters here: handlers and references come first, then LinkNetworkGuns, which needs
// gunManager, and last the hand-over of WeaponRoot, which LinkNetworkGuns may have just created.
void zt_PlayerNetwork::Awake() {
  platform::net::NetworkClient* c = ClientOf(device());
  if (!c || !c->IsConnected()) {
    // Offline there is nobody to show this player to.
    device().scene().Destroy(*this);
    return;
  }
  zt_ManagedBehaviour::Awake();
  entered_ = zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Add([this](const platform::net::Player&) {
    // A newcomer has to learn whether this player's weapons are blocked.
    platform::NetworkView* view = networkView();
    // Each copy listens, but only the owner answers. The call reaches the older copies too, where
    // it sets the same flag again and makes the next update choose the weapon model afresh.
    if (view && view->isMine() && inRoom_) view->RPC(zt_WeaponBlockedMessage{isWeaponBlocked}, platform::net::RpcTarget::Others);
  });
  // Once the round has ended, TeamMate and Enemy stop writing DamageEnabled, so they can't
  // overwrite whatever value it has from then on.
  roundEnd_ = zt_EventHandler::OnRoundEnd().Add([this] { roundEnded_ = true; });
  platform::NetworkView* view = networkView();
  // Outside a room inRoom_ stays false, which keeps Start from scheduling SlowLoop and the send
  // methods from sending.
  if (!c->InRoom() || !view) return;
  inRoom_ = true;

  platform::GameObject& root = gameObject();
  if (!HeatTarget) HeatTarget = platform::Ref<platform::GameObject>(root.scene().CreateObject("HeatTarget", &transform()));
  if (!isOwner() && !HeatTarget->activeSelf()) HeatTarget->SetActive(true);

  // The pose is observed before this component, so it leads every update of the stream.
  if (!TransformSync) {
    zt_PlayerTransformSync* sync = GetComponent<zt_PlayerTransformSync>();
    if (!sync) sync = &root.AddComponent<zt_PlayerTransformSync>();
    TransformSync = platform::Ref<zt_PlayerTransformSync>(*sync);
  }
  view->AddObserved(*TransformSync);
  view->AddObserved(*this);
  // The handlers ignore who sent the call, because these four messages declare the view's owner as
  // their only permitted sender.
  view->RegisterRpc<zt_FireSyncMessage>(*this, [this](const auto& m, const platform::RpcInfo&) { FireSync(m); });
  view->RegisterRpc<zt_FireGrenadeMessage>(*this, [this](const auto& m, const platform::RpcInfo&) { FireGrenadeRpc(m); });
  view->RegisterRpc<zt_SyncOffAmmoGrenadeMessage>(*this, [this](const auto& m, const platform::RpcInfo&) { SyncOffAmmoGrenade(m); });
  view->RegisterRpc<zt_WeaponBlockedMessage>(*this, [this](const auto& m, const platform::RpcInfo&) { RPCSetWBlocked(m); });

  // References set by the designer are kept; only empty ones are searched for. LookSource further
  // down depends on gunManager being found here.
  if (!gunManager) gunManager = platform::Ref<zt_GunManager>(root.GetComponentInChildren<zt_GunManager>(true));
  if (!PDM) PDM = platform::Ref<zt_PlayerHealthManager>(root.GetComponent<zt_PlayerHealthManager>());
  if (!m_CController) m_CController = platform::Ref<platform::CharacterController>(root.GetComponent<platform::CharacterController>());
  if (!m_PlayerAnimation)
    if (auto* body = root.GetComponentInChildren<zt_BodyPartManager>(true); body && body->m_Animator) m_PlayerAnimation = body->m_Animator;
  if (!LookSource && gunManager) LookSource = gunManager->ViewCamera;
  LinkNetworkGuns();
  if (PDM && WeaponRoot && !PDM->ThirdPersonWeaponRoot) PDM->ThirdPersonWeaponRoot = WeaponRoot;

  c->CurrentRoom().CustomProperties().Get(PropertiesKeys::RoomFriendlyFire).TryGetBool(FrienlyFire);
}

void zt_PlayerNetwork::LinkNetworkGuns() {
  // The root is made even when no models will be, since the health manager is handed it for the
  // ragdoll.
  if (!WeaponRoot) {
    platform::GameObject& root = gameObject().scene().CreateObject("NetworkGuns", &transform());
    root.transform().SetLocalPosition({0.25f, 1.2f, 0.3f});
    WeaponRoot = platform::Ref<platform::GameObject>(root);
  }
  // A list filled in beforehand is left as it is, so models are never built twice.
  if (!NetworkGuns.empty() || !gunManager) return;
  // One third-person model per first-person gun the character carries, hidden until chosen.
  for (const auto& gun : gunManager->AllGuns) {
    if (!gun) continue;
    platform::Scene& scene = gameObject().scene();
    platform::GameObject& model = scene.CreateObject(gun->gameObject().name() + " (TPV)", &WeaponRoot->transform());
    auto& net = model.AddComponent<zt_NetworkGun>();
    // Must be set before Type() is asked below, as Type() finds the gun's kind through LocalGun.
    net.LocalGun = gun;
    platform::GameObject& flash = scene.CreateObject("MuzzleFlash", &model.transform());
    flash.transform().SetLocalPosition({0.f, 0.05f, 0.5f});
    auto& effect = flash.AddComponent<platform::ParticleEffect>();
    effect.playOnAwake = false;
    net.MuzzleFlash = platform::Ref<platform::ParticleEffect>(effect);
    auto& source = model.AddComponent<platform::AudioSource>();
    source.playOnAwake = false;
    net.Source = platform::Ref<platform::AudioSource>(source);
    // Only grenades get this extra object, which SyncOffAmmoGrenade hides when none are left. For
    // other types the reference stays empty.
    if (net.Type() == GunType::Grenade)
      net.DesactiveOnOffAmmo = platform::Ref<platform::GameObject>(scene.CreateObject("GrenadeModel", &model.transform()));
    model.SetActive(false);
    NetworkGuns.emplace_back(net);
  }
}

void zt_PlayerNetwork::Start() {
  if (!inRoom_) return;
  // The first run has no delay, so name and team are known at the start instead of a second later.
  InvokeRepeating("SlowLoop", [this] { SlowLoop(); }, 0.0, 1.0);
}

void zt_PlayerNetwork::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  const zt_GameData* data = zt_GameData::Instance();
  // When the gun is dropped on death, the held models are hidden so that it isn't seen twice.
  if (data && data->DropGunOnDeath && WeaponRoot) WeaponRoot->SetActive(false);
}

void zt_PlayerNetwork::OnDestroy() {
  zt_ManagedBehaviour::OnDestroy();
  // Both handlers capture this object, so they must be gone before it is; a later event would
  // otherwise call into freed memory.
  zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Remove(entered_);
  zt_EventHandler::OnRoundEnd().Remove(roundEnd_);
}

// --- the per-second and per-frame work ---

void zt_PlayerNetwork::SlowLoop() {
  platform::NetworkView* view = networkView();
  platform::net::NetworkClient* c = ClientOf(device());
  if (!view || !c || !c->InRoom()) return;
  const platform::net::Player owner = view->Owner();
  // Without an owner the last known name and team are kept.
  if (!owner) return;
  RemotePlayerName = owner.NickName();
  RemoteTeam = zt_Extensions::GetPlayerTeam(owner);
  // Kill credit finds the character by its owner's nickname.
  gameObject().SetName(RemotePlayerName);
  DrawName.text = RemotePlayerName;
  // Worked out again every second, so a change of team on either side takes up to a second to
  // alter how OnUpdate treats this copy.
  isFriend = RemoteTeam == zt_Extensions::GetPlayerTeam(c->LocalPlayer());
}

zt_MovementReadout zt_PlayerNetwork::ReadMovement() const {
  // A bound movement component is asked first. If it has no reading for this character, the state
  // is derived from the character controller, and without one the default readout is returned.
  if (const zt_ICharacterMovement* legs = platform::Bound<zt_ICharacterMovement>())
    if (auto readout = legs->ReadMovement(gameObject())) return *readout;
  zt_MovementReadout r;
  if (!m_CController) return r;
  r.Velocity = m_CController->velocity();
  r.Grounded = m_CController->isGrounded();
  const float planar = glm::length(platform::Vec3(r.Velocity.x, 0.f, r.Velocity.z));
  // Being off the ground always gives Jumping, falls included. On the ground only horizontal speed
  // counts: velocity (3, -5, 4) has planar speed 5 and is Walking, while (0.05, 0, 0.05) is about
  // 0.07, under 0.1, and is Idle.
  r.State = !r.Grounded ? PlayerState::Jumping : planar > 0.1f ? PlayerState::Walking : PlayerState::Idle;
  return r;
}

zt_PlayerSyncState zt_PlayerNetwork::OwnerState() const {
  zt_PlayerSyncState s;
  if (HeatTarget) {
    s.HeadPos = HeatTarget->transform().position();
    s.HeadRot = HeatTarget->transform().rotation();
  }
  const zt_MovementReadout legs = ReadMovement();
  s.State = legs.State;
  s.Grounded = legs.Grounded;
  s.Velocity = legs.Velocity;
  // -1 tells the copies that no gun is held, and they then show no model.
  s.GunID = gunManager ? gunManager->GetCurrentGunID() : -1;
  s.FPState = FPState;
  return s;
}

// The owner writes and the copies read through the same method. Reading only stores values;
// OnUpdate applies them, so several states arriving between two frames cost nothing extra and the
// latest wins.
void zt_PlayerNetwork::OnSerializeView(platform::NetworkStream& stream, const platform::StreamInfo&) {
  if (stream.IsWriting()) {
    OwnerState().Write(stream);
    return;
  }
  std::string error;
  const auto s = zt_PlayerSyncState::Read(stream, error);
  if (!s) {
    // Each refused state is counted but only the first is logged, so a steady run of bad ones
    // can't flood the log. The previous good state stays in use.
    if (StreamsRefused++ == 0) device().log().Warning("The state received for '" + gameObject().name() + "' is ignored: " + error + ".");
    return;
  }
  HeadPos = s->HeadPos;
  HeadRot = s->HeadRot;
  m_state = static_cast<int>(s->State);
  m_grounded = s->Grounded;
  CurNetGun = s->GunID;
  FPState = s->FPState;
  velocity = s->Velocity;
  // Until this is set, OnUpdate leaves the look target alone instead of pulling it towards a
  // position that was never received.
  m_ReceivedNetworkUpdate = true;
}

void zt_PlayerNetwork::FeedAnimation(int state, bool grounded, const platform::Vec3& vel, PlayerFPState fp) {
  platform::Animator* animator = m_PlayerAnimation.get();
  if (!animator) return;
  // Built on the first call and shared by all players.
  static const platform::AnimatorParameter kState("State"), kGrounded("Grounded"), kSpeed("Speed"), kFPState("FPState");
  animator->SetInteger(kState, state);
  animator->SetBool(kGrounded, grounded);
  // The full length, vertical part included: (3, -4, 0) feeds 5, though ReadMovement would compare
  // only the planar 3 with its threshold.
  animator->SetFloat(kSpeed, glm::length(vel));
  animator->SetInteger(kFPState, static_cast<int>(fp));
  if (HeatTarget) animator->SetLookAtPosition(HeatTarget->transform().position());
}

// The owner places its look target from the camera, animates from its live movement and stops
// there. A copy applies the received pose first, then the head, animation, friend or enemy rules
// and weapon, all from stored values.
void zt_PlayerNetwork::OnUpdate() {
  platform::net::NetworkClient* c = ClientOf(device());
  if (!c || !c->IsConnected() || !c->InRoom()) return;
  const float dt = device().time().deltaTime;
  if (isOwner()) {
    if (HeatTarget && LookSource) {
      // The target sits 10 units ahead of the camera: from (0, 1.7, 0) looking along z it is (0,
      // 1.7, 10). The animator looks at it here, and OwnerState sends the same point to the
      // copies.
      HeatTarget->transform().SetPosition(LookSource->transform().position() + LookSource->transform().forward() * 10.f);
      HeatTarget->transform().SetRotation(LookSource->transform().rotation());
    }
    const zt_MovementReadout legs = ReadMovement();
    FeedAnimation(static_cast<int>(legs.State), legs.Grounded, legs.Velocity, FPState);
    return;
  }
  if (TransformSync) TransformSync->Apply(dt);
  if (m_ReceivedNetworkUpdate && HeatTarget) {
    // The conditional produces a temporary copy in both cases, and the const reference keeps it
    // alive until the block ends.
    const zt_SyncModel& model = TransformSync ? TransformSync->PositionModel : zt_SyncModel{};
    // The position is eased by a fraction that depends on the frame time, while the rotation is
    // taken over at once.
    HeatTarget->transform().SetPosition(platform::Lerp(HeatTarget->transform().position(), HeadPos, zt_PlayerSync::HeadFraction(dt, model)));
    HeatTarget->transform().SetRotation(HeadRot);
  }
  FeedAnimation(m_state, m_grounded, velocity, FPState);
  // In FFA everyone is an enemy, even players whose team value matches the local player's.
  if (zt_Extensions::GetGameMode(c->CurrentRoom()) != GameMode::FFA && isFriend)
    TeamMate();
  else
    Enemy();
  if (!isWeaponBlocked) {
    // CurrentTPVGun compares the two IDs to see whether anything changed, so currentGunID may only
    // be updated after the call. While weapons are blocked neither runs, and the models stay
    // hidden.
    CurrentTPVGun(false);
    currentGunID = CurNetGun;
  }
}

void zt_PlayerNetwork::TeamMate() {
  // Written on every update, so a change of team or of the friendly fire value takes effect by
  // itself.
  if (PDM && !roundEnded_) PDM->DamageEnabled = FrienlyFire;
  DrawName.shown = true;
  // With the capsule off, team-mates can walk through each other.
  if (m_CController && m_CController->enabled()) m_CController->SetEnabled(false);
  if (SendInfo) return;
  zt_GameManager* gm = zt_GameManager::Instance();
  platform::GameObject* local = gm ? gm->LocalPlayer.get() : nullptr;
  auto* localCapsule = local ? local->GetComponent<platform::CharacterController>() : nullptr;
  auto* body = gameObject().GetComponentInChildren<zt_BodyPartManager>(true);
  // SendInfo is still false here, so the set-up is tried again each update until the local player
  // and the hit boxes both exist; after that it is done once only.
  if (!localCapsule || !body) return;
  // The team-mate's hit boxes must not shove the local player about.
  auto& world = platform::PhysicsWorld::Of(device());
  for (const BodyHitBox& box : body->HitBoxs)
    if (box.collider) world.IgnoreCollision(*box.collider, *localCapsule);
  SendInfo = true;
}

void zt_PlayerNetwork::Enemy() {
  if (PDM && !roundEnded_) PDM->DamageEnabled = true;
  const zt_RoomMenu* menu = zt_RoomMenu::Instance();
  // An enemy's name is shown only to a spectator.
  DrawName.shown = menu && menu->SpectatorMode;
  // A copy that stopped being a team-mate blocks movement again.
  if (m_CController && !m_CController->enabled()) m_CController->SetEnabled(true);
}

// --- third-person weapon ---

platform::GameObject* zt_PlayerNetwork::NetGunsRoot() {
  const zt_GameData* data = zt_GameData::Instance();
  // When the gun isn't dropped, the model of the gun now held is made visible first, so the
  // returned root has the right weapon showing.
  if (data && !data->DropGunOnDeath) CurrentTPVGun(true);
  return WeaponRoot.get();
}

void zt_PlayerNetwork::SetNetworkWeapon(GunType type) {
  if (m_PlayerAnimation) m_PlayerAnimation->SetInteger("GunType", static_cast<int>(type));
}

// Shows the one model whose ID matches and hides the others: with target 2 and models 1, 2 and 3,
// only 2 stays active. With local set, the ID comes from the gun manager, the unchanged check is
// skipped, and CurrenGun and the animator are left alone.
void zt_PlayerNetwork::CurrentTPVGun(bool local) {
  if (!gunManager) return;
  if (!local && CurNetGun == currentGunID) return;
  const int target = local ? gunManager->GetCurrentGunID() : CurNetGun;
  bool shown = false;
  for (auto& ref : NetworkGuns) {
    zt_NetworkGun* gun = ref.get();
    if (!gun) continue;
    // A model with neither a gun nor an ID can't be matched, so it is reported and left as it is.
    if (!gun->LocalGun && gun->WeaponID < 0) {
      device().log().Warning("This tpv weapon: " + gun->gameObject().name() + " has not been defined!");
      continue;
    }
    if (gun->GetWeaponID() == target) {
      gun->gameObject().SetActive(true);
      shown = true;
      if (!local) {
        CurrenGun = platform::Ref<zt_NetworkGun>(*gun);
        currentGun = CurrenGun;
        SetNetworkWeapon(gun->Type());
      }
    } else {
      gun->gameObject().SetActive(false);
    }
  }
  // A gun this copy has no model for shows nothing, and its shots have nothing to come from.
  if (!local && !shown) CurrenGun = currentGun = nullptr;
}

// --- what the owner's guns send ---

void zt_PlayerNetwork::IsFire(GunType type, const platform::Vec3& hitPosition) {
  platform::NetworkView* view = networkView();
  // Only the owner may send, as the copies accept this message from nobody else. The three methods
  // below keep the same rule.
  if (!inRoom_ || !view || !view->isMine()) return;
  view->RPC(zt_FireSyncMessage{type, hitPosition}, platform::net::RpcTarget::Others);
}

void zt_PlayerNetwork::IsFireGrenade(float spread, const platform::Vec3& position, const platform::Quat& rotation, const platform::Vec3& angular) {
  platform::NetworkView* view = networkView();
  if (!inRoom_ || !view || !view->isMine()) return;
  // The whole starting state of the throw is sent, so a copy needs nothing from its own aim to
  // repeat it.
  view->RPC(zt_FireGrenadeMessage{spread, position, rotation, angular}, platform::net::RpcTarget::Others);
}

void zt_PlayerNetwork::SetActiveGrenade(bool active) {
  platform::NetworkView* view = networkView();
  if (!inRoom_ || !view || !view->isMine()) return;
  view->RPC(zt_SyncOffAmmoGrenadeMessage{active}, platform::net::RpcTarget::Others);
}

void zt_PlayerNetwork::SetWeaponBlocked(bool blocked) {
  platform::NetworkView* view = networkView();
  if (!inRoom_ || !view || !view->isMine()) return;
  // Kept on the owner too: it is what a newcomer is told.
  isWeaponBlocked = blocked;
  view->RPC(zt_WeaponBlockedMessage{blocked}, platform::net::RpcTarget::Others);
}

// --- what the copies receive ---

void zt_PlayerNetwork::FireSync(const zt_FireSyncMessage& m) {
  const platform::Vec3& hit = m.hitPosition;
  zt_NetworkGun* gun = CurrenGun.get();
  if (!gun) return;
  switch (m.type) {
    case GunType::Shotgun:
    case GunType::Sniper:
    // These three fire the bullet without an animator trigger.
    case GunType::Burst: gun->Fire(hit); break;
    case GunType::Machinegun:
    case GunType::Pistol:
      gun->Fire(hit);
      if (m_PlayerAnimation) m_PlayerAnimation->SetTrigger(m.type == GunType::Pistol ? "PistolFire" : "RifleFire");
      break;
    case GunType::Knife:
      // A knife has no bullet, only its sound and the animation.
      gun->PlayFireSound();
      if (m_PlayerAnimation) m_PlayerAnimation->SetTrigger("Knife");
      break;
    // Grenades have their own message, FireGrenadeRpc, because they need more than a hit point.
    case GunType::Grenade: device().log().Warning("Not defined weapon type to sync bullets."); break;
  }
}

void zt_PlayerNetwork::FireGrenadeRpc(const zt_FireGrenadeMessage& m) {
  if (zt_NetworkGun* gun = CurrenGun.get()) gun->GrenadeFire(m.spread, m.position, m.rotation, m.angular);
}

void zt_PlayerNetwork::SyncOffAmmoGrenade(const zt_SyncOffAmmoGrenadeMessage& m) {
  const bool active = m.active;
  zt_NetworkGun* gun = CurrenGun.get();
  if (!gun) {
    device().log().Warning("Grenade is not active on TPS Player");
    return;
  }
  // The weapon comes from the stream and this call travels apart from it, so it can arrive while
  // the previous gun is still shown. It is then refused rather than applied to the wrong model.
  if (gun->Type() != GunType::Grenade) {
    device().log().Warning("Gun type is not grenade, can't desactive it: " + ToString(gun->Type()));
    return;
  }
  if (gun->DesactiveOnOffAmmo) gun->DesactiveOnOffAmmo->SetActive(active);
}

void zt_PlayerNetwork::RPCSetWBlocked(const zt_WeaponBlockedMessage& m) {
  const bool blocked = m.blocked;
  isWeaponBlocked = blocked;
  if (blocked)
    for (auto& gun : NetworkGuns)
      if (gun) gun->gameObject().SetActive(false);
  if (m_PlayerAnimation) m_PlayerAnimation->SetBool("WeaponBlocked", blocked);
  // Forces a new choice once the block ends. With gun 2 held, blocking hides its model; on release
  // 2 differs from -1 and OnUpdate shows it again. Had currentGunID stayed 2, CurrentTPVGun would
  // see no change and leave the hand empty.
  currentGunID = -1;
}
