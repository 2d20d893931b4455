#pragma once
// The relay of the networking service's room notifications: game components subscribe to these
// per-device lists instead of listening to the client themselves, and subscribe and unsubscribe
// freely while a notification is being delivered.
#include "platform/core/multicast.h"
#include "platform/net/client.h"
#include "platform/net/callbacks.h"

class zt_NetworkCallbacks final : public platform::net::NetworkCallbacks {
 public:
  template <typename... Args>
  using List = platform::Multicast<Args...>;

  // The relay of the running device, attached to its client on first use.
  static zt_NetworkCallbacks& Instance();

  List<> onConnectedToMaster;
  List<platform::net::DisconnectCause> onDisconnected;
  List<> onJoinedLobby;
  List<const std::vector<platform::net::RoomInfo>&> onRoomListUpdate;
  List<> onCreatedRoom;
  List<> onJoinedRoom;
  List<platform::net::ErrorCode, const std::string&> onCreateRoomFailed;
  List<platform::net::ErrorCode, const std::string&> onJoinRoomFailed;
  List<platform::net::ErrorCode, const std::string&> onJoinRandomFailed;
  List<> onLeftRoom;
  List<const platform::net::Player&> onPlayerEnteredRoom;
  List<const platform::net::Player&> onPlayerLeftRoom;
  List<const platform::net::Player&> onMasterClientSwitched;
  List<const platform::net::Table&> onRoomPropertiesUpdate;
  // The same notices with their writer, for keys where only the master's value counts.
  List<const platform::net::Table&, const platform::net::PropertiesWriter&> onRoomPropertiesWritten;
  List<const platform::net::Player&, const platform::net::Table&> onPlayerPropertiesUpdate;
  List<const std::vector<platform::net::FriendInfo>&> onFriendListUpdate;
  List<const platform::net::PropertiesRefusal&> onPropertiesRefused;

  // Why the connection last ended (None while it never did): a scene that opens after the notice
  // can still tell a lost connection from one this client closed.
  platform::net::DisconnectCause lastDisconnectCause = platform::net::DisconnectCause::None;

  void OnConnectedToMaster() override { onConnectedToMaster.Fire(); }
  void OnDisconnected(platform::net::DisconnectCause cause) override {
    lastDisconnectCause = cause;
    onDisconnected.Fire(cause);
  }
  void OnJoinedLobby() override { onJoinedLobby.Fire(); }
  void OnRoomListUpdate(const std::vector<platform::net::RoomInfo>& rooms) override { onRoomListUpdate.Fire(rooms); }
  void OnCreatedRoom() override { onCreatedRoom.Fire(); }
  void OnJoinedRoom() override { onJoinedRoom.Fire(); }
  void OnCreateRoomFailed(platform::net::ErrorCode code, const std::string& message) override { onCreateRoomFailed.Fire(code, message); }
  void OnJoinRoomFailed(platform::net::ErrorCode code, const std::string& message) override { onJoinRoomFailed.Fire(code, message); }
  void OnJoinRandomFailed(platform::net::ErrorCode code, const std::string& message) override { onJoinRandomFailed.Fire(code, message); }
  void OnLeftRoom() override { onLeftRoom.Fire(); }
  void OnPlayerEnteredRoom(const platform::net::Player& p) override { onPlayerEnteredRoom.Fire(p); }
  void OnPlayerLeftRoom(const platform::net::Player& p) override { onPlayerLeftRoom.Fire(p); }
  void OnMasterClientSwitched(const platform::net::Player& p) override { onMasterClientSwitched.Fire(p); }
  void OnRoomPropertiesWritten(const platform::net::Table& changes, const platform::net::PropertiesWriter& writer) override {
    onRoomPropertiesWritten.Fire(changes, writer);
    onRoomPropertiesUpdate.Fire(changes);
  }
  void OnPlayerPropertiesUpdate(const platform::net::Player& p, const platform::net::Table& changes) override;
  void OnFriendListUpdate(const std::vector<platform::net::FriendInfo>& friends) override { onFriendListUpdate.Fire(friends); }
  // A refused counter addition is merged again with the value the room holds now; the list hears
  // every refusal after that.
  void OnPropertiesRefused(const platform::net::PropertiesRefusal& refusal) override;

  ~zt_NetworkCallbacks() override;

 private:
  platform::net::NetworkClient* client_ = nullptr;
};
