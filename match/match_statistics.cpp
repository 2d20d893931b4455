#include "match/match_statistics.h"

#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace zt_MatchStatistics {
namespace {

struct StatisticsState {
  bool pending = false;
  Totals last;
  int saves = 0;
};

StatisticsState& State() { return platform::Device::Current().State<StatisticsState>(); }

void Remember(const platform::net::Player& p) {
  if (!p.IsLocal()) return;
  auto& s = State();
  s.last = Totals{zt_Extensions::GetPlayerScore(p), zt_Extensions::GetKills(p), zt_Extensions::GetDeaths(p)};
}

}  // namespace

void Install(platform::Device& device) {
  device.Run([] {
    auto& relay = zt_NetworkCallbacks::Instance();
    relay.onPlayerPropertiesUpdate.Add([](const platform::net::Player& p, const platform::net::Table&) { Remember(p); });
    // Whatever took the device out of the room, the match it was playing is over for it.
    relay.onLeftRoom.Add([] { SaveOnce(); });
    relay.onDisconnected.Add([](platform::net::DisconnectCause) { SaveOnce(); });
  });
}

void BeginMatch() {
  auto& s = State();
  s.pending = true;
  s.last = Totals{};
}

bool IsPending() { return State().pending; }

Totals Last() { return State().last; }

int SavesMade() { return State().saves; }

bool SaveOnce(const Totals& totals) {
  auto& s = State();
  if (!s.pending) return false;
  s.pending = false;
  ++s.saves;
  if (zt_IAccountLink* account = zt_AccountLink::Current()) {
    account->SaveData(totals.score, totals.kills, totals.deaths);
    account->StopAndSaveTime();
  }
  return true;
}

bool SaveOnce() {
  // While still in the room the local copy is the freshest (a change just made is in it before its
  // notice comes back); once out, the last known totals.
  if (auto* bridge = platform::NetworkBridge::Find(platform::Device::Current()); bridge && bridge->client().InRoom()) Remember(bridge->client().LocalPlayer());
  return SaveOnce(State().last);
}

}  // namespace zt_MatchStatistics
