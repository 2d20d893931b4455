// The incoming half of NetworkClient: every message from the service, applied to the local cache
// and handed to the listeners.
#include <algorithm>

#include "platform/net/client.h"
#include "platform/net/lobby.h"
#include "platform/net/protocol.h"
#include "platform/net/service_core.h"

namespace platform::net {
namespace {

std::shared_ptr<PlayerRecord> ReadPlayer(const Value& entry) {
  const ValueList& l = entry.AsList();
  if (l.size() != 4) throw ProtocolError("player entry has " + std::to_string(l.size()) + " fields, expected 4");
  auto record = std::make_shared<PlayerRecord>();
  record->actorNumber = l[0].AsInt();
  record->nickname = l[1].AsString();
  record->userId = l[2].AsString();
  record->properties = l[3].AsTable();
  return record;
}

bool InRoomMessage(MessageKind kind) {
  switch (kind) {
    case MessageKind::PlayerEntered:
    case MessageKind::PlayerLeft:
    case MessageKind::PropertiesChanged:
    case MessageKind::PropertiesRefused:
    case MessageKind::RoomOptionsChanged:
    case MessageKind::NicknameChanged:
    case MessageKind::RpcCalled:
    case MessageKind::EventRaised:
    case MessageKind::Instantiated:
    case MessageKind::Destroyed:
    case MessageKind::StreamUpdate: return true;
    default: return false;
  }
}

}  // namespace

template <typename F>
void NetworkClient::Notify(F&& call) {
  // A listener removed by an earlier listener of the same notice is skipped; one added is not
  // called until the next notice.
  const std::vector<NetworkCallbacks*> snapshot = listeners_;
  for (NetworkCallbacks* listener : snapshot) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) call(*listener);
  }
}

void NetworkClient::Dispatch() {
  if (dispatching_) return;
  dispatching_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{dispatching_};
  MaybePing();
  Delivery delivery;
  while (!paused_ && service_.Core().PopDue(id_, delivery)) Handle(delivery);
}

void NetworkClient::Handle(const Delivery& delivery) {
  Value message;
  std::string error;
  if (!TryDecode(*delivery.bytes, message, &error, service_.Settings().limits)) {
    lastError_ = std::string("dropped a malformed ") + ToString(delivery.kind) + " message: " + error;
    return;
  }
  try {
    HandleMessage(message);
  } catch (const ProtocolError& e) {
    lastError_ = std::string("dropped a malformed ") + ToString(delivery.kind) + " message: " + e.what();
  } catch (const ValueTypeError& e) {
    lastError_ = std::string("dropped a malformed ") + ToString(delivery.kind) + " message: " + e.what();
  }
}

void NetworkClient::ResetRoom() {
  if (room_) {
    room_->joined = false;
    // Handles of the room just left keep its last state; the local player starts afresh.
    auto fresh = std::make_shared<PlayerRecord>(*localRecord_);
    localRecord_->inRoom = false;
    fresh->actorNumber = 0;
    fresh->inRoom = false;
    localRecord_ = std::move(fresh);
  }
  room_.reset();
  views_.clear();
}

void NetworkClient::BecomeDisconnected(DisconnectCause cause) {
  const bool wasInRoom = room_ != nullptr;
  state_ = ClientState::Disconnected;
  ResetRoom();
  roomList_.clear();
  friendLookupPending_ = false;
  if (wasInRoom) Notify([](NetworkCallbacks& l) { l.OnLeftRoom(); });
  Notify([cause](NetworkCallbacks& l) { l.OnDisconnected(cause); });
}

