// Bots in a running match: navigation, chasing, the stream, and fights.
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_world.h"
#include "tests/bots/bots_fixture.h"

namespace {

using bots_test::BotOptions;
using bots_test::BotRoom;

// Watches real bots in simulated matches, from the mesh they walk on to the fights they have. The
// first tests build navigation for a lone device; the others start a room, wait until the match
// clock runs and then compare bots over time or between devices. Device 0 hosts and steers the
// bots, while a second device holds copies fed over the network, so a check made on the second one
// also covers the way there.
class BehaviourTest : public bots_test::BotsFixture {
 protected:
  // Searches up to 1 m around the point but accepts only a hit closer than 0.3 m; no hit counts as
  // off the mesh. Height is part of the distance.
  bool OnMesh(int i, const platform::Vec3& p) {
    const auto hit = platform::NavigationWorld::Of(device(i)).SamplePosition(p, 1.0f);
    return hit && platform::Distance(hit->position, p) < 0.3f;
  }
};

TEST_F(BehaviourTest, EveryShippedMapGetsANavigationMeshFromItsBoxes) {
  platform::Device d = match_test::ShippedDevice();
  for (const char* name : {"ArenaSmall", "Outpost"}) {
    // A failed ASSERT leaves only this lambda, so the next map is still tried.
    d.Run([&] {
      auto map = d.resources().TryLoad<zt_MapData>(MapResourceName(name));
      ASSERT_TRUE(map.value) << map.error;
      ASSERT_TRUE(zt_BotContent::BuildMapNavigation(d, *map.value)) << name;
      auto& world = platform::NavigationWorld::Of(d);
      for (const MapSpawnPoint& p : map.value->SpawnPoints) {
        const auto hit = world.SamplePosition(p.Position, 1.0f);
        ASSERT_TRUE(hit) << name;
        EXPECT_LT(platform::Distance(hit->position, p.Position), 0.5f) << name;
      }
      // Team one's spawn reaches team two's over the floor.
      const auto& spawns = map.value->SpawnPoints;
      // Relies on the order of the spawn points: the first belongs to team one and the one at
      // index 3 to team two.
      const auto path = world.CalculatePath(spawns.front().Position, spawns[3].Position);
      EXPECT_EQ(path.status, platform::NavPathStatus::PathComplete) << name;
    });
  }
}

TEST_F(BehaviourTest, AMapWhoseMeshCannotBeBuiltIsAnErrorNamingTheMap) {
  platform::Device d = match_test::ShippedDevice();
  d.Run([&] {
    zt_MapData map;
    map.Name = "Void";
    // A pole 10 m high and only 0.1 m wide: there is geometry, but no floor to stand on.
    map.Geometry.push_back(MapBox{"Pole", {0.0f, 5.0f, 0.0f}, {0.1f, 10.0f, 0.1f}, 0.0f});
    EXPECT_FALSE(zt_BotContent::BuildMapNavigation(d, map));
    EXPECT_TRUE(d.log().Contains(platform::LogLevel::Error, "The navigation mesh of the map 'Void' cannot be built"));
    // A failed build leaves the device without a mesh, besides returning false and logging the
    // error.
    EXPECT_FALSE(platform::NavigationWorld::Of(d).hasMesh());
  });
}

TEST_F(BehaviourTest, BotsPatrolAndChaseOnTheNavigationMesh) {
  AddPlayer("p0", BotOptions());
  client(0).CreateRoom("room", platform::net::RoomOptions{.maxPlayers = 4, .customProperties = BotRoom("FFA")});
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(0); }, 5.0));
  RunUntilClockRuns();
  const auto bots = LiveBots(0);
  ASSERT_EQ(bots.size(), 4u);
  std::map<zt_AIShooterAgent*, platform::Vec3> start;
  for (zt_AIShooterAgent* b : bots) start[b] = b->transform().position();

  bool chased = false;
  std::set<AIAgentState> states;
  // 40 steps of half a second watch the bots for 20 seconds.
  for (int step = 0; step < 40; ++step) {
    sim.RunFor(0.5);
    for (zt_AIShooterAgent* b : bots) {
      states.insert(b->state.AgentState);
      EXPECT_TRUE(OnMesh(0, b->transform().position())) << b->AIName() << " left the mesh";
      // Chasing: the bot's way leads to where its target stands.
      platform::NavMeshAgent* nav = b->navAgent();
      // Drops the height, so that a target above or below the point on the mesh still counts as
      // reached by it.
      const auto flat = [](platform::Vec3 v) { return platform::Vec3(v.x, 0.0f, v.z); };
      // The bot must also be more than 2 m from its start, so one that merely stands near its
      // target does not count as chasing.
      if (platform::Transform* t = b->Target(); t && nav->hasPath() && platform::Distance(flat(nav->destination()), flat(t->position())) < 1.0f &&
                                                 platform::Distance(start[b], b->transform().position()) > 2.0f)
        chased = true;
    }
  }
  EXPECT_TRUE(chased) << "no bot went after its target";
  int moved = 0;
  for (zt_AIShooterAgent* b : bots)
    if (platform::Distance(start[b], b->transform().position()) > 2.0f) ++moved;
  // One of the four bots may stay close to where it started.
  EXPECT_GE(moved, 3);
  EXPECT_FALSE(states.count(AIAgentState::Idle)) << "the brain never sets Idle";
}

