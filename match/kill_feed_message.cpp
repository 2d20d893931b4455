#include "match/kill_feed_message.h"

#include "match/network_facade.h"
#include "match/properties_keys.h"

namespace zt_KillFeedMessage {
namespace {

using platform::net::Table;
using platform::net::Value;

// The team travels as its number, as every enumeration in this event does.
int TeamNumber(Team t) { return static_cast<int>(t); }

bool ReadString(const Table& t, const char* key, std::string& out) { return t.Get(key).TryGetString(out); }

}  // namespace

Table EncodeKill(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot) {
  return Table{{"killer", Value(killer)},
               {"killed", Value(killed)},
               {"gunid", Value(gunID)},
               {"team", Value(TeamNumber(killerTeam))},
               {"headshot", Value(byHeadshot)},
               {"mt", Value(static_cast<int>(KillFeedMessageType::WeaponKillEvent))}};
}

Table EncodeTeamHighlight(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam) {
  return Table{{"killer", Value(teamHighlightMessage)},
               {"message", Value(normalMessage)},
               {"team", Value(TeamNumber(playerTeam))},
               {"mt", Value(static_cast<int>(KillFeedMessageType::TeamHighlightMessage))}};
}

Table EncodeMessage(const std::string& message) {
  return Table{{"message", Value(message)}, {"mt", Value(static_cast<int>(KillFeedMessageType::Message))}};
}

std::optional<KillFeed> Decode(const Table& data, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<KillFeed> {
    if (error) *error = why;
    return std::nullopt;
  };
  int mt = 0;
  if (const Value* v = data.Find("mt"); v && !v->TryGetInt(mt)) return fail("\"mt\" is not a number");
  KillFeed feed;
  int team = 0;
  if (mt == static_cast<int>(KillFeedMessageType::Message)) {
    feed.messageType = KillFeedMessageType::Message;
    if (!ReadString(data, "message", feed.Message)) return fail("a message line without \"message\"");
    return feed;
  }
  if (mt == static_cast<int>(KillFeedMessageType::TeamHighlightMessage)) {
    feed.messageType = KillFeedMessageType::TeamHighlightMessage;
    if (!ReadString(data, "killer", feed.Killer) || !ReadString(data, "message", feed.Message) || !data.Get("team").TryGetInt(team))
      return fail("a team line without \"killer\", \"message\" or \"team\"");
    feed.KillerTeam = static_cast<Team>(team);
    return feed;
  }
  if (mt != 0) return fail("unknown message type " + std::to_string(mt));
  if (!ReadString(data, "killer", feed.Killer) || !ReadString(data, "killed", feed.Killed) || !data.Get("gunid").TryGetInt(feed.GunID) ||
      !data.Get("headshot").TryGetBool(feed.HeadShot) || !data.Get("team").TryGetInt(team))
    return fail("a kill without \"killer\", \"killed\", \"gunid\", \"headshot\" or \"team\"");
  feed.KillerTeam = static_cast<Team>(team);
  return feed;
}

void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot) {
  zt_NetworkFacade::SendDataOverNetwork(PropertiesKeys::KillFeedEvent, EncodeKill(killer, killed, gunID, killerTeam, byHeadshot));
}

void SendTeamHighlightMessage(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam) {
  zt_NetworkFacade::SendDataOverNetwork(PropertiesKeys::KillFeedEvent, EncodeTeamHighlight(teamHighlightMessage, normalMessage, playerTeam));
}

void SendMessageEvent(const std::string& message, bool localOnly) {
  if (localOnly)
    zt_NetworkFacade::DeliverKillFeedLocally(EncodeMessage(message));
  else
    zt_NetworkFacade::SendDataOverNetwork(PropertiesKeys::KillFeedEvent, EncodeMessage(message));
}

}  // namespace zt_KillFeedMessage
