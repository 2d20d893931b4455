#include "tools/match_runner/autopilot_objectives.h"

#include <array>

#include "match/capture_of_flag.h"
#include "match/cover_point.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "platform/core/game_object.h"
#include "platform/replication/network_bridge.h"

namespace runner {
namespace {

// The place in its team of the player on device `index`: the runner deals teams alternately.
int RankInTeam(int index) { return index / 2; }

ObjectiveGoal Flags(int index, Team mine, int me) {
  ObjectiveGoal goal;
  zt_CaptureOfFlag* mode = zt_CaptureOfFlag::Instance();
  if (!mode) return goal;
  zt_FlagPoint* own = mode->GetFlag(mine);
  zt_FlagPoint* enemy = mode->GetFlag(zt_CaptureOfFlag::GetOppositeTeam(mine));
  if (!own || !enemy) return goal;
  goal.has = true;
  const bool defender = RankInTeam(index) % 3 == 1;
  if (enemy->m_CarryingActor == me) {
    // Home with it; the capture needs the own flag there too, so wait by it.
    goal.position = own->m_HomePosition;
    goal.arrive = 0.5f;
    return goal;
  }
  if (own->m_CarryingActor != 0 || own->State == FlagState::Dropped) {
    // The own flag is away: a defender goes after it, and so does an attacker with nothing to carry.
    if (defender || enemy->m_CarryingActor != 0) {
      goal.position = own->transform().position();
      goal.arrive = 0.3f;
      return goal;
    }
  }
  if (defender) {
    // On guard a few steps in front of the own flag, toward the middle of the map.
    const platform::Vec3 home = own->m_HomePosition;
    goal.position = home + platform::Vec3(0.0f, 0.0f, home.z < 0.0f ? 6.0f : -6.0f);
    goal.arrive = 2.0f;
    return goal;
  }
  if (enemy->m_CarryingActor != 0) {
    // A team-mate carries it: go home with it.
    goal.position = own->m_HomePosition + platform::Vec3(0.0f, 0.0f, own->m_HomePosition.z < 0.0f ? 4.0f : -4.0f);
    goal.arrive = 2.0f;
    return goal;
  }
  goal.position = enemy->transform().position();
  goal.arrive = 0.3f;
  return goal;
}

ObjectiveGoal Points(int index) {
  ObjectiveGoal goal;
  zt_CoverPoint* mode = zt_CoverPoint::Instance();
  if (!mode || mode->objetivePoints.empty()) return goal;
  // Points on the ground first: a point up a ladder is left to whoever is dealt it last.
  std::vector<int> order;
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < mode->objetivePoints.size(); ++i) {
      const zt_CoverPointBase* base = mode->objetivePoints[i].pointBase.get();
      if (!base) continue;
      const bool ground = base->transform().position().y < 1.0f;
      if (ground == (pass == 0)) order.push_back(static_cast<int>(i));
    }
  if (order.empty()) return goal;
  // Two of every three players of a team share the first ground point; the third takes the next.
  const int rank = RankInTeam(index);
  const int pick = rank % 3 == 1 && order.size() > 1 ? 1 : 0;
  const zt_CoverPointBase* base = mode->objetivePoints[static_cast<std::size_t>(order[static_cast<std::size_t>(pick)])].pointBase.get();
  goal.has = true;
  goal.position = base->transform().position();
  goal.arrive = std::max(0.5f, base->Radius * 0.4f);
  return goal;
}

}  // namespace

ObjectiveGoal ObjectiveGoalFor(GameMode mode, int index) {
  if (mode != GameMode::CTF && mode != GameMode::CP) return {};
  zt_GameManager* gm = zt_GameManager::Instance();
  if (!gm || !gm->LocalPlayer || !zt_GameManager::statics().isLocalAlive) return {};
  auto& client = platform::NetworkBridge::Current().client();
  const Team mine = zt_Extensions::GetPlayerTeam(client.LocalPlayer());
  if (mine != Team::Team1 && mine != Team::Team2) return {};
  return mode == GameMode::CTF ? Flags(index, mine, client.LocalActorNumber()) : Points(index);
}

}  // namespace runner
