#pragma once
// A number as decimal digits, the form every numeric format item works on. Rounding happens on
// these digits, half away from zero, so that 2.5 shows as "3" and 0.125 with two decimals as "0.13".
#include <cstdint>
#include <string>

namespace platform::text_detail {

struct DecimalNumber {
  bool negative = false;
  // Significant digits without leading or trailing zeros; empty for zero.
  std::string digits;
  // The value is 0.<digits> times ten to the power of scale: "15" with scale 1 is 1.5.
  int scale = 0;

  bool IsZero() const { return digits.empty(); }
  // The digit at `position` places after the decimal point (0 is the tenths); '0' outside the digits.
  char FractionDigit(int position) const;
  // The digits before the decimal point; empty when the value is below one.
  std::string IntegerDigits() const;
};

DecimalNumber FromInteger(bool negative, std::uint64_t magnitude);
// Floats and doubles are taken in their shortest round-trip form: the digits a player would see for
// the value, rather than the binary fraction's full expansion (2.675f rounds to "2.68", not "2.67").
// Both must be finite.
DecimalNumber FromFloat(float value);
DecimalNumber FromDouble(double value);

// Rounds to `decimals` places after the point (negative is allowed: -3 rounds to thousands). A
// negative number that rounds to zero keeps its flag; callers decide how zero is signed.
void RoundToDecimals(DecimalNumber& number, int decimals);

}  // namespace platform::text_detail
