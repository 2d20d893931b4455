/*
 * Carries this mode's round events over the network and keeps elimState in step with them. A round
 * event's Send method only posts a message to RpcTarget::All; the round changes when the handler
 * registered for that message passes its fields to the matching Apply method. The sync differs: it
 * goes to one newcomer and brings elimState along with the round data. Without a network view
 * nothing is registered and sends are dropped silently.
 */
#include "match/elimination.h"

#include "platform/core/device.h"
#include "platform/replication/network_view.h"

using platform::net::IntArray;
using platform::net::Player;

namespace {

struct EliminationState {
  platform::Ref<zt_Elimination> instance;
};

}  // namespace

zt_Elimination* zt_Elimination::Instance() {
  auto& state = platform::Device::Current().State<EliminationState>();
  if (!state.instance) state.instance = platform::Ref<zt_Elimination>(platform::Device::Current().scene().FindObjectOfType<zt_Elimination>(true));
  return state.instance.get();
}

void zt_Elimination::RegisterMessages() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_ElimStartRoundMessage>(*this, [this](const zt_ElimStartRoundMessage& m, const platform::RpcInfo&) { ApplyStart(m.round, m.team1, m.team2); });
  // The message names no player: the death counts for whoever sent it, so a client can report only
  // its own.
  view->RegisterRpc<zt_ElimPlayerDeathMessage>(*this, [this](const zt_ElimPlayerDeathMessage& m, const platform::RpcInfo& info) { ApplyDeath(m.round, info.senderActor); });
  view->RegisterRpc<zt_ElimFinishRoundMessage>(*this, [this](const zt_ElimFinishRoundMessage& m, const platform::RpcInfo&) {
    ApplyFinish(zt_RoundRecord{m.round, m.winner, m.end}, m.left);
  });
  view->RegisterRpc<zt_ElimSyncMessage>(*this, [this](const zt_ElimSyncMessage& m, const platform::RpcInfo&) {
    // Set before ApplySync, so whatever that call runs already sees the sender's state.
    elimState = static_cast<ElimState>(m.state);
    ApplySync(m.round, m.goal, m.left, m.roundOpen, m.alive, m.team1Count, m.history);
  });
}

void zt_Elimination::SendStart(int round, const IntArray& team1, const IntArray& team2) {
  if (platform::NetworkView* view = networkView()) view->RPC(zt_ElimStartRoundMessage{round, team1, team2}, platform::net::RpcTarget::All);
}

void zt_Elimination::SendDeath(int round) {
  if (platform::NetworkView* view = networkView()) view->RPC(zt_ElimPlayerDeathMessage{round}, platform::net::RpcTarget::All);
}

void zt_Elimination::SendFinish(const zt_RoundRecord& record, int left) {
  if (platform::NetworkView* view = networkView())
    view->RPC(zt_ElimFinishRoundMessage{record.round, record.winner, record.end, left}, platform::net::RpcTarget::All);
}

void zt_Elimination::SendSync(const Player& newcomer) {
  zt_ElimSyncMessage m;
  m.state = static_cast<int>(elimState);
  FillSync(m.round, m.goal, m.left, m.roundOpen, m.alive, m.team1Count, m.history);
  if (platform::NetworkView* view = networkView()) view->RPC(m, newcomer);
}

// Reads finalized, so that flag must be settled before this call. With NumberOfRounds at 0 the
// first finished round already gives Finish.
void zt_Elimination::OnRoundFinished(const zt_RoundRecord&) { elimState = finalized || NumberOfRounds <= 0 ? ElimState::Finish : ElimState::Restarting; }
