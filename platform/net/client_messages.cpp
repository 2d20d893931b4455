/*
 * Turns the messages a client receives from the service into plain records, one free function per
 * message shape. Each decoder pulls its fields from the MessageReader one after another, so the
 * order of the reads is the wire layout and must match what the service writes. None of them
 * touches client state: NetworkClient's Route calls the decoder first and passes the finished
 * record to the handler. Player and friend entries are nested lists with decoders of their own,
 * applied to each entry of the enclosing message.
 */
#include "platform/net/client_messages.h"

#include "platform/net/lobby.h"

namespace platform::net {

// An entry must have exactly four fields, unlike a message, whose extra trailing fields are
// ignored. A field of the wrong type throws from its As accessor, which drops the whole message.
PlayerRecord DecodePlayerEntry(const Value& entry) {
  const ValueList& l = entry.AsList();
  if (l.size() != 4) throw ProtocolError("player entry has " + std::to_string(l.size()) + " fields, expected 4");
  PlayerRecord record;
  record.actorNumber = l[0].AsInt();
  record.nickname = l[1].AsString();
  record.userId = l[2].AsString();
  record.properties = l[3].AsTable();
  return record;
}

FriendInfo DecodeFriendEntry(const Value& entry) {
  const ValueList& l = entry.AsList();
  if (l.size() != 3) throw ProtocolError("friend entry has " + std::to_string(l.size()) + " fields, expected 3");
  return FriendInfo{l[0].AsString(), l[1].AsBool(), l[2].AsString()};
}

DisconnectedMessage DecodeDisconnected(MessageReader& msg) {
  // An unknown cause is still a disconnection: refusing it would leave the client believing it is
  // connected to a service that has let it go.
  return DisconnectedMessage{static_cast<DisconnectCause>(msg.Byte())};
}

ConnectedToMasterMessage DecodeConnectedToMaster(MessageReader& msg) {
  ConnectedToMasterMessage m;
  m.userId = msg.String();
  m.serverTime = msg.Double();
  return m;
}

PongMessage DecodePong(MessageReader& msg) { return PongMessage{msg.Double()}; }

RoomListMessage DecodeRoomList(MessageReader& msg) {
  RoomListMessage m;
  m.full = msg.Bool();
  m.entries = msg.Entries(DecodeRoomInfo);
  return m;
}

// Fills the room cache but keeps the players apart, because HandleJoinedRoom has to match the
// entry of localActor to the local player's existing record.
JoinedRoomMessage DecodeJoinedRoom(MessageReader& msg) {
  JoinedRoomMessage m;
  m.created = msg.Bool();
  RoomCache& room = m.room;
  room.name = msg.String();
  room.localActor = msg.Int();
  room.masterActor = msg.Int();
  room.maxPlayers = msg.Int();
  room.isOpen = msg.Bool();
  room.isVisible = msg.Bool();
  room.properties = msg.TableField();
  // The keys are copied into the room's own container, so the cache does not depend on the message
  // living on.
  const StringArray& lobbyKeys = msg.Strings();
  room.lobbyProperties.assign(lobbyKeys.begin(), lobbyKeys.end());
  room.emptyRoomTtl = msg.Double();
  room.cleanupCacheOnLeave = msg.Bool();
  room.publishUserId = msg.Bool();
  m.players = msg.Entries(DecodePlayerEntry);
  return m;
}

// Serves all three join failures. The code is cast without a range check, so a number this client
// does not know still reaches the callback.
JoinFailedMessage DecodeJoinFailed(MessageReader& msg) {
  JoinFailedMessage m;
  m.code = static_cast<ErrorCode>(msg.Int());
  m.text = msg.String();
  return m;
}

PlayerEnteredMessage DecodePlayerEntered(MessageReader& msg) {
  return PlayerEnteredMessage{msg.Decoded(DecodePlayerEntry)};
}

// newMaster is filled in even when the master stays the same; HandlePlayerLeft compares it with
// the old one to decide whether to announce a switch.
PlayerLeftMessage DecodePlayerLeft(MessageReader& msg) {
  PlayerLeftMessage m;
  m.actor = msg.Int();
  m.newMaster = msg.Int();
  return m;
}

PropertiesChangedMessage DecodePropertiesChanged(MessageReader& msg) {
  PropertiesChangedMessage m;
  m.targetActor = msg.Int();
  m.changes = msg.TableField();
  m.writerActor = msg.Int();
  return m;
}

// Three tables follow one another here, so reading them in another order would still decode
// without an error and silently swap their meaning.
PropertiesRefusal DecodePropertiesRefused(MessageReader& msg) {
  PropertiesRefusal r;
  r.targetActor = msg.Int();
  r.attempted = msg.TableField();
  r.expected = msg.TableField();
  r.current = msg.TableField();
  r.message = msg.String();
  return r;
}

RoomOptionsChangedMessage DecodeRoomOptionsChanged(MessageReader& msg) {
  RoomOptionsChangedMessage m;
  m.maxPlayers = msg.Int();
  m.isOpen = msg.Bool();
  m.isVisible = msg.Bool();
  return m;
}

NicknameChangedMessage DecodeNicknameChanged(MessageReader& msg) {
  NicknameChangedMessage m;
  m.actor = msg.Int();
  m.nickname = msg.String();
  return m;
}

// senderWasMaster travels with the call, so a listener need not compare the sender with a master
// that may have changed since.
RpcCall DecodeRpcCalled(MessageReader& msg) {
  RpcCall call;
  call.viewId = msg.Int();
  call.method = msg.String();
  call.args = msg.TakeList();
  call.senderActor = msg.Int();
  call.senderWasMaster = msg.Bool();
  call.sentTime = msg.Double();
  return call;
}

EventData DecodeEventRaised(MessageReader& msg) {
  EventData event;
  event.code = msg.Byte();
  event.content = msg.Any();
  event.senderActor = msg.Int();
  event.senderWasMaster = msg.Bool();
  event.sentTime = msg.Double();
  return event;
}

InstantiateInfo DecodeInstantiated(MessageReader& msg) {
  InstantiateInfo info;
  info.viewId = msg.Int();
  info.templateName = msg.String();
  info.position = msg.Vec3();
  info.rotation = msg.Quat();
  info.ownerActor = msg.Int();
  info.creatorActor = msg.Int();
  info.data = msg.Any();
  info.sentTime = msg.Double();
  return info;
}

DestroyInfo DecodeDestroyed(MessageReader& msg) {
  DestroyInfo info;
  info.viewId = msg.Int();
  info.byActor = msg.Int();
  return info;
}

// The record is a bare int, which is why its handler takes a const int&: Route passes every
// decoded message by const reference.
int DecodeViewIdReleased(MessageReader& msg) { return msg.Int(); }

StreamData DecodeStreamUpdate(MessageReader& msg) {
  StreamData data;
  data.viewId = msg.Int();
  data.values = msg.TakeList();
  data.senderActor = msg.Int();
  data.sentTime = msg.Double();
  return data;
}

// HandleOperationRefused uses viewId to find the object to take back when the refused operation is
// an Instantiate.
OperationRefusedMessage DecodeOperationRefused(MessageReader& msg) {
  OperationRefusedMessage m;
  m.refusal.operation = msg.String();
  m.refusal.code = static_cast<ErrorCode>(msg.Int());
  m.refusal.message = msg.String();
  m.viewId = msg.Int();
  return m;
}

FriendListMessage DecodeFriendList(MessageReader& msg) { return FriendListMessage{msg.Entries(DecodeFriendEntry)}; }

}  // namespace platform::net
