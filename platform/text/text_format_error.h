#pragma once
// A game text that cannot be rendered: the message quotes the text and the byte position of the
// fault, since the texts must render exactly and a silent best effort would hide the mistake.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class TextFormatError : public std::runtime_error {
 public:
  TextFormatError(std::string_view format, std::size_t position, std::string_view reason);

  const std::string& format() const { return format_; }
  std::size_t position() const { return position_; }

 private:
  std::string format_;
  std::size_t position_;
};

}  // namespace platform
