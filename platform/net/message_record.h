#pragma once
// Messages declared once: a remote call or a raised event is a plain struct that names itself,
// says who may send it and lists its fields with their bounds. Encoding and the checked decoding
// are derived from that one list, so a sender and every receiver agree on the shape and a malformed
// message is refused, by name, before any handler sees it.
//
//   struct RpcStartTime {
//     static constexpr std::string_view kName = "RpcStartTime";
//     static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
//     std::int32_t seconds = 0;
//     static constexpr auto Fields() { return std::tuple{platform::net::Field("seconds", &RpcStartTime::seconds).Range(0, 60)}; }
//   };
//
// A remote call travels as the list of its fields in order; an event (a record with `kCode`) as a
// table keyed by the field names, where a `std::optional` field that holds nothing is left out.
// A record may add `bool Check(std::string& error) const` for rules between fields.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/net/value.h"

namespace platform::net {

// Who may send a message. The service stamps the sender; receivers refuse anyone else.
enum class Sender : std::uint8_t {
  Anyone,
  MasterClient,  // the master client at the moment the message is handled
  ViewOwner,     // the owner of the network view the call is made on (remote calls only)
};

std::string_view SenderRuleText(Sender rule);

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The wire form of one field type. Enumerations travel as their underlying integer.
template <typename T>
struct WireCodec;

template <typename T>
  requires std::is_enum_v<T>
struct WireCodec<T> {
  using Underlying = std::underlying_type_t<T>;
  static Value Encode(T v) { return Value(static_cast<Underlying>(v)); }
  static bool Decode(const Value& in, T& out) {
    Underlying raw{};
    if (!in.TryGet(raw)) return false;
    out = static_cast<T>(raw);
    return true;
  }
  static constexpr const char* kTypeName = WireCodec<Underlying>::kTypeName;
};

#define ZT_PLAIN_CODEC(Type, Name)                                              \
  template <>                                                                   \
  struct WireCodec<Type> {                                                      \
    static Value Encode(const Type& v) { return Value(v); }                     \
    static bool Decode(const Value& in, Type& out) { return in.TryGet(out); }   \
    static constexpr const char* kTypeName = Name;                              \
  };
ZT_PLAIN_CODEC(bool, "a bool")
ZT_PLAIN_CODEC(std::uint8_t, "a byte")
ZT_PLAIN_CODEC(std::int32_t, "an int")
ZT_PLAIN_CODEC(std::int64_t, "a long")
ZT_PLAIN_CODEC(std::string, "a string")
ZT_PLAIN_CODEC(IntArray, "an int array")
ZT_PLAIN_CODEC(StringArray, "a string array")
ZT_PLAIN_CODEC(ByteArray, "a byte array")
ZT_PLAIN_CODEC(PlayerRef, "a player")
#undef ZT_PLAIN_CODEC

// Numbers and vectors must be finite: a NaN or an infinity from the network poisons every sum and
// comparison it reaches.
template <>
struct WireCodec<float> {
  static Value Encode(float v) { return Value(v); }
  static bool Decode(const Value& in, float& out) { return in.TryGet(out) && std::isfinite(out); }
  static constexpr const char* kTypeName = "a finite float";
};
template <>
struct WireCodec<double> {
  static Value Encode(double v) { return Value(v); }
  static bool Decode(const Value& in, double& out) { return in.TryGet(out) && std::isfinite(out); }
  static constexpr const char* kTypeName = "a finite double";
};
template <>
struct WireCodec<glm::vec3> {
  static Value Encode(const glm::vec3& v) { return Value(v); }
  static bool Decode(const Value& in, glm::vec3& out) {
    return in.TryGet(out) && std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
  }
  static constexpr const char* kTypeName = "a finite vector";
};
template <>
struct WireCodec<glm::quat> {
  static Value Encode(const glm::quat& v) { return Value(v); }
  static bool Decode(const Value& in, glm::quat& out) {
    return in.TryGet(out) && std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z) && std::isfinite(out.w);
  }
  static constexpr const char* kTypeName = "a finite rotation";
};
// Nested containers are checked by the record that carries them.
template <>
struct WireCodec<Table> {
  static Value Encode(const Table& v) { return Value(v); }
  static bool Decode(const Value& in, Table& out) {
    if (!in.IsTable()) return false;
    out = in.AsTable();
    return true;
  }
  static constexpr const char* kTypeName = "a table";
};
template <>
struct WireCodec<ValueList> {
  static Value Encode(const ValueList& v) { return Value(v); }
  static bool Decode(const Value& in, ValueList& out) {
    if (!in.IsList()) return false;
    out = in.AsList();
    return true;
  }
  static constexpr const char* kTypeName = "a list";
};
template <>
struct WireCodec<Value> {
  static Value Encode(const Value& v) { return v; }
  static bool Decode(const Value& in, Value& out) {
    out = in;
    return true;
  }
  static constexpr const char* kTypeName = "a value";
};

template <typename T>
double AsBound(const T& v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<double>(static_cast<std::underlying_type_t<T>>(v));
  else
    return static_cast<double>(v);
}

template <typename T>
constexpr bool kBounded = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>;

// A bound as people write it: 3, -100000, 1.5.
std::string ValueText(double v);

}  // namespace detail

template <typename T>
struct Unwrap {
  using type = T;
};
template <typename T>
struct Unwrap<std::optional<T>> {
  using type = T;
};

// One field of a record: its name on the wire and in error texts, the member it fills and, for
// numbers and enumerations, the inclusive bounds it must keep; for strings and arrays, a maximum
// length.
template <typename Record, typename T>
struct FieldDecl {
  using Member = T;
  using Wire = typename Unwrap<T>::type;

