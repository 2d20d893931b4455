#include "match/extensions_properties.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "match/game_data.h"
#include "match/match_time_manager.h"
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

// Any client may write any counter, so what is read is held within the counters' range.
int CounterOf(const Value* v) { return v && v->IsInt() ? std::clamp(v->AsInt(), 0, kCounterLimit) : 0; }
int IntOf(const Table& t, const char* key) { return CounterOf(t.Find(key)); }

int AddWithin(int base, std::int64_t add) {
  return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(base) + add, 0, kCounterLimit));
}

// What a refused addition meant to add: the value it asked for less the value it counted on.
std::int64_t IntendedAddition(const Value& attempted, const Value& expected) {
  if (!attempted.IsInt()) return 0;
  return static_cast<std::int64_t>(attempted.AsInt()) - CounterOf(&expected);
}

// A round that is over takes no more additions: its result stands on the values it ended with.
bool RoundOver() {
  auto* timer = zt_MatchTimeManager::Instance();
  return timer && timer->isFinish;
}

constexpr const char* kOwnCounters[] = {PropertiesKeys::KillsKey, PropertiesKeys::DeathsKey, PropertiesKeys::ScoreKey};

// The local player's counter writes the room has not answered yet. Only the player writes its own
// counters, so a new addition counts on the last value sent rather than on the older one the
// local copy still shows: quick kills then land one after another instead of being refused and
// retried in turn.
struct OwnCounterWrites {
  struct Pending {
    int unanswered = 0;
    Value sent;
  };
  int actor = 0;
  std::map<std::string, Pending, std::less<>> keys;
};

OwnCounterWrites& Writes() { return platform::Device::Current().State<OwnCounterWrites>(); }

OwnCounterWrites::Pending& PendingFor(int actor, const char* key) {
  OwnCounterWrites& writes = Writes();
  if (writes.actor != actor) {
    writes.keys.clear();
    writes.actor = actor;
  }
  return writes.keys[key];
}

void Answered(int actor, const char* key) {
  OwnCounterWrites::Pending& pending = PendingFor(actor, key);
  pending.unanswered = std::max(0, pending.unanswered - 1);
}

// Writes base + add on the condition that the player still holds what the base was read from
// (absent counts as 0 and is expected absent). A write applied at once and again on its notice
// would let an older notice put the counter back; a conditional one changes nothing here until
// the room has taken it, and a refused one is added again to what the room holds.
void SendOwnCounter(int actor, const char* key, const Value& expectedStored, std::int64_t add) {
  auto* client = Client();
  if (!client || add == 0) return;
  zt_NetworkCallbacks::Instance();  // the relay retries refused additions and reports the answers
  const Value value(AddWithin(CounterOf(&expectedStored), add));
  if (!client->SetPlayerProperties(actor, Table{{key, value}}, Table{{key, expectedStored}})) return;
  if (actor != client->LocalActorNumber()) return;
  OwnCounterWrites::Pending& pending = PendingFor(actor, key);
  ++pending.unanswered;
  pending.sent = value;
}

void AddToOwnCounter(const Player& p, const char* key, int amount) {
  if (!p || RoundOver()) return;
  const OwnCounterWrites::Pending* pending = p.IsLocal() ? &PendingFor(p.ActorNumber(), key) : nullptr;
  const Value* stored = p.CustomProperties().Find(key);
  const Value base = pending && pending->unanswered > 0 ? pending->sent : stored ? *stored : Value();
  SendOwnCounter(p.ActorNumber(), key, base, amount);
}

const char* TeamScoreKey(Team t) { return t == Team::Team1 ? PropertiesKeys::Team1Score : PropertiesKeys::Team2Score; }

// Writes base + add on the condition that the room still holds `base` (absent counts as 0 and is
// expected absent) and that no result has been decided: an addition that reaches the room after
// the result would make the scores contradict it.
void SendTeamScore(const char* key, const Value& expectedStored, std::int64_t add) {
  auto* client = Client();
  if (!client || add == 0) return;
  zt_NetworkCallbacks::Instance();  // the relay retries refused additions
  client->SetRoomProperties(Table{{key, Value(AddWithin(CounterOf(&expectedStored), add))}},
                            Table{{key, expectedStored}, {PropertiesKeys::MatchResult, Value()}});
}

