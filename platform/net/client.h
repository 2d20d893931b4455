#pragma once
// One device's connection to the networking service. Requests go out at once (encoded, with the
// link's latency); what comes back is handed to the listeners only inside Dispatch, which the
// device calls in its network phase. Single threaded.
//
// Local cache: the Room and Player handles read the client's copy of the room, which changes
// only in Dispatch, in the room's order. One exception keeps "read, add, write back" counters
// right when a client writes twice before its first change comes back: an unconditional property
// update is applied to the local copy at once, and again when the room's notice arrives; every
// client still ends in the room's state. A conditional update (with expected values) changes
// nothing locally until the room has accepted it.
//
// Requests return false, with LastError() saying why, when they cannot be sent: wrong state, not
// allowed locally, or a payload that cannot be encoded.
//
// A client must outlive its own callbacks: destroying it from inside Dispatch is not supported.
// Destroying it elsewhere is a silent departure: the room sees the player leave.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/callbacks.h"
#include "platform/net/client_link.h"
#include "platform/net/client_messages.h"
#include "platform/net/room_view.h"
#include "platform/net/service.h"
#include "platform/net/types.h"
#include "platform/net/value.h"

namespace platform::net {

struct ClientSettings {
  // State streams per second that the caller's glue should send for each owned view.
  double serializationRate = 10.0;
  // Seconds between round-trip measurements; 0 stops them.
  double pingInterval = 1.0;
};

// A networked object this client knows of.
struct ViewRecord {
  int viewId = 0;
  int ownerActor = 0;  // 0: scene-owned
  int creatorActor = 0;
  std::string templateName;
};

class NetworkClient {
 public:
  // In process, on the service stand-in.
  explicit NetworkClient(NetworkService& service);
  // On any link, such as a socket to a relay.
  explicit NetworkClient(std::unique_ptr<ClientLink> link);
  ~NetworkClient();
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  ClientId Id() const { return id_; }
  ClientSettings& Settings() { return settings_; }
  const ClientSettings& Settings() const { return settings_; }
  double SerializationInterval() const;

  // --- listeners: safe to add or remove from inside a callback ---
  void AddListener(NetworkCallbacks* listener);
  void RemoveListener(NetworkCallbacks* listener);

  // --- incoming queue ---
  // Delivers every message that is due, unless paused. Requests made from callbacks are sent at
  // once; a nested Dispatch from a callback does nothing.
  void Dispatch();
  // While paused, messages wait (in order) and are delivered after resuming.
  void SetQueuePaused(bool paused) { paused_ = paused; }
  bool IsQueuePaused() const { return paused_; }

  // --- connection ---
  bool Connect(const ConnectSettings& settings);
  bool Disconnect();
  ClientState State() const { return state_; }
  bool IsConnected() const;
  // Connected and not waiting for a join, leave or connection to finish.
  bool IsConnectedAndReady() const;
  bool InLobby() const { return state_ == ClientState::InLobby; }
  bool InRoom() const { return state_ == ClientState::Joined; }
  const std::string& GameVersion() const { return connect_.gameVersion; }
  const std::string& Region() const { return connect_.region; }
  const std::string& UserId() const { return localRecord_->userId; }
  const std::string& Nickname() const { return localRecord_->nickname; }
  // Takes effect for the next join; in a room, the others are told.
  void SetNickname(const std::string& nickname);
  // Smoothed round trip to the service, in seconds and in whole milliseconds.
  double RoundTripTime() const { return rtt_; }
  int RoundTripTimeMs() const;
  // The service clock as this client estimates it: equal on every client up to the link latency.
  double ServerTime() const;

  // --- lobby ---
  bool JoinLobby();
  bool LeaveLobby();
  // The lobby's rooms as last reported, by name (removed rooms dropped).
  const std::map<std::string, RoomInfo>& RoomList() const { return roomList_; }

