/*
 * Turns weapons on the ground into something the whole room agrees on. Each pick-up checks every
 * frame whether the local character stands at it, and a press of E becomes a request that the
 * manager sends to the room. The press itself grants nothing: the taker gets the weapon when the
 * call arrives at OnPickUp and the record's ledger accepts it. Drops take the same road, from
 * TrownGun through the room to OnTrowGun, which makes the record and shows it. From then on the
 * manager's update keeps each object's visibility and armed flag in step with its ledger and the
 * room's clock.
 */
#include "combat/gun_pick_up.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/text_case.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"

namespace {
// Kept in the device's state rather than in a static, so the cached manager belongs to one device.
struct PickUpState {
  platform::Ref<zt_GunPickUpManager> instance;
};

// The horizontal direction of v at unit length: (3, 5, 4) becomes (0.6, 0, 0.8). A vector pointing
// straight up or down has nothing left once y is dropped, so it yields +z instead of a division by
// zero.
platform::Vec3 Flat(platform::Vec3 v) {
  v.y = 0.0f;
  const float length = glm::length(v);
  return length > 1e-4f ? v / length : platform::Vec3(0.0f, 0.0f, 1.0f);
}

std::string KeyText(const zt_PickUpKey& key) { return std::to_string(key.owner) + "-" + std::to_string(key.number); }
}  // namespace

// --- the object on the ground ---

void zt_GunPickUp::Awake() {
  zt_ManagedBehaviour::Awake();
  manager_ = platform::Ref<zt_GunPickUpManager>(zt_GunPickUpManager::Instance());
  // Identifies it to the view's focus among the other pick-ups of this client only.
  uniqueLocal = static_cast<std::uint8_t>(device().random().Range(0, 9997) & 0xFF);
}

void zt_GunPickUp::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  // Back on the ground (a placed weapon that came back): a request of its last life is answered.
  SentPickup = false;
}

void zt_GunPickUp::OnDisable() {
  zt_ManagedBehaviour::OnDisable();
  // An object switched off gets no more updates to notice the player leaving, so the prompt and
  // the manager's LastTrigger are given back here.
  if (Into) Leave();
}

// Null unless the character is active, tagged as a player and owned by this client, so other
// players' characters never trigger a prompt or a request here.
platform::GameObject* zt_GunPickUp::LocalCharacter() const {
  const zt_GameManager* gm = zt_GameManager::Instance();
  platform::GameObject* character = gm ? gm->LocalPlayer.get() : nullptr;
  if (!character || !character->activeInHierarchy() || !character->CompareTag("Player")) return nullptr;
  const platform::NetworkView* view = character->GetComponent<platform::NetworkView>();
  return view && view->isMine() ? character : nullptr;
}

bool zt_GunPickUp::PlayerInside(const platform::GameObject& character) const {
  // The volume is an upright cylinder: 1.2 and 0.8 away on the two ground axes is about 1.44 and
  // inside, 1.2 and 1.0 is about 1.56 and outside. Height is tested on its own, so a player on the
  // floor above does not count.
  const platform::Vec3 d = character.transform().position() - transform().position();
  return std::hypot(d.x, d.z) <= kTriggerRadius && std::abs(d.y) <= kTriggerHeight;
}

bool zt_GunPickUp::ViewRestsOn(const platform::GameObject& character) const {
  const auto* guns = const_cast<platform::GameObject&>(character).GetComponentInChildren<zt_GunManager>(true);
  // Without a gun manager or its camera, the character's own facing stands in for the view.
  const platform::Transform& eye = guns && guns->ViewCamera ? guns->ViewCamera->transform() : character.transform();
  const platform::Vec3 to = transform().position() - eye.position();
  const float distance = glm::length(to);
  if (distance > kFocusDistance) return false;
  // Right at the eye there is no direction to compare, and dividing by the distance would give
  // nonsense, so this counts as looked at.
  if (distance < 1e-3f) return true;
  const float cosine = glm::dot(eye.forward(), to / distance);
  // A larger cosine means a smaller angle. The limit for 20 degrees is about 0.94, so 0.95 (some
  // 18 degrees off) passes and 0.93 (some 22) does not.
  return cosine >= std::cos(glm::radians(kFocusAngle));
}

