#pragma once
// What a client tells the game. Every method has an empty default so a listener overrides only
// what it cares about. Callbacks run inside NetworkClient::Dispatch, in the room's order.
#include <string>
#include <vector>

#include "platform/net/room_view.h"
#include "platform/net/types.h"

namespace platform::net {

class NetworkCallbacks {
 public:
  virtual ~NetworkCallbacks() = default;

  // Connection. OnConnectedToMaster also follows every OnLeftRoom while still connected: the
  // client is back outside any lobby or room.
  virtual void OnConnectedToMaster() {}
  // After a disconnect while in a room, OnLeftRoom comes first (with the client already
  // disconnected).
  virtual void OnDisconnected(DisconnectCause) {}

  // Lobby. The first list after joining holds every visible room; later ones only the changes.
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>&) {}

  // Rooms. A creator gets OnCreatedRoom, then OnJoinedRoom.
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(ErrorCode, const std::string&) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(ErrorCode, const std::string&) {}
  virtual void OnJoinRandomFailed(ErrorCode, const std::string&) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const Player&) {}
  // The player has already been removed from the room's list; the handle still reads its data.
  virtual void OnPlayerLeftRoom(const Player&) {}
  virtual void OnMasterClientSwitched(const Player&) {}

  // Properties: every client in the room gets every accepted change, the writer included.
  virtual void OnRoomPropertiesUpdate(const Table&) {}
  // The same notice with its writer; by default it goes on to OnRoomPropertiesUpdate. A listener
  // that must know who wrote a key (only the master's value counts) overrides this one.
  virtual void OnRoomPropertiesWritten(const Table& changes, const PropertiesWriter&) { OnRoomPropertiesUpdate(changes); }
  // Maximum players, open or visible changed.
  virtual void OnRoomOptionsUpdate() {}
  // An empty table: only the nickname changed.
  virtual void OnPlayerPropertiesUpdate(const Player&, const Table&) {}
  // A conditional update of this client was refused: the stored values differ from the expected.
  virtual void OnPropertiesRefused(const PropertiesRefusal&) {}

  // Traffic.
  virtual void OnEvent(const EventData&) {}
  virtual void OnRpc(const RpcCall&) {}
  // Not called on the creator, which has its object from the moment it asked.
  virtual void OnInstantiate(const InstantiateInfo&) {}
  // Called on every client, the one that asked included.
  virtual void OnDestroy(const DestroyInfo&) {}
  virtual void OnSerialize(const StreamData&) {}

  virtual void OnFriendListUpdate(const std::vector<FriendInfo>&) {}
  // The service refused a request of this client (a destroy without the right, a duplicate view
  // id, ...). A refused Instantiate is followed by OnDestroy for its view.
  virtual void OnOperationRefused(const OperationRefusal&) {}
};

}  // namespace platform::net
