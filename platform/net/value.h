#pragma once
// The one value type that crosses the wire: properties, RPC arguments, event payloads and state
// streams are all made of it. Tables keep their keys sorted so that iteration, printing and
// encoding are the same on every machine.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace platform::net {

class Value;

// A reference to a player of the current room, by actor number.
struct PlayerRef {
  std::int32_t actorNumber = 0;
  friend bool operator==(const PlayerRef&, const PlayerRef&) = default;
};

// Thrown by the As...() accessors when the value holds another type.
class ValueTypeError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A single shared null for lookups that find nothing.
const Value& NullValue();

// A table with unique keys kept in ascending order.
template <typename Key>
class BasicTable {
 public:
  using Entry = std::pair<Key, Value>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  BasicTable() = default;
  // Later entries replace earlier ones with the same key.
  BasicTable(std::initializer_list<Entry> entries);

  // Inserts or replaces. A null value is stored as null: property updates use it to mean "remove".
  void Set(Key key, Value value);
  bool Erase(const Key& key);
  const Value* Find(const Key& key) const;
  Value* Find(const Key& key);
  bool Contains(const Key& key) const { return Find(key) != nullptr; }
  // The stored value, or a null value when the key is absent.
  const Value& Get(const Key& key) const;

  // A table of text keys is searched by any text (a key constant, a view) without making a string
  // of it first.
  template <typename Text>
  static constexpr bool kOtherText =
      std::is_same_v<Key, std::string> && !std::is_same_v<std::remove_cvref_t<Text>, std::string> &&
      std::is_convertible_v<const Text&, std::string_view>;
  template <typename Text>
    requires kOtherText<Text>
  const Value* Find(const Text& key) const {
    return FindText(std::string_view(key));
  }
  template <typename Text>
    requires kOtherText<Text>
  Value* Find(const Text& key) {
    return const_cast<Value*>(FindText(std::string_view(key)));
  }
  template <typename Text>
    requires kOtherText<Text>
  bool Contains(const Text& key) const {
    return FindText(std::string_view(key)) != nullptr;
  }
  template <typename Text>
    requires kOtherText<Text>
  const Value& Get(const Text& key) const {
    const Value* v = FindText(std::string_view(key));
    return v ? *v : NullValue();
  }

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // Adds every entry of other, replacing equal keys.
  void Merge(const BasicTable& other);

  bool operator==(const BasicTable& other) const;

 private:
  const Value* FindText(std::string_view key) const;

  std::vector<Entry> entries_;
};

using Table = BasicTable<std::string>;
using ByteTable = BasicTable<std::uint8_t>;
using ValueList = std::vector<Value>;
using IntArray = std::vector<std::int32_t>;
using StringArray = std::vector<std::string>;
using ByteArray = std::vector<std::uint8_t>;

