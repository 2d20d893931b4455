/*
 * Keeps one relay per device, attaches it to the network client, and lets zt_Extensions act on
 * player property changes and refused writes before the subscribers hear of them.
 */
#include "match/network_callbacks.h"

#include "match/extensions_properties.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace {

struct RelayState {
  std::unique_ptr<zt_NetworkCallbacks> relay;
};

}  // namespace

zt_NetworkCallbacks& zt_NetworkCallbacks::Instance() {
  auto& state = platform::Device::Current().State<RelayState>();
  if (!state.relay) {
    state.relay = std::make_unique<zt_NetworkCallbacks>();
    // The bridge is looked up only when the relay is created; without one, client_ stays null and
    // the relay listens to nothing.
    if (auto* bridge = platform::NetworkBridge::Find(platform::Device::Current())) {
      state.relay->client_ = &bridge->client();
      state.relay->client_->AddListener(state.relay.get());
    }
  }
  return *state.relay;
}

zt_NetworkCallbacks::~zt_NetworkCallbacks() {
  if (client_) client_->RemoveListener(this);
}

void zt_NetworkCallbacks::OnPlayerPropertiesUpdate(const platform::net::Player& p, const platform::net::Table& changes) {
  zt_Extensions::OwnCountersNoticed(p, changes);
  onPlayerPropertiesUpdate.Fire(p, changes);
}

void zt_NetworkCallbacks::OnPropertiesRefused(const platform::net::PropertiesRefusal& refusal) {
  // Target actor 0 selects the team score retry, any other number the own-counter retry.
  if (refusal.targetActor == 0)
    zt_Extensions::RetryTeamScoreAddition(refusal);
  else
    zt_Extensions::RetryOwnCounterAddition(refusal);
  onPropertiesRefused.Fire(refusal);
}
