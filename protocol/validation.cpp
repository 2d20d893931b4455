/*
 * Checks text for strict integers, names, email addresses, filtered words and well-formed UTF-8.
 * The functions can be called in any order, keep no state beyond the compiled email pattern, and
 * report bad input as false or an empty optional.
 */
#include "protocol/validation.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <regex>

namespace protocol {

bool HasRecordSeparator(std::string_view text) {
  return text.find_first_of("|\n\r") != std::string_view::npos;
}

// Accepts one spelling per number, so that formatting the result gives the input back: "+5", " 5"
// and "007" all fail.
std::optional<std::int64_t> ParseStrictInt(std::string_view text, std::int64_t min, std::int64_t max) {
  bool negative = false;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  // Accumulate as a negative number so that the minimum of int64 is reachable.
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tested before multiplying, since signed overflow is undefined. The division truncates toward
    // zero: for digit 9 the limit is -922337203685477579, so a value of -922337203685477580 is
    // refused, while with digit 8 it still fits and gives the minimum.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // An unsigned "9223372036854775808" arrives here as the minimum, which has no positive
    // counterpart in int64.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    value = -value;
  } else if (value == 0) {
    return std::nullopt;  // "-0" is not a number any client writes
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ParseStrictInt32(std::string_view text) {
  auto value = ParseStrictInt(text, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

bool IsAllowedName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The ASCII test keeps out higher bytes that isalnum could accept in some locales.
    return u < 0x80 && (std::isalnum(u) != 0 || c == '_' || c == ' ');
  });
}

bool IsValidEmail(std::string_view email) {
  // The regular-expression engine recurses per character; addresses are never this long.
  if (email.empty() || email.size() > 254) return false;
  static const std::regex pattern(
      R"(^[-!#$%&'*+/0-9=?A-Z^_a-z{|}~](\.?[-!#$%&'*+/0-9=?A-Z^_a-z{|}~])*@[a-zA-Z](-?[a-zA-Z0-9])*(\.[a-zA-Z](-?[a-zA-Z0-9])*)+$)");
  return std::regex_match(email.begin(), email.end(), pattern);
}

bool ContainsFilteredWord(std::string_view name, const std::vector<std::string>& words) {
  auto lower = [](std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  };
  const std::string haystack = lower(name);
  return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
    // An empty word is skipped because find would match it in every name. Words also match inside
    // longer ones: "bad" hits "Sinbad".
    return !word.empty() && haystack.find(lower(word)) != std::string::npos;
  });
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t point = 0;
    // The smallest code point that needs the sequence's length. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    std::uint32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, point = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, point = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, point = lead & 0x07, lowest = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Skips continuation bytes, so "é" (C3 A9) counts as one. The result is the number of code points
// only for text that passes IsValidUtf8.
std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace protocol
