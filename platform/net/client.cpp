/*
 * Turns a game's requests into messages for the service and keeps the local state those requests
 * depend on. A request checks the connection state and its arguments, encodes a message and
 * submits it to the link. The connection state moves on only after a successful submit, so a
 * payload that cannot be encoded leaves the client where it was. Room requests read the shared
 * room cache, and the answers to them arrive later through Dispatch. View ids are chosen here
 * rather than by the service, which lets a creator use its object immediately.
 */
#include "platform/net/client.h"

#include <algorithm>
#include <cmath>

#include "platform/net/protocol.h"

namespace platform::net {

NetworkClient::NetworkClient(NetworkService& service) : NetworkClient(MakeServiceLink(service)) {}

// The link must not be null. link_ is declared before id_ and so is initialised first; id_ has to
// read through the member, because the parameter has been moved from by then.
NetworkClient::NetworkClient(std::unique_ptr<ClientLink> link)
    : link_(std::move(link)), id_(link_->Id()), localRecord_(std::make_shared<PlayerRecord>()) {
  // This record exists before any room does, so the nickname, user id and properties have a place
  // to live outside one.
  localRecord_->isLocal = true;
  localRecord_->inRoom = false;
}

NetworkClient::~NetworkClient() = default;

double NetworkClient::SerializationInterval() const {
  // A rate of 10 gives 0.1 seconds between streams. A rate of zero or below gives 0 instead of a
  // division by zero.
  return settings_.serializationRate > 0 ? 1.0 / settings_.serializationRate : 0.0;
}

void NetworkClient::AddListener(NetworkCallbacks* listener) {
  // Notify calls through each stored pointer without a null check, and a second entry would
  // deliver every notice twice, so both are kept out here. The client does not own its listeners:
  // one must be removed before it is destroyed.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void NetworkClient::RemoveListener(NetworkCallbacks* listener) { std::erase(listeners_, listener); }

// Returns false so that a bool request can end with "return Fail(...)"; requests that return an id
// call it and then return 0. A successful request does not clear the text, so it describes the
// last failure, not the last call.
bool NetworkClient::Fail(std::string message) {
  lastError_ = std::move(message);
  return false;
}

// Callers dereference room_ without a check once this returns true: they rely on Joined implying
// that the room cache is set.
bool NetworkClient::RequireRoom(const char* operation) {
  if (state_ == ClientState::Joined) return true;
  return Fail(std::string(operation) + ": not in a room (state " + ToString(state_) + ")");
}

// Writes the caller's arguments directly into the encoder, without first building a Value list as
// Send needs. fields has to match the number of values that encode adds: 5 for a remote call
// (view, method, target, actor, arguments) and 2 for a stream. On an EncodeError nothing is
// submitted.
template <typename Encode>
bool NetworkClient::SendEncoded(MessageKind kind, std::size_t fields, bool reliable, Encode&& encode) {
  Bytes bytes;
  try {
    MessageEncoder encoder(kind, fields, link_->Limits());
    encode(encoder);
    bytes = encoder.Finish();
  } catch (const EncodeError& e) {
    return Fail(std::string(ToString(kind)) + ": the payload cannot be sent: " + e.what());
  }
  link_->Submit(kind, std::move(bytes), reliable);
  return true;
}

bool NetworkClient::Send(Value message, bool reliable) {
  // The kind is read back from the first element, so message must be a non-empty list that starts
  // with the kind byte.
  const auto kind = static_cast<MessageKind>(message.AsList().front().AsByte());
  Bytes bytes;
  try {
    bytes = Encode(message, link_->Limits());
  } catch (const EncodeError& e) {
    return Fail(std::string(ToString(kind)) + ": the payload cannot be sent: " + e.what());
  }
  link_->Submit(kind, std::move(bytes), reliable);
  return true;
}

TrafficCounters NetworkClient::Traffic() const { return link_->Traffic(); }

// --- connection ---

bool NetworkClient::Connect(const ConnectSettings& settings) {
  if (state_ != ClientState::Disconnected) return Fail(std::string("Connect: already ") + ToString(state_));
  connect_ = settings;
  // Create and join messages take the nickname from localRecord_, not from connect_, so it has to
  // be copied there.
  localRecord_->nickname = settings.nickname;
  localRecord_->userId = settings.userId;
  if (!Send(MessageWriter(MessageKind::Connect)
                .Add(settings.gameVersion)
                .Add(settings.region)
                .Add(settings.nickname)
                .Add(settings.userId)
                .Build())) {
    return false;
  }
  state_ = ClientState::Connecting;
  connectSentAt_ = link_->Now();
  return true;
}

bool NetworkClient::Disconnect() {
  // A client that is still Connecting may disconnect too; only the two states with nothing left to
  // close are refused.
  if (state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) {
    return Fail("Disconnect: not connected");
  }
  if (!Send(MessageWriter(MessageKind::Disconnect).Build())) return false;
  state_ = ClientState::Disconnecting;
  return true;
}

// Stays true in the waiting states JoiningLobby, Joining and Leaving, which IsConnectedAndReady
// leaves out. Pings and nickname changes therefore still go out while a join is pending.
bool NetworkClient::IsConnected() const {
  return state_ != ClientState::Disconnected && state_ != ClientState::Connecting &&
         state_ != ClientState::Disconnecting;
}

bool NetworkClient::IsConnectedAndReady() const {
  return state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby || state_ == ClientState::Joined;
}

void NetworkClient::SetNickname(const std::string& nickname) {
  // Connect overwrites this with the nickname in its settings, so a name set while disconnected
  // lasts only until then.
  localRecord_->nickname = nickname;
  if (IsConnected()) Send(MessageWriter(MessageKind::SetNickname).Add(nickname).Build());
}

// Rounds to the nearest millisecond: 0.0456 seconds is 45.6 and gives 46.
int NetworkClient::RoundTripTimeMs() const { return static_cast<int>(std::lround(rtt_ * 1000.0)); }

double NetworkClient::ServerTime() const { return link_->Now() + clockOffset_; }

void NetworkClient::MaybePing() {
  if (!IsConnected() || settings_.pingInterval <= 0) return;
  const double now = link_->Now();
  if (now - lastPingAt_ < settings_.pingInterval) return;
  lastPingAt_ = now;
  Send(MessageWriter(MessageKind::Ping).Add(now).Build());
}

// --- lobby and rooms ---

bool NetworkClient::JoinLobby() {
  if (state_ != ClientState::ConnectedToMaster) return Fail(std::string("JoinLobby: client is ") + ToString(state_));
  if (!Send(MessageWriter(MessageKind::JoinLobby).Build())) return false;
  state_ = ClientState::JoiningLobby;
  return true;
}

bool NetworkClient::LeaveLobby() {
  if (state_ != ClientState::InLobby) return Fail("LeaveLobby: not in the lobby");
  if (!Send(MessageWriter(MessageKind::LeaveLobby).Build())) return false;
  // There is no waiting state as there is for JoinLobby: the client can create or join a room, or
  // enter the lobby again, as soon as this returns.
  state_ = ClientState::ConnectedToMaster;
  roomList_.clear();
  return true;
}

bool NetworkClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) {
    return Fail(std::string("CreateRoom: client is ") + ToString(state_));
  }
  // Zero passes both checks; only negative values are refused before anything is sent.
  if (options.maxPlayers < 0) return Fail("CreateRoom: maximum players must not be negative");
  if (options.emptyRoomTtl < 0) return Fail("CreateRoom: an empty room's time to live must not be negative");
  StringArray lobbyKeys(options.lobbyProperties.begin(), options.lobbyProperties.end());
  if (!Send(MessageWriter(MessageKind::CreateRoom)
                .Add(name)
                .Add(options.maxPlayers)
                .Add(options.isOpen)
                .Add(options.isVisible)
                .Add(options.customProperties)
                .Add(std::move(lobbyKeys))
                .Add(options.emptyRoomTtl)
                .Add(options.cleanupCacheOnLeave)
                .Add(options.publishUserId)
                .Add(localRecord_->nickname)
                .Add(localRecord_->properties)
                .Build())) {
    return false;
  }
  // Must be saved before state_ is overwritten: afterwards nothing would tell whether the request
  // began in the lobby or outside it.
  stateBeforeJoin_ = state_;
  state_ = ClientState::Joining;
  return true;
}

