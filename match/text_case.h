#pragma once
// Interface labels are shown in capitals; the texts are ASCII, so no locale is involved.
#include <string>
#include <string_view>

inline std::string zt_ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
