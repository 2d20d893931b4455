#include "match/kill_feed_message.h"

#include "match/network_facade.h"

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

void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot) {
  zt_NetworkFacade::Send(Kill(killer, killed, gunID, killerTeam, byHeadshot));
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
