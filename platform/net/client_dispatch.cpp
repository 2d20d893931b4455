// The incoming half of NetworkClient: every message from the service, routed by kind to its
// handler, which applies it to the local cache and tells the listeners.
#include "platform/net/client.h"
#include "platform/net/protocol.h"

namespace platform::net {
namespace {

constexpr std::optional<ClientState> kAnyState;

}  // namespace

void NetworkClient::Dispatch() {
  if (dispatching_) return;
  dispatching_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{dispatching_};
  MaybePing();
  Delivery delivery;
  while (!paused_ && link_->PopDue(delivery)) Handle(delivery);
}

void NetworkClient::Handle(const Delivery& delivery) {
  Value message;
  std::string error;
  if (!TryDecode(*delivery.bytes, message, &error, link_->Limits())) {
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

void NetworkClient::HandleMessage(Value& message) {
  MessageReader msg(message);
  // The service has let this client go, whatever it was doing.
  if (msg.Kind() == MessageKind::Disconnected) return HandleDisconnected(DecodeDisconnected(msg));
  // After asking to disconnect only the confirmation matters.
  if (state_ == ClientState::Disconnecting || state_ == ClientState::Disconnected) return;

  // Each kind with the state it belongs to. The room's traffic needs Joined: messages of a room
  // being left, or sent before this client had joined, are stale.
  using K = MessageKind;
  using S = ClientState;
  using C = NetworkClient;
  switch (msg.Kind()) {
    case K::ConnectedToMaster: return Route(msg, S::Connecting, DecodeConnectedToMaster, &C::HandleConnectedToMaster);
    case K::Pong: return Route(msg, kAnyState, DecodePong, &C::HandlePong);
    case K::JoinedLobby: return Route(S::JoiningLobby, &C::HandleJoinedLobby);
    case K::LeftLobby: return Route(kAnyState, &C::HandleLeftLobby);
    case K::RoomList: return Route(msg, S::InLobby, DecodeRoomList, &C::HandleRoomList);
    case K::JoinedRoom: return Route(msg, S::Joining, DecodeJoinedRoom, &C::HandleJoinedRoom);
    case K::CreateRoomFailed: return Route(msg, S::Joining, DecodeJoinFailed, &C::HandleCreateRoomFailed);
    case K::JoinRoomFailed: return Route(msg, S::Joining, DecodeJoinFailed, &C::HandleJoinRoomFailed);
    case K::JoinRandomFailed: return Route(msg, S::Joining, DecodeJoinFailed, &C::HandleJoinRandomFailed);
    case K::LeftRoom: return Route(S::Leaving, &C::HandleLeftRoom);
    case K::PlayerEntered: return Route(msg, S::Joined, DecodePlayerEntered, &C::HandlePlayerEntered);
    case K::PlayerLeft: return Route(msg, S::Joined, DecodePlayerLeft, &C::HandlePlayerLeft);
    case K::NicknameChanged: return Route(msg, S::Joined, DecodeNicknameChanged, &C::HandleNicknameChanged);
    case K::PropertiesChanged: return Route(msg, S::Joined, DecodePropertiesChanged, &C::HandlePropertiesChanged);
    case K::PropertiesRefused: return Route(msg, S::Joined, DecodePropertiesRefused, &C::HandlePropertiesRefused);
    case K::RoomOptionsChanged: return Route(msg, S::Joined, DecodeRoomOptionsChanged, &C::HandleRoomOptionsChanged);
    case K::RpcCalled: return Route(msg, S::Joined, DecodeRpcCalled, &C::HandleRpcCalled);
    case K::EventRaised: return Route(msg, S::Joined, DecodeEventRaised, &C::HandleEventRaised);
    case K::Instantiated: return Route(msg, S::Joined, DecodeInstantiated, &C::HandleInstantiated);
    case K::Destroyed: return Route(msg, S::Joined, DecodeDestroyed, &C::HandleDestroyed);
    case K::StreamUpdate: return Route(msg, S::Joined, DecodeStreamUpdate, &C::HandleStreamUpdate);
    case K::ViewIdReleased: return Route(msg, S::Joined, DecodeViewIdReleased, &C::HandleViewIdReleased);
    case K::OperationRefused: return Route(msg, kAnyState, DecodeOperationRefused, &C::HandleOperationRefused);
    case K::FriendList:
      // Any answer ends the lookup, even one that cannot be read, so that the game can ask again.
      friendLookupPending_ = false;
      return Route(msg, kAnyState, DecodeFriendList, &C::HandleFriendList);
    default: throw ProtocolError(std::string("a client does not expect ") + ToString(msg.Kind()));
  }
}

template <typename Message>
void NetworkClient::Route(MessageReader& msg, std::optional<ClientState> needs, Message (*decode)(MessageReader&),
                          void (NetworkClient::*handle)(const Message&)) {
  if (needs && state_ != *needs) return;
  // Decoded whole before anything changes, so that a malformed message leaves no trace.
  const Message message = decode(msg);
  (this->*handle)(message);
}

void NetworkClient::Route(std::optional<ClientState> needs, void (NetworkClient::*handle)()) {
  if (needs && state_ != *needs) return;
  (this->*handle)();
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
  ++controlChanges_;
  freeViewIds_.clear();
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

}  // namespace platform::net