bool NetworkClient::JoinRoom(const std::string& name) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) {
    return Fail(std::string("JoinRoom: client is ") + ToString(state_));
  }
  if (!Send(MessageWriter(MessageKind::JoinRoom)
                .Add(name)
                .Add(localRecord_->nickname)
                .Add(localRecord_->properties)
                .Build())) {
    return false;
  }
  stateBeforeJoin_ = state_;
  state_ = ClientState::Joining;
  return true;
}

bool NetworkClient::JoinRandomRoom(const Table& expected, int expectedMaxPlayers) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) {
    return Fail(std::string("JoinRandomRoom: client is ") + ToString(state_));
  }
  if (!Send(MessageWriter(MessageKind::JoinRandomRoom)
                .Add(expected)
                .Add(expectedMaxPlayers)
                .Add(localRecord_->nickname)
                .Add(localRecord_->properties)
                .Build())) {
    return false;
  }
  stateBeforeJoin_ = state_;
  state_ = ClientState::Joining;
  return true;
}

bool NetworkClient::LeaveRoom() {
  if (!RequireRoom("LeaveRoom")) return false;
  if (!Send(MessageWriter(MessageKind::LeaveRoom).Build())) return false;
  // Only the state changes here. room_ stays set, so the cache accessors and IsMasterClient still
  // answer, while requests guarded by RequireRoom are refused from now on.
  state_ = ClientState::Leaving;
  return true;
}

