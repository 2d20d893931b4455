#pragma once
// Matches with bots on the simulation harness: the match fixture's devices assembled with the bots
// (and, for fights, the arsenal and the movement that gives characters their bodies).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "bots/ai_manager.h"
#include "bots/ai_shooter_agent.h"
#include "bots/ai_shooter_health.h"
#include "bots/ai_shooter_weapon.h"
#include "bots/bot_content.h"
#include "platform/nav/navigation_world.h"
#include "tests/match/match_fixture.h"

namespace bots_test {

inline platform::net::Table BotRoom(const std::string& mode, const std::string& map = "ArenaSmall", int seconds = 600, int goal = 100) {
  auto room = match_test::MatchRoom(mode, seconds, goal, RoundStyle::OneMacht, map);
  room.Set(PropertiesKeys::WithBotsKey, platform::net::Value(true));
  return room;
}

inline match_test::MatchOptions BotOptions(bool fighting = false) {
  match_test::MatchOptions options;
  options.countdown = false;
  options.parts = zt_DeviceAssembly::Contents{.combat = fighting, .movement = fighting, .bots = true};
  return options;
}

class BotsFixture : public match_test::MatchFixture {
 protected:
  zt_AIMananger* roster(int i) { return On(i, [] { return zt_AIMananger::Instance(); }); }

  std::vector<zt_AIShooterAgent*> LiveBots(int i) {
    std::vector<zt_AIShooterAgent*> out;
    for (zt_AIShooterAgent* a : device(i).scene().FindObjectsOfType<zt_AIShooterAgent>(true))
      if (!a->death() && !a->gameObject().isDestroyPending()) out.push_back(a);
    return out;
  }
  zt_AIShooterAgent* BotNamed(int i, const std::string& name) {
    for (zt_AIShooterAgent* a : LiveBots(i))
      if (a->AIName() == name) return a;
    return nullptr;
  }
  int CountTeam(const std::vector<BotsStats>& table, Team team) {
    return static_cast<int>(std::count_if(table.begin(), table.end(), [team](const BotsStats& s) { return s.Team == team; }));
  }
  std::vector<std::string> Names(const std::vector<BotsStats>& table) {
    std::vector<std::string> out;
    for (const BotsStats& s : table) out.push_back(s.Name);
    return out;
  }

  // Kills bot `name` as a hit seen by device `i` would: through its health, with the whole health.
  void KillBot(int i, const std::string& name, int attackerView = -1, bool fromBot = false) {
    zt_AIShooterAgent* bot = BotNamed(i, name);
    ASSERT_NE(bot, nullptr) << name;
    On(i, [&] { bot->AIHealth->DoDamage(1000, "M4", bot->transform().position() + platform::Vec3(0, 0, 5), attackerView, fromBot, Team::None, false); });
  }
};

}  // namespace bots_test