  std::string_view name;
  T Record::*member;
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  std::size_t maxLength = 4096;

  constexpr FieldDecl Range(double lo, double hi) const {
    FieldDecl f = *this;
    f.min = lo;
    f.max = hi;
    return f;
  }
  constexpr FieldDecl Min(double lo) const { return Range(lo, max); }
  constexpr FieldDecl MaxLength(std::size_t n) const {
    FieldDecl f = *this;
    f.maxLength = n;
    return f;
  }
};

template <typename Record, typename T>
constexpr FieldDecl<Record, T> Field(std::string_view name, T Record::*member) {
  return FieldDecl<Record, T>{name, member};
}

template <typename R>
concept RemoteCallRecord = requires {
  { R::kName } -> std::convertible_to<std::string_view>;
  { R::kSender } -> std::convertible_to<Sender>;
  R::Fields();
};

template <typename R>
concept EventRecord = RemoteCallRecord<R> && requires {
  { R::kCode } -> std::convertible_to<std::uint8_t>;
};

namespace detail {

template <typename R>
concept HasCheck = requires(const R& r, std::string& error) {
  { r.Check(error) } -> std::same_as<bool>;
};

template <typename W>
Value EncodeValue(const W& v) {
  return WireCodec<W>::Encode(v);
}

// Reads one field's value into out; on failure, error names the record, the field and the value.
template <typename R, typename FieldT>
bool DecodeField(const FieldT& field, const Value& in, typename FieldT::Wire& out, std::string& error) {
  using W = typename FieldT::Wire;
  auto fail = [&](const std::string& why) {
    error = std::string(R::kName) + ": '" + std::string(field.name) + "' " + why + ", got " + in.ToString();
    return false;
  };
  if (!WireCodec<W>::Decode(in, out)) return fail(std::string("must be ") + WireCodec<W>::kTypeName);
  if constexpr (kBounded<W>) {
    const double v = AsBound(out);
    if (v < field.min || v > field.max) {
      return fail("must be within " + ValueText(field.min) + " .. " + ValueText(field.max));
    }
  } else if constexpr (requires { out.size(); }) {
    if (out.size() > field.maxLength) return fail("must hold at most " + std::to_string(field.maxLength) + " elements");
  }
  return true;
}

template <typename R>
bool CheckRecord(const R& r, std::string& error) {
  if constexpr (HasCheck<R>) {
    std::string why;
    if (!r.Check(why)) {
      error = std::string(R::kName) + ": " + why;
      return false;
    }
  }
  (void)r;
  (void)error;
  return true;
}

}  // namespace detail

// The arguments of a remote call, in field order. Optional fields are not allowed in calls.
template <RemoteCallRecord R>
ValueList EncodeArgs(const R& record) {
  ValueList out;
  std::apply([&](const auto&... field) { (out.push_back(detail::EncodeValue(record.*(field.member))), ...); }, R::Fields());
  return out;
}

template <RemoteCallRecord R>
std::optional<R> DecodeArgs(const ValueList& args, std::string& error) {
  constexpr std::size_t kCount = std::tuple_size_v<decltype(R::Fields())>;
  if (args.size() != kCount) {
    error = std::string(R::kName) + ": expected " + std::to_string(kCount) + " argument" + (kCount == 1 ? "" : "s") + ", got " +
            std::to_string(args.size());
    return std::nullopt;
  }
  R record{};
  std::size_t i = 0;
  const bool ok = std::apply([&](const auto&... field) { return (detail::DecodeField<R>(field, args[i++], record.*(field.member), error) && ...); },
                             R::Fields());
  if (!ok || !detail::CheckRecord(record, error)) return std::nullopt;
  return record;
}

// The payload of an event: a table keyed by field name; an empty optional is left out.
template <EventRecord R>
Table EncodeTable(const R& record) {
  Table out;
  auto put = [&](const auto& field) {
    const auto& member = record.*(field.member);
    if constexpr (detail::IsOptional<std::decay_t<decltype(member)>>::value) {
      if (member) out.Set(std::string(field.name), detail::EncodeValue(*member));
    } else {
      out.Set(std::string(field.name), detail::EncodeValue(member));
    }
  };
  std::apply([&](const auto&... field) { (put(field), ...); }, R::Fields());
  return out;
}

// Keys the record does not declare are ignored, so a newer sender may add some.
template <EventRecord R>
std::optional<R> DecodeTable(const Table& table, std::string& error) {
  R record{};
  auto get = [&](const auto& field) {
    auto& member = record.*(field.member);
    const Value* v = table.Find(std::string(field.name));
    if constexpr (detail::IsOptional<std::decay_t<decltype(member)>>::value) {
      if (!v) return true;
      typename std::decay_t<decltype(field)>::Wire out{};
      if (!detail::DecodeField<R>(field, *v, out, error)) return false;
      member = std::move(out);
      return true;
    } else {
      if (!v) {
        error = std::string(R::kName) + ": '" + std::string(field.name) + "' is missing";
        return false;
      }
      return detail::DecodeField<R>(field, *v, member, error);
    }
  };
  const bool ok = std::apply([&](const auto&... field) { return (get(field) && ...); }, R::Fields());
  if (!ok || !detail::CheckRecord(record, error)) return std::nullopt;
  return record;
}

// Field-by-field equality over the declared fields (what the wire carries).
template <RemoteCallRecord R>
bool SameFields(const R& a, const R& b) {
  return std::apply([&](const auto&... field) { return ((a.*(field.member) == b.*(field.member)) && ...); }, R::Fields());
}

}  // namespace platform::net