void zt_GunPickUp::Enter(platform::GameObject& character) {
  Into = true;
  // Where pick-ups overlap, the last one entered holds this slot and Pickup turns the others away,
  // so one key press asks for one weapon.
  if (manager_) manager_->LastTrigger = platform::Ref<zt_GunPickUp>(this);
  const zt_GameData* data = zt_GameData::Instance();
  // A second copy of a knife brings nothing, since knives take no ammunition. Equiped then blocks
  // Pickup and changes the prompt's text; it is worked out on entering, not every frame.
  if (data && data->GetWeapon(GunID).Type == GunType::Knife) {
    Equiped = false;
    if (const auto* guns = character.GetComponentInChildren<zt_GunManager>(true))
      for (const auto& gun : guns->PlayerEquip)
        if (gun && gun->GunID == GunID) Equiped = true;
  }
  // In Raycast mode the prompt waits until FocusThis reports that the view rests on the weapon.
  if (m_DetectMode == DetectMode::Trigger) ShowPrompt(true);
}

void zt_GunPickUp::Leave() {
  Into = false;
  isFocus = false;
  ShowPrompt(false);
  // Another pick-up entered in the meantime may hold the slot by now, and its claim must survive
  // this one's leaving.
  if (manager_ && manager_->LastTrigger.get() == this) manager_->LastTrigger = {};
}

void zt_GunPickUp::FocusThis(bool focus) {
  isFocus = focus;
  ShowPrompt(focus);
}

void zt_GunPickUp::ShowPrompt(bool show) {
  zt_UIReferences* ui = zt_UIReferences::Instance();
  if (!ui) return;
  if (!show) {
    // The prompt is one widget shared by all pick-ups. Only its present owner may clear it, or
    // leaving one weapon would wipe the text of the next.
    if (ui->pickUpPrompt.shown && ui->pickUpPromptOwner == this) {
      ui->pickUpPrompt = zt_TextWidget{};
      ui->pickUpIcon.clear();
      ui->pickUpPromptOwner = nullptr;
    }
    return;
  }
  const zt_GameData* data = zt_GameData::Instance();
  const zt_GunInfo* info = data ? &data->GetWeapon(GunID) : nullptr;
  const std::string name = info ? info->Name : std::string();
  const std::string_view text = Equiped ? zt_GameTexts::PickUpWeaponEquipped : zt_GameTexts::PickUpWeapon;
  ui->pickUpPrompt.shown = true;
  ui->pickUpPrompt.text = zt_ToUpper(platform::Format(text, name));
  ui->pickUpIcon = info ? info->GunIcon : std::string();
  ui->pickUpPromptOwner = this;
}

void zt_GunPickUp::Pickup() {
  if (!Into || Equiped || SentPickup || !manager_) return;
  if (m_DetectMode == DetectMode::Raycast && !isFocus) return;
  if (manager_->LastTrigger.get() != this) return;
  // Only OnEnable lowers this flag, so further presses while the answer is under way send nothing
  // more.
  SentPickup = true;
  manager_->SendPickUp(key);
  ShowPrompt(false);
}

void zt_GunPickUp::OnUpdate() {
  const zt_GameManager* gm = zt_GameManager::Instance();
  platform::GameObject* character = LocalCharacter();
  const bool waiting = gm && gm->GameMatchState == MatchState::Waiting;
  // Being armed is part of being inside. A player already standing on a fresh drop therefore gets
  // Enter at the moment it arms, without stepping out and back in, and a match that goes back to
  // waiting makes the pick-up let go.
  const bool inside = character && !waiting && PickupOnCollide && PlayerInside(*character);
  if (inside && !Into) Enter(*character);
  if (!inside && Into) Leave();
  // Past this point inside was true this frame, so character is not null.
  if (!Into) return;
  if (m_DetectMode == DetectMode::Raycast) {
    const bool focus = ViewRestsOn(*character);
    if (focus != isFocus) FocusThis(focus);
  }
  if (platform::Input::Current().GetKeyDown(platform::KeyCode::E)) Pickup();
}

// --- the manager ---

zt_GunPickUpManager* zt_GunPickUpManager::Instance() {
  auto& state = platform::Device::Current().State<PickUpState>();
  // Covers a caller that asks before the manager's own Awake has filled the slot.
  if (!state.instance)
    state.instance = platform::Ref<zt_GunPickUpManager>(platform::Device::Current().scene().FindObjectOfType<zt_GunPickUpManager>(true));
  return state.instance.get();
}

void zt_GunPickUpManager::Awake() {
  zt_NetworkHelper::Awake();
  device().State<PickUpState>().instance = platform::Ref<zt_GunPickUpManager>(this);
  // A second Awake must not register the two calls again.
  if (registered_) return;
  platform::NetworkView* view = networkView();
  if (!view) {
    device().log().Error("The pick-up manager has no network view: weapons cannot be dropped or taken.");
    return;
  }
  registered_ = true;
  view->RegisterRpc<zt_TrowGunMessage>(*this, [this](const zt_TrowGunMessage& m, const platform::RpcInfo& info) { OnTrowGun(m, info); });
  view->RegisterRpc<zt_PickUpMessage>(*this, [this](const zt_PickUpMessage& m, const platform::RpcInfo& info) { OnPickUp(m, info); });
}

