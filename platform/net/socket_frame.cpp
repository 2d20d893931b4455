/*
 * Puts a message kind in front of encoded bytes and splits the two again, checking the kind but
 * not the message.
 */
#include "platform/net/socket_frame.h"

namespace platform::net {

Bytes FrameMessage(MessageKind kind, std::span<const std::uint8_t> message) {
  Bytes out;
  out.reserve(message.size() + 1);
  out.push_back(static_cast<std::uint8_t>(kind));
  out.insert(out.end(), message.begin(), message.end());
  return out;
}

// Both range tests rely on the enumerators between their ends staying contiguous in the enum.
bool IsRequestKind(MessageKind kind) { return kind >= MessageKind::Connect && kind <= MessageKind::FindFriends; }

bool IsNoticeKind(MessageKind kind) {
  return kind >= MessageKind::ConnectedToMaster && kind <= MessageKind::OperationRefused;
}

std::optional<Frame> ReadFrame(std::span<const std::uint8_t> datagram) {
  // A kind byte alone is refused; at least one message byte must follow.
  if (datagram.size() < 2) return std::nullopt;
  const auto kind = static_cast<MessageKind>(datagram[0]);
  if (!IsRequestKind(kind) && !IsNoticeKind(kind)) return std::nullopt;
  return Frame{kind, Bytes(datagram.begin() + 1, datagram.end())};
}

}  // namespace platform::net
