// The game's texts, rendered exactly: each row is a format, its arguments and the text a player
// sees, so a rule broken anywhere shows up as the row that names it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/format_text.h"

namespace platform {
namespace {

// A rendering that must succeed. The number in an item is an index into args, so {1} takes
// args[1], and expected is compared with the whole result, spaces included.
struct Row {
  const char* format;
  std::vector<TextArg> args;
  const char* expected;
};

// NaN is a float here and infinity a double, so the special values reach the formatter through
// both floating types.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs every row even after a failure: the gtest checks used here don't stop the test, and the try
// sits inside the loop, so a TextFormatError costs only its own row. An exception of another type
// would leave the loop and end the test.
void Check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    try {
      // Every mismatch is reported from this same source line, so the format is added to tell
      // which row failed.
      EXPECT_EQ(FormatText(row.format, row.args), row.expected) << "format \"" << row.format << "\"";
    } catch (const TextFormatError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Items pick arguments by index, not by order of appearance: with "Nick" and " [Wolves]", the text
// "<b>{1}</b> {0}" puts the clan first. Markup tags are ordinary text and come out unchanged.
// Numbers and strings can be mixed in one row.
TEST(FormatText, GameTexts) {
  Check({
      {"RESPAWN IN: {0}", {5}, "RESPAWN IN: 5"},
      {"<b>{1}</b> {0}", {"Nick", " [Wolves]"}, "<b> [Wolves]</b> Nick"},
      {"{0:00}:{1:00}", {3, 7}, "03:07"},
      {"{0:00}:{1:00}", {12, 45}, "12:45"},
      {"{0:00}:{1:00}", {0, 0}, "00:00"},
      {"{0:00}:{1:00}", {125, 5}, "125:05"},  // more minutes than placeholders: nothing is cut
      {"WAITING FOR PLAYERS <b>{0} OF {1}</b>", {2, 8}, "WAITING FOR PLAYERS <b>2 OF 8</b>"},
      {" [{0}]", {"Wolves"}, " [Wolves]"},
      {"{0} {1}", {10, "Kills"}, "10 Kills"},
      {"{0:D2}h:{1:D2}m", {1, 2}, "01h:02m"},
      {"<color=#{0}>{1}</color> has taken {2} point", {"FF0000", "Red", "B"}, "<color=#FF0000>Red</color> has taken B point"},
  });
}

// Doubled braces are read from the left as one literal brace, so "{{{0}}}" with 7 is a literal
// '{', the item {0} and a literal '}', giving "{7}". Inserted text is not scanned again, which is
// why an argument may itself hold a brace. Arguments that no item uses are ignored, and a null C
// string renders as nothing.
TEST(FormatText, ItemsAndEscapes) {
  Check({
      {"", {}, ""},
      {"no items", {1}, "no items"},
      {"{0}{0}{0}", {"a"}, "aaa"},
      {"{1}{0}", {"a", "b"}, "ba"},
      {"{{0}}", {}, "{0}"},
      {"{{{0}}}", {7}, "{7}"},
      {"}}{{", {}, "}{"},
      {"{0:}", {1.5f}, "1.5"},  // an empty format section is the plain form
      {"{0}", {"quote \" and { brace"}, "quote \" and { brace"},
      {"{0} {1}", {true, false}, "True False"},
      {"{0:D2}", {true}, "True"},  // strings and bools ignore the format section
      {"{0:00}", {"ab"}, "ab"},
      {"{0}", {'x'}, "x"},
      {"{0}", {""}, ""},
      {"[{0}]", {static_cast<const char*>(nullptr)}, "[]"},
  });
}

// A positive width pads on the left and a negative one on the right. It is a minimum, so longer
// text is kept whole. Padding comes after formatting: -7 under D3 becomes "-007", four characters,
// and width -6 then adds two spaces. Spaces are accepted around the comma and after the width, but
// not before the index, as the error rows below show.
TEST(FormatText, Alignment) {
  Check({
      {"[{0,5}]", {42}, "[   42]"},
      {"[{0,-5}]", {42}, "[42   ]"},
      {"[{0,0}]", {42}, "[42]"},
      {"[{0,3}]", {"toolong"}, "[toolong]"},
      {"[{0,5:0.0}]", {1.25f}, "[  1.3]"},
      {"[{0,-6:D3}]", {-7}, "[-007  ]"},
      {"[{0,4}]", {"ñú"}, "[  ñú]"},  // padding counts characters, not bytes
      {"[{0 , -3 }]", {"ab"}, "[ab ]"},
  });
}

// The precision of D counts digits and leaves out the sign, so -5 under D3 is "-005". Without a
// precision, F and N show two decimals even for whole numbers. The smallest 64-bit value is a row
// of its own because its magnitude does not fit the signed type, so negating it to get at its
// digits would overflow.
TEST(FormatText, Integers) {
  Check({
      {"{0}", {0}, "0"},
      {"{0}", {-42}, "-42"},
      {"{0}", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {"{0}", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
      {"{0:D3}", {-5}, "-005"},
      {"{0:D}", {42}, "42"},
      {"{0:d4}", {123456}, "123456"},
      {"{0:D0}", {0}, "0"},
      {"{0:G}", {-12}, "-12"},
      {"{0:F}", {3}, "3.00"},
      {"{0:F0}", {-3}, "-3"},
      {"{0:N0}", {1234567}, "1,234,567"},
      {"{0:N0}", {-999}, "-999"},
      {"{0:N}", {1000}, "1,000.00"},
  });
}

// The double nearest 2.675 lies slightly below it, so rounding the stored value would give 2.67;
// rounding the shortest decimal digits gives 2.68. Grouping has to follow the carry: -999.95 with
// one decimal rounds to 1000.0, and only then does it need a separator, giving "-1,000.0".
TEST(FormatText, FixedAndGroupedRoundHalfAwayFromZero) {
  Check({
      {"{0:F1}", {2.25f}, "2.3"},   // exactly half: away from zero, not to even
      {"{0:F1}", {-2.25f}, "-2.3"},
      {"{0:F0}", {2.5}, "3"},
      {"{0:F0}", {0.5f}, "1"},
      {"{0:F0}", {-2.5}, "-3"},
      {"{0:F1}", {0.05}, "0.1"},
      {"{0:F2}", {2.675}, "2.68"},  // rounds the digits a player would read, not the binary expansion
      {"{0:F2}", {1.005f}, "1.01"},
      {"{0:f1}", {9.96}, "10.0"},   // the carry adds a digit
      {"{0:F1}", {-0.04f}, "0.0"},  // a value that rounds to zero shows no sign
      {"{0:F3}", {1e20f}, "100000000000000000000.000"},
      {"{0:F2}", {0.001}, "0.00"},
      {"{0:N}", {1234.5}, "1,234.50"},
      {"{0:N1}", {-999.95}, "-1,000.0"},
      {"{0:N0}", {0.4f}, "0"},
      {"{0:n2}", {1234567.891}, "1,234,567.89"},
  });
}

TEST(FormatText, CustomPatterns) {
  Check({
      {"{0:00}", {5}, "05"},
      {"{0:00}", {-5}, "-05"},
      {"{0:000}", {1234}, "1234"},
      {"{0:00}", {59.5f}, "60"},
      {"{0:0}", {2.5}, "3"},
      {"{0:0}", {-0.4}, "0"},
      {"{0:0.0}", {3.14159f}, "3.1"},
      {"{0:0.0}", {2}, "2.0"},
      {"{0:0.0}", {0.25}, "0.3"},
      {"{0:0.0}", {-1.25f}, "-1.3"},
      {"{0:0.0}", {99.96}, "100.0"},
      {"{0:0.00}", {0.125f}, "0.13"},
      {"{0:0.##}", {1.5f}, "1.5"},
      {"{0:0.##}", {2}, "2"},
      {"{0:#.##}", {5}, "5"},
      {"{0:#.##}", {0.5}, ".5"},
      {"{0:#.##}", {0}, ""},  // '#' shows only significant digits, and zero has none
      {"{0:#}", {0.4}, ""},
      {"{0:#0.0#}", {7.125}, "7.13"},
      {"{0:#,##0}", {1234567}, "1,234,567"},
      {"{0:#,##0}", {12}, "12"},
      {"{0:#,##0.00}", {1234.5}, "1,234.50"},
      {"{0:#,#}", {1000}, "1,000"},
      {"{0:0,}", {12345}, "12"},  // a comma before the point divides by a thousand
      {"{0:0,.0}", {12345}, "12.3"},
      {"{0:0,,}", {1234567890}, "1235"},
      {"{0:0%}", {0.25}, "25%"},
      {"{0:0.0%}", {0.1234f}, "12.3%"},
      {"{0:0 'pts'}", {12}, "12 pts"},
      {"{0:0 \"#0.\"}", {12}, "12 #0."},
      {"{0:\\#0}", {5}, "#5"},
      {"{0:x0x}", {7}, "x7x"},
      {"{0:(###) ###-####}", {5551234567LL}, "(555) 123-4567"},
      {"{0:0.0.0}", {1.25f}, "1.25"},  // only the first point is a decimal point; later ones vanish
      {"{0:0.00}", {kNaN}, "NaN"},
  });
}

// The digits are the fewest that read back as the same value in the argument's own type, so 0.1 +
// 0.2 is "0.3" as a float but needs seventeen digits as a double. Size alone does not decide on an
// exponent: 16777216 stays plain because all eight of its digits are significant, while the
// smaller 1e7f has only one and becomes "1E+07". Small values switch between 0.0001 and 0.00001.
// Negative zero loses its sign, but negative infinity keeps it.
TEST(FormatText, FloatsInTheirShortestRoundTripForm) {
  Check({
      {"{0}", {1.5f}, "1.5"},
      {"{0}", {3.f}, "3"},
      {"{0}", {0.1f}, "0.1"},
      {"{0}", {0.1}, "0.1"},
      {"{0}", {0.1f + 0.2f}, "0.3"},
      {"{0}", {0.1 + 0.2}, "0.30000000000000004"},
      {"{0}", {1.f / 3.f}, "0.33333334"},
      {"{0}", {1.0 / 3.0}, "0.3333333333333333"},
      {"{0}", {-0.f}, "0"},
      {"{0}", {1234567.f}, "1234567"},
      {"{0}", {16777216.f}, "16777216"},
      {"{0}", {1e7f}, "1E+07"},  // a float shows seven digits before switching to an exponent
      {"{0}", {1e20f}, "1E+20"},
      {"{0}", {std::numeric_limits<float>::max()}, "3.4028235E+38"},
      {"{0}", {123456789012345.0}, "123456789012345"},
      {"{0}", {1e15}, "1E+15"},
      {"{0}", {0.0001f}, "0.0001"},
      {"{0}", {0.00001f}, "1E-05"},
      {"{0}", {-2.5e-10}, "-2.5E-10"},
      {"{0:R}", {0.1f}, "0.1"},
      {"{0}", {kNaN}, "NaN"},
      {"{0}", {kInf}, "Infinity"},
      {"{0:F1}", {-kInf}, "-Infinity"},
  });
}

TEST(FormatText, VariadicFormTakesTheGamesArgumentTypes) {
  const std::string nick = "Nick";
  const std::string_view clan = " [Wolves]";
  EXPECT_EQ(Format("<b>{1}</b> {0}", nick, clan), "<b> [Wolves]</b> Nick");
  EXPECT_EQ(Format("{0:00}:{1:00}", 3L, 7u), "03:07");
  // std::int8_t is a character type in C++, yet it must print as the number 5, whereas the plain
  // char 'x' in the rows above prints as a letter.
  EXPECT_EQ(Format("{0} {1} {2}", std::size_t{42}, static_cast<short>(-3), std::int8_t{5}), "42 -3 5");
  EXPECT_EQ(Format("{0:F1} {1}", 0.25f, false), "0.3 False");
  EXPECT_EQ(Format("no arguments"), "no arguments");
}

// A rendering that must fail. The position is an offset into format counted from 0: in "RESPAWN
// IN: {0}" the brace is at 12.
struct ErrorRow {
  const char* format;
  std::vector<TextArg> args;
  std::size_t position;
  const char* reason;  // a fragment of the message
};

// Faults of a whole item, such as a missing argument or a missing '}', are placed at its opening
// brace. The others point at the spot inside it: "{0 1}" fails at 3, on the stray digit, and "x
// {0:D2}" with 1.5 fails at 5, where the format section starts.
TEST(FormatText, MalformedTextsAndMissingArgumentsAreClearErrors) {
  const std::vector<ErrorRow> rows = {
      {"{1}", {5}, 0, "argument 1 is missing"},
      {"RESPAWN IN: {0}", {}, 12, "argument 0 is missing"},
      {"RESPAWN IN: {0", {1}, 12, "not closed"},
      {"{", {}, 0, "not closed"},
      {"{0:00", {1}, 0, "not closed"},
      {"a}b", {}, 1, "without '{'"},
      {"{x}", {}, 1, "expected an argument index"},
      {"{}", {}, 1, "expected an argument index"},
      {"{ 0}", {1}, 1, "expected an argument index"},
      {"{-1}", {1}, 1, "expected an argument index"},
      {"{0,}", {1}, 3, "expected an alignment width"},
      {"{0 1}", {1}, 3, "unexpected '1'"},
      {"{99999999}", {1}, 1, "too large"},
      {"{0,9999999}", {1}, 3, "too large"},
      {"{0:{1}}", {1, 2}, 3, "'{' inside"},
      {"x {0:D2}", {1.5f}, 5, "whole number"},
      {"{0:D2}", {kNaN}, 3, "whole number"},
      {"{0:X2}", {1}, 3, "unknown standard format"},
      {"{0:F100}", {1.0}, 4, "precision"},
      {"{0:G5}", {1.0}, 4, "precision with format G"},
      {"{0:0;-0}", {1}, 4, "sections"},
      {"{0:0.0E+0}", {1.0}, 6, "exponent"},
      {"{0:'abc}", {1}, 3, "unterminated"},
      {"{0:0\\}", {1}, 4, "escape"},
  };
  for (const ErrorRow& row : rows) {
    SCOPED_TRACE(row.format);
    try {
      const std::string text = FormatText(row.format, row.args);
      // Reaching this line means that a malformed text was accepted. The text it produced is shown
      // to help find out how it was read.
      ADD_FAILURE() << "rendered \"" << text << "\"";
    } catch (const TextFormatError& e) {
      const std::string message = e.what();
      EXPECT_EQ(e.position(), row.position) << message;
      EXPECT_EQ(e.format(), row.format);
      // The message has to quote the format and give the position by itself, since Check and any
      // log see only what().
      EXPECT_NE(message.find(std::string("\"") + row.format + "\""), std::string::npos) << message;
      EXPECT_NE(message.find("position " + std::to_string(row.position)), std::string::npos) << message;
      EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace platform