// --- the local cache ---

Player NetworkClient::LocalPlayer() const { return Player(localRecord_, room_); }

Player NetworkClient::MasterClient() const { return CurrentRoom().MasterClient(); }

bool NetworkClient::IsMasterClient() const { return room_ && room_->masterActor == room_->localActor; }

std::vector<Player> NetworkClient::PlayerList() const { return CurrentRoom().Players(); }

Player NetworkClient::GetPlayer(int actorNumber) const { return CurrentRoom().GetPlayer(actorNumber); }

// --- properties ---

void NetworkClient::ApplyProperties(int targetActor, const Table& changes) {
  // Target 0 means the room itself, any other number a player. stored stays null without a room or
  // when the player is not in it, and the changes are then dropped without an error.
  Table* stored = nullptr;
  if (targetActor == 0) {
    if (room_) stored = &room_->properties;
  } else if (room_) {
    auto it = room_->players.find(targetActor);
    if (it != room_->players.end()) stored = &it->second->properties;
  }
  if (!stored) return;
  // Merges key by key: {a: null, b: 2} applied to {a: 1, c: 3} leaves {b: 2, c: 3}. Applying the
  // same changes twice in a row gives the same table, so a repeat by the room's notice does no
  // harm to a value already written.
  for (const auto& [key, value] : changes) {
    if (value.IsNull()) {
      stored->Erase(key);
    } else {
      stored->Set(key, value);
    }
  }
}

bool NetworkClient::SetRoomProperties(const Table& changes, const Table& expected) {
  if (!RequireRoom("SetRoomProperties")) return false;
  // The 0 addresses the room. An empty expected table is sent as null, which marks the update as
  // unconditional.
  if (!Send(MessageWriter(MessageKind::SetProperties)
                .Add(0)
                .Add(changes)
                .Add(expected.Empty() ? Value() : Value(expected))
                .Build())) {
    return false;
  }
  // Runs after the send, so changes that could not be encoded do not reach the local copy.
  if (expected.Empty()) ApplyProperties(0, changes);
  return true;
}

bool NetworkClient::SetPlayerProperties(int actorNumber, const Table& changes, const Table& expected) {
  // Outside Joined nothing is sent: the changes are merged into localRecord_, whose properties the
  // next create or join message carries. 0 is accepted as the local player because
  // LocalActorNumber is 0 without a room.
  if (state_ != ClientState::Joined) {
    if (actorNumber != 0 && actorNumber != LocalActorNumber()) {
      return Fail("SetPlayerProperties: outside a room only the local player's properties can be set");
    }
    if (!expected.Empty()) return Fail("SetPlayerProperties: expected values need a room to compare with");
    for (const auto& [key, value] : changes) {
      if (value.IsNull()) {
        localRecord_->properties.Erase(key);
      } else {
        localRecord_->properties.Set(key, value);
      }
    }
    return true;
  }
  // A target of 0 in the message would mean the room, so the number has to be found among the
  // players before it is sent.
  if (!room_->players.count(actorNumber)) {
    return Fail("SetPlayerProperties: no player #" + std::to_string(actorNumber) + " in the room");
  }
  if (!Send(MessageWriter(MessageKind::SetProperties)
                .Add(actorNumber)
                .Add(changes)
                .Add(expected.Empty() ? Value() : Value(expected))
                .Build())) {
    return false;
  }
  if (expected.Empty()) ApplyProperties(actorNumber, changes);
  return true;
}

bool NetworkClient::SetLocalPlayerProperties(const Table& changes, const Table& expected) {
  // In a room the real actor number is needed, since players are looked up by it; outside one, 0
  // passes the local-player check.
  return SetPlayerProperties(state_ == ClientState::Joined ? LocalActorNumber() : 0, changes, expected);
}

