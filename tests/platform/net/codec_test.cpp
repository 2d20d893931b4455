/*
 * Checks the value type and its byte encoding from both sides: what is encoded must decode to the
 * same value and encode to the same bytes again, and damaged or oversized input must be refused.
 * Value tests cover equality, typed access, tables and printing. Codec tests cover exact fault
 * offsets, truncation, and the depth and size limits in CodecLimits. The last test holds the
 * incremental ListEncoder and MessageEncoder to the output and errors of encoding a whole list at
 * once.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/net/codec.h"
#include "platform/net/protocol.h"
#include "platform/net/value.h"

namespace platform::net {
namespace {

// Wraps the int 1 in depth lists. The int is a level of its own, so Nested(7) is 8 levels deep and
// Nested(0) is the bare int.
Value Nested(int depth) {
  Value v = 1;
  for (int i = 0; i < depth; ++i) v = Value(ValueList{v});
  return v;
}

TEST(WireValue, EveryTypeRoundTrips) {
  Table inner{{"x", 1}, {"y", Value::Long(-5)}};
  ByteTable byKey;
  byKey.Set(3, "three");
  byKey.Set(1, Value(glm::vec3(1, 2, 3)));
  // Picks the edges of each type: extreme integers, negative zero, NaN, empty containers, and text
  // with a zero byte inside. That last one passes its length of 8 explicitly, because a plain
  // literal would end at the zero. The string of 300 characters exceeds 127, the largest length
  // that one varint byte can hold.
  const std::vector<Value> cases = {
      Value(),
      Value(true),
      Value(false),
      Value::Byte(255),
      Value(std::numeric_limits<std::int32_t>::min()),
      Value(std::numeric_limits<std::int32_t>::max()),
      Value::Long(std::numeric_limits<std::int64_t>::min()),
      Value(1.5f),
      Value(-0.0f),
      Value(std::numeric_limits<float>::quiet_NaN()),
      Value(3.141592653589793),
      Value(""),
      Value(std::string("with\0nul", 8)),
      Value("ünïcødé"),
      Value(glm::vec3(1.5f, -2.0f, 1e30f)),
      Value(glm::quat(0.5f, 0.5f, -0.5f, 0.5f)),
      Value(IntArray{}),
      Value(IntArray{1, -2, 1 << 30}),
      Value(StringArray{"a", "", "ccc"}),
      Value(ByteArray{0, 1, 255}),
      Value::Player(7),
      Value(Table{}),
      Value(Table{{"Kills", 3}, {"Team", "Team1"}, {"nested", inner}}),
      Value(byKey),
      Value(ValueList{1, "two", Value(), ValueList{}}),
      Value(std::string(300, 'x')),  // a length that needs two varint bytes
      Nested(31),
  };
  for (const Value& v : cases) {
    const Bytes bytes = Encode(v);
    const Value back = Decode(bytes);
    // This holds for NaN too, because Value equality follows the encoded form and not
    // floating-point comparison.
    EXPECT_EQ(back, v) << v.ToString();
    EXPECT_EQ(back.GetType(), v.GetType());
    // Guards against a value having two encodings, which comparing values alone would not show.
    EXPECT_EQ(Encode(back), bytes) << "encoding is canonical for " << v.ToString();
  }
}

TEST(WireValue, EqualityIsWireIdentity) {
  EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
  // The two zeros compare equal as floats but differ in the sign bit, so they are different on the
  // wire.
  EXPECT_FALSE(Value(0.0f) == Value(-0.0f));
  EXPECT_FALSE(Value(1) == Value::Long(1));
  EXPECT_FALSE(Value(1) == Value::Byte(1));
  EXPECT_FALSE(Value(1) == Value::Player(1));
  // Insertion order does not count, since tables keep their keys sorted.
  EXPECT_EQ(Value(Table{{"b", 2}, {"a", 1}}), Value(Table{{"a", 1}, {"b", 2}}));
}

TEST(WireValue, TypedAccessorsAreStrict) {
  const Value v = 5;
  EXPECT_TRUE(v.IsInt());
  EXPECT_EQ(v.AsInt(), 5);
  EXPECT_THROW(v.AsFloat(), ValueTypeError);
  EXPECT_THROW(v.AsString(), ValueTypeError);
  float f = 0;
  EXPECT_FALSE(v.TryGetFloat(f));
  int i = 0;
  EXPECT_TRUE(v.TryGetInt(i));
  EXPECT_EQ(i, 5);
  EXPECT_DOUBLE_EQ(Value::Byte(7).ToDouble(), 7.0);
  EXPECT_THROW(Value("7").ToDouble(), ValueTypeError);
  try {
    Value("Team1").AsInt();
    FAIL() << "no exception";
  } catch (const ValueTypeError& e) {
    // The message gives both the value found and the type asked for.
    EXPECT_NE(std::string(e.what()).find("string \"Team1\", not int"), std::string::npos) << e.what();
  }
}

TEST(WireValue, TablesKeepKeysSortedAndUnique) {
  Table t;
  t.Set("b", 1);
  t.Set("a", 2);
  // Setting an existing key replaces its value, so the size stays 2.
  t.Set("b", 3);
  ASSERT_EQ(t.Size(), 2u);
  EXPECT_EQ(t.begin()->first, "a");
  EXPECT_EQ(t.Get("b"), Value(3));
  // A missing key reads as null instead of throwing.
  EXPECT_TRUE(t.Get("missing").IsNull());
  EXPECT_TRUE(t.Erase("a"));
  EXPECT_FALSE(t.Erase("a"));
}

TEST(WireValue, DebugPrintIsReadable) {
  const Value v(Table{{"Kills", 3},
                      {"Team", "Team1"},
                      {"at", Value(glm::vec3(1, 2, 3))},
                      {"who", Value::Player(2)},
                      {"b", Value::Byte(4)},
                      {"ids", Value(IntArray{1, 2})}});
  // Keys print in byte order, not in the order given above, so capitals come first: "Team"
  // precedes "at".
  EXPECT_EQ(v.ToString(),
            "{\"Kills\": 3, \"Team\": \"Team1\", \"at\": vec3(1, 2, 3), \"b\": 4b, \"ids\": int[1, 2], "
            "\"who\": player#2}");
}

struct Malformed {
  const char* name;
  Bytes bytes;
  // Position in the input that the error must report, counted from 0 with the value tag at 0.
  std::size_t offset;
  const char* fault;  // a part of the message
};

TEST(WireCodec, RefusesMalformedBytes) {
  // Offsets point at the start of the faulty element. In the duplicate key case the tag, the
  // count, the key length, 'a' and its value take bytes 0 to 4, so the second key starts at 5. The
  // varint ending in 0x1F carries 28 bits in its first four bytes and 5 more in the last, which
  // makes 33. The bytes 0x81 0x00 spell 1, which a single byte can do, so the longer form is
  // refused to keep encodings unique.
  const std::vector<Malformed> cases = {
      {"empty input", {}, 0, "truncated value tag"},
      {"unknown tag", {200}, 0, "unknown value tag 200"},
      {"truncated int", {3, 1, 2}, 1, "truncated int"},
      {"truncated quat", {9, 0, 0, 0, 0}, 1, "truncated quat"},
      {"bool neither 0 nor 1", {1, 2}, 1, "neither 0 nor 1"},
      {"string longer than input", {7, 10, 'a'}, 1, "string length 10"},
      {"varint running past 5 bytes", {7, 0x80, 0x80, 0x80, 0x80, 0x80, 0}, 1, "overflows 32 bits"},
      {"varint overflows 32 bits", {7, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, 1, "overflows 32 bits"},
      {"varint with redundant zero", {7, 0x81, 0x00, 'a'}, 1, "redundant zero"},
      {"int array count beyond input", {10, 3, 1, 0, 0, 0}, 1, "int array length 3"},
      {"list count beyond input", {16, 0xFF, 0xFF, 0x03}, 1, "list length"},
      {"table count beyond input", {14, 5, 1, 'a', 0}, 1, "table length 5"},
      {"duplicate table key", {14, 2, 1, 'a', 0, 1, 'a', 0}, 5, "duplicate or unordered"},
      {"unordered table keys", {14, 2, 1, 'b', 0, 1, 'a', 0}, 5, "duplicate or unordered"},
      {"duplicate byte table key", {15, 2, 4, 0, 4, 0}, 4, "duplicate or unordered"},
      {"trailing bytes", {0, 0}, 1, "1 unexpected bytes"},
      {"truncated inside a table", {14, 1, 1, 'a', 3, 1}, 5, "truncated int"},
  };
  for (const auto& c : cases) {
    try {
      Decode(c.bytes);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const DecodeError& e) {
      // The exact offset shows that the intended check fired, and not a later one that happens to
      // fail too.
      EXPECT_EQ(e.Offset(), c.offset) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("offset"), std::string::npos) << c.name;
    }
  }
}

TEST(WireCodec, EveryTruncationOfAValidMessageIsRefused) {
  const Value v(Table{{"args", ValueList{1, "x", Value(glm::quat(1, 0, 0, 0))}},
                      {"n", Value::Long(5)},
                      {"s", StringArray{"ab", "c"}}});
  const Bytes bytes = Encode(v);
  // Stops one byte short of the full length, as the whole input is valid; n = 0 covers empty
  // input.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Value out;
    std::string error;
    EXPECT_FALSE(TryDecode(std::span(bytes.data(), n), out, &error)) << "prefix of " << n << " bytes";
    EXPECT_FALSE(error.empty());
  }
}

TEST(WireCodec, NestingIsLimitedBothWays) {
  CodecLimits limits;
  limits.maxDepth = 8;
  // Eight levels just fit a limit of 8. Nested(9) below has ten and is refused.
  EXPECT_NO_THROW(Encode(Nested(7), limits));  // seven lists and the int inside them
  EXPECT_THROW(Encode(Nested(9), limits), EncodeError);
  // Encoded under the default limits, so that the decoder's own depth check is what refuses it.
  Bytes deep = Encode(Nested(9));
  try {
    Decode(deep, limits);
    FAIL() << "decoded";
  } catch (const DecodeError& e) {
    EXPECT_NE(std::string(e.what()).find("nesting deeper than 8"), std::string::npos) << e.what();
  }
  // A hostile input of nothing but list headers stops at the limit instead of the stack's end.
  Bytes hostile;
  for (int i = 0; i < 100000; ++i) {
    // Each pair is a list tag and a count of one, so every list claims the next pair as its only
    // element.
    hostile.push_back(16);
    hostile.push_back(1);
  }
  EXPECT_THROW(Decode(hostile), DecodeError);
}

TEST(WireCodec, SizeIsLimited) {
  CodecLimits limits;
  limits.maxBytes = 64;
  // Tag and length add two bytes, so 50 characters take 52 of the 64 allowed and 100 characters
  // take 102.
  EXPECT_NO_THROW(Encode(Value(std::string(50, 'a')), limits));
  EXPECT_THROW(Encode(Value(std::string(100, 'a')), limits), EncodeError);
  // Encoding without the small limit yields input for the decoder to refuse by itself.
  const Bytes big = Encode(Value(std::string(100, 'a')));
  EXPECT_THROW(Decode(big, limits), DecodeError);
}

// A list written element by element, some of them lists held elsewhere, is the whole list byte for
// byte, and it is refused for the same reason when a limit is passed.
TEST(WireCodec, AListWrittenElementByElementIsTheWholeList) {
  // Holds a list of its own and is used both as a direct element and inside a table, so the
  // encoder meets it at different depths.
  const ValueList stream{Value(glm::vec3(1, 2, 3)), 0.5f, true, Value(ValueList{1, "x"})};
  const Value table(Table{{"k", stream}});
  struct Case {
    const char* name;
    CodecLimits limits;
    bool refused;
  };
  CodecLimits shallow;
  // Two levels cover the outer list and its plain elements, but not what lies inside stream.
  shallow.maxDepth = 2;
  CodecLimits small;
  small.maxBytes = 24;
  for (const Case& c : {Case{"within the limits", {}, false}, Case{"too deep", shallow, true}, Case{"too large", small, true}}) {
    // An error string left empty means that the encoding succeeded.
    std::string wholeError, partsError;
    Bytes whole, parts;
    try {
      whole = Encode(Value(ValueList{Value::Byte(7), 42, stream, table, "end"}), c.limits);
    } catch (const EncodeError& e) {
      wholeError = e.what();
    }
    try {
      // The element count is declared up front, and must match the number of Add calls before
      // Finish.
      ListEncoder list(parts, 5, c.limits);
      list.Add(Value::Byte(7)).Add(42).Add(stream).Add(table).Add("end");
      list.Finish();
    } catch (const EncodeError& e) {
      partsError = e.what();
    }
    EXPECT_EQ(!wholeError.empty(), c.refused) << c.name;
    // The same text is required, not just a refusal on both sides.
    EXPECT_EQ(partsError, wholeError) << c.name;
    if (!c.refused) {
      EXPECT_EQ(parts, whole) << c.name;
    }
  }
  // The announced 2 counts the fields only; the kind is not part of it.
  const Bytes message = MessageEncoder(MessageKind::Stream, 2, CodecLimits{}).Add(5).Add(stream).Finish();
  EXPECT_EQ(message, Encode(MessageWriter(MessageKind::Stream).Add(5).Add(stream).Build()));
  // An element passed on as it was encoded is the element.
  EXPECT_EQ(MessageEncoder(MessageKind::Stream, 2, CodecLimits{}).Add(5).AddEncoded(Encode(Value(stream))).Finish(), message);
  // Announcing more or fewer elements than come is the writer's own fault.
  Bytes out;
  ListEncoder two(out, 2);
  two.Add(1);
  // Only one of two announced elements has come. The failed Finish leaves the encoder usable:
  // adding the second lets it complete, and a third is then one too many.
  EXPECT_THROW(two.Finish(), std::logic_error);
  two.Add(2);
  EXPECT_NO_THROW(two.Finish());
  EXPECT_THROW(two.Add(3), std::logic_error);
}

}  // namespace
}  // namespace platform::net
