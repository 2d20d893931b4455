/*
 * Keeps a device connected while it is in the menu and passes room requests to its network client.
 * Awake registers the menu and lets the incoming queue run, then Start checks the connection at
 * once and repeats the check on a timer. Each use looks the client up afresh, and without a bridge
 * the requests return false and the checks do nothing.
 */
#include "match/main_menu.h"

#include "match/network_callbacks.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"

namespace {

struct MainMenuState {
  platform::Ref<zt_MainMenu> instance;
};

}  // namespace

zt_MainMenu* zt_MainMenu::Instance() { return platform::Device::Current().State<MainMenuState>().instance.get(); }

zt_MainMenu& zt_MainMenu::Build(platform::Scene& scene) { return scene.CreateObject(kRootName).AddComponent<zt_MainMenu>(); }

platform::net::NetworkClient* zt_MainMenu::client() const {
  platform::NetworkBridge* bridge = platform::NetworkBridge::Find(device());
  return bridge ? &bridge->client() : nullptr;
}

void zt_MainMenu::Awake() {
  // Registered before the client is looked up, so Instance finds the menu even on a device without
  // a network bridge.
  platform::Device::Current().State<MainMenuState>().instance = platform::Ref<zt_MainMenu>(this);
  platform::net::NetworkClient* c = client();
  if (!c) return;
  // A lost connection pauses the queue on its way here; nothing would ever arrive again.
  c->SetQueuePaused(false);
}

void zt_MainMenu::Start() {
  ReconnectIfLost();
  // The first repeat also waits the full interval, because the direct call above has already made
  // the first attempt.
  InvokeRepeating("Reconnect", [this] { ReconnectIfLost(); }, kReconnectSeconds, kReconnectSeconds);
}

void zt_MainMenu::OnDestroy() {
  auto& state = platform::Device::Current().State<MainMenuState>();
  // Clears the entry only if it still names this menu; a newer menu may have registered before
  // this one is destroyed.
  if (state.instance.get() == this) state.instance = {};
}

void zt_MainMenu::ReconnectIfLost() {
  platform::net::NetworkClient* c = client();
  // A device that never connected has no settings to connect with; one that closed its connection
  // itself meant to.
  if (!c || c->State() != platform::net::ClientState::Disconnected || c->GameVersion().empty()) return;
  if (zt_NetworkCallbacks::Instance().lastDisconnectCause == platform::net::DisconnectCause::ByClientLogic) return;
  // Counts the attempt before its outcome is known, so failed ones are included.
  ++reconnectAttempts;
  device().log().Info("Connecting to the game service again from the main menu.");
  c->Connect({.gameVersion = c->GameVersion(), .region = c->Region(), .nickname = c->Nickname(), .userId = c->UserId()});
}

bool zt_MainMenu::CreateRoom(const std::string& roomName, const platform::net::RoomOptions& options) {
  platform::net::NetworkClient* c = client();
  return c && c->CreateRoom(roomName, options);
}

bool zt_MainMenu::JoinRoom(const std::string& roomName) {
  platform::net::NetworkClient* c = client();
  return c && c->JoinRoom(roomName);
}

bool zt_MainMenu::JoinRandomRoom() {
  platform::net::NetworkClient* c = client();
  return c && c->JoinRandomRoom();
}
