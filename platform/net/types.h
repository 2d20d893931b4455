#pragma once
// Plain records and options shared by the service and its clients.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/net/value.h"

namespace platform::net {

// One simulated device's connection, as the service knows it.
using ClientId = std::uint32_t;

// View identifiers are allocated in blocks per actor: actor A owns [A * kViewsPerActor + 1,
// (A + 1) * kViewsPerActor). Actor numbers are never reused in a room, so ids never collide and a
// client can name a new object at once. Block 0 holds the views placed in a map by its designer;
// they are scene-owned.
inline constexpr int kViewsPerActor = 1000;
inline int ActorOfViewBlock(int viewId) { return viewId / kViewsPerActor; }

enum class ClientState : std::uint8_t {
  Disconnected,
  Connecting,
  ConnectedToMaster,  // connected, outside any lobby or room
  JoiningLobby,
  InLobby,
  Joining,  // a create or join is on its way
  Joined,   // in a room
  Leaving,
  Disconnecting,
};
const char* ToString(ClientState state);

enum class DisconnectCause : std::uint8_t {
  None,
  ByClientLogic,   // this client called Disconnect
  ConnectionLost,  // the link broke (the service dropped the client)
  ByServerLogic,   // the service closed the connection
};
const char* ToString(DisconnectCause cause);

// Reasons the service gives when it refuses a request.
enum class ErrorCode : std::int32_t {
  Ok = 0,
  RoomFull = 1,
  RoomClosed = 2,
  RoomNotFound = 3,
  RoomNameTaken = 4,
  NoMatchingRoom = 5,
  NotAllowed = 6,
  InvalidRequest = 7,
  ViewIdInUse = 8,
  ViewNotFound = 9,
};
const char* ToString(ErrorCode code);

struct ConnectSettings {
  std::string gameVersion;
  std::string region;
  std::string nickname;
  // Empty: the service assigns a unique one.
  std::string userId;
};

struct RoomOptions {
  // 0 means no limit.
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  Table customProperties;
  // The keys of customProperties that browsers in the lobby see, in the creator's order.
  std::vector<std::string> lobbyProperties;
  // Seconds an empty room stays joinable by name; 0 removes it when the last player leaves.
  double emptyRoomTtl = 0.0;
  // A leaving player's networked objects are destroyed and its cached events removed.
  bool cleanupCacheOnLeave = true;
  // Every player sees the others' user ids; otherwise only its own.
  bool publishUserId = false;
};

// One entry of a lobby's room list.
struct RoomInfo {
  std::string name;
  Table customProperties;  // the lobby-visible subset only
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  // The room is gone (or became invisible): drop it from any cached list.
  bool removed = false;
};

enum class RpcTarget : std::uint8_t {
  All,             // every client in the room, the caller included
  Others,          // every client but the caller
  MasterClient,    // the master client at the moment the room handles the call
  AllBuffered,     // All, and replayed to every later newcomer
  OthersBuffered,  // Others, and replayed to every later newcomer
  Player,          // one player, given by actor number
};

enum class ReceiverGroup : std::uint8_t { Others, All, MasterClient };

enum class EventCaching : std::uint8_t {
  DoNotCache,
  // Replayed to newcomers; removed when the sender leaves a room with clean-up.
  AddToRoomCache,
  // Replayed to newcomers; survives the sender leaving.
  AddToRoomCacheGlobal,
  // Removes the sender's cached events with this code (and, when the content is not null, only
  // those whose content is equal). Nothing is delivered.
  RemoveFromRoomCache,
};

struct RaiseEventOptions {
  ReceiverGroup receivers = ReceiverGroup::Others;
  // When not empty, the event goes to exactly these actors and receivers is ignored.
  std::vector<int> targetActors;
  EventCaching caching = EventCaching::DoNotCache;
  // Unreliable events are dropped by a lossy link; reliable ones arrive late instead.
  bool reliable = false;
};

// --- what the callbacks receive ---

struct RpcCall {
  int viewId = 0;
  std::string method;
  ValueList args;
  int senderActor = 0;  // stamped by the service
  // Stamped by the service: the sender was the master client when the room handled the call.
  bool senderWasMaster = false;
  double sentTime = 0;  // service clock when the sender sent it
};

struct EventData {
  std::uint8_t code = 0;
  Value content;
  int senderActor = 0;  // stamped by the service
  bool senderWasMaster = false;  // stamped by the service, as for remote calls
  double sentTime = 0;
};

struct InstantiateInfo {
  int viewId = 0;
  std::string templateName;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  int ownerActor = 0;    // 0: scene-owned, controlled by the master client
  int creatorActor = 0;  // stamped by the service
  Value data;            // the creator's instantiation data
  double sentTime = 0;
};

struct DestroyInfo {
  int viewId = 0;
  // The actor that asked; 0 when the room cleaned up a leaving player's objects.
  int byActor = 0;
};

struct StreamData {
  int viewId = 0;
  ValueList values;
  int senderActor = 0;
  double sentTime = 0;
};

struct FriendInfo {
  std::string userId;
  bool isOnline = false;
  std::string roomName;  // empty when not in a room
  bool IsInRoom() const { return isOnline && !roomName.empty(); }
};

// Who wrote a property change, as the service stamped it.
struct PropertiesWriter {
  int actor = 0;
  // The writer was the master client when the room took the change.
  bool wasMaster = false;
};

struct PropertiesRefusal {
  int targetActor = 0;  // 0: the room's properties
  Table attempted;
  Table expected;
  Table current;  // the stored values of the expected keys (absent keys as null)
  std::string message;
};

struct OperationRefusal {
  std::string operation;
  ErrorCode code = ErrorCode::Ok;
  std::string message;
};

// --- weather and traffic ---

// One link between a client and the service, both directions alike.
struct LinkWeather {
  double latency = 0.02;     // seconds, one way
  double jitter = 0.0;       // up to this many seconds are added, uniformly
  double loss = 0.0;         // probability that one transmission is lost
  double resendDelay = 0.1;  // what a lost reliable transmission costs before it is resent
};

struct TrafficCounters {
  std::uint64_t messagesSent = 0;
  std::uint64_t bytesSent = 0;
  std::uint64_t messagesReceived = 0;
  std::uint64_t bytesReceived = 0;
  // Unreliable messages to or from this client that the weather dropped.
  std::uint64_t messagesLost = 0;
  // Reliable transmissions that had to be repeated.
  std::uint64_t resends = 0;
};

}  // namespace platform::net
