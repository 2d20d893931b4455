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

// Encodes [kind, fields...] byte for byte as Encode(MessageWriter(kind).Add(...).Build()) would,
// without gathering the fields in one value first: for frequent messages whose fields are at hand
// already (a stream's values, a call's arguments), which then need no copy. `fields` counts the
// fields after the kind.
class MessageEncoder {
 public:
  MessageEncoder(MessageKind kind, std::size_t fields, const CodecLimits& limits)
      : bytes_(WithRoom(256)), list_(bytes_, fields + 1, limits) {
    list_.Add(Value::Byte(static_cast<std::uint8_t>(kind)));
  }
  MessageEncoder(const MessageEncoder&) = delete;
  MessageEncoder& operator=(const MessageEncoder&) = delete;
  MessageEncoder& Add(const Value& v) {
    list_.Add(v);
    return *this;
  }
  MessageEncoder& Add(const ValueList& v) {
    list_.Add(v);
    return *this;
  }
  MessageEncoder& AddEncoded(std::span<const std::uint8_t> v) {
    list_.AddEncoded(v);
    return *this;
  }
  // Encode once.
  Bytes Finish() {
    list_.Finish();
    return std::move(bytes_);
  }

 private:
  static Bytes WithRoom(std::size_t n) {
    Bytes b;
    b.reserve(n);
    return b;
  }
  Bytes bytes_;
  ListEncoder list_;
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
  // A reader of a message no one reads after it, whose lists TakeList may move out.
  explicit MessageReader(Value& message) : MessageReader(static_cast<const Value&>(message)) { owned_ = &message.AsList(); }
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
  // The next field, a list, moved out of a message the reader may take from (copied otherwise).
  ValueList TakeList() {
    const ValueList& list = List();
    if (!owned_) return list;
    return std::move((*owned_)[next_ - 1].AsList());
  }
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
  ValueList* owned_ = nullptr;  // the same list, when the reader may take from it
  std::size_t next_ = 1;
  MessageKind kind_;
};

}  // namespace platform::net
