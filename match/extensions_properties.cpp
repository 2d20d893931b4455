#include "match/extensions_properties.h"

#include "match/game_data.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

namespace zt_Extensions {
namespace {

using platform::net::Table;
using platform::net::Value;

platform::net::NetworkClient* Client() {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  return bridge ? &bridge->client() : nullptr;
}

int IntOf(const Table& t, const char* key) {
  const Value* v = t.Find(key);
  return v && v->IsInt() ? v->AsInt() : 0;
}

void AddToOwnCounter(const Player& p, const char* key, int amount) {
  auto* client = Client();
  if (!client || !p) return;
  client->SetPlayerProperties(p.ActorNumber(), Table{{key, Value(IntOf(p.CustomProperties(), key) + amount)}});
}

const char* TeamScoreKey(Team t) { return t == Team::Team1 ? PropertiesKeys::Team1Score : PropertiesKeys::Team2Score; }

// Writes base + add on the condition that the room still holds `base` (absent counts as 0 and is
// expected absent).
void SendTeamScore(const char* key, const Value& expectedStored, int add) {
  auto* client = Client();
  if (!client) return;
  zt_NetworkCallbacks::Instance();  // the relay retries refused additions
  const int base = expectedStored.IsInt() ? expectedStored.AsInt() : 0;
  client->SetRoomProperties(Table{{key, Value(base + add)}}, Table{{key, expectedStored}});
}

}  // namespace

Team GetPlayerTeam(const Player& p) {
  if (!p) return Team::None;
  const Value* v = p.CustomProperties().Find(PropertiesKeys::TeamKey);
  if (!v || !v->IsString()) return Team::None;
  const std::string& text = v->AsString();
  if (text == "Team2") return Team::Team2;
  if (text == "Team1") return Team::Team1;
  if (text == "All") return Team::All;
  return Team::None;
}

void SetPlayerTeam(const Player& player, Team team) {
  auto* client = Client();
  if (!client || !player) return;
  client->SetPlayerProperties(player.ActorNumber(), Table{{PropertiesKeys::TeamKey, Value(ToString(team))}});
}

bool isTeamMate(const Player& p) {
  auto* client = Client();
  return client && GetPlayerTeam(p) == GetPlayerTeam(client->LocalPlayer());
}

std::vector<Player> GetPlayersInTeam(const std::vector<Player>& players, Team team) {
  std::vector<Player> out;
  for (const Player& p : players)
    if (GetPlayerTeam(p) == team) out.push_back(p);
  return out;
}

int GetKills(const Player& p) { return p ? IntOf(p.CustomProperties(), PropertiesKeys::KillsKey) : 0; }
int GetDeaths(const Player& p) { return p ? IntOf(p.CustomProperties(), PropertiesKeys::DeathsKey) : 0; }
int GetPlayerScore(const Player& p) { return p ? IntOf(p.CustomProperties(), PropertiesKeys::ScoreKey) : 0; }

void PostKill(const Player& p, int kills) { AddToOwnCounter(p, PropertiesKeys::KillsKey, kills); }
void PostDeaths(const Player& p, int deaths) { AddToOwnCounter(p, PropertiesKeys::DeathsKey, deaths); }
void PostScore(const Player& player, int ScoreToAdd) { AddToOwnCounter(player, PropertiesKeys::ScoreKey, ScoreToAdd); }

std::string NickNameAndRole(const Player& p) {
  if (!p) return {};
  const Value* role = p.CustomProperties().Find(PropertiesKeys::UserRole);
  if (!role || !role->IsString()) return p.NickName();
  return platform::Format("<b>{1}</b> {0}", p.NickName(), role->AsString());
}

int GetRoomScore(const Room& room, Team team) {
  if (!room || (team != Team::Team1 && team != Team::Team2)) return 0;
  return IntOf(room.CustomProperties(), TeamScoreKey(team));
}

void SetTeamScore(const Room& r, Team t, int scoreToAdd) {
  if (!r || (t != Team::Team1 && t != Team::Team2)) return;
  const char* key = TeamScoreKey(t);
  const Value* stored = r.CustomProperties().Find(key);
  SendTeamScore(key, stored ? *stored : Value(), scoreToAdd);
}

void RetryTeamScoreAddition(const platform::net::PropertiesRefusal& refusal) {
  for (const char* key : {PropertiesKeys::Team1Score, PropertiesKeys::Team2Score}) {
    const Value* attempted = refusal.attempted.Find(key);
    const Value* expected = refusal.expected.Find(key);
    if (!attempted || !expected || !attempted->IsInt()) continue;
    const int add = attempted->AsInt() - (expected->IsInt() ? expected->AsInt() : 0);
    SendTeamScore(key, refusal.current.Get(key), add);
  }
}

GameMode GetGameMode(const platform::net::RoomInfo& room) {
  const Value* v = room.customProperties.Find(PropertiesKeys::GameModeKey);
  return v && v->IsString() ? TryParseGameMode(v->AsString()).value_or(GameMode::FFA) : GameMode::FFA;
}

GameMode GetGameMode(const Room& room) {
  const Value* v = room ? room.CustomProperties().Find(PropertiesKeys::GameModeKey) : nullptr;
  return v && v->IsString() ? TryParseGameMode(v->AsString()).value_or(GameMode::FFA) : GameMode::FFA;
}

std::optional<RoomProperties> GetRoomInfo(const platform::net::RoomInfo& room) {
  return RoomProperties::Decode(room.name, room.maxPlayers, room.customProperties);
}

std::optional<RoomProperties> GetRoomInfo(const Room& room) {
  if (!room) return std::nullopt;
  return RoomProperties::Decode(room.Name(), room.MaxPlayers(), room.CustomProperties());
}

void ResetMatchProperties(bool directToMap, int totalScore) {
  auto* client = Client();
  if (!client || !client->InRoom()) return;
  if (client->IsMasterClient())
    client->SetRoomProperties(Table{{PropertiesKeys::Team1Score, Value(0)}, {PropertiesKeys::Team2Score, Value(0)}});
  Table own{{PropertiesKeys::KillsKey, Value(0)}, {PropertiesKeys::DeathsKey, Value(0)}, {PropertiesKeys::ScoreKey, Value(0)}};
  if (directToMap) own.Set(PropertiesKeys::TeamKey, Value("None"));
  zt_GameData* data = zt_GameData::Instance();
  own.Set(PropertiesKeys::UserRole, Value(data ? data->RolePrefix() : std::string()));
  client->SetLocalPlayerProperties(own);
  client->SetLocalPlayerProperties(Table{{PropertiesKeys::TotalScore, Value(totalScore)}});
}

}  // namespace zt_Extensions