// Both scores as the room holds them in `current`, each plus its addition, in one conditional write.
void SendTeamScores(const Table& current, std::int64_t addTeam1, std::int64_t addTeam2) {
  auto* client = Client();
  if (!client || (addTeam1 == 0 && addTeam2 == 0)) return;
  zt_NetworkCallbacks::Instance();  // the relay retries refused additions
  Table values, expected{{PropertiesKeys::MatchResult, Value()}};
  for (auto [key, add] : {std::pair{PropertiesKeys::Team1Score, addTeam1}, std::pair{PropertiesKeys::Team2Score, addTeam2}}) {
    const Value* stored = current.Find(key);
    const Value base = stored ? *stored : Value();
    values.Set(key, Value(AddWithin(CounterOf(&base), add)));
    expected.Set(key, base);
  }
  client->SetRoomProperties(values, expected);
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
  if (!r || (t != Team::Team1 && t != Team::Team2) || RoundOver()) return;
  const char* key = TeamScoreKey(t);
  const Value* stored = r.CustomProperties().Find(key);
  SendTeamScore(key, stored ? *stored : Value(), scoreToAdd);
}

void SetTeamScores(const Room& r, int addTeam1, int addTeam2) {
  if (!r || RoundOver()) return;
  SendTeamScores(r.CustomProperties(), addTeam1, addTeam2);
}

void RetryTeamScoreAddition(const platform::net::PropertiesRefusal& refusal) {
  // The room has its result: the round is over and the addition came too late to count.
  if (!refusal.current.Get(PropertiesKeys::MatchResult).IsNull()) return;
  const Value* attempted1 = refusal.attempted.Find(PropertiesKeys::Team1Score);
  const Value* expected1 = refusal.expected.Find(PropertiesKeys::Team1Score);
  const Value* attempted2 = refusal.attempted.Find(PropertiesKeys::Team2Score);
  const Value* expected2 = refusal.expected.Find(PropertiesKeys::Team2Score);
  // What was one write is tried again as one write.
  if (attempted1 && expected1 && attempted2 && expected2) {
    SendTeamScores(refusal.current, IntendedAddition(*attempted1, *expected1), IntendedAddition(*attempted2, *expected2));
    return;
  }
  if (attempted1 && expected1) SendTeamScore(PropertiesKeys::Team1Score, refusal.current.Get(PropertiesKeys::Team1Score), IntendedAddition(*attempted1, *expected1));
  if (attempted2 && expected2) SendTeamScore(PropertiesKeys::Team2Score, refusal.current.Get(PropertiesKeys::Team2Score), IntendedAddition(*attempted2, *expected2));
}

void RetryOwnCounterAddition(const platform::net::PropertiesRefusal& refusal) {
  for (const char* key : kOwnCounters) {
    const Value* attempted = refusal.attempted.Find(key);
    const Value* expected = refusal.expected.Find(key);
    if (!attempted || !expected) continue;
    Answered(refusal.targetActor, key);
    SendOwnCounter(refusal.targetActor, key, refusal.current.Get(key), IntendedAddition(*attempted, *expected));
  }
}

void OwnCountersNoticed(const Player& p, const platform::net::Table& changes) {
  if (!p || !p.IsLocal()) return;
  for (const char* key : kOwnCounters)
    if (changes.Contains(key)) Answered(p.ActorNumber(), key);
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
  // The finished round's result goes with its scores.
  if (client->IsMasterClient())
    client->SetRoomProperties(
        Table{{PropertiesKeys::Team1Score, Value(0)}, {PropertiesKeys::Team2Score, Value(0)}, {PropertiesKeys::MatchResult, Value()}});
  Table own{{PropertiesKeys::KillsKey, Value(0)}, {PropertiesKeys::DeathsKey, Value(0)}, {PropertiesKeys::ScoreKey, Value(0)}};
  if (directToMap) own.Set(PropertiesKeys::TeamKey, Value("None"));
  zt_GameData* data = zt_GameData::Instance();
  own.Set(PropertiesKeys::UserRole, Value(data ? data->RolePrefix() : std::string()));
  // Additions still unanswered belong to the match that ends here.
  Writes().keys.clear();
  client->SetLocalPlayerProperties(own);
  client->SetLocalPlayerProperties(Table{{PropertiesKeys::TotalScore, Value(totalScore)}});
}

}  // namespace zt_Extensions
