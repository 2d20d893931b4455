/*
 * Brings health and ammunition kits to the player, from the map or by air drop. A kit watches the
 * local character and asks the manager for itself; the manager sends that to the room and pays out
 * once the call arrives and the record's ledger accepts it. Placed kits are hidden and can return,
 * while delivered ones are destroyed. An air drop begins with a thrown marker whose delayed event
 * reaches the dispatcher. The dispatcher calls the room, and each client then books the kit with
 * its landing time and shows a falling package that has no say in the taking.
 */
#include "combat/item_manager.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "combat/player_health_manager.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/presentation/audio_source.h"
#include "platform/replication/network_bridge.h"
#include "runtime/event_handler.h"

namespace {
// Both managers are cached per device, each filled by its own Awake or by the first Instance call.
struct ItemState {
  platform::Ref<zt_ItemManager> items;
  platform::Ref<zt_DropDispacher> dispatcher;
};

// The local player's living character, or null.
platform::GameObject* LocalCharacter() {
  const zt_GameManager* gm = zt_GameManager::Instance();
  platform::GameObject* character = gm ? gm->LocalPlayer.get() : nullptr;
  if (!character || !character->activeInHierarchy() || !character->CompareTag("Player")) return nullptr;
  const platform::NetworkView* view = character->GetComponent<platform::NetworkView>();
  return view && view->isMine() ? character : nullptr;
}

std::string KeyText(const zt_PickUpKey& key) { return std::to_string(key.owner) + "-" + std::to_string(key.number); }

// "m:ss", the game's way of showing a time left.
std::string TimeFormat(double seconds) {
  // Rounded up, so 0:00 appears only when no time is left: 64.2 seconds shows as 1:05 and 0.2 as
  // 0:01. Negative times show as 0:00.
  const int s = std::max(0, static_cast<int>(std::ceil(seconds)));
  const int rest = s % 60;
  return std::to_string(s / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}
}  // namespace

// --- kits ---

void zt_KitBase::OnEnable() {
  zt_ManagedBehaviour::OnEnable();
  // Back on the ground: whoever asked for it in its last life may ask again.
  taken_ = false;
  inside_ = false;
}

void zt_KitBase::OnUpdate() {
  platform::GameObject* character = LocalCharacter();
  bool inside = false;
  if (character) {
    const platform::Vec3 d = character->transform().position() - transform().position();
    inside = std::hypot(d.x, d.z) <= kTriggerRadius && std::abs(d.y) <= kTriggerHeight;
  }
  // Leaving lets a player who was turned away (another took it first) try again when it is back.
  if (!inside) {
    inside_ = false;
    return;
  }
  if (inside_ && taken_) return;
  inside_ = true;
  // Asked again each frame while the player stands here, so someone at full health who is hurt on
  // the spot gets the kit without stepping off it.
  if (taken_ || !Wanted(*character)) return;
  zt_ItemManager* manager = zt_ItemManager::Instance();
  if (!manager) return;
  // Raised before the request goes out, so the frames until the room answers do not send it again.
  // OnEnable lowers it.
  taken_ = true;
  // Placed kits are known by their map number alone; delivered ones need the calling actor as
  // well, since each actor counts its own calls.
  if (typekit == 1)
    manager->DisableNew(m_id);
  else
    manager->DestroyGO(zt_PickUpKey{m_owner, m_id});
}

// The health component is looked up on the root, whichever part of the character was passed in.
// The dead and those at full health leave the kit for others.
bool zt_MedicalKit::Wanted(platform::GameObject& character) const {
  const auto* health = character.transform().root().gameObject().GetComponent<zt_PlayerHealthManager>();
  if (!health) {
    device().log().Warning("can't get damage");
    return false;
  }
  return !health->dead && health->health < health->maxHealth;
}

// Only announces the amount; applying it is up to the event's listeners. Taken calls this on the
// taker's client alone.
void zt_MedicalKit::Give() const { zt_EventHandler::PickUpEvent(m_amount); }

void zt_AmmoKit::Give() const { zt_EventHandler::OnAmmo(Bullets, Clips, Projectiles); }

// --- the item manager ---

zt_ItemManager* zt_ItemManager::Instance() {
  auto& state = platform::Device::Current().State<ItemState>();
  // Covers a caller that comes before the manager's Awake.
  if (!state.items) state.items = platform::Ref<zt_ItemManager>(platform::Device::Current().scene().FindObjectOfType<zt_ItemManager>(true));
  return state.items.get();
}

void zt_ItemManager::Awake() {
  zt_NetworkHelper::Awake();
  device().State<ItemState>().items = platform::Ref<zt_ItemManager>(this);
  // Awake may run more than once, but the calls must be registered once.
  if (registered_) return;
  platform::NetworkView* view = networkView();
  if (!view) {
    device().log().Error("The item manager has no network view: kits cannot be taken.");
    return;
  }
  registered_ = true;
  view->RegisterRpc<zt_DisableKitMessage>(*this, [this](const zt_DisableKitMessage& m, const platform::RpcInfo& info) { OnDisableGO(m, info); });
  view->RegisterRpc<zt_DestroyKitMessage>(*this, [this](const zt_DestroyKitMessage& m, const platform::RpcInfo& info) { OnDestroyGOSync(m, info); });
}

// Uses the server's clock in a room, so that ledger times and the calls' send times are on one
// scale for everybody; local time otherwise.
double zt_ItemManager::Now() const {
  const platform::net::NetworkClient* c = client();
  return c && c->InRoom() ? c->ServerTime() : device().time().time;
}

zt_KitBase& zt_ItemManager::AddPlaced(zt_KitKind kind, const platform::Vec3& position, int amount, float respawnTime) {
  // The number is the kit's name in the room's messages, so all clients must add the same kits in
  // the same order.
  const int id = each_id++;
  platform::GameObject& object = device().scene().CreateObject(kind == zt_KitKind::Medical ? "MedicalKit " + std::to_string(id) : "AmmoKit " + std::to_string(id),
                                                               &transform());
  object.transform().SetPosition(position);
  zt_KitBase* kit = nullptr;
  if (kind == zt_KitKind::Medical) {
    auto& medical = object.AddComponent<zt_MedicalKit>();
    // An amount of 0 or less keeps the component's own default; for ammunition the amount sets
    // Clips.
    if (amount > 0) medical.m_amount = amount;
    kit = &medical;
  } else {
    auto& ammo = object.AddComponent<zt_AmmoKit>();
    if (amount > 0) ammo.Clips = amount;
    kit = &ammo;
  }
  kit->m_id = id;
  kit->typekit = 1;
  Record& record = placed_[id];
  record.object = platform::Ref<platform::GameObject>(object);
  record.position = position;
  // A respawn time of 0 means the manager's default here, unlike placed weapons, where 0 means
  // gone once taken.
  record.ledger.respawnAfter = respawnTime > 0.0f ? respawnTime : TimeToRespawn;
  return *kit;
}

void zt_ItemManager::AddDelivered(const zt_PickUpKey& key, const std::string& templateName, const platform::Vec3& position, double landsAt) {
  if (delivered_.contains(key)) return;
  Record& record = delivered_[key];
  record.position = position;
  record.ledger.armedAt = landsAt;
  // The record is already stored at this point, so a replayed take of a kit that is over still
  // finds its key instead of being refused as unknown.
  if (record.ledger.Finished(Now())) return;
  platform::GameObject* object = device().scene().Instantiate(templateName, position, platform::Identity(), &transform());
  if (!object) {
    device().log().Error("No kit instance");
    return;
  }
  object->SetName("Kit " + KeyText(key));
  auto* kit = object->GetComponent<zt_KitBase>();
  if (!kit) {
    device().log().Error("No kit instance");
    // Without a kit component nothing could ever take the object, and no record refers to it, so
    // it is removed at once.
    device().scene().Destroy(*object);
    return;
  }
  kit->m_owner = key.owner;
  kit->m_id = key.number;
  kit->typekit = 2;
  record.object = platform::Ref<platform::GameObject>(*object);
  // Applied right away, because a kit that has not landed yet would otherwise be visible until the
  // next update.
  Refresh(record, Now());
}

void zt_ItemManager::DisableNew(int id) {
  if (platform::NetworkView* view = networkView(); view && isConnected()) view->RPC(zt_DisableKitMessage{id}, platform::net::RpcTarget::AllBuffered);
}

void zt_ItemManager::DestroyGO(const zt_PickUpKey& key) {
  if (platform::NetworkView* view = networkView(); view && isConnected())
    view->RPC(zt_DestroyKitMessage{key.owner, key.number}, platform::net::RpcTarget::AllBuffered);
}

// Runs on every client after the ledger has accepted a take. The order matters: the kit must pay
// out and the sound must check that it is visible before the object is destroyed or hidden.
void zt_ItemManager::Taken(Record& record, const platform::RpcInfo& info, bool placed) {
  const platform::net::NetworkClient* c = client();
  if (c && info.senderActor == c->LocalActorNumber())
    if (platform::GameObject* object = record.object.get())
      if (const auto* kit = object->GetComponent<zt_KitBase>()) {
        ++takenByLocal;
        kit->Give();
      }
  // Only a take heard as it happens sounds; a newcomer replaying old ones hears nothing.
  if (record.object && record.object->activeSelf()) platform::PlayClipAtPoint(device(), PickSound, record.position);
  // The record outlives the object, so AddDelivered still recognises the key, and the emptied
  // reference makes Refresh and the lookups pass over it.
  if (!placed && record.object) {
    device().scene().Destroy(*record.object);
    record.object = {};
    return;
  }
  // A placed kit keeps its object. The ledger has just noted the take, so this hides it now and a
  // later OnUpdate brings it back.
  Refresh(record, Now());
}

void zt_ItemManager::OnDisableGO(const zt_DisableKitMessage& m, const platform::RpcInfo& info) {
  auto it = placed_.find(m.id);
  if (it == placed_.end()) {
    networkView()->Refuse(zt_DisableKitMessage::kName, info, "there is no placed kit " + std::to_string(m.id));
    return;
  }
  // When two players ask for one kit, each client puts both requests to its ledger with their send
  // times. The one turned down ends here quietly, with no payout and no sound.
  if (it->second.ledger.Accept(info.sentServerTime)) Taken(it->second, info, true);
}

void zt_ItemManager::OnDestroyGOSync(const zt_DestroyKitMessage& m, const platform::RpcInfo& info) {
  const zt_PickUpKey key{m.owner, m.number};
  auto it = delivered_.find(key);
  if (it == delivered_.end()) {
    networkView()->Refuse(zt_DestroyKitMessage::kName, info, "there is no delivered kit " + KeyText(key));
    return;
  }
  if (it->second.ledger.Accept(info.sentServerTime)) Taken(it->second, info, false);
}

void zt_ItemManager::Refresh(Record& record, double now) {
  platform::GameObject* object = record.object.get();
  if (!object) return;
  // Kits go by Takeable alone, so unlike weapons they are never seen before they can be taken.
  // Switching one back on also runs its OnEnable, which clears the request of its last life.
  const bool shown = record.ledger.Takeable(now);
  if (object->activeSelf() != shown) object->SetActive(shown);
}

void zt_ItemManager::OnUpdate() {
  const double now = Now();
  for (auto& [id, record] : placed_) Refresh(record, now);
  for (auto& [key, record] : delivered_) Refresh(record, now);
}

zt_KitBase* zt_ItemManager::FindPlaced(int id) const {
  auto it = placed_.find(id);
  if (it == placed_.end() || !it->second.object || !it->second.object->activeSelf()) return nullptr;
  return it->second.object->GetComponent<zt_KitBase>();
}

zt_KitBase* zt_ItemManager::FindDelivered(const zt_PickUpKey& key) const {
  auto it = delivered_.find(key);
  if (it == delivered_.end() || !it->second.object || !it->second.object->activeSelf()) return nullptr;
  return it->second.object->GetComponent<zt_KitBase>();
}

// Kits waiting to land or to come back are inactive and do not appear.
std::vector<zt_KitBase*> zt_ItemManager::OnGround() const {
  std::vector<zt_KitBase*> out;
  for (const auto* list : {&placed_})
    for (const auto& [id, record] : *list)
      if (record.object && record.object->activeSelf()) out.push_back(record.object->GetComponent<zt_KitBase>());
  for (const auto& [key, record] : delivered_)
    if (record.object && record.object->activeSelf()) out.push_back(record.object->GetComponent<zt_KitBase>());
  return out;
}

// --- the call for an air drop ---

bool zt_ThrowKits::CanThrow() const {
  const zt_GameData* data = zt_GameData::Instance();
  // With the chat open the throw key may be part of a message. The template is checked here too,
  // so that no kit is spent on a marker that cannot be made.
  return !(data && data->isChating) && AmountOfKits >= 1 && device().templates().Has(DropCallerPrefab);
}

void zt_ThrowKits::OnUpdate() {
  const platform::NetworkView* view = networkView();
  // A character without a network view counts as the local one; only a view owned by someone else
  // blocks the key.
  if ((view && !view->isMine()) || !CanThrow()) return;
  if (platform::Input::Current().GetKeyDown(ThrowKey)) ThrowCaller(ClassKit);
}

void zt_ThrowKits::OnMobileClick() {
  if (CanThrow()) ThrowCaller(ClassKit);
}

// Expects CanThrow to have been asked by the caller, as the count is lowered without a check.
void zt_ThrowKits::ThrowCaller(int kitID) {
  --AmountOfKits;
  const platform::Transform& from = transform().root();
  platform::Vec3 forward = from.forward();
  forward.y = 0.0f;
  // Looking straight up or down leaves no horizontal direction, and normalising it would divide by
  // zero, so +z is used.
  forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : platform::Vec3(0.0f, 0.0f, 1.0f);
  // Where a throw of this strength comes to rest on flat ground.
  const platform::Vec3 at = from.position() + forward * (ForceImpulse / 100.0f);
  platform::GameObject* marker = device().scene().Instantiate(DropCallerPrefab, at, platform::Identity());
  if (!marker) return;
  if (auto* caller = marker->GetComponent<zt_DropCaller>()) caller->SetUp(kitID, CallDelay);
  platform::PlayClipAtPoint(device(), SpawnSound, from.position());
}

void zt_DropCaller::SetUp(int kitToCall, float delay) {
  KitID = kitToCall;
  // The marker exists only on the throwing client, so the event fires once and the dispatcher's
  // call carries it to the others. The marker destroys itself last, because the event and the
  // effect still need its position.
  Invoke("Call", [this] {
    zt_EventHandler::KitAirEvent(transform().position(), KitID);
    if (!DestroyEffect.empty()) device().scene().Instantiate(DestroyEffect, transform().position(), platform::Identity());
    device().scene().Destroy(gameObject());
  }, delay);
}

// --- the dispatcher ---

zt_DropDispacher* zt_DropDispacher::Instance() {
  auto& state = platform::Device::Current().State<ItemState>();
  if (!state.dispatcher)
    state.dispatcher = platform::Ref<zt_DropDispacher>(platform::Device::Current().scene().FindObjectOfType<zt_DropDispacher>(true));
  return state.dispatcher.get();
}

void zt_DropDispacher::Awake() {
  zt_NetworkHelper::Awake();
  device().State<ItemState>().dispatcher = platform::Ref<zt_DropDispacher>(this);
  if (registered_) return;
  platform::NetworkView* view = networkView();
  if (!view) {
    device().log().Error("The drop dispatcher has no network view: air drops cannot be delivered.");
    return;
  }
  registered_ = true;
  view->RegisterRpc<zt_KitDeliveryMessage>(*this, [this](const zt_KitDeliveryMessage& m, const platform::RpcInfo& info) { RpcKitDelivery(m, info); });
}

void zt_DropDispacher::OnEnable() {
  zt_NetworkHelper::OnEnable();
  // The handle is kept for OnDisable. The handler captures this, so leaving it subscribed would
  // let later events reach a dispatcher that is off or gone.
  airKit_ = zt_EventHandler::onAirKit().Add([this](platform::Vec3 position, int kitID) { SendDevilery(position, kitID); });
}

void zt_DropDispacher::OnDisable() {
  zt_NetworkHelper::OnDisable();
  zt_EventHandler::onAirKit().Remove(airKit_);
}

void zt_DropDispacher::SendDevilery(const platform::Vec3& position, int kitID) {
  // Checked before sending, so a wrong kit number is logged here instead of being refused by every
  // client.
  if (kitID < 0 || kitID >= static_cast<int>(AvailableDrops.size())) {
    device().log().Error("There is no air drop kit " + std::to_string(kitID) + ": the dispatcher has " + std::to_string(AvailableDrops.size()) + ".");
    return;
  }
  platform::NetworkView* view = networkView();
  if (!view || !isConnected()) return;
  // The running count, joined with the sender's actor number, forms the key under which all
  // clients book this delivery.
  view->RPC(zt_KitDeliveryMessage{position, kitID, ++calls_}, platform::net::RpcTarget::AllBuffered);
}

void zt_DropDispacher::RpcKitDelivery(const zt_KitDeliveryMessage& m, const platform::RpcInfo& info) {
  const zt_PickUpKey key{info.senderActor, m.number};
  if (m.kitID >= static_cast<int>(AvailableDrops.size())) {
    networkView()->Refuse(zt_KitDeliveryMessage::kName, info, "there is no air drop kit " + std::to_string(m.kitID));
    return;
  }
  // A repeated number would drop a second package for the same kit, so it is refused before
  // anything is created.
  if (key.owner <= 0 || heard_.contains(key)) {
    networkView()->Refuse(zt_KitDeliveryMessage::kName, info, "the delivery " + KeyText(key) + " is known already");
    return;
  }
  heard_[key] = true;
  const platform::Vec3 ground = m.position - platform::Vec3(0.0f, 0.1f, 0.0f);
  // Adds up the same three spans that the package plays through in its own OnUpdate, so the kit
  // becomes takeable as the package disappears. Change one sum and the other must follow.
  const double landsAt = info.sentServerTime + kExpandTime + DeliveryTime + kOpenTime;
  const std::string& kit = AvailableDrops[static_cast<std::size_t>(m.kitID)].Prefab;
  if (zt_ItemManager* items = zt_ItemManager::Instance())
    items->AddDelivered(key, kit, ground, landsAt);
  else
    device().log().Error("need to have a ItemManager in the scene");
  const platform::net::NetworkClient* c = client();
  const double now = c && c->InRoom() ? c->ServerTime() : device().time().time;
  // A client that joins after the landing has booked the kit above but gets no package to watch.
  if (now >= landsAt) return;
  platform::GameObject& package = device().scene().CreateObject("Delivery " + KeyText(key), &transform());
  package.AddComponent<zt_DropDelivery>().Dispatch(ground, DeliveryTime, kit, info.sentServerTime);
}

std::vector<zt_DropDelivery*> zt_DropDispacher::InFlight() const {
  std::vector<zt_DropDelivery*> out;
  // A package may still be listed as a child while its destruction is pending, so those are left
  // out.
  for (platform::Transform* child : transform().children())
    if (auto* d = child->gameObject().GetComponent<zt_DropDelivery>(); d && !d->isDestroyPending()) out.push_back(d);
  return out;
}

// --- the package ---

void zt_DropDelivery::Dispatch(const platform::Vec3& position, float deliveryTime, const std::string& prefab, double called) {
  DeliveryTime = deliveryTime;
  InstacePrefab = prefab;
  ground = position;
  // Progress is always worked out from this moment rather than added up frame by frame, so a
  // client that joins midway sees the package at the same height as the rest.
  calledAt = called;
  transform().SetPosition(position);
  circleScale = 0.0f;
  lineLength = 0.0f;
  packageHeight = kSkyHeight;
  timeTextShown = false;
}

void zt_DropDelivery::OnUpdate() {
  platform::NetworkBridge* bridge = platform::NetworkBridge::Find(device());
  const double now = bridge && bridge->client().InRoom() ? bridge->client().ServerTime() : device().time().time;
  const double elapsed = now - calledAt;
  // Held between 0 and 1, so a clock still slightly behind the call's send time shows an unopened
  // circle rather than a negative size.
  const double expand = std::clamp(elapsed / zt_DropDispacher::kExpandTime, 0.0, 1.0);
  circleScale = 3.0f * static_cast<float>(expand);
  lineLength = static_cast<float>(expand) * kSkyHeight;
  // The fall and its countdown begin only once the circle is fully open.
  if (expand < 1.0) return;
  circleShown = true;
  timeTextShown = true;
  // A DeliveryTime of 0 counts as landed and avoids the division. With 10 seconds to fall and 2.5
  // gone, fall is 0.25, the package hangs at three quarters of kSkyHeight and the text reads 0:08.
  const double fall = DeliveryTime > 0.0f ? std::clamp((elapsed - zt_DropDispacher::kExpandTime) / DeliveryTime, 0.0, 1.0) : 1.0;
  packageHeight = kSkyHeight * static_cast<float>(1.0 - fall);
  TimeText = TimeFormat(DeliveryTime - DeliveryTime * fall);
  if (elapsed >= zt_DropDispacher::kExpandTime + DeliveryTime + zt_DropDispacher::kOpenTime) device().scene().Destroy(gameObject());
}
