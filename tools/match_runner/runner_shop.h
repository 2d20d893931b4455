#pragma once
// Several matches in a row (--rounds N): between two matches every simulated player spends the
// coins it has (a new account's starting coins plus what its matches earned) on the cheapest
// weapon it can afford and does not own yet, puts it into the slot of its class that takes it,
// and plays the next match with it.
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/match_enums.h"
#include "tools/match_runner/runner_options.h"

class zt_GameData;
class zt_ClassManager;
namespace platform {
class Device;
}

namespace runner {

struct Wallet {
  int coins = 0;
  std::vector<int> owned;
  // Class slot (zt_ClassManager's numbering) -> weapon ID, for the class the player plays.
  std::map<int, int> loadout;
};

struct Purchase {
  int weapon = -1;
  int slot = -1;
  int price = 0;
};

// The cheapest priced weapon not owned yet that the wallet affords and a slot of the class
// accepts; none when there is no such weapon.
std::optional<Purchase> CheapestAffordable(const Wallet& wallet, const zt_GameData& data, const zt_ClassManager& classes,
                                           PlayerClass playerClass);

// The stored values that make a device play with the wallet's loadout.
std::map<std::string, int> LoadoutPrefs(const Wallet& wallet, PlayerClass playerClass);

// Notes what each arsenal of the device is handed at its creation (call after the assembly).
void RecordSpawnedLoadouts(platform::Device& device);
// The weapon IDs the device's player was first handed in the match, by arsenal place (primary,
// secondary, grenade, knife); empty when it never spawned.
std::vector<int> CarriedWeapons(platform::Device& device);

// Plays options.matches matches; the summary file gets the last match's summary with every
// match's purchases under "economy". Returns the process exit code as RunMatch does.
int RunMatches(const RunnerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace runner
