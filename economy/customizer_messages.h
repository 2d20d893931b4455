#pragma once
// The owner's choice of attachments and camouflage for one gun, told to the other players.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/net/message_record.h"

struct zt_SyncCustomizerMessage {
  static constexpr std::string_view kName = "SyncCustomizer";
  // Only the player whose character it is may say what its guns look like.
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;

  std::int32_t GunID = 0;
  // Five numbers joined by ",": suppressor, sight, foregrip, magazine, camouflage.
  std::string line;

  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_SyncCustomizerMessage;
    return std::tuple{Field("GunID", &R::GunID).Range(0, 100000), Field("line", &R::line).MaxLength(64)};
  }
};
