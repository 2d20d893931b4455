/*
 * Runs the local player's weapon slots: it turns a class's gun IDs into equipped guns, keeps one
 * in hand and carries out firing, switching, quick attacks, pick-ups and blocking. Awake binds the
 * guns and fills PlayerEquip, then Start sets them up and shows one; a copy of another player
 * stops in Awake. From then on PlayerEquip and currentWeaponIndex tell what the slots hold, while
 * CurrentGun is the gun in hand. CanSwich, isFastFire and isBlocked gate the switching commands,
 * and timed changes run as sequences that raise ChangeWeaponEvent at their end.
 */
#include "combat/gun_manager.h"

#include "combat/class_loadout_link.h"
#include "combat/weapon_auto_fire.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/score_modes.h"
#include "match/match_time_manager.h"
#include "platform/core/device.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"
#include "runtime/event_handler.h"

// Assault has no case of its own: it shares the default, so a value outside the listed classes
// also gets the Assault loadout.
const zt_GunManager::LoadOut& zt_GunManager::PlayerClassLoadOut::Of(PlayerClass c) const {
  switch (c) {
    case PlayerClass::Engineer:
      return m_EngineerClass;
    case PlayerClass::Recon:
      return m_ReconClass;
    case PlayerClass::Support:
      return m_SupportClass;
    default:
      return m_AssaultClass;
  }
}

// A character without a network view, as in offline play, counts as local.
bool zt_GunManager::isLocal() const {
  const platform::NetworkView* view = networkView();
  return !view || view->isMine();
}

namespace {
// Without a game data instance nobody counts as chatting, so the commands still work in a scene
// that has none.
bool Chatting() {
  const zt_GameData* data = zt_GameData::Instance();
  return data && data->isChating;
}
}  // namespace

void zt_GunManager::Awake() {
  zt_ManagedBehaviour::Awake();
  if (!isLocal()) {
    // A copy of another player shows its weapons through replication, never through this arsenal.
    for (auto& gun : AllGuns)
      if (gun) gun->gameObject().SetActive(false);
    // woke_ stays false on this path, which makes Start return before it sets up or shows a gun.
    SetEnabled(false);
    return;
  }
  woke_ = true;
  // Where the first-person controller keeps the turning head, the weapons ride on it, so that the
  // view's pitch and the aim are one.
  platform::Transform& character = transform().root();
  if (platform::Transform* head = character.Find("CameraRoot"))
    if (platform::Transform* rig = character.Find("FPCamera")) {
      rig->SetParent(head, false);
      rig->SetLocalPosition(platform::Vec3{0.f});
      rig->SetLocalRotation(platform::Identity());
    }
  // The whole list is bound, not just the equipped four, because ChangeToInstant and PickUpGun can
  // bring in another gun later.
  for (auto& gun : AllGuns)
    if (gun) gun->Bind(this);
  const zt_MatchTimeManager* timer = zt_MatchTimeManager::Instance();
  // A scene without a round clock (a practice range, a test) is always under way.
  isGameStarted = !timer || timer->TimeState == RoomTimeState::Started;
  // Must come before GetClass, which reads ClassLoadOut and ChosenClass: values written to them
  // afterwards would not reach PlayerEquip.
  if (auto* classes = platform::Bound<zt_IClassLoadOuts>()) classes->SetUpClasses(*this);
  GetClass();
}

// Fills the four slots from the chosen class's gun IDs. An ID missing from AllGuns is logged by
// GetGunOnListById and leaves its slot empty, so other code has to test a slot before using it.
void zt_GunManager::GetClass() {
  const LoadOut& loadout = ClassLoadOut.Of(ChosenClass);
  // The order must follow the Slot enum (special at 2, knife at 3), not the field order of
  // LoadOut, where Knife comes before Special.
  const std::array<int, kSlots> ids{loadout.primary, loadout.secondary, loadout.Special, loadout.Knife};
  for (int slot = 0; slot < kSlots; ++slot) {
    zt_Gun* gun = GetGunOnListById(ids[static_cast<std::size_t>(slot)]);
    PlayerEquip[static_cast<std::size_t>(slot)] = platform::Ref<zt_Gun>(gun);
    if (gun) gun->Initialized();
  }
}

