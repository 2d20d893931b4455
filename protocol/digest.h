#pragma once

#include <string>
#include <string_view>

namespace protocol {

// The digest input is the text as 7-bit ASCII: every character outside it (a whole UTF-8
// sequence, or a stray byte that is not valid UTF-8) becomes one "?", so client and service
// hash the same bytes whatever the platform's text encoding.
std::string ToAsciiBytes(std::string_view text);

// MD5 of ToAsciiBytes(text) as 32 hexadecimal digits.
std::string Md5Upper(std::string_view text);
std::string Md5Lower(std::string_view text);

}  // namespace protocol
