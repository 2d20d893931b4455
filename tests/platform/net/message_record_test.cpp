/*
 * Checks how a plain struct that describes itself through Fields() becomes a list of values or a
 * keyed table, and how decoding turns down bad input. Paint travels as positional arguments
 * through EncodeArgs and DecodeArgs, Note as a table through EncodeTable and DecodeTable. The
 * refusal tests mostly start from a valid encoding, spoil one value and look for a piece of the
 * error text, so the wording of the messages is part of what is tested here.
 */
#include "platform/net/message_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "tests/platform/net/record_round_trip.h"

namespace platform::net {
namespace {

// The values start at 1, which leaves the byte 0 free to stand as an out-of-range colour in the
// tests below.
enum class Colour : std::uint8_t { Red = 1, Green = 2, Blue = 3 };

// Has one field of each kind the argument tests need: integer, float, enum, string, vector and
// player.
struct Paint {
  static constexpr std::string_view kName = "Paint";
  static constexpr Sender kSender = Sender::Anyone;
  std::int32_t count = 0;
  float size = 0.0f;
  Colour colour = Colour::Red;
  std::string label;
  glm::vec3 where{0.0f};
  PlayerRef by;
  static constexpr auto Fields() {
    // The order of this tuple is the order of the arguments. The tests address arguments by index
    // (0 is count, 3 is label), so a field moved here has to be moved in them as well.
    return std::tuple{Field("count", &Paint::count).Range(0, 10), Field("size", &Paint::size).Min(0),
                      Field("colour", &Paint::colour).Range(1, 3), Field("label", &Paint::label).MaxLength(4),
                      Field("where", &Paint::where),            Field("by", &Paint::by)};
  }
  // A big brush needs a label.
  bool Check(std::string& error) const {
    // The rule writes to error only when it is broken, and the result is simply whether error is
    // still empty, so the caller must pass in an empty string. A size of exactly 5 needs no label;
    // 6 with an empty label is refused.
    if (size > 5.0f && label.empty()) error = "a size above 5 needs a label";
    return error.empty();
  }
};

struct Note {
  static constexpr std::string_view kName = "Note";
  static constexpr std::uint8_t kCode = 42;
  static constexpr Sender kSender = Sender::MasterClient;
  std::string text;
  // An empty page leaves its key out of the table. The range 1 to 99 matters once a page is there,
  // so a present 0 is an error and not another way to say "none".
  std::optional<std::int32_t> page;
  static constexpr auto Fields() { return std::tuple{Field("text", &Note::text), Field("page", &Note::page).Range(1, 99)}; }
};

// Each value lies inside its limits, such as 3 in 0 .. 10 and a label of two characters out of
// four. A test that changes one argument can therefore put the refusal down to that change.
const Paint kGood{3, 2.5f, Colour::Green, "ab", {1, 2, 3}, {7}};

TEST(MessageRecord, ACallTravelsAsItsFieldsInOrder) {
  const ValueList args = EncodeArgs(kGood);
  // The kind of each value counts as well as its content: the enum goes as the byte 2, not as an
  // int, and the player as a player value, not as the number 7.
  const ValueList expected{Value(3), Value(2.5f), Value(std::uint8_t{2}), Value("ab"), Value(glm::vec3(1, 2, 3)), Value::Player(7)};
  EXPECT_EQ(args, expected);
  record_test::ExpectRoundTrip(kGood);
  record_test::ExpectEveryArgumentChecked(kGood);
}

TEST(MessageRecord, BoundsFiniteNumbersLengthsAndRulesAreChecked) {
  // Encodes kGood afresh on each call, so one case never carries over the damage of another.
  auto with = [](std::size_t i, Value v) {
    ValueList args = EncodeArgs(kGood);
    args[i] = std::move(v);
    return args;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Several values are refused for their kind although their number would fit: a 64-bit 3 for
  // count, an int 2 for colour. NaN needs its own check because it compares false with any bound.
  // The last case has fields that are each valid alone and fails in Paint::Check.
  record_test::ExpectRefused<Paint>({
      {with(0, Value(11)), "Paint: 'count' must be within 0 .. 10, got 11"},
      {with(0, Value(-1)), "'count' must be within"},
      {with(0, Value(std::int64_t{3})), "'count' must be an int"},
      {with(1, Value(-0.5f)), "'size' must be within"},
      {with(1, Value(std::nanf(""))), "'size' must be a finite float"},
      {with(1, Value(inf)), "'size' must be a finite float"},
      {with(2, Value(std::uint8_t{0})), "'colour' must be within 1 .. 3"},
      {with(2, Value(2)), "'colour' must be a byte"},
      {with(3, Value("abcde")), "'label' must hold at most 4"},
      {with(4, Value(glm::vec3(0, inf, 0))), "'where' must be a finite vector"},
      {EncodeArgs(Paint{3, 6.0f, Colour::Red, "", {}, {}}), "Paint: a size above 5 needs a label"},
  });
}

TEST(MessageRecord, AnEventTravelsAsATableAndLeavesOutAnEmptyOptional) {
  // The exact tables are compared, so an empty page must be absent and not present as a null.
  EXPECT_EQ(EncodeTable(Note{"hi", std::nullopt}), (Table{{"text", Value("hi")}}));
  EXPECT_EQ(EncodeTable(Note{"hi", 4}), (Table{{"text", Value("hi")}, {"page", Value(4)}}));
  record_test::ExpectRoundTrip(Note{"hi", 4});
  record_test::ExpectRoundTrip(Note{"hi", std::nullopt});

  std::string error;
  // A newer sender may add keys.
  EXPECT_TRUE(DecodeTable<Note>(Table{{"text", Value("x")}, {"extra", Value(1)}}, error));
  // A missing required key, a wrong kind and a value out of range each have their own message. The
  // last two rows show that an optional field is checked just as strictly once its key is there.
  const std::pair<Table, std::string> refused[] = {
      {Table{}, "Note: 'text' is missing"},
      {Table{{"text", Value(1)}}, "'text' must be a string"},
      {Table{{"text", Value("x")}, {"page", Value(0)}}, "'page' must be within 1 .. 99"},
      {Table{{"text", Value("x")}, {"page", Value("1")}}, "'page' must be an int"},
  };
  for (const auto& [table, fragment] : refused) {
    // The string is shared by all rows. Without the clear, text left by an earlier row could
    // satisfy the search for this one.
    error.clear();
    EXPECT_FALSE(DecodeTable<Note>(table, error)) << fragment;
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace platform::net