TEST_F(BehaviourTest, CopiesFollowTheMastersStream) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  JoinTeams({1, 2});
  RunUntilClockRuns();
  sim.RunFor(8.0);
  int compared = 0;
  for (zt_AIShooterAgent* master : LiveBots(0)) {
    // The two devices hold separate objects for one bot, so the pair is found by name.
    zt_AIShooterAgent* copy = BotNamed(1, master->AIName());
    ASSERT_NE(copy, nullptr) << master->AIName();
    EXPECT_FALSE(copy->navAgent()->enabled()) << "only the master steers";
    // A stream every tenth of a second, glided into: the copy trails the master a little.
    EXPECT_LT(platform::Distance(copy->transform().position(), master->transform().position()), 2.0f) << master->AIName();
    // Counted so that the loop cannot pass on a list that is empty or too short.
    ++compared;
  }
  EXPECT_EQ(compared, 7);  // the master's own place took one bot away at once
}

// Without a target a bot measures to the nearest enemy among its candidates: where that one stands
// now, however often it moves between two looks.
TEST_F(BehaviourTest, ABotMeasuresToWhereItsCandidatesStandNow) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom("TDM"));
  JoinTeams({1});
  RunUntilClockRuns();
  device(0).Run([&] {
    const auto bots = LiveBots(0);
    ASSERT_FALSE(bots.empty());
    zt_AIShooterAgent* bot = bots.front();
    // The list is filled once, before the moves, so the distances below must come from the enemy's
    // present position.
    bot->UpdateList();
    ASSERT_FALSE(bot->PlayersInRoom.empty());
    // Without a target the bot measures to a candidate instead.
    bot->SetTarget(nullptr);
    platform::GameObject& enemy = *bot->PlayersInRoom.front();
    // The lengths 0.5, 0.8 and 0.3 differ by far more than the tolerance, so a position kept from
    // an earlier round would fail.
    for (const platform::Vec3& offset : {platform::Vec3(0.5f, 0.0f, 0.0f), platform::Vec3(0.0f, 0.0f, 0.8f), platform::Vec3(-0.3f, 0.0f, 0.0f)}) {
      enemy.transform().SetPosition(bot->transform().position() + offset);
      EXPECT_NEAR(bot->TargetDistance(), glm::length(offset), 1e-3f);
      EXPECT_LT(platform::Distance(bot->TargetPosition(), enemy.transform().position()), 1e-4f);
    }
  });
}

TEST_F(BehaviourTest, BotsShootPlayersAndEachOtherDieAndRespawn) {
  AddPlayer("p0", BotOptions(true));
  AddPlayer("p1", BotOptions(true));
  Host(0, BotRoom("TDM"));
  Join(1);
  JoinTeams({1, 2});
  RunUntilClockRuns();
  // The view each bot has at the start. A body spawned later has another ViewID under the same
  // name, which is how a respawn is recognized below.
  std::map<std::string, int> firstView;
  for (const BotsStats& s : roster(0)->BotsStatistics) firstView[s.Name] = s.ViewID;

  // Read from the second device's table, so the kills must have travelled there from the master.
  auto botKills = [&] {
    int kills = 0;
    for (const BotsStats& s : roster(1)->BotsStatistics) kills += s.Kills;
    return kills;
  };
  auto playerDeaths = [&] { return zt_Extensions::GetDeaths(client(0).LocalPlayer()) + zt_Extensions::GetDeaths(client(1).LocalPlayer()); };
  // Up to three simulated minutes, since when and whom the bots hit is not fixed. Both conditions
  // have to hold at the same moment.
  ASSERT_TRUE(sim.RunUntil([&] { return botKills() >= 3 && playerDeaths() >= 1; }, 180.0))
      << "bot kills " << botKills() << ", player deaths " << playerDeaths();

  int respawned = 0;
  int deaths = 0;
  for (const BotsStats& s : roster(1)->BotsStatistics) {
    deaths += s.Deaths;
    if (s.ViewID != firstView[s.Name]) ++respawned;
  }
  EXPECT_GE(deaths, 1);
  // Gives the bots that have just died time to come back.
  sim.RunFor(6.0);
  // Counted again from zero, because the first count was made before that wait.
  respawned = 0;
  for (const BotsStats& s : roster(1)->BotsStatistics)
    if (s.ViewID != firstView[s.Name]) ++respawned;
  EXPECT_GE(respawned, 1);
  // Both clients keep the same table, and every bot with statistics has a body again.
  EXPECT_EQ(roster(0)->BotsStatistics, roster(1)->BotsStatistics);
  for (const BotsStats& s : roster(0)->BotsStatistics) {
    const auto& pending = roster(0)->SpawningBots;
    // A bot may be dead at this very moment; then it has no body but must be queued to spawn.
    const bool waiting = std::any_of(pending.begin(), pending.end(), [&](const auto& p) { return p.Name == s.Name; });
    EXPECT_TRUE(BotNamed(0, s.Name) != nullptr || waiting) << s.Name;
  }
  // The team score counts the bots' kills.
  const auto room = client(1).CurrentRoom();
  // At least 3, because the wait above ended only after three bot kills.
  EXPECT_GE(zt_Extensions::GetRoomScore(room, Team::Team1) + zt_Extensions::GetRoomScore(room, Team::Team2), 3);
}

}  // namespace
