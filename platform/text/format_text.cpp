/*
 * Expands a composite text in one pass from left to right. Plain bytes and doubled braces are
 * copied; at a single '{' the parser reads the item, Render turns the chosen argument into text,
 * and the result is padded to the alignment. The parser holds no cursor of its own: FormatText
 * passes a position in and continues from the one it gets back. A section that the number code
 * rejects is reported with its offset shifted to a position in the whole text.
 */
#include "platform/text/format_text.h"

#include <cmath>

#include "platform/text/decimal_number.h"
#include "platform/text/number_format.h"

namespace platform {
namespace {

using text_detail::FormatSectionError;
using text_detail::NumberArg;
using text_detail::NumberKind;

// Far above any real text; keeps a typo such as "{0,99999999}" from allocating without bound.
constexpr std::size_t kMaxNumber = 1'000'000;

// One item as written. The section is a view into the format text, and sectionStart is where it
// begins there.
struct Item {
  std::size_t index = 0;
  long alignment = 0;
  std::string_view section;
  std::size_t sectionStart = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view format) : format_(format) {}

  // Reads the item whose '{' is at `start`; returns the position after its '}'.
  std::size_t ReadItem(std::size_t start, Item& item) const {
    // Checked first so that an unclosed item is reported at its '{' and not at a later character:
    // "{0 abc" fails at position 0, not at the 'a'.
    if (format_.find('}', start) == std::string_view::npos) Fail(start, "format item is not closed");
    std::size_t i = start + 1;
    if (!ReadNumber(i, item.index)) Fail(i, "expected an argument index");
    // Spaces may follow the index and surround the alignment, but "{ 0}" and "{0,- 5}" are errors.
    SkipSpaces(i);
    if (At(i) == ',') {
      ++i;
      SkipSpaces(i);
      const bool left = At(i) == '-';
      if (left) ++i;
      std::size_t width = 0;
      if (!ReadNumber(i, width)) Fail(i, "expected an alignment width");
      item.alignment = left ? -static_cast<long>(width) : static_cast<long>(width);
      SkipSpaces(i);
    }
    if (At(i) == ':') {
      item.sectionStart = ++i;
      // The section runs to the first '}' and has no escape for braces, so a pattern cannot
      // contain one even inside quotes. Spaces in it are kept.
      while (i < format_.size() && format_[i] != '}') {
        if (format_[i] == '{') Fail(i, "'{' inside a format item");
        ++i;
      }
      item.section = format_.substr(item.sectionStart, i - item.sectionStart);
    }
    if (i >= format_.size()) Fail(start, "format item is not closed");
    if (format_[i] != '}') Fail(i, std::string("unexpected '") + format_[i] + "' in a format item");
    return i + 1;
  }

  [[noreturn]] void Fail(std::size_t position, std::string_view reason) const {
    throw TextFormatError(format_, position, reason);
  }

 private:
  // Past the end this gives a NUL, which matches nothing the scanning code looks for, so its loops
  // stop there without their own bounds checks.
  char At(std::size_t i) const { return i < format_.size() ? format_[i] : '\0'; }

  void SkipSpaces(std::size_t& i) const {
    while (At(i) == ' ') ++i;
  }

  bool ReadNumber(std::size_t& i, std::size_t& value) const {
    const std::size_t start = i;
    value = 0;
    while (At(i) >= '0' && At(i) <= '9') {
      value = value * 10 + static_cast<std::size_t>(At(i) - '0');
      // Testing after each digit keeps the value below a million before the next multiplication,
      // so it cannot overflow and also fits the signed alignment.
      if (value >= kMaxNumber) Fail(start, "number too large in a format item");
      ++i;
    }
    return i > start;
  }

  std::string_view format_;
};

// Null means the value is finite and may be turned into digits.
const char* NonFiniteName(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return nullptr;
}

std::string Render(const TextArg& arg, std::string_view section) {
  const auto& value = arg.value();
  if (const auto* integer = std::get_if<TextInteger>(&value)) {
    return text_detail::FormatNumber({text_detail::FromInteger(integer->negative, integer->magnitude), NumberKind::Integer},
                                     section);
  }
  if (const auto* f = std::get_if<float>(&value)) {
    // FromFloat needs a finite value, so the word travels with an empty number. It still goes
    // through FormatNumber, which checks the section as usual.
    if (const char* name = NonFiniteName(*f)) return text_detail::FormatNumber({{}, NumberKind::Float, name}, section);
    return text_detail::FormatNumber({text_detail::FromFloat(*f), NumberKind::Float}, section);
  }
  if (const auto* d = std::get_if<double>(&value)) {
    if (const char* name = NonFiniteName(*d)) return text_detail::FormatNumber({{}, NumberKind::Double, name}, section);
    return text_detail::FormatNumber({text_detail::FromDouble(*d), NumberKind::Double}, section);
  }
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  return std::get<std::string>(value);
}

std::size_t CodePoints(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the bits 10xxxxxx; counting the others counts code points, so
    // a two-byte letter counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

std::string FormatText(std::string_view format, std::span<const TextArg> args) {
  const Parser parser(format);
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      parser.Fail(i, "'}' without '{' (write \"}}\" for a brace)");
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    // Pairs are taken before items, from the left: "{{0}}" prints "{0}", while "{{{0}}}" prints
    // the argument between braces.
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    Item item;
    const std::size_t start = i;
    i = parser.ReadItem(start, item);
    // Only an index beyond the arguments is an error; an argument that no item uses is ignored.
    if (item.index >= args.size()) {
      parser.Fail(start, "argument " + std::to_string(item.index) + " is missing; " + std::to_string(args.size()) +
                             (args.size() == 1 ? " was given" : " were given"));
    }
    std::string text;
    try {
      text = Render(args[item.index], item.section);
    } catch (const FormatSectionError& e) {
      // For "{0:F123}" the section starts at 3 and the precision is rejected at offset 1, so
      // position 4 is reported.
      parser.Fail(item.sectionStart + e.offset, e.reason);
    }
    const std::size_t width = static_cast<std::size_t>(item.alignment < 0 ? -item.alignment : item.alignment);
    const std::size_t length = CodePoints(text);
    // Text longer than the width is never cut, and an alignment of zero adds nothing.
    if (length < width && item.alignment > 0) out.append(width - length, ' ');
    out += text;
    if (length < width && item.alignment < 0) out.append(width - length, ' ');
  }
  return out;
}

}  // namespace platform
