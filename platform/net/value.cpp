#include "platform/net/value.h"

#include <bit>
#include <cstdio>

namespace platform::net {
namespace {

// Handles 4-byte and 8-byte types; the unused branch must be discarded at compile time, because
// bit_cast rejects types of different sizes.
template <typename T>
bool SameBits(T a, T b) {
  if constexpr (sizeof(T) == 4) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  } else {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
}

bool SameFloats(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (!SameBits(a[i], b[i])) return false;
  }
  return true;
}

void AppendQuoted(std::string& out, const std::string& s) {
  out += '"';
  // Read as unsigned, so bytes from 0x80 up, as in UTF-8 text, are not taken for negative control
  // codes and pass through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // An escape such as \x1b takes four characters and the terminator, which fits.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Nine significant digits tell any two floats apart, so 0.1f shows as 0.100000001. Doubles can
// need 17, so two close but unequal doubles may print alike.
std::string FormatFloat(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Declared ahead because RenderTable and Render call each other.
void Render(const Value& v, std::string& out);

template <typename Key>
void RenderTable(const BasicTable<Key>& t, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : t) {
    if (!first) out += ", ";
    first = false;
    if constexpr (std::is_same_v<Key, std::string>) {
      AppendQuoted(out, key);
    } else {
      // A byte key carries the same suffix as a byte value: key 5 prints as 5b.
      out += std::to_string(static_cast<int>(key));
      out += 'b';
    }
    out += ": ";
    Render(value, out);
  }
  out += '}';
}

// Suffixes separate the number types: 7 prints as 7b for a byte, 7L for a long and 7f for a float.
// Int and double have none, so int 2 and double 2.0 both print as 2.
void Render(const Value& v, std::string& out) {
  using T = Value::Type;
  switch (v.GetType()) {
    case T::Null: out += "null"; break;
    case T::Bool: out += v.AsBool() ? "true" : "false"; break;
    case T::Byte: out += std::to_string(static_cast<int>(v.AsByte())) + "b"; break;
    case T::Int: out += std::to_string(v.AsInt()); break;
    case T::Long: out += std::to_string(v.AsLong()) + "L"; break;
    case T::Float: out += FormatFloat(v.AsFloat()) + "f"; break;
    case T::Double: out += FormatFloat(v.AsDouble()); break;
    case T::String: AppendQuoted(out, v.AsString()); break;
    case T::Vec3: {
      const glm::vec3 p = v.AsVec3();
      out += "vec3(" + FormatFloat(p.x) + ", " + FormatFloat(p.y) + ", " + FormatFloat(p.z) + ")";
      break;
    }
    case T::Quat: {
      const glm::quat q = v.AsQuat();
      out += "quat(w=" + FormatFloat(q.w) + ", " + FormatFloat(q.x) + ", " + FormatFloat(q.y) + ", " +
             FormatFloat(q.z) + ")";
      break;
    }
    case T::IntArray: {
      out += "int[";
      const auto& a = v.AsIntArray();
      // The separator goes before each element but the first: 1 and 2 give int[1, 2], and an empty
      // array gives int[].
      for (std::size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + std::to_string(a[i]);
      out += ']';
      break;
    }
    case T::StringArray: {
      out += "string[";
      const auto& a = v.AsStringArray();
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out += ", ";
        AppendQuoted(out, a[i]);
      }
      out += ']';
      break;
    }
    case T::ByteArray: {
      out += "bytes[";
      const auto& a = v.AsByteArray();
      for (std::size_t i = 0; i < a.size(); ++i) {
        // Two hex digits and the terminator need three characters.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", a[i]);
        if (i) out += ' ';
        out += buf;
      }
      out += ']';
      break;
    }
    case T::Player: out += "player#" + std::to_string(v.AsPlayer().actorNumber); break;
    case T::Table: RenderTable(v.AsTable(), out); break;
    case T::ByteTable: RenderTable(v.AsByteTable(), out); break;
    case T::List: {
      out += '[';
      const auto& l = v.AsList();
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (i) out += ", ";
        Render(l[i], out);
      }
      out += ']';
      break;
    }
  }
}

}  // namespace

