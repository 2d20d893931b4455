/*
 * Builds message values by hand and runs them through MessageReader and the Decode functions, with
 * no link and no byte encoding in between. Message puts the kind in front of the fields, and
 * PlayerEntry and RoomEntry supply well-formed nested entries. Two tests check what a sound
 * message decodes to. The last walks a table of broken messages, each of which must throw
 * ProtocolError with text that locates the fault.
 */
#include <functional>

#include <gtest/gtest.h>

#include "platform/net/client_messages.h"

namespace platform::net {
namespace {

// The kind goes in as a byte at index 0, so the first payload field is field 1 in the error texts
// below. The kind is not counted as a field either: a message holding only "user" is reported as
// having 1 field.
Value Message(MessageKind kind, ValueList fields) {
  fields.insert(fields.begin(), Value::Byte(static_cast<std::uint8_t>(kind)));
  return Value(std::move(fields));
}

// The four values match the count that a player entry must have. The id is derived from the
// nickname, so "host" gives "id-host".
Value PlayerEntry(int actor, const std::string& nickname) {
  return Value(ValueList{actor, nickname, std::string("id-") + nickname, Table{{"team", 1}}});
}

// Seven values make a complete room list entry; the failing cases below put a shorter one beside
// it.
Value RoomEntry(const std::string& name) { return Value(ValueList{name, Table{}, 1, 4, true, true, false}); }

TEST(ClientMessages, JoinedRoomReadsTheRoomAndItsPlayersInOrder) {
  // The values are positional. The player list is field 13, the number that the failing join
  // further down reports.
  const Value message = Message(MessageKind::JoinedRoom,
                                {true, "arena", 3, 1, 8, false, true, Table{{"map", "docks"}}, StringArray{"map"}, 30.0,
                                 false, true, ValueList{PlayerEntry(3, "me"), PlayerEntry(1, "host")}});
  MessageReader reader(message);
  const JoinedRoomMessage m = DecodeJoinedRoom(reader);
  EXPECT_TRUE(m.created);
  EXPECT_EQ(m.room.name, "arena");
  EXPECT_EQ(m.room.localActor, 3);
  EXPECT_EQ(m.room.masterActor, 1);
  EXPECT_EQ(m.room.maxPlayers, 8);
  EXPECT_FALSE(m.room.isOpen);
  EXPECT_TRUE(m.room.isVisible);
  EXPECT_EQ(Value(m.room.properties), Value(Table{{"map", "docks"}}));
  EXPECT_EQ(m.room.lobbyProperties, std::vector<std::string>{"map"});
  EXPECT_EQ(m.room.emptyRoomTtl, 30.0);
  EXPECT_FALSE(m.room.cleanupCacheOnLeave);
  EXPECT_TRUE(m.room.publishUserId);
  EXPECT_TRUE(m.room.players.empty()) << "the client links the players to its own records";
  ASSERT_EQ(m.players.size(), 2u);
  // Players keep the order of the message, not that of their numbers: actor 3 was written before
  // actor 1.
  EXPECT_EQ(m.players[0].actorNumber, 3);
  EXPECT_EQ(m.players[1].nickname, "host");
  EXPECT_EQ(m.players[1].userId, "id-host");
  EXPECT_EQ(Value(m.players[1].properties), Value(Table{{"team", 1}}));
}

TEST(ClientMessages, FieldsAfterTheOnesAClientUsesAreIgnored) {
  // The service names the writer of a change, which a client has no use for.
  const Value message = Message(MessageKind::PropertiesChanged, {2, Table{{"Kills", 4}}, 2});
  MessageReader reader(message);
  const PropertiesChangedMessage m = DecodePropertiesChanged(reader);
  EXPECT_EQ(m.targetActor, 2);
  EXPECT_EQ(Value(m.changes), Value(Table{{"Kills", 4}}));
}

// Fields are counted from 1 but list entries from 0. In the short room entry case the sound room
// "a" is entry 0, so the fault is reported at field 2 entry 1. Each case has one fault and is
// otherwise well formed up to that point, so the expected text can only come from the intended
// check.
TEST(ClientMessages, AMalformedMessageIsRefusedNamingItsKindAndField) {
  struct Case {
    const char* name;
    Value message;
    // Wraps the decoder for the case's kind and drops its result, since only the exception matters
    // here.
    std::function<void(MessageReader&)> decode;
    const char* error;
  };
  const Case cases[] = {
      {"missing field", Message(MessageKind::ConnectedToMaster, {"user"}),
       [](MessageReader& r) { DecodeConnectedToMaster(r); }, "ConnectedToMaster message has only 1 fields"},
      {"wrong field type", Message(MessageKind::Pong, {3}), [](MessageReader& r) { DecodePong(r); },
       "Pong message field 1 is int, expected double"},
      {"short room entry", Message(MessageKind::RoomList, {true, ValueList{RoomEntry("a"), ValueList{"b", Table{}}}}),
       [](MessageReader& r) { DecodeRoomList(r); },
       "RoomList message field 2 entry 1: room list entry has 2 fields, expected 7"},
      {"room entry not a list", Message(MessageKind::RoomList, {false, ValueList{5}}),
       [](MessageReader& r) { DecodeRoomList(r); }, "RoomList message field 2 entry 0: value is int 5, not list"},
      {"bad player in a join",
       Message(MessageKind::JoinedRoom, {false, "r", 2, 1, 0, true, true, Table{}, StringArray{}, 0.0, true, false,
                                         ValueList{PlayerEntry(1, "host"), ValueList{2, "me", ""}}}),
       [](MessageReader& r) { DecodeJoinedRoom(r); },
       "JoinedRoom message field 13 entry 1: player entry has 3 fields, expected 4"},
      {"player field of the wrong type",
       Message(MessageKind::PlayerEntered, {ValueList{4, 7, "", Table{}}}),
       [](MessageReader& r) { DecodePlayerEntered(r); }, "PlayerEntered message field 1: value is int 7, not string"},
      {"friend online flag not a bool", Message(MessageKind::FriendList, {ValueList{ValueList{"f", 1, ""}}}),
       [](MessageReader& r) { DecodeFriendList(r); }, "FriendList message field 1 entry 0: value is int 1, not bool"},
      {"position given as a rotation",
       Message(MessageKind::Instantiated, {1001, "Bot", glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0), 1, 1, Value(),
                                           0.5}),
       [](MessageReader& r) { DecodeInstantiated(r); }, "Instantiated message field 3 is quat, expected vec3"},
      {"event code not a byte", Message(MessageKind::EventRaised, {105, Value(), 1, 0.5}),
       [](MessageReader& r) { DecodeEventRaised(r); }, "EventRaised message field 1 is int, expected byte"},
      {"refusal without its view", Message(MessageKind::OperationRefused, {"Destroy", 6, "not yours"}),
       [](MessageReader& r) { DecodeOperationRefused(r); }, "OperationRefused message has only 3 fields"},
  };
  for (const Case& c : cases) {
    MessageReader reader(c.message);
    try {
      c.decode(reader);
      // A non-fatal failure, so the remaining cases still run after one decodes by mistake.
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const ProtocolError& e) {
      // Looks for a part of the text, which leaves room for wording around it.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace platform::net