bool NetworkClient::SetRoomOpen(bool open) {
  if (!RequireRoom("SetRoomOpen")) return false;
  // The message has three positions: maximum players, open and visible. Each of the three setters
  // fills its own and sends null in the other two. None of them touches the cache, so an old value
  // may still be read right after a successful call.
  return Send(MessageWriter(MessageKind::SetRoomOptions).Add(Value()).Add(open).Add(Value()).Build());
}

bool NetworkClient::SetRoomVisible(bool visible) {
  if (!RequireRoom("SetRoomVisible")) return false;
  return Send(MessageWriter(MessageKind::SetRoomOptions).Add(Value()).Add(Value()).Add(visible).Build());
}

bool NetworkClient::SetRoomMaxPlayers(int maxPlayers) {
  if (!RequireRoom("SetRoomMaxPlayers")) return false;
  if (maxPlayers < 0) return Fail("SetRoomMaxPlayers: maximum players must not be negative");
  return Send(MessageWriter(MessageKind::SetRoomOptions).Add(maxPlayers).Add(Value()).Add(Value()).Build());
}

// --- views ---

int NetworkClient::MakeViewId() {
  if (!room_) return 0;
  // An id is the actor number times the block size plus a serial. With a block of 1000, actor 3
  // would hand out 3001, 3002 and so on up to 3999. Blocks do not overlap, so clients can pick ids
  // without asking the service. Serials start at 1, which leaves 0 free to mean failure.
  if (nextViewSerial_ < kViewsPerActor) return room_->localActor * kViewsPerActor + nextViewSerial_++;
  if (!freeViewIds_.empty()) {
    const int id = freeViewIds_.front();
    freeViewIds_.pop_front();
    return id;
  }
  Fail("no view ids left in the block of actor " + std::to_string(room_->localActor) + ": all " +
       std::to_string(kViewsPerActor - 1) + " name live objects or ones whose destruction not every player has read yet");
  return 0;
}

int NetworkClient::AllocateViewId() {
  if (!RequireRoom("AllocateViewId")) return 0;
  return MakeViewId();
}

const ViewRecord* NetworkClient::FindView(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : &it->second;
}

int NetworkClient::OwnerOf(int viewId) const {
  const ViewRecord* view = FindView(viewId);
  // The record has to come first: a scene object's id lies in its creator's block, yet its owner
  // is 0. The block is the fallback for ids without a record, such as those from AllocateViewId.
  return view ? view->ownerActor : ActorOfViewBlock(viewId);
}

int NetworkClient::ControllerOf(int viewId) const {
  if (!room_) return 0;
  const int owner = OwnerOf(viewId);
  // For a view owned by actor 3 with actor 1 as master, the answer is 3 while actor 3 is in the
  // room and 1 once it is gone. A scene object has owner 0 and goes straight to the master.
  return (owner != 0 && room_->players.count(owner)) ? owner : room_->masterActor;
}

bool NetworkClient::IsMine(int viewId) const { return room_ && ControllerOf(viewId) == room_->localActor; }

int NetworkClient::InstantiateImpl(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                   const Value& data, bool scene) {
  const char* operation = scene ? "InstantiateSceneObject" : "Instantiate";
  if (!RequireRoom(operation)) return 0;
  if (scene && !IsMasterClient()) {
    Fail(std::string(operation) + ": only the master client can create scene objects");
    return 0;
  }
  if (templateName.empty()) {
    Fail(std::string(operation) + ": an object needs a template name");
    return 0;
  }
  const int viewId = MakeViewId();
  if (viewId == 0) return 0;
  if (!Send(MessageWriter(MessageKind::Instantiate)
                .Add(viewId)
                .Add(templateName)
                .Add(position)
                .Add(rotation)
                .Add(data)
                .Add(scene)
                .Build())) {
    return 0;
  }
  // Recorded without waiting for the service, because the creator gets no OnInstantiate; Destroy
  // and the ownership queries find the object from here on. A scene object gets owner 0, and
  // creatorActor still tells who made it.
  views_[viewId] = ViewRecord{viewId, scene ? 0 : room_->localActor, room_->localActor, templateName};
  // The new record can change the answer for this id: for a scene object made by actor 3, OwnerOf
  // goes from 3, taken from the block, to 0. Remembered IsMine results must be asked for again.
  ++controlChanges_;
  return viewId;
}

int NetworkClient::Instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                               const Value& data) {
  return InstantiateImpl(templateName, position, rotation, data, false);
}

int NetworkClient::InstantiateSceneObject(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                          const Value& data) {
  return InstantiateImpl(templateName, position, rotation, data, true);
}