void zt_GunManager::Start() {
  if (!woke_) return;
  for (auto& gun : PlayerEquip)
    if (gun) gun->Setup(true);
  HideAll();
  // If the starting slot is empty, the first filled one is taken: with only slots 1 and 3 filled
  // and an index of 0, the player starts on slot 1. With no gun at all the index stays put and
  // CurrentGun is null.
  if (!PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)])
    for (int slot = 0; slot < kSlots; ++slot)
      if (PlayerEquip[static_cast<std::size_t>(slot)]) {
        currentWeaponIndex = slot;
        break;
      }
  CurrentGun = PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)];
  ShowOnly(CurrentGun.get());
  CanSwich = true;
  if (CurrentGun) zt_EventHandler::ChangeWeaponEvent(CurrentGun->GunID);
  const zt_GameManager* gm = zt_GameManager::Instance();
  // In gun race the race hands out the weapons (it switches the local arsenal on every kill): a
  // player back from a death holds the race's current weapon again.
  if (auto* race = gm ? dynamic_cast<zt_GunRace*>(gm->GameModeLogic) : nullptr) SwitchToGunID(race->GetCurrentGun());
  // Comes last because the steps above show a gun and set CanSwich to true; blocking earlier would
  // be partly undone.
  if (gm && gm->GameMatchState == MatchState::Waiting && !gm->EnterInGamePlay) BlockAllWeapons();
}

void zt_GunManager::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  matchStartSub_ = zt_EventHandler::onMatchStart().Add([this] { OnMatchStart(); });
  pickUpSub_ = zt_EventHandler::OnPickUpGun().Add([this](const GunPickUpData& data) { PickUpGun(data); });
}

void zt_GunManager::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  zt_EventHandler::onMatchStart().Remove(matchStartSub_);
  zt_EventHandler::OnPickUpGun().Remove(pickUpSub_);
  // ChangeGun and SwapPickedUp clear this flag only after their wait, so it is reset here for a
  // disable that falls within one.
  switching_ = false;
}

void zt_GunManager::OnMatchStart() { isGameStarted = true; }

// --- commands ---

void zt_GunManager::SetFire(bool held) {
  const bool pressed = held && !fireHeld_;
  fireHeld_ = held;
  if (pressed && !isBlocked && !Chatting())
    if (zt_Gun* gun = CurrentGun.get(); gun && gun->gameObject().activeInHierarchy()) gun->OnFire();
}

void zt_GunManager::SetAim(bool held) { aimHeld_ = held; }

void zt_GunManager::Reload() {
  if (isBlocked || Chatting()) return;
  if (zt_Gun* gun = CurrentGun.get(); gun && gun->gameObject().activeInHierarchy()) gun->OnReload();
}

void zt_GunManager::SwitchFireMode() {
  if (isBlocked || Chatting()) return;
  if (zt_Gun* gun = CurrentGun.get()) gun->CycleFireMode();
}

// Returns true only if a change was started. The index and CurrentGun still name the old gun at
// that point; ChangeGun updates them after its wait.
bool zt_GunManager::SwitchToSlot(int slot) {
  if (slot < 0 || slot >= kSlots || !CanSwich || isFastFire || isBlocked || Chatting()) return false;
  if (slot == currentWeaponIndex || !PlayerEquip[static_cast<std::size_t>(slot)]) return false;
  StartSequence(ChangeGun(CurrentGun, PlayerEquip[static_cast<std::size_t>(slot)], slot));
  return true;
}

// Tries the other slots in rising order and stops at the first that accepts: from slot 2 it asks
// for 3, 0 and 1. Empty slots are skipped because SwitchToSlot refuses them.
void zt_GunManager::SwitchNext() {
  for (int step = 1; step < kSlots; ++step)
    if (SwitchToSlot((currentWeaponIndex + step) % kSlots)) return;
}

// Adding kSlots keeps the remainder from going negative: from slot 0 the tries are 3, 2 and 1.
void zt_GunManager::SwitchPrevious() {
  for (int step = 1; step < kSlots; ++step)
    if (SwitchToSlot((currentWeaponIndex - step + kSlots) % kSlots)) return;
}

// The slot must be filled, since StartQuick uses the gun without testing it, and must not be in
// hand already, since StartQuick would then hide and show the same weapon.
void zt_GunManager::QuickKnife() {
  if (!CanSwich || isFastFire || isBlocked || Chatting() || !PlayerEquip[KnifeSlot] || currentWeaponIndex == KnifeSlot) return;
  StartQuick(KnifeSlot, true);
}

