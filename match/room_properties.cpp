/*
 * Decodes a room's property table into RoomProperties. Text values are read leniently, with an
 * empty string for a missing or wrongly typed one, while integers and booleans are strict: the
 * first bad one is logged and the whole room is refused.
 */
#include "match/room_properties.h"

#include "match/properties_keys.h"
#include "platform/core/device.h"

namespace {

using platform::net::Table;
using platform::net::Value;

std::string TextOf(const Table& t, const char* key) {
  const Value* v = t.Find(key);
  return v && v->IsString() ? v->AsString() : std::string();
}

// Returns false in every case so that the readers can log and fail in one statement. Without a
// current device the refusal is silent.
bool Refuse(const std::string& room, const char* key, const char* what) {
  if (auto* d = platform::Device::TryCurrent())
    d->log().Warning("Room '" + room + "' is skipped: its property \"" + key + "\" is " + what + ".");
  return false;
}

bool ReadInt(const std::string& room, const Table& t, const char* key, int& out) {
  const Value* v = t.Find(key);
  if (!v || v->IsNull()) return Refuse(room, key, "missing");
  if (!v->IsInt()) return Refuse(room, key, "not an integer");
  out = v->AsInt();
  return true;
}

bool ReadBool(const std::string& room, const Table& t, const char* key, bool& out) {
  const Value* v = t.Find(key);
  if (!v || v->IsNull()) return Refuse(room, key, "missing");
  if (!v->IsBool()) return Refuse(room, key, "not a boolean");
  out = v->AsBool();
  return true;
}

}  // namespace

std::optional<RoomProperties> RoomProperties::Decode(const std::string& roomName, int maxPlayers, const Table& t) {
  using namespace PropertiesKeys;
  RoomProperties p;
  p.room = roomName;
  p.mapName = TextOf(t, CustomSceneName);
  p.sceneName = TextOf(t, SceneNameKey);
  p.password = TextOf(t, RoomPassword);
  // A missing or unknown mode name does not refuse the room; it falls back to FFA.
  p.gameMode = TryParseGameMode(TextOf(t, GameModeKey)).value_or(GameMode::FFA);
  // The chain stops at the first failure, so a room lacking both rTr and rG logs a warning for rTr
  // alone.
  if (!ReadInt(roomName, t, TimeRoomKey, p.time) || !ReadInt(roomName, t, RoomGoal, p.goal) || !ReadInt(roomName, t, MaxPing, p.maxPing))
    return std::nullopt;
  p.maxPlayers = maxPlayers;
  if (!ReadBool(roomName, t, RoomFriendlyFire, p.friendlyFire) || !ReadBool(roomName, t, WithBotsKey, p.withBots) ||
      !ReadBool(roomName, t, TeamSelectionKey, p.autoTeamSelection))
    return std::nullopt;
  return p;
}
