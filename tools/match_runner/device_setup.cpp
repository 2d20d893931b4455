/*
 * Prepares a simulated phone for a match and turns what that phone knows into plain text lines and
 * scoreboard rows. Setup chooses the way into the map and then assembles the device, while the
 * settings check tries the resource files one by one and gathers the errors. During play,
 * KillFeedWatcher asks its ArrivalWatcher for joins and team changes, adds the pending roster news
 * and then the feed entries it has not yet reported. Both watchers remember what they have already
 * said, so each call yields only what is new.
 */
#include "tools/match_runner/device_setup.h"

#include <algorithm>

#include "account/level_manager.h"
#include "account/login_database.h"
#include "assembly/device_assembly.h"
#include "bots/ai_manager.h"
#include "bots/ai_shooter_agent.h"
#include "combat/kill_feed.h"
#include "combat/kill_streak.h"
#include "match/game_data.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/map_data.h"
#include "platform/replication/network_bridge.h"
#include "tools/match_runner/runner_shop.h"

namespace runner {
namespace {

// The feed's texts carry colour and style tags for the phone's text widgets; a terminal shows them
// without.
std::string StripMarkup(const std::string& text) {
  std::string out;
  // Text between '<' and the next '>' is dropped, so "<b>Tim</b>" becomes "Tim". A '>' outside a
  // tag is kept, but a '<' that is never closed swallows the rest of the text.
  bool inTag = false;
  for (char c : text) {
    if (c == '<') inTag = true;
    else if (c == '>' && inTag) inTag = false;
    else if (!inTag) out += c;
  }
  return out;
}

}  // namespace

void SetUpMatchDevice(platform::Device& device, bool throughLobby) {
  // Through the lobby a device takes the waiting room; otherwise it enters the map straight from
  // the room, as the lobby's direct join does.
  if (zt_GameData* data = zt_GameData::Instance())
    data->lobbyJoinMethod = throughLobby ? LobbyJoinMethod::WaitingRoom : LobbyJoinMethod::DirectToMap;
  // A whole phone: its class loadouts are the stored ones, as the runner's shopping leaves them.
  auto contents = zt_DeviceAssembly::Contents::WholeMatch();
  contents.economy = true;
  contents.lobby = throughLobby;
  zt_DeviceAssembly::Assemble(device, contents);
  RecordSpawnedLoadouts(device);
}

std::vector<std::string> SettingsProblems(platform::Device& device, const std::string& sceneName) {
  std::vector<std::string> problems;
  // Generic because each load below returns a result for a different type. A failure is noted and
  // the checks go on, so one call reports every broken file among the four; an empty list means
  // that all of them loaded.
  auto check = [&](const auto& result) {
    if (!result.value) problems.push_back(result.error);
  };
  platform::ResourceStore& store = device.resources();
  check(store.TryLoad<KillStreak::zt_KillNotifierData>(KillStreak::zt_KillNotifierData::kResourceName));
  check(store.TryLoad<zt_LevelManager>(zt_LevelManager::kResourceName));
  check(store.TryLoad<zt_LoginProDataBase>(zt_LoginProDataBase::kResourceName));
  check(store.TryLoad<zt_MapData>(MapResourceName(sceneName)));
  return problems;
}

std::vector<nlohmann::json> BotRows(platform::Device& device) {
  std::vector<nlohmann::json> rows;
  // The instance lookup needs this device's scope, which Run provides. Without a bot manager the
  // rows stay empty.
  device.Run([&] {
    zt_AIMananger* bots = zt_AIMananger::Instance();
    if (!bots) return;
    for (const BotsStats& b : bots->BotsStatistics)
      rows.push_back({{"name", b.Name}, {"bot", true}, {"team", ToString(b.Team)}, {"kills", b.Kills}, {"deaths", b.Deaths}, {"score", b.Score}});
  });
  return rows;
}

// The two notices are built differently: the highlighted one begins with its fixed phrase, the
// plain one ends with it after the player's name.
bool IsJoinNotice(const KillFeed& line) {
  if (line.messageType == KillFeedMessageType::TeamHighlightMessage) return line.Message.starts_with(zt_GameTexts::JoinIn);
  return line.messageType == KillFeedMessageType::Message && line.Message.ends_with(" " + std::string(zt_GameTexts::JoinedInMatch));
}

std::optional<std::string> LeaverOf(const KillFeed& line) {
  // The leading space belongs to the suffix, so cutting it off leaves the bare name with no
  // trailing blank.
  const std::string suffix = " " + std::string(zt_GameTexts::LeftOfMatch);
  if (line.messageType != KillFeedMessageType::Message || !line.Message.ends_with(suffix)) return std::nullopt;
  return line.Message.substr(0, line.Message.size() - suffix.size());
}

// The name is stored at once, so later feed lines still mark the bot even when the roster no
// longer lists it. The news waits for the next NewLines call.
void KillFeedWatcher::Displaced(const std::string& bot, const std::string& player) {
  bots_.insert(bot);
  news_.push_back(player + " takes the place of " + bot + " (bot)");
}

std::vector<std::string> ArrivalWatcher::NewLines() {
  // Whoever takes a team (or, in free for all, a place) has joined, by the lobby, straight into the
  // room or late; the game's own notices of it differ by the way in and are not repeated.
  std::vector<std::string> lines;
  std::set<std::string> present;
  for (const platform::net::Player& p : platform::NetworkBridge::Current().client().PlayerList()) {
    const Team taken = zt_Extensions::GetPlayerTeam(p);
    // Noted before the team check, so a known player who is briefly without a team is not
    // forgotten and does not join a second time.
    present.insert(p.NickName());
    if (taken == Team::None) continue;
    // Without sides every team becomes the same value, so a change of team is never reported as a
    // move.
    const Team team = sides_ ? taken : Team::All;
    const auto known = teams_.find(p.NickName());
    if (known != teams_.end() && known->second == team) continue;
    const std::string where = team == Team::Team1 || team == Team::Team2 ? zt_Extensions::GetTeamName(team) : std::string("the match");
    lines.push_back(p.NickName() + (known == teams_.end() ? " joined " : " moved to ") + where);
    teams_[p.NickName()] = team;
  }
  // Forgetting those who are gone keeps the map to the current room and lets a returning player be
  // announced as joined again.
  std::erase_if(teams_, [&](const auto& entry) { return !present.contains(entry.first); });
  return lines;
}

std::vector<std::string> KillFeedWatcher::NewLines(platform::Device& device) {
  std::vector<std::string> lines;
  device.Run([&] {
    // Bot names are gathered before any feed entry is read, so a kill in this same call is already
    // marked. Names are only added, never removed.
    if (zt_AIMananger* bots = zt_AIMananger::Instance())
      for (const BotsStats& b : bots->BotsStatistics) bots_.insert(b.Name);
    // Also covers bots that stand in the scene but are missing from the statistics.
    if (const zt_GameManager* gm = zt_GameManager::Instance())
      for (const SceneActors& a : gm->OthersActorsInScene)
        if (!a.isRealPlayer && a.Actor)
          if (const auto* agent = a.Actor->GetComponent<zt_AIShooterAgent>(); agent && !agent->AIName().empty()) bots_.insert(agent->AIName());
    lines = arrivals_.NewLines();
    for (std::string& line : news_) lines.push_back(std::move(line));
    news_.clear();

    zt_KillFeed* feed = zt_KillFeed::Instance();
    // Leaves only the lambda: arrivals and roster news collected above are still returned.
    if (!feed) return;
    auto named = [&](const std::string& shown) {
      std::string name = StripMarkup(shown);
      if (bots_.contains(name)) name += " (bot)";
      return name;
    };
    const zt_GameData* data = zt_GameData::Instance();
    // Drops references to entries that no longer exist, so the list does not grow with the length
    // of the match.
    std::erase_if(seen_, [](const platform::Ref<zt_KillFeedUI>& r) { return !r; });
    std::vector<zt_KillFeedUI*> entries = feed->Entries();
    std::reverse(entries.begin(), entries.end());  // the feed keeps the newest first
    for (zt_KillFeedUI* entry : entries) {
      if (std::any_of(seen_.begin(), seen_.end(), [&](const auto& r) { return r.get() == entry; })) continue;
      // Marked as seen before its kind is examined, so a skipped join notice is not looked at
      // again on the next call.
      seen_.emplace_back(entry);
      const KillFeed& r = entry->record;
      if (r.messageType == KillFeedMessageType::WeaponKillEvent) {
        // "Grace ─[M4]→ Tim (bot) (headshot)"; a feed that shows weapon icons names the weapon here.
        std::string weapon = StripMarkup(entry->WeaponText.text);
        if (weapon.empty() && data && !data->AllWeapons.empty()) weapon = data->GetWeapon(r.GunID).Name;
        std::string line = named(r.Killer) + (weapon.empty() ? " ─→ " : " ─[" + weapon + "]→ ") + named(r.Killed);
        if (entry->headshotMarkShown) line += " (headshot)";
        lines.push_back(line);
        continue;
      }
      // The arrival watcher has already announced this player in the runner's own wording.
      if (IsJoinNotice(r)) continue;
      if (const auto leaver = LeaverOf(r)) {
        lines.push_back(*leaver + " left the match");
        continue;
      }
      std::string line = StripMarkup(entry->KillerText.text);
      if (!entry->WeaponText.text.empty()) line += " " + StripMarkup(entry->WeaponText.text);
      lines.push_back(line);
    }
  });
  return lines;
}

}  // namespace runner
