/*
 * Turns a room into the entry lobby browsers see, packs that entry into a seven-element list and
 * unpacks it, and decides whether a room suits a random join. The encoder and decoder agree only
 * through element order, so both must change together.
 */
#include "platform/net/lobby.h"

namespace platform::net {

RoomInfo ListingOf(const ServiceRoom& room) {
  RoomInfo info;
  info.name = room.Name();
  const RoomOptions& o = room.Options();
  // A listed key that has no property set is skipped, so the entry lacks it instead of carrying a
  // null.
  for (const auto& key : o.lobbyProperties) {
    if (const Value* v = o.customProperties.Find(key)) info.customProperties.Set(key, *v);
  }
  info.playerCount = room.PlayerCount();
  info.maxPlayers = o.maxPlayers;
  info.isOpen = o.isOpen;
  info.isVisible = o.isVisible;
  info.removed = !o.isVisible;
  return info;
}

RoomInfo RemovedListing(const std::string& name) {
  RoomInfo info;
  info.name = name;
  info.removed = true;
  return info;
}

Value EncodeRoomInfo(const RoomInfo& info) {
  return Value(ValueList{info.name, info.customProperties, info.playerCount, info.maxPlayers, info.isOpen,
                         info.isVisible, info.removed});
}

RoomInfo DecodeRoomInfo(const Value& value) {
  const ValueList& l = value.AsList();
  if (l.size() != 7) throw ProtocolError("room list entry has " + std::to_string(l.size()) + " fields, expected 7");
  RoomInfo info;
  info.name = l[0].AsString();
  info.customProperties = l[1].AsTable();
  info.playerCount = l[2].AsInt();
  info.maxPlayers = l[3].AsInt();
  info.isOpen = l[4].AsBool();
  info.isVisible = l[5].AsBool();
  info.removed = l[6].AsBool();
  return info;
}

bool AcceptsRandomJoin(const ServiceRoom& room, const Table& expected, int expectedMaxPlayers) {
  const RoomOptions& o = room.Options();
  if (!o.isOpen || !o.isVisible || room.IsFull()) return false;
  // Zero or below accepts any size.
  if (expectedMaxPlayers > 0 && o.maxPlayers != expectedMaxPlayers) return false;
  for (const auto& [key, want] : expected) {
    const Value* have = o.customProperties.Find(key);
    // An expected null means the key must be absent: null for "mode" rejects a room that has
    // "mode" and accepts one without it.
    if (want.IsNull() ? have != nullptr : (have == nullptr || !(*have == want))) return false;
  }
  return true;
}

}  // namespace platform::net
