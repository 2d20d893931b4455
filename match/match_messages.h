#pragma once
// The match's remote calls on the room's game manager and round clock. Only the master client runs
// the match, so only it may send them.
#include <cstdint>
#include <string_view>
#include <tuple>

#include "match/match_enums.h"
#include "platform/net/message_record.h"

// The match state every client shows.
struct zt_MatchStateMessage {
  static constexpr std::string_view kName = "RPCMatchState";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  MatchState state = MatchState::Starting;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("state", &zt_MatchStateMessage::state).Range(0, 3)}; }
};

// The master's match state, sent to one newcomer.
struct zt_SyncGameMessage {
  static constexpr std::string_view kName = "RPCSyncGame";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  MatchState state = MatchState::Starting;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("state", &zt_SyncGameMessage::state).Range(0, 3)}; }
};

// One tick of the countdown before the round: the seconds left.
struct zt_CountDownMessage {
  static constexpr std::string_view kName = "RpcCountDown";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t count = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("count", &zt_CountDownMessage::count).Range(-1, 3600)}; }
};

// The round clock starts after this many seconds of waiting.
struct zt_StartTimeMessage {
  static constexpr std::string_view kName = "RpcStartTime";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t wait = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("wait", &zt_StartTimeMessage::wait).Range(0, 3600)}; }
};