const char* TypeName(Value::Type type) {
  using T = Value::Type;
  switch (type) {
    case T::Null: return "null";
    case T::Bool: return "bool";
    case T::Byte: return "byte";
    case T::Int: return "int";
    case T::Long: return "long";
    case T::Float: return "float";
    case T::Double: return "double";
    case T::String: return "string";
    case T::Vec3: return "vec3";
    case T::Quat: return "quat";
    case T::IntArray: return "int array";
    case T::StringArray: return "string array";
    case T::ByteArray: return "byte array";
    case T::Player: return "player";
    case T::Table: return "table";
    case T::ByteTable: return "byte table";
    case T::List: return "list";
  }
  return "unknown";
}

// Built on first use and kept until the program ends, so table lookups can return a reference to
// it even during static initialisation.
const Value& NullValue() {
  static const Value null;
  return null;
}

// Names both types and shows the value: asking int 3 for a string gives "value is int 3, not
// string".
void Value::ThrowType(Type wanted) const {
  throw ValueTypeError(std::string("value is ") + TypeName(GetType()) + " " + ToString() + ", not " +
                       TypeName(wanted));
}

bool Value::IsNumber() const {
  switch (GetType()) {
    case Type::Byte:
    case Type::Int:
    case Type::Long:
    case Type::Float:
    case Type::Double: return true;
    default: return false;
  }
}

double Value::ToDouble() const {
  switch (GetType()) {
    case Type::Byte: return AsByte();
    case Type::Int: return AsInt();
    // A double holds integers exactly only up to 2^53, so 9007199254740993 becomes
    // 9007199254740992.
    case Type::Long: return static_cast<double>(AsLong());
    case Type::Float: return AsFloat();
    case Type::Double: return AsDouble();
    // ThrowType never returns, so this path needs no result.
    default: ThrowType(Type::Double);
  }
}

bool Value::operator==(const Value& other) const {
  // No conversion takes place: int 3 and long 3 are unequal. This test also lets the cases below
  // read other with the same accessor.
  if (GetType() != other.GetType()) return false;
  switch (GetType()) {
    case Type::Null: return true;
    case Type::Bool: return AsBool() == other.AsBool();
    case Type::Byte: return AsByte() == other.AsByte();
    case Type::Int: return AsInt() == other.AsInt();
    case Type::Long: return AsLong() == other.AsLong();
    case Type::Float: return SameBits(AsFloat(), other.AsFloat());
    case Type::Double: return SameBits(AsDouble(), other.AsDouble());
    case Type::String: return AsString() == other.AsString();
    case Type::Vec3: {
      const glm::vec3 a = AsVec3(), b = other.AsVec3();
      return SameFloats(&a.x, &b.x, 3);
    }
    case Type::Quat: {
      const glm::quat a = AsQuat(), b = other.AsQuat();
      // Copied out by name, because the order of a glm quaternion's components in memory depends
      // on how glm is configured.
      const float fa[4] = {a.w, a.x, a.y, a.z}, fb[4] = {b.w, b.x, b.y, b.z};
      return SameFloats(fa, fb, 4);
    }
    case Type::IntArray: return AsIntArray() == other.AsIntArray();
    case Type::StringArray: return AsStringArray() == other.AsStringArray();
    case Type::ByteArray: return AsByteArray() == other.AsByteArray();
    case Type::Player: return AsPlayer() == other.AsPlayer();
    // Keys are kept sorted, so the order of insertion does not matter. A key stored with null
    // still counts as an entry: such a table differs from an empty one.
    case Type::Table: return AsTable() == other.AsTable();
    case Type::ByteTable: return AsByteTable() == other.AsByteTable();
    // Lists compare by position, so the same values in another order are unequal.
    case Type::List: return AsList() == other.AsList();
  }
  return false;
}

std::string Value::ToString() const {
  std::string out;
  Render(*this, out);
  return out;
}

}  // namespace platform::net