// In a room this is the server's clock, the same one that stamps sentServerTime, so ledger times
// compare alike on every client. Outside a room local time has to do.
double zt_GunPickUpManager::Now() const {
  const platform::net::NetworkClient* c = client();
  return c && c->InRoom() ? c->ServerTime() : device().time().time;
}

const std::string* zt_GunPickUpManager::PickUpTemplate(int gunID) const {
  const zt_GameData* data = zt_GameData::Instance();
  if (!data || gunID < 0 || gunID >= static_cast<int>(data->AllWeapons.size())) {
    device().log().Error("The weapon ID " + std::to_string(gunID) + " is not in the weapon table: no pick-up is made.");
    return nullptr;
  }
  const zt_GunInfo& info = data->GetWeapon(gunID);
  if (info.PickUpPrefab.empty() || !device().templates().Has(info.PickUpPrefab)) {
    device().log().Error(platform::Format("The weapon: '{0}' not have a pick up prefab in Gun info", info.Name));
    return nullptr;
  }
  return &info.PickUpPrefab;
}

void zt_GunPickUpManager::Place(const Placed& placed) {
  if (!PickUpTemplate(placed.GunID)) return;
  // Owner 0 cannot clash with a drop, because OnTrowGun refuses owners of 0 or less. The number
  // follows the order of the Place calls, so all clients must place the same weapons in the same
  // order.
  const zt_PickUpKey key{0, placed_++};
  Record& record = records_[key];
  record.gunID = placed.GunID;
  record.clips = placed.Clips;
  record.bullets = placed.Bullets;
  record.position = placed.Position;
  record.mode = placed.Mode;
  record.ledger.respawnAfter = std::max(placed.RespawnTime, 0.0f);
  Show(key, record);
}

// Creates no object itself: the thrower's own client also gets the weapon through OnTrowGun, so
// all clients build it from the same message.
void zt_GunPickUpManager::TrownGun(int gunID, const platform::Vec3& position, const std::array<int, 2>& info, bool autoDestroy) {
  platform::NetworkView* view = networkView();
  if (!view || !isConnected()) return;
  const zt_GameManager* gm = zt_GameManager::Instance();
  const platform::GameObject* thrower = gm ? gm->LocalPlayer.get() : nullptr;
  zt_TrowGunMessage m;
  m.gunID = gunID;
  m.position = position;
  m.direction = thrower ? Flat(thrower->transform().forward()) : platform::Vec3(0.0f, 0.0f, 1.0f);
  m.number = ++drops_;
  // Values outside the range are pulled in before sending; a reserve of -1 goes out as 0.
  m.clips = std::clamp(info[0], 0, kMaxPickUpAmmo);
  m.bullets = std::clamp(info[1], 0, kMaxPickUpAmmo);
  m.autoDestroy = autoDestroy;
  view->RPC(m, platform::net::RpcTarget::AllBuffered);
}

void zt_GunPickUpManager::SendPickUp(const zt_PickUpKey& key) {
  platform::NetworkView* view = networkView();
  if (!view || !isConnected()) return;
  view->RPC(zt_PickUpMessage{key.owner, key.number}, platform::net::RpcTarget::AllBuffered);
}

void zt_GunPickUpManager::OnTrowGun(const zt_TrowGunMessage& m, const platform::RpcInfo& info) {
  // The owner is read from the call's sender, not from the message, so an actor can only add drops
  // under its own number. A number used twice would overwrite a live record and is refused.
  const zt_PickUpKey key{info.senderActor, m.number};
  if (key.owner <= 0 || records_.contains(key)) {
    networkView()->Refuse(zt_TrowGunMessage::kName, info, "the drop " + KeyText(key) + " is known already");
    return;
  }
  if (!PickUpTemplate(m.gunID)) return;
  Record& record = records_[key];
  record.gunID = m.gunID;
  record.clips = m.clips;
  record.bullets = m.bullets;
  record.autoDestroy = m.autoDestroy;
  // The push of the throw, as far as it carries a weapon of ordinary weight.
  record.position = m.position + Flat(m.direction) * (ForceImpulse / 350.0f);
  // Both times count from the sending, not the arrival. A drop sent at 100 arms at 102 and, with
  // the default DestroyIn, expires at 115, even on a client that hears of it at 110.
  record.ledger.armedAt = info.sentServerTime + zt_GunPickUp::kArmingTime;
  if (m.autoDestroy) record.ledger.expiresAt = info.sentServerTime + DestroyIn;
  Show(key, record);
}

