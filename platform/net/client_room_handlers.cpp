// NetworkClient's handlers of joining and leaving a room, its members and its own state.
#include "platform/net/client.h"

namespace platform::net {

void NetworkClient::HandleJoinedRoom(const JoinedRoomMessage& m) {
  auto room = std::make_shared<RoomCache>(m.room);
  for (const PlayerRecord& entry : m.players) {
    std::shared_ptr<PlayerRecord> record;
    if (entry.actorNumber == room->localActor) {
      // The local player's handle stays the same object from before the join.
      localRecord_->actorNumber = entry.actorNumber;
      localRecord_->properties = entry.properties;
      localRecord_->inRoom = true;
      record = localRecord_;
    } else {
      record = std::make_shared<PlayerRecord>(entry);
    }
    room->players[record->actorNumber] = record;
  }
  room_ = std::move(room);
  views_.clear();
  ++controlChanges_;
  nextViewSerial_ = 1;
  freeViewIds_.clear();
  roomList_.clear();
  state_ = ClientState::Joined;
  if (m.created) Notify([](NetworkCallbacks& l) { l.OnCreatedRoom(); });
  if (state_ == ClientState::Joined) Notify([](NetworkCallbacks& l) { l.OnJoinedRoom(); });
}

void NetworkClient::HandleCreateRoomFailed(const JoinFailedMessage& m) {
  state_ = stateBeforeJoin_;
  Notify([&m](NetworkCallbacks& l) { l.OnCreateRoomFailed(m.code, m.text); });
}

void NetworkClient::HandleJoinRoomFailed(const JoinFailedMessage& m) {
  state_ = stateBeforeJoin_;
  Notify([&m](NetworkCallbacks& l) { l.OnJoinRoomFailed(m.code, m.text); });
}

void NetworkClient::HandleJoinRandomFailed(const JoinFailedMessage& m) {
  state_ = stateBeforeJoin_;
  Notify([&m](NetworkCallbacks& l) { l.OnJoinRandomFailed(m.code, m.text); });
}

void NetworkClient::HandleLeftRoom() {
  ResetRoom();
  state_ = ClientState::ConnectedToMaster;
  Notify([](NetworkCallbacks& l) { l.OnLeftRoom(); });
  // A callback may already have moved on (joined the lobby, disconnected).
  if (state_ == ClientState::ConnectedToMaster) Notify([](NetworkCallbacks& l) { l.OnConnectedToMaster(); });
}

void NetworkClient::HandlePlayerEntered(const PlayerEnteredMessage& m) {
  auto record = std::make_shared<PlayerRecord>(m.player);
  room_->players[record->actorNumber] = record;
  ++controlChanges_;
  const Player player(record, room_);
  Notify([&](NetworkCallbacks& l) { l.OnPlayerEnteredRoom(player); });
}

void NetworkClient::HandlePlayerLeft(const PlayerLeftMessage& m) {
  std::shared_ptr<PlayerRecord> record;
  if (auto it = room_->players.find(m.actor); it != room_->players.end()) {
    record = it->second;
    room_->players.erase(it);
    record->inRoom = false;
  }
  const int oldMaster = room_->masterActor;
  room_->masterActor = m.newMaster;
  ++controlChanges_;
  // A callback may leave the room: what follows still reads the room this message was about.
  auto room = room_;
  if (record) {
    const Player player(record, room);
    Notify([&](NetworkCallbacks& l) { l.OnPlayerLeftRoom(player); });
  }
  if (m.newMaster != oldMaster && m.newMaster != 0 && room->joined) {
    const Player master = Room(room).GetPlayer(m.newMaster);
    Notify([&](NetworkCallbacks& l) { l.OnMasterClientSwitched(master); });
  }
}

void NetworkClient::HandleNicknameChanged(const NicknameChangedMessage& m) {
  auto it = room_->players.find(m.actor);
  if (it == room_->players.end()) return;
  it->second->nickname = m.nickname;
  const Player player(it->second, room_);
  const Table none;
  Notify([&](NetworkCallbacks& l) { l.OnPlayerPropertiesUpdate(player, none); });
}

void NetworkClient::HandlePropertiesChanged(const PropertiesChangedMessage& m) {
  // The room hands out every master change in its one order, so the master this client knows now
  // is the one the room knew when it took the change.
  const PropertiesWriter writer{m.writerActor, m.writerActor != 0 && m.writerActor == room_->masterActor};
  ApplyProperties(m.targetActor, m.changes);
  if (m.targetActor == 0) {
    Notify([&](NetworkCallbacks& l) { l.OnRoomPropertiesWritten(m.changes, writer); });
  } else if (Player player = GetPlayer(m.targetActor)) {
    Notify([&](NetworkCallbacks& l) { l.OnPlayerPropertiesUpdate(player, m.changes); });
  }
}

void NetworkClient::HandlePropertiesRefused(const PropertiesRefusal& refusal) {
  Notify([&refusal](NetworkCallbacks& l) { l.OnPropertiesRefused(refusal); });
}

void NetworkClient::HandleRoomOptionsChanged(const RoomOptionsChangedMessage& m) {
  room_->maxPlayers = m.maxPlayers;
  room_->isOpen = m.isOpen;
  room_->isVisible = m.isVisible;
  Notify([](NetworkCallbacks& l) { l.OnRoomOptionsUpdate(); });
}

}  // namespace platform::net
