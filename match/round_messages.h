#pragma once
// The messages of the two round modes, elimination and demolition, and of the demolition bomb.
// The master client runs the rounds: it numbers every round, announces its start with the players
// who are in it, and declares its one result. Every message that belongs to a round carries that
// number, so one from another round (late, or from a round this device has not seen start) is
// ignored instead of changing the living players of the wrong round.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "match/match_enums.h"
#include "match/properties_keys.h"
#include "platform/core/math.h"
#include "platform/net/message_record.h"
#include "platform/net/value.h"

// The most players a room holds, with room to spare: the bound of every list of actor numbers.
inline constexpr std::size_t kMaxRoundPlayers = 64;
// A match never has more rounds than this (the goal options stop far below).
inline constexpr int kMaxRounds = 1000;

// How a round ended.
enum class zt_RoundEnd : std::int32_t { Wipe = 0, Time = 1, Detonation = 2, Defuse = 3 };
std::string ToString(zt_RoundEnd end);

// --- elimination ---

// A round starts with exactly these players alive, on every device.
struct zt_ElimStartRoundMessage {
  static constexpr std::string_view kName = "RPCStartElimRound";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t round = 0;
  platform::net::IntArray team1;
  platform::net::IntArray team2;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_ElimStartRoundMessage;
    return std::tuple{Field("round", &R::round).Range(1, kMaxRounds), Field("team1", &R::team1).MaxLength(kMaxRoundPlayers),
                      Field("team2", &R::team2).MaxLength(kMaxRoundPlayers)};
  }
  bool Check(std::string& error) const;
};

// The sender died in this round.
struct zt_ElimPlayerDeathMessage {
  static constexpr std::string_view kName = "RPCPlayerDeathElim";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::int32_t round = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("round", &zt_ElimPlayerDeathMessage::round).Range(1, kMaxRounds)}; }
};

// The one result of a round: who won it (None: nobody), how it ended and how many rounds are left
// after it (0: the match is over).
struct zt_ElimFinishRoundMessage {
  static constexpr std::string_view kName = "OnFinishRoundElim";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t round = 0;
  Team winner = Team::None;
  zt_RoundEnd end = zt_RoundEnd::Wipe;
  std::int32_t left = 0;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_ElimFinishRoundMessage;
    return std::tuple{Field("round", &R::round).Range(1, kMaxRounds), Field("winner", &R::winner).Range(0, 2), Field("end", &R::end).Range(0, 3),
                      Field("left", &R::left).Range(0, kMaxRounds)};
  }
};

// What the master sends a newcomer: the state, the round counters, the living players and the
// results of the rounds already played (winner and end of each, in round order).
struct zt_ElimSyncMessage {
  static constexpr std::string_view kName = "SyncElimGame";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t state = 0;  // ElimState
  std::int32_t round = 0;
  std::int32_t goal = 0;
  std::int32_t left = 0;
  bool roundOpen = false;
  platform::net::IntArray alive;  // Team1's actor numbers, then Team2's
  std::int32_t team1Count = 0;    // how many of `alive` are Team1's
  platform::net::IntArray history;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_ElimSyncMessage;
    return std::tuple{Field("state", &R::state).Range(0, 3),        Field("round", &R::round).Range(0, kMaxRounds),
                      Field("goal", &R::goal).Range(0, kMaxRounds), Field("left", &R::left).Range(0, kMaxRounds),
                      Field("open", &R::roundOpen),                  Field("alive", &R::alive).MaxLength(kMaxRoundPlayers),
                      Field("team1Count", &R::team1Count).Range(0, static_cast<double>(kMaxRoundPlayers)),
                      Field("history", &R::history).MaxLength(2 * kMaxRounds)};
  }
  bool Check(std::string& error) const;
};

// --- demolition ---

enum class DemolitionEventType : std::int32_t { CarrierAssign = 0, RoundFinish = 1 };
enum class BombAssignMethod : std::int32_t { AutomaticallyRandom = 0, PlayerPicked = 1 };

struct zt_DMStartRoundMessage {
  static constexpr std::string_view kName = "DMStartRound";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t round = 0;
  platform::net::IntArray team1;
  platform::net::IntArray team2;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_DMStartRoundMessage;
    return std::tuple{Field("round", &R::round).Range(1, kMaxRounds), Field("team1", &R::team1).MaxLength(kMaxRoundPlayers),
                      Field("team2", &R::team2).MaxLength(kMaxRoundPlayers)};
  }
  bool Check(std::string& error) const;
};

