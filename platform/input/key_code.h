#pragma once
// Keyboard keys by code. Printable keys carry their ASCII code (the letters in lower case, so F is
// 102) and the others have fixed numbers above 255 (LeftShift is 304), so a key code stored as a
// number in a settings file keeps its meaning.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  KeypadEnter = 271,
  UpArrow = 273, DownArrow, RightArrow, LeftArrow,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
};

// Codes below this bound are the ones a device can hold.
inline constexpr int kKeyCodeLimit = 512;

// "F", "LeftShift", "Alpha1", "Escape"... as settings files and logs write them; case-insensitive.
std::optional<KeyCode> ParseKeyCode(std::string_view name);
// The name ParseKeyCode reads back; "Key<n>" for a code without a name.
std::string KeyName(KeyCode key);

}  // namespace platform