void NetworkClient::HandleMessage(const Value& message) {
  MessageReader msg(message);
  const MessageKind kind = msg.Kind();
  const double now = service_.Now();

  if (kind == MessageKind::Disconnected) {
    const auto cause = static_cast<DisconnectCause>(msg.Byte());
    if (state_ != ClientState::Disconnected) BecomeDisconnected(cause);
    return;
  }
  // After asking to disconnect only the confirmation matters.
  if (state_ == ClientState::Disconnecting || state_ == ClientState::Disconnected) return;
  // Messages of a room being left, or sent before this client had joined, are stale.
  if (InRoomMessage(kind) && state_ != ClientState::Joined) return;

  switch (kind) {
    case MessageKind::ConnectedToMaster: {
      if (state_ != ClientState::Connecting) return;
      localRecord_->userId = msg.String();
      const double serverTime = msg.Double();
      rtt_ = now - connectSentAt_;
      // The reply left the service half a round trip ago, as far as this client can tell.
      clockOffset_ = serverTime + rtt_ / 2 - now;
      lastPingAt_ = now;
      state_ = ClientState::ConnectedToMaster;
      Notify([](NetworkCallbacks& l) { l.OnConnectedToMaster(); });
      return;
    }
    case MessageKind::Pong: {
      const double sample = now - msg.Double();
      rtt_ = rtt_ <= 0 ? sample : 0.875 * rtt_ + 0.125 * sample;
      return;
    }
    case MessageKind::JoinedLobby:
      if (state_ != ClientState::JoiningLobby) return;
      state_ = ClientState::InLobby;
      roomList_.clear();
      Notify([](NetworkCallbacks& l) { l.OnJoinedLobby(); });
      return;
    case MessageKind::LeftLobby: Notify([](NetworkCallbacks& l) { l.OnLeftLobby(); }); return;
    case MessageKind::RoomList: {
      if (state_ != ClientState::InLobby) return;
      const bool full = msg.Bool();
      std::vector<RoomInfo> entries;
      for (const Value& v : msg.List()) entries.push_back(DecodeRoomInfo(v));
      if (full) roomList_.clear();
      for (const RoomInfo& info : entries) {
        if (info.removed) {
          roomList_.erase(info.name);
        } else {
          roomList_[info.name] = info;
        }
      }
      Notify([&entries](NetworkCallbacks& l) { l.OnRoomListUpdate(entries); });
      return;
    }
    case MessageKind::JoinedRoom:
      if (state_ != ClientState::Joining) return;
      HandleJoinedRoom(msg);
      return;
    case MessageKind::CreateRoomFailed:
    case MessageKind::JoinRoomFailed:
    case MessageKind::JoinRandomFailed: {
      if (state_ != ClientState::Joining) return;
      const auto code = static_cast<ErrorCode>(msg.Int());
      const std::string text = msg.String();
      state_ = stateBeforeJoin_;
      if (kind == MessageKind::CreateRoomFailed) {
        Notify([&](NetworkCallbacks& l) { l.OnCreateRoomFailed(code, text); });
      } else if (kind == MessageKind::JoinRoomFailed) {
        Notify([&](NetworkCallbacks& l) { l.OnJoinRoomFailed(code, text); });
      } else {
        Notify([&](NetworkCallbacks& l) { l.OnJoinRandomFailed(code, text); });
      }
      return;
    }
    case MessageKind::LeftRoom:
      if (state_ != ClientState::Leaving) return;
      ResetRoom();
      state_ = ClientState::ConnectedToMaster;
      Notify([](NetworkCallbacks& l) { l.OnLeftRoom(); });
      // A callback may already have moved on (joined the lobby, disconnected).
      if (state_ == ClientState::ConnectedToMaster) Notify([](NetworkCallbacks& l) { l.OnConnectedToMaster(); });
      return;
    case MessageKind::PlayerEntered: {
      auto record = ReadPlayer(msg.Any());
      room_->players[record->actorNumber] = record;
      const Player player(record, room_);
      Notify([&](NetworkCallbacks& l) { l.OnPlayerEnteredRoom(player); });
      return;
    }
    case MessageKind::PlayerLeft: {
      const int actor = msg.Int();
      const int newMaster = msg.Int();
      std::shared_ptr<PlayerRecord> record;
      if (auto it = room_->players.find(actor); it != room_->players.end()) {
        record = it->second;
        room_->players.erase(it);
        record->inRoom = false;
      }
      const int oldMaster = room_->masterActor;
      room_->masterActor = newMaster;
      auto room = room_;
      if (record) {
        const Player player(record, room);
        Notify([&](NetworkCallbacks& l) { l.OnPlayerLeftRoom(player); });
      }
      if (newMaster != oldMaster && newMaster != 0 && room->joined) {
        const Player master = Room(room).GetPlayer(newMaster);
        Notify([&](NetworkCallbacks& l) { l.OnMasterClientSwitched(master); });
      }
      return;
    }
    case MessageKind::PropertiesChanged: {
      const int target = msg.Int();
      const Table& changes = msg.TableField();
      // The room hands out every master change in its one order, so the master this client
      // knows now is the one the room knew when it took the change.
      const int writerActor = msg.Int();
      const PropertiesWriter writer{writerActor, writerActor != 0 && writerActor == room_->masterActor};
      ApplyProperties(target, changes);
      if (target == 0) {
        Notify([&](NetworkCallbacks& l) { l.OnRoomPropertiesWritten(changes, writer); });
      } else if (Player player = GetPlayer(target)) {
        Notify([&](NetworkCallbacks& l) { l.OnPlayerPropertiesUpdate(player, changes); });
      }
      return;
    }
    case MessageKind::PropertiesRefused: {
      PropertiesRefusal refusal;
      refusal.targetActor = msg.Int();
      refusal.attempted = msg.TableField();
      refusal.expected = msg.TableField();
      refusal.current = msg.TableField();
      refusal.message = msg.String();
      Notify([&](NetworkCallbacks& l) { l.OnPropertiesRefused(refusal); });
      return;
    }
    case MessageKind::RoomOptionsChanged:
      room_->maxPlayers = msg.Int();
      room_->isOpen = msg.Bool();
      room_->isVisible = msg.Bool();
      Notify([](NetworkCallbacks& l) { l.OnRoomOptionsUpdate(); });
      return;
    case MessageKind::NicknameChanged: {
      const int actor = msg.Int();
      const std::string& nickname = msg.String();
      if (auto it = room_->players.find(actor); it != room_->players.end()) {
        it->second->nickname = nickname;
        const Player player(it->second, room_);
        const Table none;
        Notify([&](NetworkCallbacks& l) { l.OnPlayerPropertiesUpdate(player, none); });
      }
      return;
    }
    case MessageKind::RpcCalled: {
      RpcCall call;
      call.viewId = msg.Int();
      call.method = msg.String();
      call.args = msg.List();
      call.senderActor = msg.Int();
      call.senderWasMaster = msg.Bool();
      call.sentTime = msg.Double();
      Notify([&](NetworkCallbacks& l) { l.OnRpc(call); });
      return;
    }
    case MessageKind::EventRaised: {
      EventData event;
      event.code = msg.Byte();
      event.content = msg.Any();
      event.senderActor = msg.Int();
      event.senderWasMaster = msg.Bool();
      event.sentTime = msg.Double();
      Notify([&](NetworkCallbacks& l) { l.OnEvent(event); });
      return;
    }
    case MessageKind::Instantiated: {
      InstantiateInfo info;
      info.viewId = msg.Int();
      info.templateName = msg.String();
      info.position = msg.Vec3();
      info.rotation = msg.Quat();
      info.ownerActor = msg.Int();
      info.creatorActor = msg.Int();
      info.data = msg.Any();
      info.sentTime = msg.Double();
      views_[info.viewId] = ViewRecord{info.viewId, info.ownerActor, info.creatorActor, info.templateName};
      if (info.creatorActor != room_->localActor) Notify([&](NetworkCallbacks& l) { l.OnInstantiate(info); });
      return;
    }
    case MessageKind::Destroyed: {
      DestroyInfo info;
      info.viewId = msg.Int();
      info.byActor = msg.Int();
      views_.erase(info.viewId);
      Notify([&](NetworkCallbacks& l) { l.OnDestroy(info); });
      return;
    }
    case MessageKind::StreamUpdate: {
      StreamData data;
      data.viewId = msg.Int();
      data.values = msg.List();
      data.senderActor = msg.Int();
      data.sentTime = msg.Double();
      Notify([&](NetworkCallbacks& l) { l.OnSerialize(data); });
      return;
    }
    case MessageKind::OperationRefused: {
      OperationRefusal refusal;
      refusal.operation = msg.String();
      refusal.code = static_cast<ErrorCode>(msg.Int());
      refusal.message = msg.String();
      const int viewId = msg.Int();
      Notify([&](NetworkCallbacks& l) { l.OnOperationRefused(refusal); });
      if (refusal.operation == "Instantiate" && room_) {
        auto it = views_.find(viewId);
        if (it != views_.end() && it->second.creatorActor == room_->localActor) {
          views_.erase(it);
          const DestroyInfo info{viewId, 0};
          Notify([&](NetworkCallbacks& l) { l.OnDestroy(info); });
        }
      }
      return;
    }
    case MessageKind::FriendList: {
      friendLookupPending_ = false;
      std::vector<FriendInfo> friends;
      for (const Value& v : msg.List()) {
        const ValueList& l = v.AsList();
        if (l.size() != 3) throw ProtocolError("friend entry has " + std::to_string(l.size()) + " fields, expected 3");
        friends.push_back(FriendInfo{l[0].AsString(), l[1].AsBool(), l[2].AsString()});
      }
      Notify([&](NetworkCallbacks& l) { l.OnFriendListUpdate(friends); });
      return;
    }
    default: throw ProtocolError(std::string("a client does not expect ") + ToString(kind));
  }
}