void zt_GunManager::QuickGrenade() {
  if (!CanSwich || isFastFire || isBlocked || Chatting() || currentWeaponIndex == Special) return;
  zt_Gun* grenade = PlayerEquip[Special].get();
  // A throw sets the next allowed one a fire rate ahead.
  if (!grenade || grenade->bulletsLeft <= 0 || device().time().time < grenade->nextFireTime) return;
  StartQuick(Special, false);
}

// Puts the slot's gun in hand without the switch delay, remembers the old slot in PreviousGun and
// starts the quick attack. The callers have made sure that the slot is filled and is not the
// current one. isFastFire and CanSwich hold off other switches until OnReturnWeapon or
// BlockAllWeapons ends the action.
void zt_GunManager::StartQuick(int slot, bool knife) {
  zt_Gun* quick = PlayerEquip[static_cast<std::size_t>(slot)].get();
  PreviousGun = currentWeaponIndex;
  if (zt_Gun* current = CurrentGun.get()) {
    current->DisableWeapon(true);
    current->gameObject().SetActive(false);
  }
  isFastFire = true;
  CanSwich = false;
  currentWeaponIndex = slot;
  CurrentGun = platform::Ref<zt_Gun>(quick);
  quick->gameObject().SetActive(true);
  // The weapon's own sequence finishes before the hand changes back: hiding it from inside that
  // sequence would cut it off mid-step.
  auto done = [this] { Invoke("OnReturnWeapon", [this] { OnReturnWeapon(); }, 0.0); };
  if (knife)
    quick->FastKnifeFire(done);
  else
    quick->FastGrenadeFire(done);
}

// Ends a quick attack. The gun to return to is read from its slot; if that slot has become empty,
// the index stays on the quick weapon's slot and that weapon is shown again.
void zt_GunManager::OnReturnWeapon() {
  if (zt_Gun* quick = CurrentGun.get()) quick->gameObject().SetActive(false);
  if (PreviousGun >= 0 && PreviousGun < kSlots && PlayerEquip[static_cast<std::size_t>(PreviousGun)]) currentWeaponIndex = PreviousGun;
  CurrentGun = PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)];
  if (!isBlocked) ShowOnly(CurrentGun.get());
  CanSwich = !isBlocked;
  isFastFire = false;
}

// --- switching ---

platform::Sequence zt_GunManager::ChangeGun(platform::Ref<zt_Gun> from, platform::Ref<zt_Gun> next, int newSlot) {
  CanSwich = false;
  switching_ = true;
  if (HeadAnimator) HeadAnimator->Play("SwichtGun");
  if (from) from->DisableWeapon(false);
  co_await platform::WaitSeconds{SwichTime};
  HideAll();
  currentWeaponIndex = newSlot;
  CurrentGun = next;
  // A block may have arrived during the wait. The new gun then becomes current but stays hidden,
  // and ReleaseWeapons shows it later.
  if (!isBlocked) ShowOnly(next.get());
  CanSwich = !isBlocked;
  switching_ = false;
  if (next) zt_EventHandler::ChangeWeaponEvent(next->GunID);
}

// Leaves the given gun as the only active one in AllGuns; null hides them all. A gun that is
// already active is not switched off and on again, and one not yet initialized is initialized
// before it is activated.
void zt_GunManager::ShowOnly(zt_Gun* gun) {
  for (auto& g : AllGuns)
    if (g && g.get() != gun && g->gameObject().activeSelf()) g->gameObject().SetActive(false);
  if (gun) {
    if (!gun->isInitialized()) gun->Initialized();
    gun->gameObject().SetActive(true);
  }
}

void zt_GunManager::HideAll() {
  for (auto& g : AllGuns)
    if (g && g->gameObject().activeSelf()) g->gameObject().SetActive(false);
}

// Changes only the gun in hand. PlayerEquip and the index keep their values, so a later step that
// reads the slot, such as ReleaseWeapons, brings back the slot's own gun.
void zt_GunManager::TakeWeapon(platform::GameObject& weapon) {
  auto* gun = weapon.GetComponent<zt_Gun>();
  if (!gun) return;
  HideAll();
  CurrentGun = platform::Ref<zt_Gun>(gun);
  ShowOnly(gun);
}

