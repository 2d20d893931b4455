#pragma once
// One argument of a game text: a whole number, a float or double, a string or a bool. Floats and
// doubles stay apart because their shortest round-trip forms differ (0.1f is "0.1" as a float).
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

struct TextInteger {
  bool negative = false;
  std::uint64_t magnitude = 0;  // a magnitude, so that the most negative 64-bit value fits too
};

class TextArg {
 public:
  using Value = std::variant<TextInteger, float, double, std::string, bool>;

  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  TextArg(T value) : value_(ToInteger(value)) {}  // NOLINT: implicit by design, like the game's calls
  TextArg(bool value) : value_(value) {}
  // A char is text, not its code.
  TextArg(char value) : value_(std::string(1, value)) {}
  TextArg(float value) : value_(value) {}
  TextArg(double value) : value_(value) {}
  // A null C string prints as nothing, as an unset text field would.
  TextArg(const char* value) : value_(std::string(value ? value : "")) {}
  TextArg(std::string_view value) : value_(std::string(value)) {}
  TextArg(std::string value) : value_(std::move(value)) {}

  const Value& value() const { return value_; }

 private:
  template <typename T>
  static TextInteger ToInteger(T value) {
    if constexpr (std::signed_integral<T>) {
      if (value < 0) {
        // Negating in unsigned arithmetic is defined for the most negative value as well.
        return {true, std::uint64_t{0} - static_cast<std::uint64_t>(value)};
      }
    }
    return {false, static_cast<std::uint64_t>(value)};
  }

  Value value_;
};

}  // namespace platform
