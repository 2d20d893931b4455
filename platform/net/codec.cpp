/*
 * Converts a Value to and from its wire form: a tag byte for the type, then the payload, with
 * containers holding further tagged values. Writer appends to a buffer the caller owns, while
 * Reader moves one cursor over the input, and the two must agree on every layout. Both enforce the
 * same CodecLimits on size and nesting. Reader also insists on a single spelling, refusing
 * overlong counts, unordered keys and bool bytes other than 0 and 1. ListEncoder produces the
 * bytes of a list without needing a Value for the whole.
 */
#include "platform/net/codec.h"

#include <bit>
#include <cstring>

namespace platform::net {
namespace {

using Type = Value::Type;

// Holds only references and a start offset, so it is cheap to make afresh for each call; all the
// progress lives in the output buffer.
class Writer {
 public:
  // The size limit is measured from here, so bytes the buffer already held do not count against
  // this value.
  Writer(Bytes& out, const CodecLimits& limits) : out_(out), limits_(limits), start_(out.size()) {}
  // Continues a value whose encoding began at `start`.
  Writer(Bytes& out, const CodecLimits& limits, std::size_t start) : out_(out), limits_(limits), start_(start) {}

  // Depth starts at 1 for the outermost value, and only containers are checked. With maxDepth 2, a
  // list within a list passes and may hold scalars, but a third list fails.
  void CheckDepth(int depth) const {
    if (depth > limits_.maxDepth) throw EncodeError("value nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
  }
  void ListHead(std::size_t count) {
    Byte(static_cast<std::uint8_t>(Type::List));
    Count(count);
  }
  // Also called by ListEncoder, so that a bare ValueList can be written without first being
  // wrapped in a Value.
  void WriteList(const ValueList& l, int depth) {
    CheckDepth(depth);
    ListHead(l.size());
    // Each element checks the size as it ends, so an oversized list stops at the element that
    // crosses the limit.
    for (const auto& item : l) WriteValue(item, depth + 1);
    CheckSize();
  }

  void WriteValue(const Value& v, int depth) {
    const Type type = v.GetType();
    // WriteList writes the tag itself, so a list must leave before the tag is written below.
    if (type == Type::List) return WriteList(v.AsList(), depth);
    if (type == Type::Table || type == Type::ByteTable) CheckDepth(depth);
    Byte(static_cast<std::uint8_t>(type));
    switch (v.GetType()) {
      case Type::Null: break;
      case Type::Bool: Byte(v.AsBool() ? 1 : 0); break;
      case Type::Byte: Byte(v.AsByte()); break;
      // The cast keeps the two's complement bits, so -1 goes out as four FF bytes and the reader's
      // cast back restores it.
      case Type::Int: Fixed(static_cast<std::uint32_t>(v.AsInt())); break;
      case Type::Long: Fixed(static_cast<std::uint64_t>(v.AsLong())); break;
      case Type::Float: Fixed(std::bit_cast<std::uint32_t>(v.AsFloat())); break;
      case Type::Double: Fixed(std::bit_cast<std::uint64_t>(v.AsDouble())); break;
      case Type::String: String(v.AsString()); break;
      case Type::Vec3: {
        const glm::vec3 p = v.AsVec3();
        Floats({p.x, p.y, p.z});
        break;
      }
      case Type::Quat: {
        const glm::quat q = v.AsQuat();
        // The order is w, x, y, z, the same order in which Reader reads them back.
        Floats({q.w, q.x, q.y, q.z});
        break;
      }
      case Type::IntArray: {
        const auto& a = v.AsIntArray();
        Count(a.size());
        for (std::int32_t i : a) Fixed(static_cast<std::uint32_t>(i));
        break;
      }
      case Type::StringArray: {
        const auto& a = v.AsStringArray();
        Count(a.size());
        for (const auto& s : a) String(s);
        break;
      }
      case Type::ByteArray: {
        const auto& a = v.AsByteArray();
        Count(a.size());
        Raw(a.data(), a.size());
        break;
      }
      // Only the actor number is sent; the receiver gets a player reference, not the player's
      // data.
      case Type::Player: Fixed(static_cast<std::uint32_t>(v.AsPlayer().actorNumber)); break;
      case Type::Table: {
        const auto& t = v.AsTable();
        Count(t.Size());
        // Entries go out in the table's iteration order. It has to be ascending by key, because
        // Reader refuses a key that is not after the one before it.
        for (const auto& [key, item] : t) {
          String(key);
          WriteValue(item, depth + 1);
        }
        break;
      }
      case Type::ByteTable: {
        const auto& t = v.AsByteTable();
        Count(t.Size());
        for (const auto& [key, item] : t) {
          Byte(key);
          WriteValue(item, depth + 1);
        }
        break;
      }
      case Type::List: break;  // written above
    }
    CheckSize();
  }

  void CheckSize() const {
    // Exactly maxBytes is still allowed, matching the check in ReadTop.
    if (out_.size() - start_ > limits_.maxBytes) {
      throw EncodeError("encoded value exceeds " + std::to_string(limits_.maxBytes) + " bytes");
    }
  }
  void Byte(std::uint8_t b) { out_.push_back(b); }
  // Multi-byte fields go in with one append each.
  template <typename U>
  void Fixed(U u) {
    std::uint8_t bytes[sizeof(U)];
    // The lowest byte goes first whatever the host's byte order: 0x01020304 is written as 04 03 02
    // 01.
    for (std::size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    Raw(bytes, sizeof(U));
  }
  // Gives the same bytes as calling Fixed on each float in turn, but with a single append for the
  // whole vector.
  template <std::size_t N>
  void Floats(const float (&fs)[N]) {
    std::uint8_t bytes[4 * N];
    for (std::size_t k = 0; k < N; ++k) {
      const auto u = std::bit_cast<std::uint32_t>(fs[k]);
      for (std::size_t i = 0; i < 4; ++i) bytes[4 * k + i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
    Raw(bytes, sizeof bytes);
  }
  // Seven bits per byte, lowest group first, with the top bit set while more follow: 300 becomes
  // AC 02. Zero still takes one byte, hence the do-while, and 32 bits never need more than five.
  void Count(std::size_t n) {
    if (n > 0xFFFFFFFFu) throw EncodeError("container of " + std::to_string(n) + " elements is too large");
    auto u = static_cast<std::uint32_t>(n);
    std::uint8_t bytes[5];
    std::size_t used = 0;
    do {
      std::uint8_t b = u & 0x7F;
      u >>= 7;
      if (u) b |= 0x80;
      bytes[used++] = b;
    } while (u);
    Raw(bytes, used);
  }
  void String(const std::string& s) {
    Count(s.size());
    Raw(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    // Checked here as well as at the end of a value, so a long string array or table stops at the
    // string that goes over.
    CheckSize();
  }
  void Raw(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }

 private:

  Bytes& out_;
  const CodecLimits& limits_;
  // An offset rather than a pointer, because appending may move the buffer's storage.
  std::size_t start_;
};

// Reads from a span it does not own, which must outlive it. The decoded values hold copies, so
// they do not depend on the input afterwards.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> in, const CodecLimits& limits) : in_(in), limits_(limits) {}

  Value ReadTop() {
    if (in_.size() > limits_.maxBytes) {
      Fail(0, "input of " + std::to_string(in_.size()) + " bytes exceeds the limit of " +
                  std::to_string(limits_.maxBytes));
    }
    Value v = ReadValue(1);
    // The input must be one value and nothing else; leftover bytes are an error rather than
    // ignored.
    if (pos_ != in_.size()) {
      Fail(pos_, std::to_string(in_.size() - pos_) + " unexpected bytes after the value");
    }
    return v;
  }

 private:
  [[noreturn]] void Fail(std::size_t at, const std::string& fault) const { throw DecodeError(at, fault); }
  // The faults are told apart from the reading, which then stays small enough to inline.
  [[noreturn, gnu::noinline, gnu::cold]] void FailTruncated(std::size_t n, const char* what) const {
    Fail(pos_, std::string("truncated ") + what + ": needs " + std::to_string(n) + " bytes, " + std::to_string(Left()) + " left");
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailTag(std::size_t at, std::uint8_t tag) const {
    Fail(at, "unknown value tag " + std::to_string(tag));
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailDepth(std::size_t at) const {
    Fail(at, "nesting deeper than " + std::to_string(limits_.maxDepth) + " levels");
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailBool(std::uint8_t b) const {
    Fail(pos_ - 1, "bool byte " + std::to_string(b) + " is neither 0 nor 1");
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailLength(std::size_t at, const char* what, const char* fault) const {
    Fail(at, std::string(what) + fault);
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailRoom(std::size_t at, const char* what, std::uint32_t value, std::size_t minElementBytes) const {
    Fail(at, std::string(what) + " length " + std::to_string(value) + " needs at least " +
                 std::to_string(static_cast<std::uint64_t>(value) * minElementBytes) + " bytes, " + std::to_string(Left()) + " left");
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailKeyOrder(std::size_t at, const std::string& key, const std::string& last) const {
    Fail(at, "table key \"" + key + "\" is not after \"" + last + "\" (duplicate or unordered)");
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailByteKeyOrder(std::size_t at, std::uint8_t key, int last) const {
    Fail(at, "byte table key " + std::to_string(key) + " is not after " + std::to_string(last) + " (duplicate or unordered)");
  }

  // Cannot wrap below zero, because pos_ only advances over bytes already known to be there.
  std::size_t Left() const { return in_.size() - pos_; }

  void Need(std::size_t n, const char* what) const {
    // Comparing n with what is left, rather than adding it to pos_, keeps a large n from
    // overflowing the sum.
    if (Left() < n) [[unlikely]]
      FailTruncated(n, what);
  }

  std::uint8_t Byte(const char* what) {
    Need(1, what);
    return in_[pos_++];
  }

  template <typename U>
  U Fixed(const char* what) {
    Need(sizeof(U), what);
    U u = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) u |= static_cast<U>(static_cast<U>(in_[pos_ + i]) << (8 * i));
    pos_ += sizeof(U);
    return u;
  }

  float Float(const char* what) { return std::bit_cast<float>(Fixed<std::uint32_t>(what)); }

  // A count whose elements take at least minElementBytes each must fit in what is left, which
  // bounds every allocation by the input size.
  std::size_t Count(const char* what, std::size_t minElementBytes) {
    // Kept so that a bad length is reported at its first byte, not where reading stopped.
    const std::size_t at = pos_;
    std::uint32_t value = 0;
    for (int i = 0;; ++i) {
      const std::uint8_t b = Byte(what);
      // The fifth byte may carry only the top four bits, and no continuation.
      if (i == 4 && (b & 0xF0)) FailLength(at, what, " length overflows 32 bits");
      // For AC 02 the first byte gives 44 and the second 2 << 7 = 256, together 300.
      value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) {
        // 80 00 would be a second way to write 0. Refusing it leaves each count with one encoding.
        if (b == 0 && i > 0) FailLength(at, what, " length has a redundant zero byte");
        break;
      }
    }
    // Dividing avoids an overflow that multiplying could cause. With 9 bytes left and 4 per
    // element, 2 elements can fit, so a count of 3 is refused before anything is allocated.
    if (minElementBytes > 0 && value > Left() / minElementBytes) FailRoom(at, what, value, minElementBytes);
    return value;
  }

  std::string String(const char* what) {
    // A minimum of one byte per character means the count has already been checked against the
    // input, so the copy below needs no check of its own.
    const std::size_t n = Count(what, 1);
    std::string s(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
    return s;
  }

  Value ReadValue(int depth) {
    const std::size_t at = pos_;
    const std::uint8_t tag = Byte("value tag");
    // Relies on List being the highest tag; an enumerator added after it would be refused here
    // until this bound moves.
    if (tag > static_cast<std::uint8_t>(Type::List)) FailTag(at, tag);
    const auto type = static_cast<Type>(tag);
    const bool container = type == Type::Table || type == Type::ByteTable || type == Type::List;
    // Checked before any content is read, which also bounds the recursion that hostile or broken
    // input could cause.
    if (container && depth > limits_.maxDepth) FailDepth(at);
    switch (type) {
      case Type::Null: return Value();
      case Type::Bool: {
        const std::uint8_t b = Byte("bool");
        if (b > 1) FailBool(b);
        return Value(b == 1);
      }
      case Type::Byte: return Value::Byte(Byte("byte"));
      case Type::Int: return Value(static_cast<std::int32_t>(Fixed<std::uint32_t>("int")));
      case Type::Long: return Value::Long(static_cast<std::int64_t>(Fixed<std::uint64_t>("long")));
      case Type::Float: return Value(Float("float"));
      case Type::Double: return Value(std::bit_cast<double>(Fixed<std::uint64_t>("double")));
      case Type::String: return Value(String("string"));
      case Type::Vec3: {
        // Asking for all 12 bytes first reports a short vector as a whole, at its start, instead
        // of at whichever float ran out.
        Need(12, "vec3");
        const float x = Float("vec3"), y = Float("vec3"), z = Float("vec3");
        return Value(glm::vec3(x, y, z));
      }
      case Type::Quat: {
        Need(16, "quat");
        // Read in separate declarators because these run left to right; as constructor arguments
        // the reads could happen in any order.
        const float w = Float("quat"), x = Float("quat"), y = Float("quat"), z = Float("quat");
        return Value(glm::quat(w, x, y, z));
      }
      case Type::IntArray: {
        const std::size_t n = Count("int array", 4);
        IntArray a(n);
        for (auto& i : a) i = static_cast<std::int32_t>(Fixed<std::uint32_t>("int array"));
        return Value(std::move(a));
      }
      case Type::StringArray: {
        // Even an empty string takes one byte for its length, so that is the least an element can
        // need.
        const std::size_t n = Count("string array", 1);
        StringArray a;
        a.reserve(n);
        for (std::size_t i = 0; i < n; ++i) a.push_back(String("string array element"));
        return Value(std::move(a));
      }
      case Type::ByteArray: {
        const std::size_t n = Count("byte array", 1);
        // Count has made sure that n bytes remain, so the end of this range lies within the input.
        ByteArray a(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                    in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return Value(std::move(a));
      }
      case Type::Player: return Value::Player(static_cast<std::int32_t>(Fixed<std::uint32_t>("player")));
      case Type::Table: {
        // Each entry is at least a one-byte key length and a one-byte tag.
        const std::size_t n = Count("table", 2);
        Table t;
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t keyAt = pos_;
          std::string key = String("table key");
          // Keys come in ascending order, so the one to follow is the table's last.
          if (!t.Empty() && !((t.end() - 1)->first < key)) FailKeyOrder(keyAt, key, (t.end() - 1)->first);
          Value item = ReadValue(depth + 1);
          // The order check above rules out duplicates, so this adds an entry and never replaces
          // one.
          t.Set(std::move(key), std::move(item));
        }
        return Value(std::move(t));
      }
      case Type::ByteTable: {
        const std::size_t n = Count("byte table", 2);
        ByteTable t;
        // One below the smallest key, so that key 0 is accepted as the first.
        int last = -1;
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t keyAt = pos_;
          const std::uint8_t key = Byte("byte table key");
          if (key <= last) FailByteKeyOrder(keyAt, key, last);
          last = key;
          t.Set(key, ReadValue(depth + 1));
        }
        return Value(std::move(t));
      }
      case Type::List: {
        // The smallest element is a null, which is only its tag byte.
        const std::size_t n = Count("list", 1);
        ValueList l;
        l.reserve(n);
        for (std::size_t i = 0; i < n; ++i) l.push_back(ReadValue(depth + 1));
        return Value(std::move(l));
      }
    }
    // Reached only when a tag within the bound has no case above.
    FailTag(at, tag);
  }

  std::span<const std::uint8_t> in_;
  const CodecLimits& limits_;
  std::size_t pos_ = 0;
};

}  // namespace

// The message carries the offset and the fault together, and both are also kept apart for callers
// that want them separately.
DecodeError::DecodeError(std::size_t offset, const std::string& fault)
    : std::runtime_error("bad wire value at offset " + std::to_string(offset) + ": " + fault),
      offset_(offset),
      fault_(fault) {}

// Either the whole value is appended or the buffer returns to its former length, so a caller can
// go on using what it had built before.
void EncodeAppend(const Value& value, Bytes& out, const CodecLimits& limits) {
  const std::size_t before = out.size();
  try {
    Writer(out, limits).WriteValue(value, 1);
  } catch (...) {
    out.resize(before);
    throw;
  }
}

// The count comes before the elements and its width varies with its value, so it has to be known
// now and cannot be filled in later. start_ is taken before the head is written, so the head
// counts towards the size limit.
ListEncoder::ListEncoder(Bytes& out, std::size_t count, const CodecLimits& limits)
    : out_(out), limits_(limits), start_(out.size()), left_(count) {
  Writer writer(out_, limits_, start_);
  writer.CheckDepth(1);
  writer.ListHead(count);
}

ListEncoder& ListEncoder::Add(const Value& element) {
  if (left_ == 0) throw std::logic_error("ListEncoder: more elements than announced");
  --left_;
  // Depth 2, because the list being built is itself level 1; the limits then work as if the list
  // had been encoded whole.
  Writer(out_, limits_, start_).WriteValue(element, 2);
  return *this;
}

ListEncoder& ListEncoder::Add(const ValueList& element) {
  if (left_ == 0) throw std::logic_error("ListEncoder: more elements than announced");
  --left_;
  Writer(out_, limits_, start_).WriteList(element, 2);
  return *this;
}

// Copies the bytes in unread. They must be exactly one complete encoded value, and its nesting
// must leave room for the enclosing list, since only the size is checked here.
ListEncoder& ListEncoder::AddEncoded(std::span<const std::uint8_t> element) {
  if (left_ == 0) throw std::logic_error("ListEncoder: more elements than announced");
  --left_;
  Writer writer(out_, limits_, start_);
  writer.Raw(element.data(), element.size());
  writer.CheckSize();
  return *this;
}

void ListEncoder::Finish() {
  // Without this check a short list would go out with a head promising more elements than follow.
  if (left_ != 0) throw std::logic_error("ListEncoder: " + std::to_string(left_) + " announced elements are missing");
  // The constructor does not check the size, so for an empty list this is the only check.
  Writer(out_, limits_, start_).CheckSize();
}

Bytes Encode(const Value& value, const CodecLimits& limits) {
  // Built in a buffer that keeps its room from message to message, then copied out at its size:
  // one allocation per message instead of one per doubling.
  thread_local Bytes scratch;
  scratch.clear();
  EncodeAppend(value, scratch, limits);
  return Bytes(scratch.begin(), scratch.end());
}

Value Decode(std::span<const std::uint8_t> bytes, const CodecLimits& limits) {
  return Reader(bytes, limits).ReadTop();
}

// Only DecodeError becomes a false result; other exceptions pass through. On failure `out` keeps
// its old value, because the assignment happens after Decode has returned, and `error` may be
// null.
bool TryDecode(std::span<const std::uint8_t> bytes, Value& out, std::string* error, const CodecLimits& limits) {
  try {
    out = Decode(bytes, limits);
    return true;
  } catch (const DecodeError& e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace platform::net
