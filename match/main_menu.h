#pragma once
// The scene a device goes to between matches: after the end-of-match summary ("go to lobby"), after
// leaving a room, when a map cannot be loaded and when the connection is lost. Until the lobby is
// built it only keeps the device usable: the incoming queue flows again, a connection that was lost
// (not one this client closed) is made again with the settings it had, every kReconnectSeconds
// until it holds, and a room can be created or joined from here (whoever assembles the device loads
// the room's map when the join succeeds).
#include <string>

#include "platform/core/component.h"
#include "platform/net/types.h"

namespace platform {
class Scene;
namespace net {
class NetworkClient;
}
}  // namespace platform

class zt_MainMenu : public platform::Component {
 public:
  // The name of the scene's root object.
  static constexpr const char* kRootName = "MainMenu";
  // Between attempts to connect again while the service cannot be reached.
  static constexpr double kReconnectSeconds = 5.0;

  // The menu of the loaded scene, or null.
  static zt_MainMenu* Instance();
  // Builds the scene: its root object with the menu.
  static zt_MainMenu& Build(platform::Scene& scene);

  // False (and the client's LastError says why) when the client cannot send the request now.
  bool CreateRoom(const std::string& roomName, const platform::net::RoomOptions& options);
  bool JoinRoom(const std::string& roomName);
  bool JoinRandomRoom();

  // Attempts to connect again since the menu opened.
  int reconnectAttempts = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  platform::net::NetworkClient* client() const;
  void ReconnectIfLost();
};
