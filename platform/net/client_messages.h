#pragma once
// What the service tells a client, one record per message kind, each decoded whole before the
// client acts on it: a malformed message throws ProtocolError or ValueTypeError and changes
// nothing. The kinds that the callbacks hand on as they are (RpcCalled, EventRaised, ...) decode
// straight into the callback's record.
//
// A decoder reads the fields the client uses and ignores any after them, as the service may send
// more than a client needs (a properties change also names its writer, a pong the service time).
#include <string>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/room_view.h"
#include "platform/net/types.h"

namespace platform::net {

struct DisconnectedMessage {
  DisconnectCause cause = DisconnectCause::None;
};

struct ConnectedToMasterMessage {
  std::string userId;  // the one given at connection, or the one the service assigned
  double serverTime = 0;
};

struct PongMessage {
  double pingSentAt = 0;  // the client's own clock, echoed back
};

struct RoomListMessage {
  bool full = false;  // the whole list rather than the changes since the last one
  std::vector<RoomInfo> entries;
};

struct JoinedRoomMessage {
  bool created = false;
  RoomCache room;  // everything but the players
  std::vector<PlayerRecord> players;  // in the service's order
};

// CreateRoomFailed, JoinRoomFailed and JoinRandomFailed.
struct JoinFailedMessage {
  ErrorCode code = ErrorCode::Ok;
  std::string text;
};

struct PlayerEnteredMessage {
  PlayerRecord player;
};

struct PlayerLeftMessage {
  int actor = 0;
  int newMaster = 0;  // the master client once the player has gone
};

struct PropertiesChangedMessage {
  int targetActor = 0;  // 0: the room's properties
  Table changes;
  int writerActor = 0;  // stamped by the service
};

struct RoomOptionsChangedMessage {
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
};

struct NicknameChangedMessage {
  int actor = 0;
  std::string nickname;
};

struct OperationRefusedMessage {
  OperationRefusal refusal;
  int viewId = 0;  // the view the refused request named, 0 when none
};

struct FriendListMessage {
  std::vector<FriendInfo> friends;
};

// Each reads the fields after the kind byte of a message of its kind.
DisconnectedMessage DecodeDisconnected(MessageReader& msg);
ConnectedToMasterMessage DecodeConnectedToMaster(MessageReader& msg);
PongMessage DecodePong(MessageReader& msg);
RoomListMessage DecodeRoomList(MessageReader& msg);
JoinedRoomMessage DecodeJoinedRoom(MessageReader& msg);
JoinFailedMessage DecodeJoinFailed(MessageReader& msg);
PlayerEnteredMessage DecodePlayerEntered(MessageReader& msg);
PlayerLeftMessage DecodePlayerLeft(MessageReader& msg);
PropertiesChangedMessage DecodePropertiesChanged(MessageReader& msg);
PropertiesRefusal DecodePropertiesRefused(MessageReader& msg);
RoomOptionsChangedMessage DecodeRoomOptionsChanged(MessageReader& msg);
NicknameChangedMessage DecodeNicknameChanged(MessageReader& msg);
RpcCall DecodeRpcCalled(MessageReader& msg);
EventData DecodeEventRaised(MessageReader& msg);
InstantiateInfo DecodeInstantiated(MessageReader& msg);
DestroyInfo DecodeDestroyed(MessageReader& msg);
int DecodeViewIdReleased(MessageReader& msg);  // the id
StreamData DecodeStreamUpdate(MessageReader& msg);
OperationRefusedMessage DecodeOperationRefused(MessageReader& msg);
FriendListMessage DecodeFriendList(MessageReader& msg);

// One entry of the player lists in JoinedRoom and PlayerEntered: [actor, nickname, userId, properties].
PlayerRecord DecodePlayerEntry(const Value& entry);
// One entry of a friend list: [userId, isOnline, roomName].
FriendInfo DecodeFriendEntry(const Value& entry);

}  // namespace platform::net
