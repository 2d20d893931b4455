#include "tools/match_runner/device_setup.h"

#include <algorithm>

#include "account/level_manager.h"
#include "account/login_database.h"
#include "assembly/device_assembly.h"
#include "bots/ai_manager.h"
#include "combat/kill_feed.h"
#include "combat/kill_streak.h"
#include "match/game_data.h"
#include "match/map_data.h"
#include "tools/match_runner/runner_shop.h"

namespace runner {
namespace {

// The feed's texts carry colour and style tags for the phone's text widgets; a terminal shows them
// without.
std::string StripMarkup(const std::string& text) {
  std::string out;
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
  device.Run([&] {
    zt_AIMananger* bots = zt_AIMananger::Instance();
    if (!bots) return;
    for (const BotsStats& b : bots->BotsStatistics)
      rows.push_back({{"name", b.Name}, {"bot", true}, {"team", ToString(b.Team)}, {"kills", b.Kills}, {"deaths", b.Deaths}, {"score", b.Score}});
  });
  return rows;
}

std::vector<std::string> KillFeedWatcher::NewLines(platform::Device& device) {
  std::vector<std::string> lines;
  std::vector<std::string> bots;
  for (const nlohmann::json& row : BotRows(device)) bots.push_back(row["name"].get<std::string>());
  auto named = [&](const std::string& shown) {
    std::string name = StripMarkup(shown);
    if (std::find(bots.begin(), bots.end(), name) != bots.end()) name += " (bot)";
    return name;
  };
  device.Run([&] {
    zt_KillFeed* feed = zt_KillFeed::Instance();
    if (!feed) return;
    std::erase_if(seen_, [](const platform::Ref<zt_KillFeedUI>& r) { return !r; });
    for (zt_KillFeedUI* entry : feed->Entries()) {
      if (std::any_of(seen_.begin(), seen_.end(), [&](const auto& r) { return r.get() == entry; })) continue;
      seen_.emplace_back(entry);
      // "Grace ─[M4]→ Tim (headshot)"; a line without a victim is a notice of its own.
      std::string line = named(entry->KillerText.text);
      if (!entry->KilledText.text.empty()) {
        const std::string weapon = StripMarkup(entry->WeaponText.text);
        line += weapon.empty() ? " ─→ " : " ─[" + weapon + "]→ ";
        line += named(entry->KilledText.text);
      } else if (!entry->WeaponText.text.empty()) {
        line += " " + StripMarkup(entry->WeaponText.text);
      }
      if (entry->headshotMarkShown) line += " (headshot)";
      lines.push_back(line);
    }
  });
  return lines;
}

}  // namespace runner
