// NetworkClient's handlers of the connection and the lobby.
#include "platform/net/client.h"

namespace platform::net {

// HandleMessage lets this kind through in every state, so the check here keeps a repeated message
// from resetting and notifying a second time.
void NetworkClient::HandleDisconnected(const DisconnectedMessage& m) {
  if (state_ != ClientState::Disconnected) BecomeDisconnected(m.cause);
}

void NetworkClient::HandleConnectedToMaster(const ConnectedToMasterMessage& m) {
  const double now = link_->Now();
  localRecord_->userId = m.userId;
  // With the request sent at 10.0, the reply seen at 10.2 and a serverTime of 500, rtt_ is 0.2 and
  // the offset 489.9, which puts the service's clock at 500.1 now.
  rtt_ = now - connectSentAt_;
  // The reply left the service half a round trip ago, as far as this client can tell.
  clockOffset_ = m.serverTime + rtt_ / 2 - now;
  lastPingAt_ = now;
  state_ = ClientState::ConnectedToMaster;
  Notify([](NetworkCallbacks& l) { l.OnConnectedToMaster(); });
}

void NetworkClient::HandlePong(const PongMessage& m) {
  const double sample = link_->Now() - m.pingSentAt;
  // A moving average that gives each new sample one eighth: 0.100 followed by a sample of 0.180
  // becomes 0.110. Without a positive estimate yet, the sample is taken whole.
  rtt_ = rtt_ <= 0 ? sample : 0.875 * rtt_ + 0.125 * sample;
}

void NetworkClient::HandleJoinedLobby() {
  state_ = ClientState::InLobby;
  roomList_.clear();
  Notify([](NetworkCallbacks& l) { l.OnJoinedLobby(); });
}

void NetworkClient::HandleLeftLobby() {
  Notify([](NetworkCallbacks& l) { l.OnLeftLobby(); });
}

void NetworkClient::HandleRoomList(const RoomListMessage& m) {
  if (m.full) roomList_.clear();
  for (const RoomInfo& info : m.entries) {
    if (info.removed) {
      roomList_.erase(info.name);
    } else {
      roomList_[info.name] = info;
    }
  }
  // Listeners get only this message's entries, removals included; the merged list is in roomList_.
  Notify([&m](NetworkCallbacks& l) { l.OnRoomListUpdate(m.entries); });
}

void NetworkClient::HandleFriendList(const FriendListMessage& m) {
  Notify([&m](NetworkCallbacks& l) { l.OnFriendListUpdate(m.friends); });
}

}  // namespace platform::net
