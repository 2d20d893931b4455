#pragma once
// How the runner equips one simulated phone (a whole match device from the assembly, entering the
// room's map the way the lobby's direct join does) and reads back what its screen shows.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/match_enums.h"
#include "platform/core/device.h"
#include "platform/core/object_ref.h"

class zt_KillFeedUI;
struct KillFeed;

namespace runner {

// A whole phone of the runner, going through the lobby and its waiting room or straight into the
// map; its spawned loadouts are recorded for the summary. Runs inside the new device's scope.
void SetUpMatchDevice(platform::Device& device, bool throughLobby);

// Every shipped settings file the match reads, the map's too, checked as the game would load it:
// one message per broken file, naming the file, the field and the value.
std::vector<std::string> SettingsProblems(platform::Device& device, const std::string& sceneName);

// The bots' scoreboard rows as the device knows them (none while the room has no bots).
std::vector<nlohmann::json> BotRows(platform::Device& device);

// The game's own notices of a player's arrival ("... Joined in the match", "... Join in Delta"),
// which differ by the way the player came in: the runner says the arrival once in its own words.
bool IsJoinNotice(const KillFeed& line);
// The player named by the game's notice of a departure, if the line is one.
std::optional<std::string> LeaverOf(const KillFeed& line);

// Who has taken a side since the last look, in the runner's one wording of an arrival: "Grace joined
// Delta", "Grace moved to Reapers", or "Grace joined the match" in a mode without sides (free for
// all, gun race), whatever team the waiting room gave. A player who has not taken a team yet has not
// arrived; one who left and comes back arrives again.
class ArrivalWatcher {
 public:
  explicit ArrivalWatcher(bool sides = true) : sides_(sides) {}
  // Reads the room of the device whose scope is current.
  std::vector<std::string> NewLines();

 private:
  std::map<std::string, Team> teams_;  // the players in play as last seen, with their teams
  bool sides_;
};

// What the runner prints of a match while it runs: the kill feed as the device shows it, one line
// for each player who joins or leaves (in one wording, however the player came in) and the roster's
// news, with bots marked and teams by their shown names.
class KillFeedWatcher {
 public:
  // In a mode without sides (free for all, gun race) a player joins the match, whatever team the
  // waiting room gave it.
  explicit KillFeedWatcher(bool sides = true) : arrivals_(sides) {}
  // The lines since the last call, oldest first.
  std::vector<std::string> NewLines(platform::Device& device);
  // A bot put out of the roster by a player who took its slot; said with the next lines.
  void Displaced(const std::string& bot, const std::string& player);

 private:
  std::vector<platform::Ref<zt_KillFeedUI>> seen_;
  ArrivalWatcher arrivals_;
  std::set<std::string> bots_;  // every bot seen: a displaced one plays on outside the roster
  std::vector<std::string> news_;
};

}  // namespace runner
