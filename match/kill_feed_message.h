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

namespace zt_KillFeedMessage {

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

// Raise event 106 for everyone in the room, the sender included.
void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot);
void SendTeamHighlightMessage(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam);
// localOnly: shown on this device alone, without touching the network.
void SendMessageEvent(const std::string& message, bool localOnly);

}  // namespace zt_KillFeedMessage