  // --- rooms ---
  // An empty name lets the service choose one.
  bool CreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinRoom(const std::string& name);
  // expected: properties the room must have (null: must not have); expectedMaxPlayers 0: any.
  bool JoinRandomRoom(const Table& expected = {}, int expectedMaxPlayers = 0);
  bool LeaveRoom();

  // --- the local cache ---
  // An invalid handle when not in a room.
  Room CurrentRoom() const { return Room(room_); }
  // Valid always: outside a room it holds the nickname and properties to join with.
  Player LocalPlayer() const;
  Player MasterClient() const;
  bool IsMasterClient() const;
  int LocalActorNumber() const { return room_ ? room_->localActor : 0; }
  // In ascending actor number; empty outside a room.
  std::vector<Player> PlayerList() const;
  Player GetPlayer(int actorNumber) const;

  // --- properties (changes: a null value removes the key; expected empty: unconditional) ---
  bool SetRoomProperties(const Table& changes, const Table& expected = {});
  // Outside a room only the local player's own properties can be set; they go with the join.
  bool SetPlayerProperties(int actorNumber, const Table& changes, const Table& expected = {});
  bool SetLocalPlayerProperties(const Table& changes, const Table& expected = {});
  bool SetRoomOpen(bool open);
  bool SetRoomVisible(bool visible);
  bool SetRoomMaxPlayers(int maxPlayers);

  // --- network views ---
  // A fresh id in the local actor's block, for a view set up by hand; 0 when not in a room.
  int AllocateViewId();
  // The owner: for a known networked object its owner, otherwise the actor of the id's block.
  int OwnerOf(int viewId) const;
  // Who acts for the view: the owner while in the room, otherwise the master client.
  int ControllerOf(int viewId) const;
  bool IsMine(int viewId) const;
  // Counts the changes of what decides who controls a view (the views and their owners, the
  // room's players and master): an answer of IsMine stays right while the count stays the same.
  std::uint64_t ControlChanges() const { return controlChanges_; }
  const ViewRecord* FindView(int viewId) const;
  const std::map<int, ViewRecord>& Views() const { return views_; }

  // Creates an object from a template on every client; returns its view id (0 on failure). The
  // caller makes its own copy now: it gets no OnInstantiate for it.
  int Instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation, const Value& data = {});
  // The same, owned by the room and controlled by whoever is master; master client only.
  int InstantiateSceneObject(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                             const Value& data = {});
  // Owner or master client only; OnDestroy follows on every client.
  bool Destroy(int viewId);

  bool Rpc(int viewId, std::string_view method, RpcTarget target, const ValueList& args = {});
  bool RpcToPlayer(int viewId, std::string_view method, int actorNumber, const ValueList& args = {});
  // Removes the view's buffered calls (of one method, or all when method is empty).
  bool RemoveBufferedRpcs(int viewId, std::string_view method = {});
  // The view's state for its copies (unreliable, only the controller may send).
  bool SendStream(int viewId, const ValueList& values);

  bool RaiseEvent(std::uint8_t code, const Value& content, const RaiseEventOptions& options = {});

  // --- friends: answered by OnFriendListUpdate; false while an answer is still pending ---
  bool FindFriends(const std::vector<std::string>& userIds);

  const std::string& LastError() const { return lastError_; }
  TrafficCounters Traffic() const;

 private:
  template <typename F>
  void Notify(F&& call);
  bool Fail(std::string message);
  bool RequireRoom(const char* operation);
  bool Send(Value message, bool reliable = true);
  // Sends a message that `encode` (a function of a MessageEncoder&&) encodes, failing as Send does
  // when its payload cannot be encoded.
  template <typename Encode>
  bool SendEncoded(MessageKind kind, std::size_t fields, bool reliable, Encode&& encode);
  void Handle(const Delivery& delivery);
  // Takes the message's parts it keeps.
  void HandleMessage(Value& message);
  // Decodes a message whose kind belongs to `needs` (nullopt: any connected state) and hands it to
  // `handle`; in any other state it is stale and dropped unread.
  template <typename Message>
  void Route(MessageReader& msg, std::optional<ClientState> needs, Message (*decode)(MessageReader&),
             void (NetworkClient::*handle)(const Message&));
  void Route(std::optional<ClientState> needs, void (NetworkClient::*handle)());

