// Several matches in a row: what the simulated players buy between them, and that they carry it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "economy/class_manager.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "tools/match_runner/match_plan.h"
#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/runner_options.h"
#include "tools/match_runner/runner_shop.h"

namespace {

using runner::Wallet;

std::optional<runner::RunnerOptions> Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zt-match");
  return runner::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(RunnerRounds, TheRoundsOptionTakesAnOptionalCount) {
  auto o = Parse({"--rounds", "3", "--goal", "2"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->matches, 3);
  EXPECT_EQ(o->roundStyle, RoundStyle::Rounds);
  // The word after --rounds is another option, so it is not taken as the count and the number of
  // matches stays at 1.
  o = Parse({"--rounds", "--goal", "2"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->matches, 1);
  EXPECT_EQ(o->roundStyle, RoundStyle::Rounds);
  EXPECT_EQ(Parse({})->matches, 1);
  // The values just outside the allowed range on both sides, and a negative one; each must be
  // refused with a message that names the option.
  for (const char* bad : {"0", "101", "-2"}) {
    try {
      Parse({"--rounds", bad});
      ADD_FAILURE() << bad << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("--rounds"), std::string::npos) << e.what();
    }
  }
}

TEST(RunnerRounds, EachBuysTheCheapestWeaponItCanAffordAndCarry) {
  platform::Device device(platform::DeviceOptions{.name = "shop", .dataDir = runner::DataDir()});
  // The game's singletons are read inside Run, so that they are looked up with this device as the
  // current one.
  device.Run([] {
    const zt_GameData& data = *zt_GameData::Instance();
    const zt_ClassManager& classes = *zt_ClassManager::Instance();
    struct Case {
      const char* what;
      Wallet wallet;
      int weapon;  // -1: nothing
      int slot;
    };
    // A wallet holds the coins, the weapons owned and the weapon chosen per slot. The price limit
    // is inclusive: 600 coins buy the Molotov and 599 do not. Owned weapons are passed over, so
    // 1000 coins with weapon 1 owned lead to weapon 8. In the last row the money would do, but a
    // weapon that fits no slot of the class is not bought.
    const Case cases[] = {
        {"a new account's 1000: the Molotov, a grenade", {1000, {}, {}}, 1, zt_ClassManager::GrenadeSlot},
        {"the Molotov owned: the desert pistol", {1000, {1}, {}}, 8, zt_ClassManager::SecondarySlot},
        {"exactly the price", {600, {}, {}}, 1, zt_ClassManager::GrenadeSlot},
        {"one coin short of everything", {599, {}, {}}, -1, -1},
        {"1800 with the cheap ones owned: the burst rifle is carried nowhere", {1800, {1, 8, 3, 4, 2}, {}}, -1, -1},
    };
    for (const Case& c : cases) {
      const auto buy = runner::CheapestAffordable(c.wallet, data, classes, PlayerClass::Assault);
      EXPECT_EQ(buy ? buy->weapon : -1, c.weapon) << c.what;
      if (buy) {
        EXPECT_EQ(buy->slot, c.slot) << c.what;
      }
    }
    // The state after the first case's purchase: 1000 - 600 = 400 coins, with weapon 1 owned and
    // placed in the grenade slot. The preference key joins the slot's name and the class, and
    // slots without a choice give no entry.
    Wallet w{400, {1}, {{zt_ClassManager::GrenadeSlot, 1}}};
    EXPECT_EQ(runner::LoadoutPrefs(w, PlayerClass::Assault), (std::map<std::string, int>{{"GrenadeIDAssault", 1}}));
  });
}

TEST(RunnerRounds, TheNextMatchIsPlayedWithWhatWasBought) {
  runner::RunnerOptions o;
  o.mode = GameMode::FFA;
  o.players = 2;
  o.maxPlayers = 2;
  o.bots = false;
  o.goal = 1;
  o.timeSeconds = 60;
  o.seed = 4;
  o.quiet = true;
  o.matches = 2;
  o.roundStyle = RoundStyle::Rounds;
  std::ostringstream out, err;
  const std::string summaryFile = ::testing::TempDir() + "/rounds-summary.json";
  o.summaryFile = summaryFile;
  EXPECT_EQ(runner::RunMatch(o, out, err), 0) << err.str();
  std::ifstream in(summaryFile);
  const nlohmann::json summary = nlohmann::json::parse(in);
  // The size is asserted, not just expected, because the loop indexes both matches. The economy
  // list is ordered by match, then by device.
  ASSERT_EQ(summary["economy"].size(), 2U) << summary.dump(2);
  EXPECT_EQ(summary["rounds"], 2);
  for (int d = 0; d < 2; ++d) {
    const auto& first = summary["economy"][0]["devices"][d];
    const auto& second = summary["economy"][1]["devices"][d];
    ASSERT_TRUE(first["bought"].is_object()) << first.dump();
    EXPECT_EQ(first["bought"]["name"], "Molotov") << "1000 coins and what the match earned buy the cheapest";
    // The third entry is the grenade; the second match must differ from this list there alone, 9
    // becoming 1.
    EXPECT_EQ(first.at("carried"), nlohmann::json({0, 7, 9, 10})) << "the first match: the defaults";
    EXPECT_EQ(second.at("carried"), nlohmann::json({0, 7, 1, 10})) << "the second match: the Molotov as the grenade";
    EXPECT_TRUE(second["bought"].is_null()) << "nothing after the last match";
    // Only one purchase is subtracted, since the last match is followed by none. With 50 and 30
    // earned, the balance would be 1000 - 600 + 50 + 30 = 480.
    EXPECT_EQ(second["coins"].get<int>(), 1000 - 600 + first["earned"].get<int>() + second["earned"].get<int>());
  }
}

}  // namespace
