/*
 * Answers a component's questions about the room, its players and their objects from the device's
 * network bridge or scene. With no bridge, connection or room, the lookups fall back to plain
 * defaults such as FFA, nullopt or null. GetGameMode remembers its answer, and GetPlayersInTeam
 * fills a member list that its callers share.
 */
#include "match/network_helper.h"

#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

using platform::net::Value;

platform::net::NetworkClient* zt_NetworkHelper::client() const {
  auto* bridge = platform::NetworkBridge::Find(device());
  return bridge ? &bridge->client() : nullptr;
}

GameMode zt_NetworkHelper::GetGameModeUpdated() const {
  auto* c = client();
  if (!c || !c->IsConnected() || !c->InRoom()) return GameMode::FFA;
  const Value* v = c->CurrentRoom().CustomProperties().Find(PropertiesKeys::GameModeKey);
  if (!v || !v->IsString()) return GameMode::FFA;
  // A text that names no mode reads as FFA too, so a caller cannot tell it from a room set to FFA.
  return TryParseGameMode(v->AsString()).value_or(GameMode::FFA);
}

GameMode zt_NetworkHelper::GetGameMode() {
  if (GameModeDownloaded) return mGameMode;
  auto* c = client();
  if (!c || !c->IsConnected() || !c->InRoom()) return GameMode::FFA;
  const Value* v = c->CurrentRoom().CustomProperties().Find(PropertiesKeys::GameModeKey);
  if (v && v->IsString())
    if (auto mode = TryParseGameMode(v->AsString())) {
      mGameMode = *mode;
      // Set only after the text parsed, so a missing or unknown mode is looked up again on the
      // next call. Once set, the kept mode is returned even outside a room.
      GameModeDownloaded = true;
    }
  return mGameMode;
}

std::optional<std::string> zt_NetworkHelper::GetTeam(const Player& p) const {
  auto* c = client();
  if (!p || !c || !c->IsConnected()) return std::nullopt;
  const Value* v = p.CustomProperties().Find(PropertiesKeys::TeamKey);
  if (!v || !v->IsString()) return std::nullopt;
  return v->AsString();
}

Team zt_NetworkHelper::GetTeamEnum(const Player& p) const {
  const auto team = GetTeam(p);
  // An empty optional equals no string, so a player without a team falls through to All.
  if (team == "Team2") return Team::Team2;
  if (team == "Team1") return Team::Team1;
  return Team::All;
}

std::string zt_NetworkHelper::myTeam() const {
  auto* c = client();
  return c ? GetTeam(c->LocalPlayer()).value_or(std::string()) : std::string();
}

std::vector<zt_NetworkHelper::Player>& zt_NetworkHelper::GetPlayersInTeam(const std::string& team) {
  // The returned reference is to this one list, so the next call replaces what an earlier caller
  // still holds.
  PlayerList.clear();
  if (auto* c = client())
    for (const Player& p : c->PlayerList())
      if (GetTeam(p) == team) PlayerList.push_back(p);
  return PlayerList;
}

std::string zt_NetworkHelper::LocalName() const {
  auto* c = client();
  return c && c->IsConnected() ? c->Nickname() : std::string("None");
}

bool zt_NetworkHelper::isRoomReady() const {
  auto* c = client();
  return c && c->IsConnected() && c->InRoom();
}

bool zt_NetworkHelper::isConnected() const {
  auto* c = client();
  return c && c->IsConnected();
}

platform::NetworkView* zt_NetworkHelper::FindPlayerView(int viewId) const {
  auto* bridge = platform::NetworkBridge::Find(device());
  return bridge ? bridge->FindView(viewId) : nullptr;
}

platform::GameObject* zt_NetworkHelper::FindPlayerRoot(int viewId) const {
  platform::NetworkView* view = FindPlayerView(viewId);
  return view ? &view->transform().root().gameObject() : nullptr;
}

platform::GameObject* zt_NetworkHelper::FindPlayerObject(const Player& p) const {
  // Found by nickname, so the character's object must carry the player's name.
  return p ? device().scene().Find(p.NickName()) : nullptr;
}

platform::NetworkView* zt_NetworkHelper::GetNetworkView(platform::GameObject& go) {
  // The object's own view wins over one on a child.
  if (auto* view = go.GetComponent<platform::NetworkView>()) return view;
  return go.GetComponentInChildren<platform::NetworkView>();
}

bool zt_NetworkHelper::isMine() const {
  platform::NetworkView* view = networkView();
  return view && view->isMine();
}
