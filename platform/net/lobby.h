#pragma once
// What browsers in a lobby see of a room, and how join-random chooses among rooms.
#include "platform/net/room.h"
#include "platform/net/types.h"

namespace platform::net {

// The lobby entry: only the lobby-visible keys; an invisible room is listed as removed.
RoomInfo ListingOf(const ServiceRoom& room);
RoomInfo RemovedListing(const std::string& name);

Value EncodeRoomInfo(const RoomInfo& info);
// Throws ProtocolError / ValueTypeError on a malformed entry.
RoomInfo DecodeRoomInfo(const Value& value);

// Open, visible, not full, with expectedMaxPlayers (0: any) and every expected property equal.
// The filter reads all of the room's properties, not only the lobby-visible ones.
bool AcceptsRandomJoin(const ServiceRoom& room, const Table& expected, int expectedMaxPlayers);

}  // namespace platform::net