void NetworkClient::HandleJoinedRoom(MessageReader& msg) {
  auto room = std::make_shared<RoomCache>();
  const bool created = msg.Bool();
  room->name = msg.String();
  room->localActor = msg.Int();
  room->masterActor = msg.Int();
  room->maxPlayers = msg.Int();
  room->isOpen = msg.Bool();
  room->isVisible = msg.Bool();
  room->properties = msg.TableField();
  const StringArray& lobbyKeys = msg.Strings();
  room->lobbyProperties.assign(lobbyKeys.begin(), lobbyKeys.end());
  room->emptyRoomTtl = msg.Double();
  room->cleanupCacheOnLeave = msg.Bool();
  room->publishUserId = msg.Bool();
  for (const Value& entry : msg.List()) {
    auto record = ReadPlayer(entry);
    if (record->actorNumber == room->localActor) {
      // The local player's handle stays the same object from before the join.
      localRecord_->actorNumber = record->actorNumber;
      localRecord_->properties = record->properties;
      localRecord_->inRoom = true;
      record = localRecord_;
    }
    room->players[record->actorNumber] = record;
  }
  room_ = std::move(room);
  views_.clear();
  nextViewSerial_ = 1;
  roomList_.clear();
  state_ = ClientState::Joined;
  if (created) Notify([](NetworkCallbacks& l) { l.OnCreatedRoom(); });
  if (state_ == ClientState::Joined) Notify([](NetworkCallbacks& l) { l.OnJoinedRoom(); });
}

}  // namespace platform::net