namespace detail {
// Owns a heap copy of a recursive member so that Value can hold tables of Values.
template <typename T>
class Box {
 public:
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;
  const T& Get() const { return *ptr_; }
  T& Get() { return *ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};
}  // namespace detail

class Value {
 public:
  // The numbers are the wire tags: never renumber.
  enum class Type : std::uint8_t {
    Null = 0,
    Bool = 1,
    Byte = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    String = 7,
    Vec3 = 8,
    Quat = 9,
    IntArray = 10,
    StringArray = 11,
    ByteArray = 12,
    Player = 13,
    Table = 14,
    ByteTable = 15,
    List = 16,
  };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : v_(v) {}
  Value(std::uint8_t v) : v_(v) {}
  Value(std::int32_t v) : v_(v) {}
  Value(std::int64_t v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(char* v) : Value(static_cast<const char*>(v)) {}
  // Any other pointer would silently become a bool.
  template <typename T>
  Value(T*) = delete;
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(glm::vec3 v) : v_(v) {}
  Value(glm::quat v) : v_(v) {}
  Value(IntArray v) : v_(std::move(v)) {}
  Value(StringArray v) : v_(std::move(v)) {}
  Value(ByteArray v) : v_(std::move(v)) {}
  Value(PlayerRef v) : v_(v) {}
  Value(Table v);
  Value(ByteTable v);
  Value(ValueList v);

  static Value Byte(std::uint8_t v) { return Value(v); }
  static Value Long(std::int64_t v) { return Value(v); }
  static Value Player(std::int32_t actorNumber) { return Value(PlayerRef{actorNumber}); }

  Value(const Value&);
  Value(Value&& other) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Type GetType() const { return static_cast<Type>(v_.index()); }

  bool IsNull() const { return GetType() == Type::Null; }
  bool IsBool() const { return GetType() == Type::Bool; }
  bool IsByte() const { return GetType() == Type::Byte; }
  bool IsInt() const { return GetType() == Type::Int; }
  bool IsLong() const { return GetType() == Type::Long; }
  bool IsFloat() const { return GetType() == Type::Float; }
  bool IsDouble() const { return GetType() == Type::Double; }
  bool IsString() const { return GetType() == Type::String; }
  bool IsVec3() const { return GetType() == Type::Vec3; }
  bool IsQuat() const { return GetType() == Type::Quat; }
  bool IsIntArray() const { return GetType() == Type::IntArray; }
  bool IsStringArray() const { return GetType() == Type::StringArray; }
  bool IsByteArray() const { return GetType() == Type::ByteArray; }
  bool IsPlayer() const { return GetType() == Type::Player; }
  bool IsTable() const { return GetType() == Type::Table; }
  bool IsByteTable() const { return GetType() == Type::ByteTable; }
  bool IsList() const { return GetType() == Type::List; }
  // Byte, int, long, float or double.
  bool IsNumber() const;

  // Strict accessors: the stored type must match exactly, otherwise ValueTypeError.
  bool AsBool() const;
  std::uint8_t AsByte() const;
  std::int32_t AsInt() const;
  std::int64_t AsLong() const;
  float AsFloat() const;
  double AsDouble() const;
  const std::string& AsString() const;
  glm::vec3 AsVec3() const;
  glm::quat AsQuat() const;
  const IntArray& AsIntArray() const;
  const StringArray& AsStringArray() const;
  const ByteArray& AsByteArray() const;
  PlayerRef AsPlayer() const;
  const Table& AsTable() const;
  Table& AsTable();
  const ByteTable& AsByteTable() const;
  ByteTable& AsByteTable();
  const ValueList& AsList() const;
  ValueList& AsList();
  // Any number widened to double; ValueTypeError for non-numbers.
  double ToDouble() const;

  // Non-throwing reads: true and out set when the type matches exactly.
  bool TryGetBool(bool& out) const { return TryGet(out); }
  bool TryGetByte(std::uint8_t& out) const { return TryGet(out); }
  bool TryGetInt(std::int32_t& out) const { return TryGet(out); }
  bool TryGetLong(std::int64_t& out) const { return TryGet(out); }
  bool TryGetFloat(float& out) const { return TryGet(out); }
  bool TryGetDouble(double& out) const { return TryGet(out); }
  bool TryGetString(std::string& out) const { return TryGet(out); }
  bool TryGetVec3(glm::vec3& out) const { return TryGet(out); }
  bool TryGetQuat(glm::quat& out) const { return TryGet(out); }
  bool TryGetPlayer(PlayerRef& out) const { return TryGet(out); }

  template <typename T>
  bool TryGet(T& out) const {
    if (const T* p = std::get_if<T>(&v_)) {
      out = *p;
      return true;
    }
    return false;
  }

  // Wire identity: same type and same contents; floats compare by bit pattern, so a NaN equals
  // itself and 0.0 differs from -0.0, as two encodings would.
  bool operator==(const Value& other) const;

  // A readable one-line rendering for logs and test failures, e.g. {"Kills": 3, "Team": "Team1"}.
  std::string ToString() const;

 private:
  using Storage = std::variant<std::monostate, bool, std::uint8_t, std::int32_t, std::int64_t, float, double,
                               std::string, glm::vec3, glm::quat, IntArray, StringArray, ByteArray, PlayerRef,
                               detail::Box<Table>, detail::Box<ByteTable>, detail::Box<ValueList>>;
  [[noreturn]] void ThrowType(Type wanted) const;
  Storage v_;
};

const char* TypeName(Value::Type type);

// --- Value members kept inline: every message is made of values, read and moved by the thousand ---

inline Value::Value(Table v) : v_(detail::Box<Table>(std::move(v))) {}
inline Value::Value(ByteTable v) : v_(detail::Box<ByteTable>(std::move(v))) {}
inline Value::Value(ValueList v) : v_(detail::Box<ValueList>(std::move(v))) {}

inline Value::Value(const Value&) = default;
inline Value::Value(Value&& other) noexcept : v_(std::move(other.v_)) { other.v_ = std::monostate{}; }
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    v_ = std::move(other.v_);
    other.v_ = std::monostate{};
  }
  return *this;
}
inline Value::~Value() = default;

