#pragma once
// How the runner equips one simulated phone (a whole match device from the assembly, entering the
// room's map the way the lobby's direct join does) and reads back what its screen shows.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/device.h"
#include "platform/core/object_ref.h"

class zt_KillFeedUI;

namespace runner {

// A whole phone of the runner, going through the lobby and its waiting room or straight into the
// map; its spawned loadouts are recorded for the summary. Runs inside the new device's scope.
void SetUpMatchDevice(platform::Device& device, bool throughLobby);

// Every shipped settings file the match reads, the map's too, checked as the game would load it:
// one message per broken file, naming the file, the field and the value.
std::vector<std::string> SettingsProblems(platform::Device& device, const std::string& sceneName);

// The bots' scoreboard rows as the device knows them (none while the room has no bots).
std::vector<nlohmann::json> BotRows(platform::Device& device);

// The kill feed lines the device showed since the last call.
class KillFeedWatcher {
 public:
  std::vector<std::string> NewLines(platform::Device& device);

 private:
  std::vector<platform::Ref<zt_KillFeedUI>> seen_;
};

}  // namespace runner
