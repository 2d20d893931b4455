#include "platform/text/custom_number_format.h"

#include <algorithm>
#include <vector>

namespace platform::text_detail {
namespace {

enum class TokenKind { Zero, Hash, Point, Comma, Percent, Literal };

struct Token {
  TokenKind kind;
  std::string text;  // for literals
};

struct Pattern {
  std::vector<Token> tokens;
  int integerPlaceholders = 0;
  int fractionPlaceholders = 0;
  int forcedIntegerDigits = 0;   // from the first '0' before the point up to the point
  int forcedFractionDigits = 0;  // from the point up to the last '0' after it
  bool groupThousands = false;
  int scaleAdjust = 0;  // powers of ten: +2 per '%', -3 per ',' just before the point
};

bool StartsExponent(std::string_view pattern, std::size_t i) {
  std::size_t j = i + 1;
  if (j < pattern.size() && (pattern[j] == '+' || pattern[j] == '-')) ++j;
  return j < pattern.size() && pattern[j] == '0';
}

std::vector<Token> Tokenize(std::string_view pattern) {
  std::vector<Token> tokens;
  auto literal = [&](std::string_view text) {
    if (tokens.empty() || tokens.back().kind != TokenKind::Literal) tokens.push_back({TokenKind::Literal, ""});
    tokens.back().text += text;
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    switch (c) {
      case '0': tokens.push_back({TokenKind::Zero, ""}); break;
      case '#': tokens.push_back({TokenKind::Hash, ""}); break;
      case '.': tokens.push_back({TokenKind::Point, ""}); break;
      case ',': tokens.push_back({TokenKind::Comma, ""}); break;
      case '%':
        tokens.push_back({TokenKind::Percent, ""});
        break;
      case '\\':
        if (i + 1 == pattern.size()) throw FormatSectionError{i, "the pattern ends in an escape"};
        literal(pattern.substr(++i, 1));
        break;
      case '\'':
      case '"': {
        const auto close = pattern.find(c, i + 1);
        if (close == std::string_view::npos) throw FormatSectionError{i, "unterminated quoted text"};
        literal(pattern.substr(i + 1, close - i - 1));
        i = close;
        break;
      }
      case ';':
        throw FormatSectionError{i, "pattern sections (';') are not supported"};
      case 'E':
      case 'e':
        if (StartsExponent(pattern, i)) throw FormatSectionError{i, "exponent patterns are not supported"};
        literal(pattern.substr(i, 1));
        break;
      default:
        literal(pattern.substr(i, 1));
    }
  }
  return tokens;
}

Pattern Analyse(std::string_view text) {
  Pattern p;
  p.tokens = Tokenize(text);
  bool afterPoint = false;
  int firstIntegerZero = -1;
  int lastFractionZero = -1;
  // Runs of commas after the first placeholder and before the point: a run that ends right at the
  // point scales, any earlier one groups.
  int commaPosition = -1;
  int commaRun = 0;
  for (const Token& token : p.tokens) {
    switch (token.kind) {
      case TokenKind::Zero:
      case TokenKind::Hash:
        if (afterPoint) {
          if (token.kind == TokenKind::Zero) lastFractionZero = p.fractionPlaceholders;
          ++p.fractionPlaceholders;
        } else {
          if (token.kind == TokenKind::Zero && firstIntegerZero < 0) firstIntegerZero = p.integerPlaceholders;
          ++p.integerPlaceholders;
        }
        break;
      case TokenKind::Point:
        afterPoint = true;
        break;
      case TokenKind::Comma:
        if (afterPoint || p.integerPlaceholders == 0) break;
        if (commaPosition == p.integerPlaceholders) {
          ++commaRun;
        } else {
          if (commaPosition >= 0) p.groupThousands = true;
          commaPosition = p.integerPlaceholders;
          commaRun = 1;
        }
        break;
      case TokenKind::Percent:
        p.scaleAdjust += 2;
        break;
      case TokenKind::Literal:
        break;
    }
  }
  if (commaPosition >= 0) {
    if (commaPosition == p.integerPlaceholders) {
      p.scaleAdjust -= 3 * commaRun;
    } else {
      p.groupThousands = true;
    }
  }
  p.forcedIntegerDigits = firstIntegerZero < 0 ? 0 : p.integerPlaceholders - firstIntegerZero;
  p.forcedFractionDigits = lastFractionZero + 1;
  return p;
}

}  // namespace

std::string FormatCustomNumber(DecimalNumber number, std::string_view text, const char* nonFinite) {
  const Pattern p = Analyse(text);
  if (nonFinite) return nonFinite;

  if (!number.IsZero()) number.scale += p.scaleAdjust;
  RoundToDecimals(number, p.fractionPlaceholders);

  std::string integer = number.IntegerDigits();
  if (static_cast<int>(integer.size()) < p.forcedIntegerDigits) {
    integer.insert(0, static_cast<std::size_t>(p.forcedIntegerDigits) - integer.size(), '0');
  }
  const int n = static_cast<int>(integer.size());
  // Digits beyond the placeholders all come out at the first one (or at the point when the pattern
  // has no integer placeholders), so a pattern never truncates a number.
  const int excess = std::max(0, n - p.integerPlaceholders);
  const int unfilled = std::max(0, p.integerPlaceholders - n);

  int fractionShown = p.forcedFractionDigits;
  for (int i = p.fractionPlaceholders - 1; i >= fractionShown; --i) {
    if (number.FractionDigit(i) != '0') {
      fractionShown = i + 1;
      break;
    }
  }

  std::string out;
  int nextDigit = 0;
  auto emitDigits = [&](int upTo) {
    for (; nextDigit < upTo; ++nextDigit) {
      if (p.groupThousands && nextDigit > 0 && (n - nextDigit) % 3 == 0) out += ',';
      out += integer[static_cast<std::size_t>(nextDigit)];
    }
  };

  bool afterPoint = false;
  bool pointSeen = false;
  int integerPlaceholder = 0;
  int fractionPlaceholder = 0;
  for (const Token& token : p.tokens) {
    switch (token.kind) {
      case TokenKind::Zero:
      case TokenKind::Hash:
        if (afterPoint) {
          if (fractionPlaceholder < fractionShown) out += number.FractionDigit(fractionPlaceholder);
          ++fractionPlaceholder;
        } else {
          const int slot = integerPlaceholder++;
          if (slot == 0) emitDigits(excess);
          if (slot >= unfilled) emitDigits(nextDigit + 1);
        }
        break;
      case TokenKind::Point:
        if (pointSeen) break;  // only the first point is the decimal point; later ones vanish
        pointSeen = true;
        afterPoint = true;
        emitDigits(n);
        if (fractionShown > 0) out += '.';
        break;
      case TokenKind::Comma:
        break;
      case TokenKind::Percent:
        out += '%';
        break;
      case TokenKind::Literal:
        out += token.text;
        break;
    }
  }
  // A pattern with neither placeholders nor a point, such as "none", shows no digits at all, as the
  // game's texts were written to expect.
  return number.negative && !number.IsZero() ? "-" + out : out;
}

}  // namespace platform::text_detail
