#pragma once
// Renders one number by the format section of a format item: empty or "G"/"R" for the plain form,
// the standard forms D<n>, F<n> and N<n>, or a custom pattern such as "00" or "#,##0.0".
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/decimal_number.h"

namespace platform::text_detail {

// Thrown for a format section that cannot be applied; `offset` is within the section.
struct FormatSectionError {
  std::size_t offset;
  std::string reason;
};

enum class NumberKind { Integer, Float, Double };

struct NumberArg {
  DecimalNumber number;
  NumberKind kind = NumberKind::Integer;
  // "NaN", "Infinity" or "-Infinity" for a value without digits; such a value prints as that word
  // under any format that would be accepted for a finite one.
  const char* nonFinite = nullptr;
};

std::string FormatNumber(NumberArg arg, std::string_view section);

// The digits with "," between groups of three, as the standard N form and custom patterns use.
std::string GroupThousands(std::string_view digits);

}  // namespace platform::text_detail
