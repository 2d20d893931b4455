/*
 * Renders one number by its format section. FormatNumber chooses the path: an empty section gives
 * the plain form, a letter followed only by digits is a standard form, and anything else goes to
 * FormatCustomNumber. The standard forms build the digits without a sign and add it last through
 * Signed, once rounding has settled whether the value is zero.
 */
#include "platform/text/number_format.h"

#include <algorithm>
#include <cctype>

#include "platform/text/custom_number_format.h"

namespace platform::text_detail {
namespace {

// Standard forms beyond this would only ever be typing mistakes, and would allocate without bound.
constexpr int kMaxPrecision = 99;

// Known and unknown letters both count, so "Q" ends as an unknown standard format instead of being
// printed as literal text. The casts matter because the character functions are undefined for
// negative char values.
bool IsStandardForm(std::string_view section) {
  return !section.empty() && std::isalpha(static_cast<unsigned char>(section[0])) &&
         std::all_of(section.begin() + 1, section.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string Signed(const DecimalNumber& number, std::string body) {
  // A value that rounds to zero shows no sign: a countdown at -0.04 reads "0.0", not "-0.0".
  return number.negative && !number.IsZero() ? "-" + body : body;
}

// For 1234.5 with two decimals and grouping, "1234" becomes "1,234" and the fraction digits read
// '5' and then '0' past the end, giving "1,234.50".
std::string Fixed(DecimalNumber number, int decimals, bool grouped) {
  RoundToDecimals(number, decimals);
  std::string integer = number.IntegerDigits();
  if (integer.empty()) integer = "0";
  std::string body = grouped ? GroupThousands(integer) : integer;
  if (decimals > 0) {
    body += '.';
    for (int i = 0; i < decimals; ++i) body += number.FractionDigit(i);
  }
  return Signed(number, std::move(body));
}

// The plain form of a float: its shortest round-trip digits, in exponent notation only when the
// point would fall beyond the digits a float (7) or double (15) shows, or more than three zeros
// after the point: 1E+07f, 1E+15, 1E-05.
std::string General(const DecimalNumber& number, NumberKind kind) {
  if (number.IsZero()) return "0";
  const std::string& digits = number.digits;
  const int count = static_cast<int>(digits.size());
  if (kind == NumberKind::Integer) return Signed(number, number.IntegerDigits());

  // A value with more digits than the usual limit raises it: 16777216 as a float has eight, so it
  // prints in full, while ten million has one digit and scale 8, above 7, and prints as "1E+07".
  const int shown = std::max(count, kind == NumberKind::Float ? 7 : 15);
  std::string body;
  if (number.scale > shown || number.scale < -3) {
    body += digits[0];
    if (count > 1) body += "." + digits.substr(1);
    // The scale counts from in front of the first digit, the exponent from behind it.
    const int exponent = number.scale - 1;
    body += exponent < 0 ? "E-" : "E+";
    const std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    if (magnitude.size() < 2) body += '0';
    body += magnitude;
  } else if (number.scale <= 0) {
    // The lowest scale that gets here is -3: 0.0001 is "1" with three zeros put before it.
    body = "0." + std::string(static_cast<std::size_t>(-number.scale), '0') + digits;
  } else {
    body = number.IntegerDigits();
    if (count > number.scale) body += "." + digits.substr(static_cast<std::size_t>(number.scale));
  }
  return Signed(number, std::move(body));
}

}  // namespace

std::string GroupThousands(std::string_view digits) {
  std::string result;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits still to come are a multiple of three: "1234567" gets one
    // before the '2' and one before the '5'.
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

std::string FormatNumber(NumberArg arg, std::string_view section) {
  if (section.empty()) return arg.nonFinite ? arg.nonFinite : General(arg.number, arg.kind);
  if (!IsStandardForm(section)) return FormatCustomNumber(std::move(arg.number), section, arg.nonFinite);

  const char form = static_cast<char>(std::toupper(static_cast<unsigned char>(section[0])));
  const std::string_view precisionText = section.substr(1);
  // Two digits cannot exceed kMaxPrecision, so the length check is enough and also keeps stoi in
  // range.
  if (precisionText.size() > 2) {
    throw FormatSectionError{1, "precision above " + std::to_string(kMaxPrecision)};
  }
  // Tells a missing precision from an explicit zero: "F" shows two decimals, "F0" none.
  int precision = -1;
  if (!precisionText.empty()) precision = std::stoi(std::string(precisionText));

  switch (form) {
    case 'D':
      // Floats and doubles fail here even when they are NaN or infinite.
      if (arg.kind != NumberKind::Integer) throw FormatSectionError{0, "format D needs a whole number"};
      {
        std::string digits = arg.number.IntegerDigits();
        if (digits.empty()) digits = "0";
        // The width counts digits without the sign: -5 with "D3" is "-005".
        const auto width = static_cast<std::size_t>(std::max(precision, 0));
        if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        return Signed(arg.number, std::move(digits));
      }
    case 'F':
    case 'N':
      if (arg.nonFinite) return arg.nonFinite;
      return Fixed(std::move(arg.number), precision < 0 ? 2 : precision, form == 'N');
    case 'G':
    case 'R':
      if (precision >= 0) throw FormatSectionError{1, std::string("a precision with format ") + form + " is not supported"};
      if (arg.nonFinite) return arg.nonFinite;
      return General(arg.number, arg.kind);
    default:
      throw FormatSectionError{0, "unknown standard format '" + std::string(section) + "'"};
  }
}

}  // namespace platform::text_detail
