/*
 * Plays a series of matches and carries each player's coins and weapons from one to the next.
 * RunMatches keeps one wallet per player, turns it into stored values with LoadoutPrefs before a
 * match, then reads the earnings from that match's summary and lets CheapestAffordable pick a
 * purchase. Wallets are matched to devices by index, so both must keep the same order. Separately,
 * RecordSpawnedLoadouts and CarriedWeapons share a record in the device's state: the first must
 * run before the player spawns, or the second finds nothing.
 */
#include "tools/match_runner/runner_shop.h"

#include <fstream>
#include <ostream>

#include "combat/class_loadout_link.h"
#include "combat/gun_manager.h"
#include "economy/class_manager.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "tools/match_runner/match_plan.h"
#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/runner_script.h"
#include "tools/match_runner/runner_summary.h"

namespace runner {

// Scans every weapon once and keeps the best so far. With 400 coins and prices 500, 300, 300, the
// first is too dear, the second is taken and the third is skipped, because an equal price does not
// replace an earlier find.
std::optional<Purchase> CheapestAffordable(const Wallet& wallet, const zt_GameData& data, const zt_ClassManager& classes,
                                           PlayerClass playerClass) {
  std::optional<Purchase> best;
  for (std::size_t i = 0; i < data.AllWeapons.size(); ++i) {
    const zt_GunInfo& gun = data.AllWeapons[i];
    const int id = static_cast<int>(i);
    if (gun.Price <= 0 || gun.Price > wallet.coins) continue;
    if (std::find(wallet.owned.begin(), wallet.owned.end(), id) != wallet.owned.end()) continue;
    if (best && best->price <= gun.Price) continue;
    // The lowest slot that accepts the weapon wins. An empty class list restricts nothing, so only
    // isAllowedWeapon decides then. A weapon that no slot takes leaves the earlier find in place.
    for (int slot = 0; slot < zt_ClassManager::kSlots; ++slot) {
      const auto& list = classes.ClassList(playerClass);
      const bool listed = list.empty() || std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.ID == id; });
      if (listed && classes.isAllowedWeapon(gun, slot)) {
        best = Purchase{id, slot, gun.Price};
        break;
      }
    }
  }
  return best;
}

// An empty loadout gives an empty map, which is what each wallet yields before the first match.
std::map<std::string, int> LoadoutPrefs(const Wallet& wallet, PlayerClass playerClass) {
  std::map<std::string, int> prefs;
  for (const auto& [slot, weapon] : wallet.loadout) prefs[std::string(zt_ClassManager::SlotKey(playerClass, slot))] = weapon;
  return prefs;
}

namespace {

// What the device's arsenals were handed when they were made, in arsenal places.
struct SpawnedLoadouts {
  std::vector<std::vector<int>> spawns;
};

// The device's stored class loadouts, with a note of each hand-over.
class RecordingLoadouts final : public zt_IClassLoadOuts {
 public:
  RecordingLoadouts(std::shared_ptr<zt_IClassLoadOuts> inner, SpawnedLoadouts& record) : inner_(std::move(inner)), record_(record) {}
  void SetUpClasses(zt_GunManager& gm) override {
    // The wrapped object has to run first, since it may fill the loadout that is read and recorded
    // next.
    if (inner_) inner_->SetUpClasses(gm);
    const zt_GunManager::LoadOut& l = gm.ClassLoadOut.Of(gm.ChosenClass);
    record_.spawns.push_back({l.primary, l.secondary, l.Special, l.Knife});
  }

 private:
  std::shared_ptr<zt_IClassLoadOuts> inner_;
  SpawnedLoadouts& record_;
};

}  // namespace

void RecordSpawnedLoadouts(platform::Device& device) {
  // The first binding found is wrapped, so the device's own set-up still runs; with none bound,
  // the recorder only takes notes. The recorder keeps a reference into the device's state, the
  // same record CarriedWeapons reads.
  auto bound = device.BoundAll<zt_IClassLoadOuts>();
  device.Bind<zt_IClassLoadOuts>(
      std::make_shared<RecordingLoadouts>(bound.empty() ? nullptr : bound.front(), device.State<SpawnedLoadouts>()));
}

std::vector<int> CarriedWeapons(platform::Device& device) {
  const auto& spawns = device.State<SpawnedLoadouts>().spawns;
  // Later hand-overs are appended behind the first, so they do not change this answer.
  return spawns.empty() ? std::vector<int>{} : spawns.front();
}

