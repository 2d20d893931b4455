/*
 * Puts together the lobby scene and the kick parts of a map scene. InstallLobby registers a
 * builder that runs BuildLobbyScene first and the optional extra screens after it, so those
 * screens find the lobby's components already in place. AddToMap stands apart from that path and
 * fills whatever scene it is handed.
 */
#include "lobby/lobby_content.h"

#include "lobby/kick_votation.h"
#include "lobby/lobby.h"
#include "lobby/lobby_chat.h"
#include "lobby/lobby_ui.h"
#include "lobby/room_guard.h"
#include "lobby/waiting_room.h"
#include "match/match_statistics.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"
#include "platform/replication/network_view.h"

namespace zt_LobbyContent {

void InstallLobby(platform::Device& device, const std::string& sceneName,
                  std::function<void(platform::Scene&)> screens) {
  // The builder holds the device by reference and owns the moved callback, so the device has to
  // outlive the registration.
  device.scenes().Register(sceneName, [&device, screens = std::move(screens)] {
    BuildLobbyScene(device.scene());
    if (screens) screens(device.scene());
  });
  zt_RoomGuard::Install(device);
}

void BuildLobbyScene(platform::Scene& scene) {
  // The screen first: the lobby wakes after it and fills it in.
  platform::GameObject& root = scene.CreateObject(kRootName);
  root.AddComponent<zt_LobbyUI>();
  root.AddComponent<zt_WaitingRoomUI>().PlayerListPanel = scene.CreateObject("PlayerListPanel", &root.transform());
  root.AddComponent<zt_WaitingRoomChat>();
  root.AddComponent<zt_WaitingRoomPro>();
  root.AddComponent<zt_WaitingRoom>();
  root.AddComponent<zt_LobbyChat>();
  root.AddComponent<zt_Lobby>();
}

void AddToMap(platform::Scene& scene) {
  platform::GameObject& vote = scene.CreateObject("KickVotation");
  auto& view = vote.AddComponent<platform::NetworkView>();
  // Draws the next scene view id at this moment, so calling AddToMap earlier or later in a map's
  // build changes the vote's id.
  if (auto* bridge = platform::NetworkBridge::Find(scene.device())) view.SetViewId(bridge->NextSceneViewId());
  vote.AddComponent<zt_KickVotationUI>();
  vote.AddComponent<zt_KickVotation>();
  platform::GameObject& watch = scene.CreateObject("Kicks");
  watch.AddComponent<zt_AFK>();
  watch.AddComponent<zt_PingKick>();
}

}  // namespace zt_LobbyContent
