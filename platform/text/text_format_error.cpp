/*
 * Builds the message up front and keeps its own copy of the text, so the exception can outlive the
 * caller's view.
 */
#include "platform/text/text_format_error.h"

#include <fmt/format.h>

namespace platform {

TextFormatError::TextFormatError(std::string_view format, std::size_t position, std::string_view reason)
    : std::runtime_error(fmt::format("cannot format text \"{}\" at position {}: {}", format, position, reason)),
      format_(format),
      position_(position) {}

}  // namespace platform