// Takes an index into AllGuns, not a slot or a gun ID. The current slot gets the new gun at once,
// while the hand changes after the delay in ChangeGun.
void zt_GunManager::ChangeTo(int allGunsIndex) {
  if (allGunsIndex < 0 || allGunsIndex >= static_cast<int>(AllGuns.size()) || !AllGuns[static_cast<std::size_t>(allGunsIndex)]) return;
  platform::Ref<zt_Gun> next = AllGuns[static_cast<std::size_t>(allGunsIndex)];
  if (!next->isInitialized()) next->Initialized();
  PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)] = next;
  StartSequence(ChangeGun(CurrentGun, next, currentWeaponIndex));
}

// Like ChangeTo but without a sequence. While blocked, the slot and CurrentGun still change and
// only the showing is held back, so ReleaseWeapons reveals the new gun.
void zt_GunManager::ChangeToInstant(int allGunsIndex) {
  if (allGunsIndex < 0 || allGunsIndex >= static_cast<int>(AllGuns.size()) || !AllGuns[static_cast<std::size_t>(allGunsIndex)]) return;
  platform::Ref<zt_Gun> next = AllGuns[static_cast<std::size_t>(allGunsIndex)];
  if (zt_Gun* current = CurrentGun.get()) {
    current->DisableWeapon(false);
    current->gameObject().SetActive(false);
  }
  if (!next->isInitialized()) next->Initialized();
  PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)] = next;
  CurrentGun = next;
  if (!isBlocked) ShowOnly(next.get());
  zt_EventHandler::ChangeWeaponEvent(next->GunID);
}

// An ID that is not in AllGuns is ignored without a log entry, unlike in GetGunOnListById.
void zt_GunManager::SwitchToGunID(int gunID) {
  const int index = IndexOfGunId(gunID);
  if (index >= 0) ChangeToInstant(index);
}

// --- blocking ---

void zt_GunManager::BlockAllWeapons() {
  // Hiding a quick knife or grenade stops it before it could hand the hand back.
  if (isFastFire) {
    if (PreviousGun >= 0 && PreviousGun < kSlots && PlayerEquip[static_cast<std::size_t>(PreviousGun)]) currentWeaponIndex = PreviousGun;
    CurrentGun = PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)];
    isFastFire = false;
    // Matches the name StartQuick gives its Invoke. A return already queued would otherwise still
    // run after the block and go through the hand-back a second time.
    CancelInvoke("OnReturnWeapon");
  }
  HideAll();
  if (auto* cross = device().scene().FindObjectOfType<zt_IGunCrosshair>(true)) {
    cross->Show(false);
    cross->SetBlock(true);
  }
  CanSwich = false;
  isBlocked = true;
  if (auto* sync = gameObject().GetComponentInParent<zt_IWeaponReplication>()) sync->SetWeaponBlocked(true);
}

// Takes CurrentGun afresh from its slot, so a gun put there during the block is the one that
// appears. With takeFirst the primary is chosen if there is one; otherwise the current slot stays.
void zt_GunManager::ReleaseWeapons(bool takeFirst) {
  if (auto* cross = device().scene().FindObjectOfType<zt_IGunCrosshair>(true)) {
    cross->SetBlock(false);
    cross->Show(true);
  }
  isBlocked = false;
  if (takeFirst && PlayerEquip[Primary]) currentWeaponIndex = Primary;
  CurrentGun = PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)];
  ShowOnly(CurrentGun.get());
  CanSwich = true;
  if (auto* sync = gameObject().GetComponentInParent<zt_IWeaponReplication>()) sync->SetWeaponBlocked(false);
}

// --- look-ups ---

int zt_GunManager::GetCurrentGunID() const { return CurrentGun ? CurrentGun->GunID : -1; }

int zt_GunManager::IndexOfGunId(int id) const {
  for (std::size_t i = 0; i < AllGuns.size(); ++i)
    if (AllGuns[i] && AllGuns[i]->GunID == id) return static_cast<int>(i);
  return -1;
}

zt_Gun* zt_GunManager::GetGunOnListById(int id) const {
  const int index = IndexOfGunId(id);
  if (index < 0) {
    device().log().Error("Gun: " + std::to_string(id) + " has not been added on this player list.");
    return nullptr;
  }
  return AllGuns[static_cast<std::size_t>(index)].get();
}

PlayerFPState zt_GunManager::CurrentFPState() const { return CurrentGun ? CurrentGun->FPState : PlayerFPState::Idle; }

