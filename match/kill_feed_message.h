#pragma once
// One kill feed entry as it travels in raised event 106: a kill (killer, victim, weapon), a line
// with a team-coloured part, or a plain line. Every client turns the event into a feed entry; the
// match sends its join announcements through the same road as the damage model sends kills.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "match/color.h"
#include "match/match_enums.h"
#include "match/properties_keys.h"
#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/net/message_record.h"

enum class KillFeedMessageType : std::int32_t { WeaponKillEvent = 0, TeamHighlightMessage = 1, Message = 2 };

struct KillFeed {
  std::string Killer;
  std::string Killed;
  std::string Message;
  bool HeadShot = false;
  int GunID = 0;
  Team KillerTeam = Team::None;
  Color KillerColor{1.0f};
  Color KilledColor{1.0f};
  float TimeToShow = 0.0f;
  KillFeedMessageType messageType = KillFeedMessageType::WeaponKillEvent;
};

// Event 106 as it travels. Which keys a line carries depends on its kind "mt": a kill has the
// killer, the victim, the weapon, the head shot and the killer's team; a team line the highlighted
// part, the rest of the text and the team; a plain line its text alone.
struct zt_KillFeedEvent {
  static constexpr std::string_view kName = "KillFeed";
  static constexpr std::uint8_t kCode = PropertiesKeys::KillFeedEvent;
  // Any player posts the kills it scores and its own join; the feed checks who may post what.
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;

  KillFeedMessageType mt = KillFeedMessageType::WeaponKillEvent;
  std::optional<std::string> killer;
  std::optional<std::string> killed;
  std::optional<std::string> message;
  std::optional<std::int32_t> gunid;
  std::optional<Team> team;
  std::optional<bool> headshot;

  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_KillFeedEvent;
    return std::tuple{Field("mt", &R::mt).Range(0, 2),          Field("killer", &R::killer).MaxLength(256),
                      Field("killed", &R::killed).MaxLength(256), Field("message", &R::message).MaxLength(512),
                      Field("gunid", &R::gunid),                  Field("team", &R::team).Range(0, 3),
                      Field("headshot", &R::headshot)};
  }
  bool Check(std::string& error) const;
};

struct zt_EventInfo;

// A death as the one device that decides it reports it: a kill, sent to the feed from there, or a
// death that is nobody's kill (a fall, the suicide command, the map), which the feed does not carry
// as a kill. Nothing of it travels: it is for what watches the device, such as a match's record.
struct zt_DeathReport {
  std::string killer;  // empty when it is nobody's kill
  std::string victim;
  int gunID = 0;
  bool headshot = false;
  std::string cause;                             // what killed, when it is nobody's kill
  std::optional<platform::Vec3> victimPosition;  // where the victim fell, as this device has it
};

namespace zt_KillFeedMessage {

// The running device's reports, each once, on the device that reports it.
platform::Multicast<const zt_DeathReport&>& OnDeathReported();

zt_KillFeedEvent Kill(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot);
zt_KillFeedEvent TeamHighlight(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam);
zt_KillFeedEvent Line(const std::string& message);
// The feed entry a checked event shows.
KillFeed ToKillFeed(const zt_KillFeedEvent& event);
// Whether the sender may post the line, from the room the running device sees: its own kill, any
// kill the master posts (the bots' kills), its own death by an actor that is no player (a bot); a
// team or plain line that names the sender first. Lines of this device itself always pass. Otherwise
// why says what is wrong.
bool SenderMayPost(const zt_KillFeedEvent& event, const zt_EventInfo& sender, std::string& why);

// Raise event 106 for everyone in the room, the sender included, and report the death.
void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot,
                          std::optional<platform::Vec3> victimPosition = std::nullopt);
// Report a death that is nobody's kill; nothing is sent.
void ReportDeath(const std::string& victim, const std::string& cause, std::optional<platform::Vec3> victimPosition);
void SendTeamHighlightMessage(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam);
// localOnly: shown on this device alone, without touching the network.
void SendMessageEvent(const std::string& message, bool localOnly);

}  // namespace zt_KillFeedMessage
