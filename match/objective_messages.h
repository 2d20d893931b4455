#pragma once
// The remote calls of the objective modes: a flag's changes on the flag's own network view, and the
// cover points' reports, states and newcomer sync on the cover-point mode's view.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "match/match_enums.h"
#include "platform/net/message_record.h"

enum class FlagState : std::int32_t { InHome = 0, PickUp = 1, Captured = 2, Dropped = 3 };

enum class CovertPointStatus : std::int32_t { Untaked = 0, Taking = 1, Contested = 2, Taked = 3, Eviction = 4 };

// A take, a capture or a return. Who may send which is the flag's to judge, as it depends on the
// flag's state: a take comes from the player who touched it, a capture from the carrier, a return
// from the master client. "Dropped" travels only as "OnDropFlag".
struct zt_FlagStateMessage {
  static constexpr std::string_view kName = "OnChangeFlagState";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  FlagState state = FlagState::InHome;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("state", &zt_FlagStateMessage::state).Range(0, 2)}; }
};

// The carrier fell or went away: the flag lies at this position.
struct zt_DropFlagMessage {
  static constexpr std::string_view kName = "OnDropFlag";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  glm::vec3 position{0.0f};
  static constexpr auto Fields() { return std::tuple{platform::net::Field("position", &zt_DropFlagMessage::position)}; }
};

// The flag as the master knows it, sent to a player who just entered: the history a newcomer
// replays names carriers whose characters it has not seen yet.
struct zt_FlagSnapshotMessage {
  static constexpr std::string_view kName = "OnFlagSnapshot";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  FlagState state = FlagState::InHome;
  std::int32_t carrier = 0;  // actor number, 0 when nobody carries it
  glm::vec3 position{0.0f};
  float returnTimer = -1.0f;  // seconds until a dropped flag goes home; -1 when not running
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_FlagSnapshotMessage;
    return std::tuple{Field("state", &R::state).Range(0, 3), Field("carrier", &R::carrier).Min(0), Field("position", &R::position),
                      Field("returnTimer", &R::returnTimer).Range(-1, 3600)};
  }
  bool Check(std::string& error) const;
};

// The sender's own character entered (Taking) or left (Eviction) a point.
struct zt_ChangePointStateMessage {
  static constexpr std::string_view kName = "RpcChangePointState";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::int32_t point = 0;
  CovertPointStatus state = CovertPointStatus::Taking;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_ChangePointStateMessage;
    return std::tuple{Field("point", &R::point).Range(0, 63), Field("state", &R::state).Range(0, 4)};
  }
  bool Check(std::string& error) const;
};

// One point as the master decided it: every client takes it as it stands. `taken` is set on the
// one state that announces a new owner.
struct zt_PointStatusMessage {
  static constexpr std::string_view kName = "RpcPointStatus";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t point = 0;
  CovertPointStatus status = CovertPointStatus::Untaked;
  Team owner = Team::None;
  Team filling = Team::None;  // the team whose taking advances, None when nothing advances
  float progress = 0.0f;
  platform::net::IntArray team1;
  platform::net::IntArray team2;
  bool taken = false;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_PointStatusMessage;
    return std::tuple{Field("point", &R::point).Range(0, 63),    Field("status", &R::status).Range(0, 4),
                      Field("owner", &R::owner).Range(0, 2),     Field("filling", &R::filling).Range(0, 2),
                      Field("progress", &R::progress).Range(0, 1), Field("team1", &R::team1).MaxLength(64),
                      Field("team2", &R::team2).MaxLength(64),   Field("taken", &R::taken)};
  }
  bool Check(std::string& error) const;
};

// Every point, one line each, sent by the master to one newcomer: "status|owner|team1|team2|progress"
// with the actor lists joined by ",".
struct zt_SyncCoverPointMessage {
  static constexpr std::string_view kName = "SyncCoverPointGame";
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::string data;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("data", &zt_SyncCoverPointMessage::data).MaxLength(8192)}; }
  bool Check(std::string& error) const;
};

// One line of the newcomer sync.
struct zt_CoverPointSyncLine {
  CovertPointStatus status = CovertPointStatus::Untaked;
  Team owner = Team::None;
  platform::net::IntArray team1;
  platform::net::IntArray team2;
  float progress = 0.0f;
};

std::string zt_FormatCoverPointSync(const std::vector<zt_CoverPointSyncLine>& lines);
// Every line checked: a status and an owner in range, actor numbers above 0 listed once, a progress
// in 0..1; why names the line and the field that is wrong.
std::optional<std::vector<zt_CoverPointSyncLine>> zt_ParseCoverPointSync(const std::string& data, std::string& why);
