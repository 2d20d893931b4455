#include "tools/match_runner/device_setup.h"

#include <algorithm>

#include "assembly/device_assembly.h"
#include "bots/ai_manager.h"
#include "combat/kill_feed.h"
#include "match/game_data.h"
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

void SetUpMatchDevice(platform::Device& device) {
  // The runner enters the map straight from the room, as the lobby's direct join does.
  if (zt_GameData* data = zt_GameData::Instance()) data->lobbyJoinMethod = LobbyJoinMethod::DirectToMap;
  // A whole phone: its class loadouts are the stored ones, as the runner's shopping leaves them.
  auto contents = zt_DeviceAssembly::Contents::WholeMatch();
  contents.economy = true;
  zt_DeviceAssembly::Assemble(device, contents);
  RecordSpawnedLoadouts(device);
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
  device.Run([&] {
    zt_KillFeed* feed = zt_KillFeed::Instance();
    if (!feed) return;
    std::erase_if(seen_, [](const platform::Ref<zt_KillFeedUI>& r) { return !r; });
    for (zt_KillFeedUI* entry : feed->Entries()) {
      if (std::any_of(seen_.begin(), seen_.end(), [&](const auto& r) { return r.get() == entry; })) continue;
      seen_.emplace_back(entry);
      std::string line = entry->KillerText.text;
      if (!entry->WeaponText.text.empty()) line += " [" + entry->WeaponText.text + "]";
      if (!entry->KilledText.text.empty()) line += " " + entry->KilledText.text;
      if (entry->headshotMarkShown) line += " (headshot)";
      lines.push_back(StripMarkup(line));
    }
  });
  return lines;
}

}  // namespace runner
