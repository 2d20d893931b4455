/*
 * Builds, checks and sends kill feed events, and reports deaths to listeners on this device. A
 * kill takes both roads: it is raised as a network event and fired locally as a death report,
 * while a death without a killer is only reported. On the receiving side Check tests that the
 * fields of the kind are there, SenderMayPost compares the names in the event with the sender's,
 * and ToKillFeed turns the event into a feed entry.
 */
#include "match/kill_feed_message.h"

#include <algorithm>

#include "match/network_facade.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

// Expects error to be empty on entry: the result is read from it, so text left over from an
// earlier check would make a complete event fail.
bool zt_KillFeedEvent::Check(std::string& error) const {
  switch (mt) {
    case KillFeedMessageType::Message:
      if (!message) error = "a message line without 'message'";
      break;
    case KillFeedMessageType::TeamHighlightMessage:
      if (!killer || !message || !team) error = "a team line without 'killer', 'message' or 'team'";
      break;
    case KillFeedMessageType::WeaponKillEvent:
      if (!killer || !killed || !gunid || !headshot || !team) error = "a kill without 'killer', 'killed', 'gunid', 'headshot' or 'team'";
      break;
  }
  return error.empty();
}

namespace zt_KillFeedMessage {

zt_KillFeedEvent Kill(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot) {
  zt_KillFeedEvent e;
  e.mt = KillFeedMessageType::WeaponKillEvent;
  e.killer = killer;
  e.killed = killed;
  e.gunid = gunID;
  e.team = killerTeam;
  e.headshot = byHeadshot;
  return e;
}

zt_KillFeedEvent TeamHighlight(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam) {
  zt_KillFeedEvent e;
  e.mt = KillFeedMessageType::TeamHighlightMessage;
  // The highlighted part travels in the killer field, which is why Check and SenderMayPost look
  // there for a team line.
  e.killer = teamHighlightMessage;
  e.message = normalMessage;
  e.team = playerTeam;
  return e;
}

zt_KillFeedEvent Line(const std::string& message) {
  zt_KillFeedEvent e;
  e.mt = KillFeedMessageType::Message;
  e.message = message;
  return e;
}

// Absent fields become neutral values, so a plain line gets gun 0 and no team. Only messageType
// tells whether those mean anything. Colours and display time keep their defaults.
KillFeed ToKillFeed(const zt_KillFeedEvent& event) {
  KillFeed feed;
  feed.messageType = event.mt;
  feed.Killer = event.killer.value_or("");
  feed.Killed = event.killed.value_or("");
  feed.Message = event.message.value_or("");
  feed.GunID = event.gunid.value_or(0);
  feed.KillerTeam = event.team.value_or(Team::None);
  feed.HeadShot = event.headshot.value_or(false);
  return feed;
}

bool SenderMayPost(const zt_KillFeedEvent& event, const zt_EventInfo& sender, std::string& why) {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  // Without a bridge there is no remote sender to judge, and this device's own lines need no room
  // lookup.
  if (!bridge || sender.senderActor == bridge->client().LocalActorNumber()) return true;
  const platform::net::Room room = bridge->client().CurrentRoom();
  const platform::net::Player player = room ? room.GetPlayer(sender.senderActor) : platform::net::Player();
  if (!player) {
    why = "the sender is not in the room";
    return false;
  }
  const std::string& name = player.NickName();
  switch (event.mt) {
    case KillFeedMessageType::WeaponKillEvent: {
      // value_or returns a temporary string; binding it to a const reference keeps it alive to the
      // end of this case.
      const std::string& killer = event.killer.value_or("");
      if (killer == name || sender.senderWasMaster) return true;
      const auto players = room.Players();
      const bool killerIsAPlayer = std::any_of(players.begin(), players.end(), [&](const platform::net::Player& p) { return p.NickName() == killer; });
      // The victim may post its own death only if no player in the room bears the killer's name.
      // If "Ann" reports that "Bot1" killed her it passes, but not if "Bot1" is also a player's
      // nickname.
      if (event.killed.value_or("") == name && !killerIsAPlayer) return true;
      why = "a kill by '" + killer + "' posted by '" + name + "'";
      return false;
    }
    case KillFeedMessageType::TeamHighlightMessage:
      if (event.killer.value_or("") == name) return true;
      why = "a team line about '" + event.killer.value_or("") + "' posted by '" + name + "'";
      return false;
    case KillFeedMessageType::Message:
      // The added blank makes the whole name match: a line starting with "Annie" doesn't pass for
      // the sender "Ann".
      if (event.message.value_or("").starts_with(name + " ")) return true;
      why = "a line that does not begin with the name of its sender '" + name + "'";
      return false;
  }
  // Reached only by a kind outside the enumeration, which is refused.
  return false;
}

namespace {
struct DeathReports {
  platform::Multicast<const zt_DeathReport&> reported;
};
}  // namespace

// The list of listeners lives in the current device's state, so devices in one process don't hear
// each other's reports.
platform::Multicast<const zt_DeathReport&>& OnDeathReported() { return platform::Device::Current().State<DeathReports>().reported; }

void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot,
                          std::optional<platform::Vec3> victimPosition) {
  zt_NetworkFacade::Send(Kill(killer, killed, gunID, killerTeam, byHeadshot));
  // Fires on the calling device only; receivers of the event don't come through here, which keeps
  // it to one report per kill.
  OnDeathReported().Fire(zt_DeathReport{.killer = killer, .victim = killed, .gunID = gunID, .headshot = byHeadshot, .victimPosition = victimPosition});
}

void ReportDeath(const std::string& victim, const std::string& cause, std::optional<platform::Vec3> victimPosition) {
  OnDeathReported().Fire(zt_DeathReport{.victim = victim, .cause = cause, .victimPosition = victimPosition});
}

void SendTeamHighlightMessage(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam) {
  zt_NetworkFacade::Send(TeamHighlight(teamHighlightMessage, normalMessage, playerTeam));
}

void SendMessageEvent(const std::string& message, bool localOnly) {
  if (localOnly)
    zt_NetworkFacade::DeliverLocally(Line(message));
  else
    zt_NetworkFacade::Send(Line(message));
}

}  // namespace zt_KillFeedMessage
