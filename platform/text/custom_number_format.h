#pragma once
// Custom numeric patterns: '0' is a digit or a zero, '#' a digit only where significant, the first
// '.' the decimal point, ',' between digit placeholders asks for thousands separators and ',' just
// before the point divides by a thousand each, '%' multiplies by a hundred. Anything else is
// printed as it stands; '\' escapes one character and '...' or "..." quote literal text.
// Sections (';') and exponents ("E+0") are not supported and are reported as errors.
#include <string>
#include <string_view>

#include "platform/text/number_format.h"

namespace platform::text_detail {

// Throws FormatSectionError for a pattern it does not support. `nonFinite`, when set, is returned once
// the pattern is known to be valid.
std::string FormatCustomNumber(DecimalNumber number, std::string_view pattern, const char* nonFinite);

}  // namespace platform::text_detail
