#pragma once
// The game's composite texts: "{index[,alignment][:format]}" items numbered from 0, "{{" and "}}"
// for literal braces. Numbers take the forms of number_format.h in the invariant culture ('.' for
// the point, ',' between thousands); strings and bools ignore the format section, and bools read
// "True" and "False". A positive alignment pads on the left, a negative one on the right, counting
// code points. A malformed text or a missing argument throws TextFormatError.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/text_arg.h"
#include "platform/text/text_format_error.h"

namespace platform {

std::string FormatText(std::string_view format, std::span<const TextArg> args);

inline std::string FormatText(std::string_view format, std::initializer_list<TextArg> args) {
  return FormatText(format, std::span<const TextArg>(args.begin(), args.size()));
}

template <typename... Args>
std::string Format(std::string_view format, Args&&... args) {
  return FormatText(format, {TextArg(std::forward<Args>(args))...});
}

}  // namespace platform
