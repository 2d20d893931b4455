/*
 * Names message kinds and reads a message's fields in sequence. A MessageReader takes the kind
 * from the first list element, then each Any or Expect call hands out the element at a shared
 * cursor and moves it on, so callers must read fields in the order they were written. A bad shape,
 * a missing field or a wrong type ends in a ProtocolError that quotes the message or names its
 * kind.
 */
#include "platform/net/protocol.h"

namespace platform::net {

const char* ToString(MessageKind kind) {
  switch (kind) {
    case MessageKind::Connect: return "Connect";
    case MessageKind::Disconnect: return "Disconnect";
    case MessageKind::Ping: return "Ping";
    case MessageKind::JoinLobby: return "JoinLobby";
    case MessageKind::LeaveLobby: return "LeaveLobby";
    case MessageKind::CreateRoom: return "CreateRoom";
    case MessageKind::JoinRoom: return "JoinRoom";
    case MessageKind::JoinRandomRoom: return "JoinRandomRoom";
    case MessageKind::LeaveRoom: return "LeaveRoom";
    case MessageKind::SetProperties: return "SetProperties";
    case MessageKind::SetRoomOptions: return "SetRoomOptions";
    case MessageKind::SetNickname: return "SetNickname";
    case MessageKind::Rpc: return "Rpc";
    case MessageKind::RemoveRpcs: return "RemoveRpcs";
    case MessageKind::RaiseEvent: return "RaiseEvent";
    case MessageKind::Instantiate: return "Instantiate";
    case MessageKind::Destroy: return "Destroy";
    case MessageKind::Stream: return "Stream";
    case MessageKind::FindFriends: return "FindFriends";
    case MessageKind::ConnectedToMaster: return "ConnectedToMaster";
    case MessageKind::Pong: return "Pong";
    case MessageKind::Disconnected: return "Disconnected";
    case MessageKind::JoinedLobby: return "JoinedLobby";
    case MessageKind::LeftLobby: return "LeftLobby";
    case MessageKind::RoomList: return "RoomList";
    case MessageKind::JoinedRoom: return "JoinedRoom";
    case MessageKind::CreateRoomFailed: return "CreateRoomFailed";
    case MessageKind::JoinRoomFailed: return "JoinRoomFailed";
    case MessageKind::JoinRandomFailed: return "JoinRandomFailed";
    case MessageKind::LeftRoom: return "LeftRoom";
    case MessageKind::PlayerEntered: return "PlayerEntered";
    case MessageKind::PlayerLeft: return "PlayerLeft";
    case MessageKind::PropertiesChanged: return "PropertiesChanged";
    case MessageKind::PropertiesRefused: return "PropertiesRefused";
    case MessageKind::RoomOptionsChanged: return "RoomOptionsChanged";
    case MessageKind::NicknameChanged: return "NicknameChanged";
    case MessageKind::RpcCalled: return "RpcCalled";
    case MessageKind::EventRaised: return "EventRaised";
    case MessageKind::Instantiated: return "Instantiated";
    case MessageKind::Destroyed: return "Destroyed";
    case MessageKind::StreamUpdate: return "StreamUpdate";
    case MessageKind::FriendList: return "FriendList";
    case MessageKind::OperationRefused: return "OperationRefused";
    case MessageKind::ViewIdReleased: return "ViewIdReleased";
  }
  // Reached by a number that matches no enumerator, which a reader can hold because it casts the
  // kind byte as it comes.
  return "Unknown";
}

MessageReader::MessageReader(const Value& message) {
  // The emptiness test must come before front(), which is undefined on an empty list.
  if (!message.IsList() || message.AsList().empty() || !message.AsList().front().IsByte()) {
    throw ProtocolError("message is not a list that starts with a kind byte: " + message.ToString());
  }
  // This points into the caller's message, so that Value must outlive the reader and stay
  // unchanged meanwhile.
  list_ = &message.AsList();
  kind_ = static_cast<MessageKind>(list_->front().AsByte());
}

const Value& MessageReader::Any() {
  if (next_ >= list_->size()) {
    // The kind byte is not counted: a list of three elements reports 2 fields.
    throw ProtocolError(std::string(ToString(kind_)) + " message has only " + std::to_string(list_->size() - 1) +
                        " fields");
  }
  return (*list_)[next_++];
}

const Value& MessageReader::Expect(Value::Type type) {
  // Saved first because Any advances next_; the error then names the field just read, counting the
  // kind byte as 0.
  const std::size_t index = next_;
  const Value& v = Any();
  if (v.GetType() != type) {
    throw ProtocolError(std::string(ToString(kind_)) + " message field " + std::to_string(index) + " is " +
                        TypeName(v.GetType()) + ", expected " + TypeName(type));
  }
  return v;
}

// Gives faults found inside a field the same wording as Expect. The optional tells entry 0 from no
// entry: kind Rpc, field 2, entry 0 starts the text with "Rpc message field 2 entry 0".
void MessageReader::FailField(std::size_t field, const char* fault, std::optional<std::size_t> entry) const {
  std::string where = std::string(ToString(kind_)) + " message field " + std::to_string(field);
  if (entry) where += " entry " + std::to_string(*entry);
  throw ProtocolError(where + ": " + fault);
}

}  // namespace platform::net
