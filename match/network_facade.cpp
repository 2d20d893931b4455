#include "match/network_facade.h"

#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace {

struct FacadeState {
  std::unique_ptr<zt_NetworkFacade> facade;
};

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
  }
  return *state.facade;
}

zt_NetworkFacade::~zt_NetworkFacade() {
  if (client_) client_->RemoveListener(this);
}

bool zt_NetworkFacade::SendDataOverNetwork(std::uint8_t code, const platform::net::Table& data) {
  zt_NetworkFacade& self = Instance();
  if (!self.client_) return false;
  platform::net::RaiseEventOptions options;
  options.receivers = platform::net::ReceiverGroup::All;
  options.reliable = MustArrive(code);
  if (!self.client_->RaiseEvent(code, platform::net::Value(data), options)) {
    platform::Device::Current().log().Error("Event " + std::to_string(code) + " was not sent: " + self.client_->LastError());
    return false;
  }
  return true;
}

zt_NetworkFacade::Handle zt_NetworkFacade::AddCallback(std::uint8_t code, Callback callback) {
  return Handle{code, Instance().callbacks_[code].Add(std::move(callback))};
}

void zt_NetworkFacade::RemoveCallback(const Handle& handle) {
  auto& callbacks = Instance().callbacks_;
  if (auto it = callbacks.find(handle.code); it != callbacks.end()) it->second.Remove(handle.subscription);
}

void zt_NetworkFacade::SetKillFeedReceiver(std::function<void(const platform::net::Table&, int)> receiver) {
  Instance().killFeed_ = std::move(receiver);
}

void zt_NetworkFacade::DeliverKillFeedLocally(const platform::net::Table& data) {
  zt_NetworkFacade& self = Instance();
  if (self.killFeed_) self.killFeed_(data, self.client_ ? self.client_->LocalActorNumber() : 0);
}

void zt_NetworkFacade::OnEvent(const platform::net::EventData& event) {
  static const platform::net::Table kEmpty;
  const platform::net::Table& content = event.content.IsTable() ? event.content.AsTable() : kEmpty;
  if (event.code == PropertiesKeys::KillFeedEvent) {
    if (killFeed_) killFeed_(content, event.senderActor);
    return;
  }
  if (event.code == PropertiesKeys::KickPlayerEvent) {
    HandleKick(event);
    return;
  }
  if (auto it = callbacks_.find(event.code); it != callbacks_.end()) it->second.Fire(content);
}

void zt_NetworkFacade::HandleKick(const platform::net::EventData& event) {
  if (!client_ || !client_->InRoom()) return;
  platform::Device& device = platform::Device::Current();
  // Only the master client may remove a player; the service, not the sender, says who sent it.
  if (event.senderActor != client_->CurrentRoom().MasterClientActorNumber()) {
    device.log().Warning("Ignored a kick from player #" + std::to_string(event.senderActor) + ", who is not the master client.");
    return;
  }
  device.prefs().SetInt(PropertiesKeys::KickKey, 1);
  client_->LeaveRoom();
}
