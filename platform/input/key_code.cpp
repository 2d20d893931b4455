/*
 * Translates between key codes and the names written in text, in both directions, from the single
 * table kNamed. ParseKeyCode compares names without regard to case and KeyName compares codes,
 * each scanning from the front until the first match, so a key added to the table works both ways
 * at once.
 */
#include "platform/input/key_code.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {
namespace {

struct Named {
  std::string_view name;
  KeyCode key;
};

// Apart from None, a code missing here is written by KeyName as a number and cannot come out of
// ParseKeyCode. The array deduces its length from the list, so a new entry needs no count changed.
constexpr std::array kNamed{
    Named{"Backspace", KeyCode::Backspace}, Named{"Tab", KeyCode::Tab}, Named{"Return", KeyCode::Return},
    Named{"Escape", KeyCode::Escape}, Named{"Space", KeyCode::Space}, Named{"Delete", KeyCode::Delete}, Named{"KeypadEnter", KeyCode::KeypadEnter},
    Named{"Alpha0", KeyCode::Alpha0}, Named{"Alpha1", KeyCode::Alpha1}, Named{"Alpha2", KeyCode::Alpha2},
    Named{"Alpha3", KeyCode::Alpha3}, Named{"Alpha4", KeyCode::Alpha4}, Named{"Alpha5", KeyCode::Alpha5},
    Named{"Alpha6", KeyCode::Alpha6}, Named{"Alpha7", KeyCode::Alpha7}, Named{"Alpha8", KeyCode::Alpha8},
    Named{"Alpha9", KeyCode::Alpha9},
    Named{"A", KeyCode::A}, Named{"B", KeyCode::B}, Named{"C", KeyCode::C}, Named{"D", KeyCode::D},
    Named{"E", KeyCode::E}, Named{"F", KeyCode::F}, Named{"G", KeyCode::G}, Named{"H", KeyCode::H},
    Named{"I", KeyCode::I}, Named{"J", KeyCode::J}, Named{"K", KeyCode::K}, Named{"L", KeyCode::L},
    Named{"M", KeyCode::M}, Named{"N", KeyCode::N}, Named{"O", KeyCode::O}, Named{"P", KeyCode::P},
    Named{"Q", KeyCode::Q}, Named{"R", KeyCode::R}, Named{"S", KeyCode::S}, Named{"T", KeyCode::T},
    Named{"U", KeyCode::U}, Named{"V", KeyCode::V}, Named{"W", KeyCode::W}, Named{"X", KeyCode::X},
    Named{"Y", KeyCode::Y}, Named{"Z", KeyCode::Z},
    Named{"UpArrow", KeyCode::UpArrow}, Named{"DownArrow", KeyCode::DownArrow},
    Named{"RightArrow", KeyCode::RightArrow}, Named{"LeftArrow", KeyCode::LeftArrow},
    Named{"F1", KeyCode::F1}, Named{"F2", KeyCode::F2}, Named{"F3", KeyCode::F3}, Named{"F4", KeyCode::F4},
    Named{"F5", KeyCode::F5}, Named{"F6", KeyCode::F6}, Named{"F7", KeyCode::F7}, Named{"F8", KeyCode::F8},
    Named{"F9", KeyCode::F9}, Named{"F10", KeyCode::F10}, Named{"F11", KeyCode::F11}, Named{"F12", KeyCode::F12},
    Named{"RightShift", KeyCode::RightShift}, Named{"LeftShift", KeyCode::LeftShift},
    Named{"RightControl", KeyCode::RightControl}, Named{"LeftControl", KeyCode::LeftControl},
    Named{"RightAlt", KeyCode::RightAlt}, Named{"LeftAlt", KeyCode::LeftAlt},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Passing a negative char to std::tolower is undefined, so both bytes go through unsigned char
  // first.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::optional<KeyCode> ParseKeyCode(std::string_view name) {
  for (const Named& n : kNamed)
    if (EqualsIgnoringCase(n.name, name)) return n.key;
  return std::nullopt;
}

std::string KeyName(KeyCode key) {
  for (const Named& n : kNamed)
    if (n.key == key) return std::string(n.name);
  // None has no entry in kNamed, so its name comes from here and ParseKeyCode("None") gives
  // nullopt. A code such as 300, which no enumerator uses, becomes "Key300".
  if (key == KeyCode::None) return "None";
  return "Key" + std::to_string(static_cast<int>(key));
}

}  // namespace platform
