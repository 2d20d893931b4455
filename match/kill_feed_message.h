#pragma once
// One kill feed entry as it travels in raised event 106: a kill (killer, victim, weapon), a line
// with a team-coloured part, or a plain line. Every client turns the event into a feed entry; the
// match sends its join announcements through the same road as the damage model sends kills.
#include <optional>
#include <string>

#include "match/color.h"
#include "match/match_enums.h"
#include "platform/net/value.h"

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

namespace zt_KillFeedMessage {

platform::net::Table EncodeKill(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot);
platform::net::Table EncodeTeamHighlight(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam);
platform::net::Table EncodeMessage(const std::string& message);
// Reads the keys its kind uses; a payload that lacks them or holds the wrong types is refused.
std::optional<KillFeed> Decode(const platform::net::Table& data, std::string* error = nullptr);

// Raise event 106 for everyone in the room, the sender included.
void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot);
void SendTeamHighlightMessage(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam);
// localOnly: shown on this device alone, without touching the network.
void SendMessageEvent(const std::string& message, bool localOnly);

}  // namespace zt_KillFeedMessage