#define ZT_NET_ACCESSOR(Ret, Name, T, Tag)             \
  inline Ret Value::Name() const {                     \
    if (const T* p = std::get_if<T>(&v_)) return *p;   \
    ThrowType(Type::Tag);                              \
  }
ZT_NET_ACCESSOR(bool, AsBool, bool, Bool)
ZT_NET_ACCESSOR(std::uint8_t, AsByte, std::uint8_t, Byte)
ZT_NET_ACCESSOR(std::int32_t, AsInt, std::int32_t, Int)
ZT_NET_ACCESSOR(std::int64_t, AsLong, std::int64_t, Long)
ZT_NET_ACCESSOR(float, AsFloat, float, Float)
ZT_NET_ACCESSOR(double, AsDouble, double, Double)
ZT_NET_ACCESSOR(const std::string&, AsString, std::string, String)
ZT_NET_ACCESSOR(glm::vec3, AsVec3, glm::vec3, Vec3)
ZT_NET_ACCESSOR(glm::quat, AsQuat, glm::quat, Quat)
ZT_NET_ACCESSOR(const IntArray&, AsIntArray, IntArray, IntArray)
ZT_NET_ACCESSOR(const StringArray&, AsStringArray, StringArray, StringArray)
ZT_NET_ACCESSOR(const ByteArray&, AsByteArray, ByteArray, ByteArray)
ZT_NET_ACCESSOR(PlayerRef, AsPlayer, PlayerRef, Player)
#undef ZT_NET_ACCESSOR

#define ZT_NET_BOX_ACCESSOR(T, Name, Tag)                                               \
  inline const T& Value::Name() const {                                                 \
    if (const auto* p = std::get_if<detail::Box<T>>(&v_)) return p->Get();              \
    ThrowType(Type::Tag);                                                               \
  }                                                                                     \
  inline T& Value::Name() {                                                             \
    if (auto* p = std::get_if<detail::Box<T>>(&v_)) return p->Get();                    \
    ThrowType(Type::Tag);                                                               \
  }
ZT_NET_BOX_ACCESSOR(Table, AsTable, Table)
ZT_NET_BOX_ACCESSOR(ByteTable, AsByteTable, ByteTable)
ZT_NET_BOX_ACCESSOR(ValueList, AsList, List)
#undef ZT_NET_BOX_ACCESSOR

// --- BasicTable members (need a complete Value) ---

template <typename Key>
BasicTable<Key>::BasicTable(std::initializer_list<Entry> entries) {
  for (const auto& e : entries) Set(e.first, e.second);
}

template <typename Key>
void BasicTable<Key>::Set(Key key, Value value) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, const Key& k) { return e.first < k; });
  if (it != entries_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    entries_.emplace(it, std::move(key), std::move(value));
  }
}

template <typename Key>
bool BasicTable<Key>::Erase(const Key& key) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, const Key& k) { return e.first < k; });
  if (it == entries_.end() || !(it->first == key)) return false;
  entries_.erase(it);
  return true;
}

template <typename Key>
const Value* BasicTable<Key>::Find(const Key& key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, const Key& k) { return e.first < k; });
  return (it != entries_.end() && it->first == key) ? &it->second : nullptr;
}

template <typename Key>
Value* BasicTable<Key>::Find(const Key& key) {
  return const_cast<Value*>(static_cast<const BasicTable&>(*this).Find(key));
}

template <typename Key>
const Value& BasicTable<Key>::Get(const Key& key) const {
  const Value* v = Find(key);
  return v ? *v : NullValue();
}

template <typename Key>
const Value* BasicTable<Key>::FindText(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, std::string_view k) { return std::string_view(e.first) < k; });
  return (it != entries_.end() && std::string_view(it->first) == key) ? &it->second : nullptr;
}

template <typename Key>
void BasicTable<Key>::Merge(const BasicTable& other) {
  for (const auto& e : other.entries_) Set(e.first, e.second);
}

template <typename Key>
bool BasicTable<Key>::operator==(const BasicTable& other) const {
  return entries_ == other.entries_;
}

}  // namespace platform::net
