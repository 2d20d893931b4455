/*
 * Turns integers and floating-point values into decimal digits with a power-of-ten scale, and
 * rounds them in that form. Conversion and rounding both leave the digits without trailing zeros,
 * and zero as no digits at all, which the digit readers rely on. Rounding compares and carries
 * digit characters, so binary fractions play no part in a tie.
 */
#include "platform/text/decimal_number.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace platform::text_detail {
namespace {

void TrimTrailingZeros(DecimalNumber& number) {
  const auto last = number.digits.find_last_not_of('0');
  number.digits.erase(last == std::string::npos ? 0 : last + 1);
  if (number.digits.empty()) number.scale = 0;
}

// Reads the "d.ddde±x" that to_chars writes in scientific form.
template <typename T>
DecimalNumber FromShortest(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  DecimalNumber number;
  std::size_t i = 0;
  if (text[i] == '-') {
    number.negative = true;
    ++i;
  }
  const auto e = text.find('e', i);
  for (; i < e; ++i) {
    if (text[i] != '.') number.digits += text[i];
  }
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  // from_chars accepts a minus sign but not a plus.
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  // The text has one digit before the point while scale counts from in front of all digits, hence
  // the one: "2.675e+00" becomes "2675" with scale 1.
  number.scale = exponent + 1;
  TrimTrailingZeros(number);
  return number;
}

}  // namespace

char DecimalNumber::FractionDigit(int position) const {
  // For 0.05, digits "5" with scale -1, position 0 gives index -1 and reads as '0', and position 1
  // gives the '5'.
  const int index = scale + position;
  if (index < 0 || index >= static_cast<int>(digits.size())) return '0';
  return digits[static_cast<std::size_t>(index)];
}

std::string DecimalNumber::IntegerDigits() const {
  if (scale <= 0 || digits.empty()) return {};
  const auto count = static_cast<std::size_t>(scale);
  std::string result = digits.substr(0, count);
  // Puts back trimmed zeros: 1500 is "15" with scale 4, so two are added.
  result.append(count - result.size(), '0');
  return result;
}

DecimalNumber FromInteger(bool negative, std::uint64_t magnitude) {
  DecimalNumber number;
  number.negative = negative && magnitude != 0;
  if (magnitude == 0) return number;
  number.digits = std::to_string(magnitude);
  number.scale = static_cast<int>(number.digits.size());
  TrimTrailingZeros(number);
  return number;
}

DecimalNumber FromFloat(float value) { return FromShortest(value); }
DecimalNumber FromDouble(double value) { return FromShortest(value); }

void RoundToDecimals(DecimalNumber& number, int decimals) {
  // The number of leading digits that survive: 2.675 to two decimals keeps 1 + 2 = 3, and the '5'
  // after them turns "267" into "268".
  const long keep = static_cast<long>(number.scale) + decimals;
  if (keep >= static_cast<long>(number.digits.size())) return;
  // Below zero even the first digit lies too far right to round up. At exactly zero it can: 0.6 to
  // no decimals becomes 1.
  if (keep < 0) {
    number.digits.clear();
    number.scale = 0;
    return;
  }
  const bool roundUp = number.digits[static_cast<std::size_t>(keep)] >= '5';
  number.digits.resize(static_cast<std::size_t>(keep));
  if (roundUp) {
    auto i = number.digits.size();
    while (i > 0 && number.digits[i - 1] == '9') {
      number.digits[i - 1] = '0';
      --i;
    }
    if (i == 0) {
      // Every kept digit was a nine (or none was kept): the carry adds a digit in front.
      number.digits.insert(number.digits.begin(), '1');
      ++number.scale;
    } else {
      ++number.digits[i - 1];
    }
  }
  // A carry leaves zeros behind: 9.96 to one decimal goes from "99" to "100" with scale 2, then to
  // "1".
  TrimTrailingZeros(number);
}

}  // namespace platform::text_detail
