#pragma once
// The bots' remote calls. The master client runs every bot (their views are room objects it
// controls), so whatever a bot does or suffers travels from it alone; the two exceptions are a hit
// on a bot, which any player may deal, and a bot's kill of a player, which the victim's client
// reports. Each record's fields are in the order they travel.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>

#include "bots/bots_stats.h"
#include "platform/core/math.h"
#include "platform/net/message_record.h"

namespace zt_BotLimits {
// A bot starts with 100; the bound leaves designers room without letting a peer plant a number
// whose next hit wraps around.
inline constexpr int kMaxHealth = 10000;
// The hardest single hits (a head shot, a blast, a heavy gun) are a hundred-odd; the bound leaves
// room for whatever designers add.
inline constexpr int kMaxDamage = 100000;
inline constexpr std::size_t kMaxNameLength = 32;     // bot names are short given names
inline constexpr std::size_t kMaxWeaponNameLength = 64;
// The whole statistics text: one record of at most some eighty characters per bot, for every name
// the roster can hand out, with room to spare.
inline constexpr std::size_t kMaxStatsTextLength = 16 * 1024;
inline constexpr double kMaxViewId = std::numeric_limits<std::int32_t>::max();
}  // namespace zt_BotLimits

// A hit on a bot, sent to everyone (the sender included), who all apply it in the order the room
// relays it. Anyone may hurt a bot; the kill is the sender's. A hit in a bot's name ("fromBot")
// comes from the master client alone, and then `attackerView` is the shooting bot's view. For a
// player's hit only a view of the sender's own is taken; any other stands for the sender's body.
// -1 is "no body yet" (what a player names before its first spawn).
struct zt_BotDamageMessage {
  static constexpr std::string_view kName = "RpcDoDamage";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::int32_t damage = 0;
  std::string weapon;
  platform::Vec3 direction{0.0f};  // where the hit came from
  std::int32_t attackerView = -1;
  bool fromBot = false;
  bool headshot = false;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_BotDamageMessage;
    return std::tuple{Field("damage", &R::damage).Range(0, zt_BotLimits::kMaxDamage),
                      Field("weapon", &R::weapon).MaxLength(zt_BotLimits::kMaxWeaponNameLength),
                      Field("direction", &R::direction),
                      Field("attackerView", &R::attackerView).Range(-1, zt_BotLimits::kMaxViewId),
                      Field("fromBot", &R::fromBot),
                      Field("headshot", &R::headshot)};
  }
};

// The master's health of a bot, sent to a newcomer.
struct zt_BotHealthMessage {
  static constexpr std::string_view kName = "RpcSync";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t health = 0;
  static constexpr auto Fields() {
    return std::tuple{platform::net::Field("health", &zt_BotHealthMessage::health).Range(0, zt_BotLimits::kMaxHealth)};
  }
};

// A bot died: every copy falls as a ragdoll pushed from `direction`, then goes. Buffered, so a
// later newcomer removes the body at once.
struct zt_BotDestroyMessage {
  static constexpr std::string_view kName = "DestroyRpc";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  platform::Vec3 direction{0.0f};
  static constexpr auto Fields() { return std::tuple{platform::net::Field("direction", &zt_BotDestroyMessage::direction)}; }
};

// One change of one bot's line in every client's statistics table. The master alone applies changes
// and sends each one it applied to the others; its snapshots (zt_AllBotsStatsMessage) travel in the
// same order, so a receiver that replaces its table with one loses nothing. A kill is reported to the
// master by the client of the player the bot killed, `value` then numbering that client's reports
// (so a report sent again to a new master counts once); the master's own kill lines carry the
// reporter's actor number in `value` (0 for its own), which tells the reporter that its report
// counted. For a move to a new object `value` is the bot's new view; otherwise it is 0.
struct zt_BotStatMessage {
  static constexpr std::string_view kName = "SyncBotStat";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::string bot;
  std::int32_t value = 0;
  BotStatCommand command = BotStatCommand::Kill;  // travels as a byte
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_BotStatMessage;
    return std::tuple{Field("bot", &R::bot).MaxLength(zt_BotLimits::kMaxNameLength),
                      Field("value", &R::value).Range(0, zt_BotLimits::kMaxViewId),
                      Field("command", &R::command).Range(0, static_cast<double>(BotStatCommand::NewView))};
  }
  bool Check(std::string& error) const {
    if (!zt_BotsStatsText::IsValidName(bot)) {
      error = "'bot' must be a bot name (not empty, without ',' or '|'), got \"" + bot + "\"";
      return false;
    }
    if (command != BotStatCommand::NewView && command != BotStatCommand::Kill && value != 0) {
      error = "'value' must be 0 unless the bot kills or moves to a new view, got " + std::to_string(value);
      return false;
    }
    return true;
  }
};

// The master's whole statistics table, sent to a newcomer (see zt_BotsStatsText for the text).
struct zt_AllBotsStatsMessage {
  static constexpr std::string_view kName = "SyncAllBotsStats";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::string stats;
  static constexpr auto Fields() {
    return std::tuple{platform::net::Field("stats", &zt_AllBotsStatsMessage::stats).MaxLength(zt_BotLimits::kMaxStatsTextLength)};
  }
};

// The gun a bot carries, as an index into its own short list of guns (which the receiver checks
// against the list).
struct zt_BotWeaponMessage {
  static constexpr std::string_view kName = "SyncAIWeapon";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t weapon = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("weapon", &zt_BotWeaponMessage::weapon).Range(0, 1000)}; }
};

// A bot's shot as the others show it: a harmless bullet from `muzzle` toward `look`.
struct zt_BotFireMessage {
  static constexpr std::string_view kName = "RpcFire";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  platform::Vec3 muzzle{0.0f};
  platform::Vec3 look{0.0f};
  static constexpr auto Fields() {
    using platform::net::Field;
    return std::tuple{Field("muzzle", &zt_BotFireMessage::muzzle), Field("look", &zt_BotFireMessage::look)};
  }
};

// A bot's grenade as the others show it: its launch velocity and the direction it faces.
struct zt_BotGrenadeMessage {
  static constexpr std::string_view kName = "FireGrenadeRPC";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  platform::Vec3 velocity{0.0f};
  platform::Vec3 forward{0.0f};
  static constexpr auto Fields() {
    using platform::net::Field;
    return std::tuple{Field("velocity", &zt_BotGrenadeMessage::velocity), Field("forward", &zt_BotGrenadeMessage::forward)};
  }
};

// A bot reloads: the others play the reload.
struct zt_BotReloadMessage {
  static constexpr std::string_view kName = "RpcReload";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  static constexpr auto Fields() { return std::tuple<>{}; }
};

// The view of the character a bot now hunts (never 0: the master names a view that exists).
struct zt_BotTargetMessage {
  static constexpr std::string_view kName = "SyncTargetAI";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t target = 0;
  static constexpr auto Fields() {
    return std::tuple{platform::net::Field("target", &zt_BotTargetMessage::target).Range(1, zt_BotLimits::kMaxViewId)};
  }
};

// A bot gives up its target.
struct zt_BotResetTargetMessage {
  static constexpr std::string_view kName = "ResetTarget";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  static constexpr auto Fields() { return std::tuple<>{}; }
};