bool NetworkClient::Destroy(int viewId) {
  if (!RequireRoom("Destroy")) return false;
  const ViewRecord* view = FindView(viewId);
  if (!view) return Fail("Destroy: no networked object has view id " + std::to_string(viewId));
  // Owner 0 is ruled out explicitly, so a scene object can be destroyed only through the master's
  // right.
  const bool owner = view->ownerActor != 0 && view->ownerActor == room_->localActor;
  if (!owner && !IsMasterClient()) {
    return Fail("Destroy: only the owner or the master client may destroy view " + std::to_string(viewId));
  }
  // Only the request goes out. views_ is unchanged when this returns, so FindView and IsMine still
  // answer for the object.
  return Send(MessageWriter(MessageKind::Destroy).Add(viewId).Build());
}

bool NetworkClient::Rpc(int viewId, std::string_view method, RpcTarget target, const ValueList& args) {
  if (!RequireRoom("Rpc")) return false;
  // This signature has no actor number to carry. The message's fourth field is 0 here and holds
  // the actor in RpcToPlayer.
  if (target == RpcTarget::Player) return Fail("Rpc: a call to one player goes through RpcToPlayer");
  if (method.empty()) return Fail("Rpc: a remote call needs a method name");
  return SendEncoded(MessageKind::Rpc, 5, true, [&](MessageEncoder& m) {
    m.Add(viewId).Add(method).Add(Value::Byte(static_cast<std::uint8_t>(target))).Add(0).Add(args);
  });
}

// The actor number is not looked up in the room, so true means that the call was submitted, not
// that such a player exists.
bool NetworkClient::RpcToPlayer(int viewId, std::string_view method, int actorNumber, const ValueList& args) {
  if (!RequireRoom("RpcToPlayer")) return false;
  if (method.empty()) return Fail("RpcToPlayer: a remote call needs a method name");
  return SendEncoded(MessageKind::Rpc, 5, true, [&](MessageEncoder& m) {
    m.Add(viewId).Add(method).Add(Value::Byte(static_cast<std::uint8_t>(RpcTarget::Player))).Add(actorNumber).Add(args);
  });
}

bool NetworkClient::RemoveBufferedRpcs(int viewId, std::string_view method) {
  if (!RequireRoom("RemoveBufferedRpcs")) return false;
  return Send(MessageWriter(MessageKind::RemoveRpcs).Add(viewId).Add(method).Build());
}

bool NetworkClient::SendStream(int viewId, const ValueList& values) {
  if (!RequireRoom("SendStream")) return false;
  if (!IsMine(viewId)) return Fail("SendStream: view " + std::to_string(viewId) + " is controlled by another client");
  return SendEncoded(MessageKind::Stream, 2, false, [&](MessageEncoder& m) { m.Add(viewId).Add(values); });
}

bool NetworkClient::RaiseEvent(std::uint8_t code, const Value& content, const RaiseEventOptions& options) {
  if (!RequireRoom("RaiseEvent")) return false;
  // RemoveFromRoomCache is deliberately not counted: a removal may name target actors or the
  // master without being refused below.
  const bool caches =
      options.caching == EventCaching::AddToRoomCache || options.caching == EventCaching::AddToRoomCacheGlobal;
  if (caches && (!options.targetActors.empty() || options.receivers == ReceiverGroup::MasterClient)) {
    return Fail("RaiseEvent: a cached event goes to all or to the others, not to chosen receivers");
  }
  // Removing from the cache delivers nothing, so a lost request would go unnoticed: always reliable.
  const bool reliable = options.reliable || options.caching == EventCaching::RemoveFromRoomCache;
  return Send(MessageWriter(MessageKind::RaiseEvent)
                  .Add(Value::Byte(code))
                  .Add(content)
                  .Add(Value::Byte(static_cast<std::uint8_t>(options.receivers)))
                  .Add(IntArray(options.targetActors.begin(), options.targetActors.end()))
                  .Add(Value::Byte(static_cast<std::uint8_t>(options.caching)))
                  .Build(),
              reliable);
}

bool NetworkClient::FindFriends(const std::vector<std::string>& userIds) {
  if (!IsConnectedAndReady()) return Fail(std::string("FindFriends: client is ") + ToString(state_));
  if (friendLookupPending_) return Fail("FindFriends: a lookup is still pending");
  if (!Send(MessageWriter(MessageKind::FindFriends).Add(StringArray(userIds.begin(), userIds.end())).Build())) {
    return false;
  }
  // Set only after a successful send, so a request that failed to encode does not block the next
  // one. One lookup runs at a time, as OnFriendListUpdate carries nothing that tells which request
  // it answers.
  friendLookupPending_ = true;
  return true;
}

}  // namespace platform::net
