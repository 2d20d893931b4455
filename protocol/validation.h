#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// "|", line feed and carriage return end a field or a record of a reply; a text holding one
// would corrupt every record that carries it.
bool HasRecordSeparator(std::string_view text);

// Decimal integer without blanks, sign "+" or leading zeros beyond a single "0"; "-" allowed.
std::optional<std::int64_t> ParseStrictInt(std::string_view text, std::int64_t min, std::int64_t max);
std::optional<std::int32_t> ParseStrictInt32(std::string_view text);

// Letters, digits, "_" and blank only; at least one character.
bool IsAllowedName(std::string_view name);

bool IsValidEmail(std::string_view email);

// True when the lower-cased name contains any lower-cased word of the list.
bool ContainsFilteredWord(std::string_view name, const std::vector<std::string>& words);

// Well-formed UTF-8: no stray continuation byte, no truncated, overlong or surrogate sequence,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Length of a text in characters (UTF-8 code points), as a user counts them.
std::size_t CharacterCount(std::string_view text);

inline constexpr std::size_t kMinLoginNameLength = 3;
inline constexpr std::size_t kMinNickNameLength = 3;

}  // namespace protocol
