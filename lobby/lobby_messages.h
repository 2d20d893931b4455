#pragma once
// The waiting room's raised events and the kick vote's remote calls. Who sent a message is what the
// service stamps; the player ids a payload may carry (kept for older clients) are never trusted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "match/properties_keys.h"
#include "platform/net/message_record.h"

// A player marks itself ready (1) or not (0).
struct zt_WaitingReadyEvent {
  static constexpr std::string_view kName = "WaitingPlayerReady";
  static constexpr std::uint8_t kCode = PropertiesKeys::WaitingPlayerReadyEvent;
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::int32_t WaitingState = 0;
  // The sender's actor number as the sender wrote it; receivers use the stamped sender.
  std::optional<std::int32_t> playerID;
  static constexpr auto Fields() {
    using platform::net::Field;
    return std::tuple{Field("WaitingState", &zt_WaitingReadyEvent::WaitingState).Range(0, 1),
                      Field("playerID", &zt_WaitingReadyEvent::playerID).Range(0, 1 << 24)};
  }
};

// The master client tells a newcomer who is ready: actor numbers joined by ",".
struct zt_WaitingInitialSyncEvent {
  static constexpr std::string_view kName = "WaitingInitialSync";
  static constexpr std::uint8_t kCode = PropertiesKeys::WaitingInitialSyncEvent;
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::string playerID;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("playerID", &zt_WaitingInitialSyncEvent::playerID).MaxLength(1024)}; }
  bool Check(std::string& error) const;
};

// A waiting-room chat line.
struct zt_WaitingChatEvent {
  static constexpr std::size_t kMaxChatLength = 120;
  static constexpr std::string_view kName = "WaitingChat";
  static constexpr std::uint8_t kCode = PropertiesKeys::ChatEvent;
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::string chat;
  // The sender's name as the sender wrote it; receivers show the stamped sender's name.
  std::optional<std::string> player;
  static constexpr auto Fields() {
    using platform::net::Field;
    return std::tuple{Field("chat", &zt_WaitingChatEvent::chat).MaxLength(kMaxChatLength), Field("player", &zt_WaitingChatEvent::player).MaxLength(64)};
  }
};

// Opens a kick vote against `target` (an actor number) on every client.
struct zt_RequestKickMessage {
  static constexpr std::string_view kName = "RpcRequestKick";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::int32_t target = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("target", &zt_RequestKickMessage::target).Min(1)}; }
};

// One vote in the running vote against `target`.
struct zt_ReceiveVoteMessage {
  static constexpr std::string_view kName = "RPCReceiveVote";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  bool yes = false;
  std::int32_t target = 0;
  static constexpr auto Fields() {
    using platform::net::Field;
    return std::tuple{Field("yes", &zt_ReceiveVoteMessage::yes), Field("target", &zt_ReceiveVoteMessage::target).Min(1)};
  }
};

// The master client closes the vote against `target`: kicked or not.
struct zt_EndVotationMessage {
  static constexpr std::string_view kName = "EndVotation";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  bool kicked = false;
  std::int32_t target = 0;
  static constexpr auto Fields() {
    using platform::net::Field;
    return std::tuple{Field("kicked", &zt_EndVotationMessage::kicked), Field("target", &zt_EndVotationMessage::target).Min(1)};
  }
};

// The actor numbers of a 103 payload; nothing when it is malformed.
std::optional<std::vector<int>> ParseReadyList(const std::string& text);