int RunMatches(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
  // A phone of its own reads the settings the matches play with: prices, classes, the coins a new
  // account starts with.
  platform::Device settings(platform::DeviceOptions{.name = "shop", .dataDir = DataDir()});
  const zt_GameData* data = settings.Run([] { return zt_GameData::Instance(); });
  const zt_ClassManager* classes = settings.Run([] { return zt_ClassManager::Instance(); });
  if (!data || !classes) throw std::runtime_error("cannot load the game settings and class loadouts from " + DataDir().string());
  const PlayerClass playerClass = classes->m_Class;

  std::vector<Wallet> wallets(static_cast<std::size_t>(options.players));
  for (Wallet& w : wallets) w.coins = data->VirtualCoins.InitialCoins;
  nlohmann::json matches = nlohmann::json::array();
  MatchResult result;
  bool allFinished = true;
  for (int m = 0; m < options.matches; ++m) {
    RunnerOptions match = options;
    // Each match gets its own seed, so that they differ yet can be repeated: seed 7 with three
    // matches plays 7, 8 and 9.
    match.seed = options.seed + static_cast<std::uint64_t>(m);
    // The copied preferences are dropped and rebuilt, one entry per wallet, so entry i belongs to
    // device i.
    match.devicePrefs.clear();
    for (const Wallet& w : wallets) match.devicePrefs.push_back(LoadoutPrefs(w, playerClass));
    if (!options.quiet) out << "match " << (m + 1) << " of " << options.matches << "\n";
    // Each match overwrites the result, so after the loop it holds the last one's summary.
    result = PlayMatch(match, options.quiet ? nullptr : &out);
    allFinished = allFinished && result.finished;

    nlohmann::json record = {{"match", m + 1}, {"seed", match.seed}, {"finished", result.finished}, {"devices", nlohmann::json::array()}};
    // A process of a relay match summarises only the devices it plays.
    for (const auto& device : result.summary["devices"]) {
      if (!device.contains("device") || !device["device"].is_number_integer()) continue;
      const auto i = device["device"].get<std::size_t>();
      // The index comes from the summary, so it is checked before it picks a wallet.
      if (i >= wallets.size()) continue;
      Wallet& w = wallets[i];
      const auto& saved = device["end_screen"]["saved"];
      // A device without saved coins counts as having earned 0, and its wallet stays as it was.
      const int earned = saved.is_object() && saved["coins"].is_number_integer() ? saved["coins"].get<int>() : 0;
      w.coins += earned;
      nlohmann::json entry = {{"device", i}, {"nickname", NicknameOf(static_cast<int>(i))}, {"carried", device["carried"]},
                              {"earned", earned}, {"bought", nullptr}};
      // Nothing is bought after the last match: there is no next one to play with it.
      if (m + 1 < options.matches) {
        if (auto buy = CheapestAffordable(w, *data, *classes, playerClass)) {
          w.coins -= buy->price;
          w.owned.push_back(buy->weapon);
          // A new weapon replaces the one in its slot, but the old one stays in the owned list and
          // is not bought again.
          w.loadout[buy->slot] = buy->weapon;
          const std::string& name = data->AllWeapons[static_cast<std::size_t>(buy->weapon)].Name;
          entry["bought"] = {{"weapon", buy->weapon}, {"name", name}, {"slot", buy->slot}, {"price", buy->price}};
          if (!options.quiet)
            out << NicknameOf(static_cast<int>(i)) << " buys " << name << " for " << buy->price << " coins (" << w.coins << " left)\n";
        }
      }
      entry["coins"] = w.coins;
      record["devices"].push_back(std::move(entry));
    }
    matches.push_back(std::move(record));
  }
  result.summary["economy"] = matches;
  result.summary["rounds"] = options.matches;
  // The file is written before the exit code is decided, so a run with an unfinished match still
  // leaves its summary.
  if (!options.summaryFile.empty()) {
    std::ofstream file(options.summaryFile);
    if (!file) throw std::runtime_error("cannot write the summary file \"" + options.summaryFile + "\"");
    file << result.summary.dump(2) << '\n';
  }
  PrintScoreboard(result.summary, out);
  if (!allFinished) {
    err << "zt-match: a match did not end within its time\n";
    return 1;
  }
  return 0;
}

}  // namespace runner
