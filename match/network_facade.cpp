/*
 * Carries records between game code and the network client as a byte code plus a table. Outgoing
 * records go through SendTable to the client; incoming ones, and those delivered locally, go
 * through OnEvent to the callbacks kept under their code. The facade subscribes to the kick event
 * itself when it is created, so a kick reaches HandleKick by the same path.
 */
#include "match/network_facade.h"

#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace {

struct FacadeState {
  std::unique_ptr<zt_NetworkFacade> facade;
};

// Codes listed here go out with the reliable flag; a new event that clients cannot do without has
// to be added.
bool MustArrive(std::uint8_t code) {
  using namespace PropertiesKeys;
  return code == WaitingPlayerReadyEvent || code == WaitingInitialSyncEvent || code == WaitingStartGame || code == DemolitionEvent ||
         code == DMBombEvent;
}

}  // namespace

zt_NetworkFacade& zt_NetworkFacade::Instance() {
  auto& state = platform::Device::Current().State<FacadeState>();
  if (!state.facade) {
    state.facade = std::make_unique<zt_NetworkFacade>();
    if (auto* bridge = platform::NetworkBridge::Find(platform::Device::Current())) {
      state.facade->client_ = &bridge->client();
      state.facade->client_->AddListener(state.facade.get());
    }
    // The facade is already stored in the state here, so the nested Instance() call inside On
    // returns it instead of creating another. The captured pointer sits in that same facade's
    // callbacks_, so both end together.
    On<zt_KickPlayerEvent>([facade = state.facade.get()](const zt_KickPlayerEvent& kick, const zt_EventInfo&) { facade->HandleKick(kick.target); });
  }
  return *state.facade;
}

zt_NetworkFacade::~zt_NetworkFacade() {
  if (client_) client_->RemoveListener(this);
}

bool zt_NetworkFacade::SendTable(std::uint8_t code, const platform::net::Table& data, int targetActor) {
  zt_NetworkFacade& self = Instance();
  if (!self.client_) return false;
  platform::net::RaiseEventOptions options;
  options.receivers = platform::net::ReceiverGroup::All;
  // 0 means no target list; actor 5 gives the list {5}.
  if (targetActor != 0) options.targetActors = {targetActor};
  options.reliable = MustArrive(code);
  if (!self.client_->RaiseEvent(code, platform::net::Value(data), options)) {
    platform::Device::Current().log().Error("Event " + std::to_string(code) + " was not sent: " + self.client_->LastError());
    return false;
  }
  return true;
}

void zt_NetworkFacade::DeliverTable(std::uint8_t code, const platform::net::Table& data) {
  zt_NetworkFacade& self = Instance();
  platform::net::EventData event;
  event.code = code;
  event.content = platform::net::Value(data);
  // Without a client the sender stays actor 0 and not master, so On refuses a local record that is
  // reserved for the master.
  if (self.client_) {
    event.senderActor = self.client_->LocalActorNumber();
    event.senderWasMaster = self.client_->IsMasterClient();
    event.sentTime = self.client_->ServerTime();
  }
  self.OnEvent(event);
}

zt_NetworkFacade::Handle zt_NetworkFacade::AddRawCallback(std::uint8_t code, std::function<void(const platform::net::EventData&)> callback) {
  return Handle{code, Instance().callbacks_[code].Add(std::move(callback))};
}

void zt_NetworkFacade::RemoveCallback(const Handle& handle) {
  auto& callbacks = Instance().callbacks_;
  if (auto it = callbacks.find(handle.code); it != callbacks.end()) it->second.Remove(handle.subscription);
}

void zt_NetworkFacade::Refuse(std::string_view name, std::uint8_t code, int senderActor, std::string_view why) {
  platform::Device::Current().log().Warning("Refused " + std::string(name) + " (event " + std::to_string(code) + ") from actor " +
                                            std::to_string(senderActor) + ": " + std::string(why));
}

void zt_NetworkFacade::OnEvent(const platform::net::EventData& event) {
  if (auto it = callbacks_.find(event.code); it != callbacks_.end()) it->second.Fire(event);
}

bool zt_NetworkFacade::KickPlayer(const platform::net::Player& player) {
  zt_NetworkFacade& self = Instance();
  if (!self.client_ || !self.client_->InRoom() || !self.client_->IsMasterClient() || !player.IsValid() || player.IsLocal()) return false;
  return SendTo(zt_KickPlayerEvent{player.ActorNumber()}, player.ActorNumber());
}

void zt_NetworkFacade::HandleKick(int target) {
  // The target is compared again on arrival, so only the named player leaves.
  if (!client_ || !client_->InRoom() || target != client_->LocalActorNumber()) return;
  // Stored before leaving, so the reason is already set when the departure is handled.
  platform::Device::Current().prefs().SetInt(PropertiesKeys::KickKey, 1);
  // The statistics are saved when the room is left (match_statistics.h), kicked or not.
  client_->LeaveRoom();
}