void zt_GunPickUpManager::Show(const zt_PickUpKey& key, Record& record) {
  // A drop heard long after it was made (a newcomer replaying the room's calls) that has expired
  // keeps its record, so a late take of it is answered the same way everywhere, but no object.
  if (record.ledger.Finished(Now())) return;
  // The table and the template are used unchecked because both callers have passed PickUpTemplate
  // first.
  const zt_GameData* data = zt_GameData::Instance();
  const std::string& templateName = data->GetWeapon(record.gunID).PickUpPrefab;
  platform::GameObject* object = device().scene().Instantiate(templateName, record.position, platform::Identity(), &transform());
  if (!object) return;
  object->SetName(templateName + " " + KeyText(key));
  auto* pickUp = object->GetComponent<zt_GunPickUp>();
  if (!pickUp) pickUp = &object->AddComponent<zt_GunPickUp>();
  pickUp->GunID = record.gunID;
  pickUp->key = key;
  pickUp->m_DetectMode = record.mode;
  pickUp->AutoDestroy = record.autoDestroy;
  pickUp->DestroyIn = DestroyIn;
  pickUp->Info = {record.clips, record.bullets};
  pickUp->PickupOnCollide = record.ledger.Takeable(Now());
  // A placed weapon that is absent at the moment is still created, only switched off, so OnUpdate
  // has an object to bring back.
  object->SetActive(record.ledger.Present(Now()));
  record.object = platform::Ref<platform::GameObject>(object);
}

void zt_GunPickUpManager::OnPickUp(const zt_PickUpMessage& m, const platform::RpcInfo& info) {
  const zt_PickUpKey key{m.owner, m.number};
  auto it = records_.find(key);
  if (it == records_.end()) {
    device().log().Error("This Gun does not exist in this scene");
    return;
  }
  // A weapon someone else took first (two hands on it in one moment), or one not back yet, is an
  // everyday outcome of the room's order, not a fault.
  if (!it->second.ledger.Accept(info.sentServerTime)) {
    device().log().Info("This Gun does not exist in this scene: " + KeyText(key) + " was taken first or is not there at that time");
    return;
  }
  Record& record = it->second;
  const platform::net::NetworkClient* c = client();
  // Every client runs this handler, but only the one that sent the take hands out the weapon. It
  // does so before the object is destroyed or hidden below, while ItemObject still refers to it.
  if (c && info.senderActor == c->LocalActorNumber()) {
    GunPickUpData data;
    data.ID = record.gunID;
    data.ItemObject = record.object;
    data.Clips = record.clips;
    data.Bullets = record.bullets;
    ++takenByLocal;
    zt_EventHandler::PickUpGunEvent(data);
  }
  if (platform::GameObject* object = record.object.get()) {
    // A weapon with no life left is destroyed; one that will return is only hidden, and OnUpdate
    // shows it again.
    if (record.ledger.Finished(Now())) {
      device().scene().Destroy(*object);
      record.object = {};
    } else {
      object->SetActive(false);
    }
  }
}

void zt_GunPickUpManager::OnUpdate() {
  const double now = Now();
  for (auto& [key, record] : records_) {
    platform::GameObject* object = record.object.get();
    if (!object) continue;
    // Only the object goes. The record stays, so its key remains known to OnTrowGun and OnPickUp,
    // and the loop skips it from now on.
    if (record.ledger.Finished(now)) {
      device().scene().Destroy(*object);
      record.object = {};
      continue;
    }
    // Visibility and readiness are asked separately, so a weapon can lie in plain sight before it
    // can be taken.
    const bool present = record.ledger.Present(now);
    if (object->activeSelf() != present) object->SetActive(present);
    if (auto* pickUp = object->GetComponent<zt_GunPickUp>()) pickUp->PickupOnCollide = record.ledger.Takeable(now);
  }
}

zt_GunPickUp* zt_GunPickUpManager::Find(const zt_PickUpKey& key) const {
  auto it = records_.find(key);
  if (it == records_.end() || !it->second.object || !it->second.object->activeSelf()) return nullptr;
  return it->second.object->GetComponent<zt_GunPickUp>();
}

// Keys sort by owner and then number, so placed weapons come before drops. One that waits for its
// return is inactive and left out.
std::vector<zt_GunPickUp*> zt_GunPickUpManager::OnGround() const {
  std::vector<zt_GunPickUp*> out;
  for (const auto& [key, record] : records_)
    if (record.object && record.object->activeSelf())
      if (auto* pickUp = record.object->GetComponent<zt_GunPickUp>()) out.push_back(pickUp);
  return out;
}
