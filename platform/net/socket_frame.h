#pragma once
// What travels in one datagram between a client and a relay: the message kind in one byte, then the
// message as the codec encodes it. The kind comes first so that a receiver can count and refuse by
// kind before it decodes anything.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/net/codec.h"
#include "platform/net/protocol.h"

namespace platform::net {

// Sent in the connection request; a relay refuses a client that speaks another version.
inline constexpr std::uint32_t kSocketWireVersion = 1;
// Channel 0 carries everything reliable in one order; channel 1 the unreliable state streams.
inline constexpr std::uint8_t kReliableChannel = 0;
inline constexpr std::uint8_t kUnreliableChannel = 1;
inline constexpr std::size_t kSocketChannels = 2;

Bytes FrameMessage(MessageKind kind, std::span<const std::uint8_t> message);

struct Frame {
  MessageKind kind{};
  Bytes message;
};
// Kinds a client sends to the service, and kinds the service sends to a client.
bool IsRequestKind(MessageKind kind);
bool IsNoticeKind(MessageKind kind);

// Nullopt for a datagram too short to hold a message or whose kind byte names no kind.
std::optional<Frame> ReadFrame(std::span<const std::uint8_t> datagram);

}  // namespace platform::net