struct zt_DMPlayerDeathMessage {
  static constexpr std::string_view kName = "RPCPlayerDeath";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::int32_t round = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("round", &zt_DMPlayerDeathMessage::round).Range(1, kMaxRounds)}; }
};

// Event 107. "finalType": 0 a team has nobody alive, 1 the bomb decided, 2 the round clock ran out.
// The master always names the winner, so no device works it out from living sets of its own.
struct zt_DemolitionEvent {
  static constexpr std::string_view kName = "DemolitionEvent";
  static constexpr std::uint8_t kCode = PropertiesKeys::DemolitionEvent;
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  DemolitionEventType type = DemolitionEventType::RoundFinish;
  std::int32_t round = 0;
  std::optional<platform::net::PlayerRef> carrier;
  std::optional<std::int32_t> finalType;
  std::optional<Team> winner;
  std::optional<zt_RoundEnd> end;
  std::optional<std::int32_t> left;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_DemolitionEvent;
    return std::tuple{Field("type", &R::type).Range(0, 1),        Field("round", &R::round).Range(1, kMaxRounds), Field("carrier", &R::carrier),
                      Field("finalType", &R::finalType).Range(0, 2), Field("winner", &R::winner).Range(0, 2),   Field("end", &R::end).Range(0, 3),
                      Field("left", &R::left).Range(0, kMaxRounds)};
  }
  bool Check(std::string& error) const;
};

enum class BombStatus : std::int32_t { Initial = 0, Carried = 1, Droped = 2, Actived = 3, Defused = 4 };
std::string ToString(BombStatus status);

// Event 108: a bomb action of the round "round". "type" 1 pick-up, 2 drop, 3 plant, 4 defuse.
struct zt_DMBombEvent {
  static constexpr std::string_view kName = "DMBombEvent";
  static constexpr std::uint8_t kCode = PropertiesKeys::DMBombEvent;
  // Players announce their own actions; the bomb checks each against its status and the sender.
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  BombStatus type = BombStatus::Carried;
  std::int32_t round = 0;
  std::optional<std::int32_t> carrierID;
  std::optional<std::int32_t> viewID;
  std::optional<platform::Vec3> position;
  std::optional<platform::Quat> rotation;
  std::optional<double> time;
  std::optional<std::string> zone;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_DMBombEvent;
    return std::tuple{Field("type", &R::type).Range(1, 4),        Field("round", &R::round).Range(1, kMaxRounds),
                      Field("carrierID", &R::carrierID).Min(1),   Field("viewID", &R::viewID).Min(1),
                      Field("position", &R::position),            Field("rotation", &R::rotation),
                      Field("time", &R::time).Min(0),             Field("zone", &R::zone).MaxLength(64)};
  }
  bool Check(std::string& error) const;
};

// The bomb as the master tells a newcomer.
struct zt_DMSyncMessage {
  static constexpr std::string_view kName = "SyncDMGame";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t round = 0;
  std::int32_t goal = 0;
  std::int32_t left = 0;
  bool roundOpen = false;
  platform::net::IntArray alive;
  std::int32_t team1Count = 0;
  platform::net::IntArray history;
  BombStatus status = BombStatus::Initial;
  std::int32_t carrier = 0;
  platform::Vec3 position{0.f};
  double plantedTime = 0.0;
  std::string zone;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_DMSyncMessage;
    return std::tuple{Field("round", &R::round).Range(0, kMaxRounds),
                      Field("goal", &R::goal).Range(0, kMaxRounds),
                      Field("left", &R::left).Range(0, kMaxRounds),
                      Field("open", &R::roundOpen),
                      Field("alive", &R::alive).MaxLength(kMaxRoundPlayers),
                      Field("team1Count", &R::team1Count).Range(0, static_cast<double>(kMaxRoundPlayers)),
                      Field("history", &R::history).MaxLength(2 * kMaxRounds),
                      Field("status", &R::status).Range(0, 4),
                      Field("carrier", &R::carrier).Min(-1),
                      Field("position", &R::position),
                      Field("plantedTime", &R::plantedTime).Min(0),
                      Field("zone", &R::zone).MaxLength(64)};
  }
  bool Check(std::string& error) const;
};
