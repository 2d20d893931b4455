#pragma once
// The messages between a client and the service. Each is a list value [kind, fields...] encoded
// with the codec; the service never trusts a field that names the sender.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/net/codec.h"
#include "platform/net/value.h"

namespace platform::net {

enum class MessageKind : std::uint8_t {
  // client -> service
  Connect = 1,
  Disconnect,
  Ping,
  JoinLobby,
  LeaveLobby,
  CreateRoom,
  JoinRoom,
  JoinRandomRoom,
  LeaveRoom,
  SetProperties,
  SetRoomOptions,
  SetNickname,
  Rpc,
  RemoveRpcs,
  RaiseEvent,
  Instantiate,
  Destroy,
  Stream,
  FindFriends,
  // service -> client
  ConnectedToMaster = 64,
  Pong,
  Disconnected,
  JoinedLobby,
  LeftLobby,
  RoomList,
  JoinedRoom,
  CreateRoomFailed,
  JoinRoomFailed,
  JoinRandomFailed,
  LeftRoom,
  PlayerEntered,
  PlayerLeft,
  PropertiesChanged,
  PropertiesRefused,
  RoomOptionsChanged,
  NicknameChanged,
  RpcCalled,
  EventRaised,
  Instantiated,
  Destroyed,
  StreamUpdate,
  FriendList,
  OperationRefused,
  ViewIdReleased,  // to the owner of the id's block: no message naming the destroyed view is left anywhere
};
const char* ToString(MessageKind kind);

using SharedBytes = std::shared_ptr<const Bytes>;

// Builds [kind, fields...].
class MessageWriter {
 public:
  explicit MessageWriter(MessageKind kind) { fields_.push_back(Value::Byte(static_cast<std::uint8_t>(kind))); }
  MessageWriter& Add(Value v) {
    fields_.push_back(std::move(v));
    return *this;
  }
  // Moves the fields out: build once.
  Value Build() { return Value(std::move(fields_)); }

 private:
  ValueList fields_;
};

// A malformed message: wrong shape or field type.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the fields of a decoded message in order, checking each type.
class MessageReader {
 public:
  explicit MessageReader(const Value& message);
  MessageKind Kind() const { return kind_; }
  std::size_t FieldCount() const { return list_->size() - 1; }

  const Value& Any();
  bool Bool() { return Expect(Value::Type::Bool).AsBool(); }
  std::uint8_t Byte() { return Expect(Value::Type::Byte).AsByte(); }
  int Int() { return Expect(Value::Type::Int).AsInt(); }
  double Double() { return Expect(Value::Type::Double).AsDouble(); }
  const std::string& String() { return Expect(Value::Type::String).AsString(); }
  glm::vec3 Vec3() { return Expect(Value::Type::Vec3).AsVec3(); }
  glm::quat Quat() { return Expect(Value::Type::Quat).AsQuat(); }
  const Table& TableField() { return Expect(Value::Type::Table).AsTable(); }
  const ValueList& List() { return Expect(Value::Type::List).AsList(); }
  const IntArray& Ints() { return Expect(Value::Type::IntArray).AsIntArray(); }
  const StringArray& Strings() { return Expect(Value::Type::StringArray).AsStringArray(); }

  // The next field through decode (a function of const Value&); a failure is named by field.
  template <typename Decode>
  auto Decoded(Decode decode) {
    const std::size_t field = next_;
    const Value& v = Any();
    try {
      return decode(v);
    } catch (const ProtocolError& e) {
      FailField(field, e.what());
    } catch (const ValueTypeError& e) {
      FailField(field, e.what());
    }
  }

  // The next field, a list, with every element through decode; a failure is named by field and
  // element.
  template <typename Decode>
  auto Entries(Decode decode) {
    const std::size_t field = next_;
    const ValueList& list = List();
    std::vector<std::invoke_result_t<Decode&, const Value&>> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      try {
        out.push_back(decode(list[i]));
      } catch (const ProtocolError& e) {
        FailField(field, e.what(), i);
      } catch (const ValueTypeError& e) {
        FailField(field, e.what(), i);
      }
    }
    return out;
  }

 private:
  const Value& Expect(Value::Type type);
  [[noreturn]] void FailField(std::size_t field, const char* fault, std::optional<std::size_t> entry = {}) const;
  const ValueList* list_;
  std::size_t next_ = 1;
  MessageKind kind_;
};

}  // namespace platform::net