// The sound's name is built from the number: 3 plays "weapon 3".
void zt_GunManager::PlaySound(int id) {
  if (auto* source = GetComponent<platform::AudioSource>(); source && source->isActiveAndEnabled()) source->PlayOneShot("weapon " + std::to_string(id));
}

// --- pick-ups ---

zt_IGunPickUpManager* zt_GunManager::PickUpManager() const { return device().scene().FindObjectOfType<zt_IGunPickUpManager>(); }

// A gun that is already equipped only gains ammunition. Any other one replaces the gun in the
// current slot, which is dropped; this is refused during a quick attack or a running switch, or
// when the hand is empty.
void zt_GunManager::PickUpGun(const GunPickUpData& data) {
  zt_IGunPickUpManager* pickUps = PickUpManager();
  if (!pickUps) {
    device().log().Error("Need a 'Pick Up Manager' in scene!");
    return;
  }
  for (auto& gun : PlayerEquip)
    if (gun && gun->GunID == data.ID) {
      gun->OnPickUpAmmo(data.Bullets, data.Clips, data.Clips);
      return;
    }
  zt_Gun* taken = GetGunOnListById(data.ID);
  zt_Gun* dropped = CurrentGun.get();
  if (!taken || !dropped || isFastFire || !CanSwich) return;
  // Recorded before the swap, in the order TrownGun receives it: reserve magazines, then loaded
  // rounds. A reserve of 75 rounds at 30 per magazine is stored as 2.
  const std::array<int, 2> info{zt_GunMath::ReserveInClips(dropped->AmmoType, dropped->numberOfClips, dropped->bulletsPerClip), dropped->bulletsLeft};
  if (!taken->isInitialized()) taken->Initialized();
  taken->Setup(true);
  // Written after Setup so that the picked-up amounts are the last word. Under Bullets the reserve
  // counts rounds, so 3 magazines of 30 become 90. The loaded rounds are held within the magazine:
  // 45 become 30.
  taken->numberOfClips = taken->AmmoType == AmmunitionType::Bullets ? data.Clips * taken->bulletsPerClip : data.Clips;
  taken->bulletsLeft = std::clamp(data.Bullets, 0, taken->bulletsPerClip);
  taken->inReloadMode = false;
  PlayerEquip[static_cast<std::size_t>(currentWeaponIndex)] = platform::Ref<zt_Gun>(taken);
  StartSequence(SwapPickedUp(platform::Ref<zt_Gun>(dropped), platform::Ref<zt_Gun>(taken), info));
}

// Throws the old gun out before the wait and shows the new one after it. PickUpGun has already put
// the new gun in the same slot, so the index does not change here.
platform::Sequence zt_GunManager::SwapPickedUp(platform::Ref<zt_Gun> dropped, platform::Ref<zt_Gun> taken, std::array<int, 2> info) {
  CanSwich = false;
  switching_ = true;
  if (dropped) {
    dropped->DisableWeapon(false);
    dropped->inReloadMode = false;
    if (zt_IGunPickUpManager* pickUps = PickUpManager()) {
      // Without a throw point the gun falls at this object's own position.
      const platform::Vec3 at = TrowPoint ? TrowPoint->transform().position() : transform().position();
      pickUps->TrownGun(dropped->GunID, at, info, true);
    }
  }
  if (HeadAnimator) HeadAnimator->Play("SwichtGun");
  co_await platform::WaitSeconds{SwichTime};
  HideAll();
  CurrentGun = taken;
  if (!isBlocked) ShowOnly(taken.get());
  CanSwich = !isBlocked;
  switching_ = false;
  if (taken) zt_EventHandler::ChangeWeaponEvent(taken->GunID);
}

// Only creates the pick-up for the gun in hand; the slot, CurrentGun and the gun's own counts are
// left as they are.
void zt_GunManager::ThrwoCurrent(bool AutoDestroy) {
  zt_Gun* gun = CurrentGun.get();
  zt_IGunPickUpManager* pickUps = PickUpManager();
  if (!gun) return;
  if (!pickUps) {
    device().log().Error("Need a 'Pick Up Manager' in scene!");
    return;
  }
  const std::array<int, 2> info{zt_GunMath::ReserveInClips(gun->AmmoType, gun->numberOfClips, gun->bulletsPerClip), gun->bulletsLeft};
  const platform::Vec3 at = TrowPoint ? TrowPoint->transform().position() : transform().position();
  pickUps->TrownGun(gun->GunID, at, info, AutoDestroy);
}
