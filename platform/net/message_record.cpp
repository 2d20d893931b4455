/*
 * Turns sender rules and numeric bounds into the words used in message texts.
 */
#include "platform/net/message_record.h"

#include <fmt/format.h>

namespace platform::net {

std::string_view SenderRuleText(Sender rule) {
  switch (rule) {
    case Sender::Anyone: return "anyone";
    case Sender::MasterClient: return "only the master client";
    case Sender::ViewOwner: return "only the owner of the object";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "nobody";
}

namespace detail {
std::string ValueText(double v) { return fmt::format("{}", v); }
}  // namespace detail

}  // namespace platform::net