  // One handler per message kind, called with the whole message decoded.
  // Connection and lobby (client_session_handlers.cpp).
  void HandleDisconnected(const DisconnectedMessage& m);
  void HandleConnectedToMaster(const ConnectedToMasterMessage& m);
  void HandlePong(const PongMessage& m);
  void HandleJoinedLobby();
  void HandleLeftLobby();
  void HandleRoomList(const RoomListMessage& m);
  void HandleFriendList(const FriendListMessage& m);
  // Joining and leaving, the members and the room's own state (client_room_handlers.cpp).
  void HandleJoinedRoom(const JoinedRoomMessage& m);
  void HandleCreateRoomFailed(const JoinFailedMessage& m);
  void HandleJoinRoomFailed(const JoinFailedMessage& m);
  void HandleJoinRandomFailed(const JoinFailedMessage& m);
  void HandleLeftRoom();
  void HandlePlayerEntered(const PlayerEnteredMessage& m);
  void HandlePlayerLeft(const PlayerLeftMessage& m);
  void HandleNicknameChanged(const NicknameChangedMessage& m);
  void HandlePropertiesChanged(const PropertiesChangedMessage& m);
  void HandlePropertiesRefused(const PropertiesRefusal& refusal);
  void HandleRoomOptionsChanged(const RoomOptionsChangedMessage& m);
  // Networked objects, calls, events and streams (client_traffic_handlers.cpp).
  void HandleRpcCalled(const RpcCall& call);
  void HandleEventRaised(const EventData& event);
  void HandleInstantiated(const InstantiateInfo& info);
  void HandleDestroyed(const DestroyInfo& info);
  void HandleStreamUpdate(const StreamData& data);
  void HandleViewIdReleased(const int& viewId);
  void HandleOperationRefused(const OperationRefusedMessage& m);

  void ApplyProperties(int targetActor, const Table& changes);
  void ResetRoom();
  void BecomeDisconnected(DisconnectCause cause);
  void MaybePing();
  int MakeViewId();
  int InstantiateImpl(const std::string& templateName, glm::vec3 position, glm::quat rotation, const Value& data,
                      bool scene);

  std::unique_ptr<ClientLink> link_;
  ClientId id_;
  ClientSettings settings_;
  ClientState state_ = ClientState::Disconnected;
  ClientState stateBeforeJoin_ = ClientState::ConnectedToMaster;
  ConnectSettings connect_;
  std::vector<NetworkCallbacks*> listeners_;
  std::shared_ptr<PlayerRecord> localRecord_;
  std::shared_ptr<RoomCache> room_;
  std::map<std::string, RoomInfo> roomList_;
  std::map<int, ViewRecord> views_;
  std::uint64_t controlChanges_ = 1;
  int nextViewSerial_ = 1;
  // Ids of destroyed views of this client's block that the service has let go, oldest first; used
  // once the fresh ones run out.
  std::deque<int> freeViewIds_;
  double connectSentAt_ = 0;
  double clockOffset_ = 0;
  double rtt_ = 0;
  double lastPingAt_ = 0;
  bool paused_ = false;
  bool dispatching_ = false;
  bool friendLookupPending_ = false;
  std::string lastError_;
};

template <typename F>
void NetworkClient::Notify(F&& call) {
  // A listener removed by an earlier listener of the same notice is skipped; one added is not
  // called until the next notice.
  const std::vector<NetworkCallbacks*> snapshot = listeners_;
  for (NetworkCallbacks* listener : snapshot) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) call(*listener);
  }
}

}  // namespace platform::net
