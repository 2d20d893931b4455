/*
 * Runs the movement code on the shipped maps: one test loads each map on a bare device and counts
 * what the load built, the others play a simulated match with one device per player. Play brings
 * such a match to the point where the round clock runs, which is when a character accepts control.
 * From there a test fetches a device's own controller, feeds that device's input and steps the
 * shared simulation.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "match/map_objects.h"
#include "movement/first_person_controller.h"
#include "movement/jump_platform.h"
#include "movement/ladder.h"
#include "movement/map_world.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "tests/match/match_fixture.h"

namespace movement_test {
namespace {

using match_test::MatchFixture;
using match_test::MatchOptions;
using platform::Vec3;

MatchOptions WithMovement() {
  MatchOptions options;
  options.parts = zt_DeviceAssembly::Contents{.movement = true};
  return options;
}

// Players in a room on a shipped map, each device assembled with movement.
class MapMovementTest : public MatchFixture {
 protected:
  // Starts the match, seats the players and waits for the clock, in that order; the last half
  // second lets the characters come to rest. Teams alternate, so players 0, 1, 2 join teams 1, 2,
  // 1.
  void Play(const std::string& map, int players) {
    StartMatch(players, match_test::MatchRoom("TDM", 600, 100, RoundStyle::OneMacht, map), WithMovement());
    std::vector<int> teams;
    for (int i = 0; i < players; ++i) teams.push_back(i % 2 == 0 ? 1 : 2);
    JoinTeams(teams);
    RunUntilClockRuns();
    sim.RunFor(0.5);
  }
  // Null while the manager or its LocalPlayer does not exist, so tests assert the result before
  // they rely on it.
  zt_FirstPersonController* Local(int i) {
    zt_GameManager* controller = gm(i);
    if (!controller || !controller->LocalPlayer) return nullptr;
    return controller->LocalPlayer->GetComponent<zt_FirstPersonController>();
  }
  platform::Input& input(int i) { return platform::Input::Of(device(i)); }
  // The origin is 1 above the feet; the extra 0.1 leaves a short drop, so callers step the
  // simulation before relying on the ground.
  void Teleport(zt_FirstPersonController& p, Vec3 feet, float yaw) {
    p.transform().SetPosition(feet + Vec3(0.f, 1.1f, 0.f));
    p.transform().SetRotation(platform::Euler(0.f, yaw, 0.f));
  }
};

TEST_F(MapMovementTest, BothShippedMapsLoadWithTheirPhysicsWorld) {
  for (const std::string map : {"ArenaSmall", "Outpost"}) {
    SCOPED_TRACE(map);
    platform::Device d(platform::DeviceOptions{.name = map, .dataDir = match_test::ShippedDataDir()});
    zt_DeviceAssembly::Assemble(d, zt_DeviceAssembly::Contents{.movement = true});
    d.LoadSceneNow(map);
    ASSERT_EQ(d.sceneName(), map);
    const auto data = d.Run([&] { return d.resources().TryLoad<zt_MapData>(MapResourceName(map)).value; });
    ASSERT_NE(data, nullptr);
    // One collider per geometry box, two per ladder and one per pad: 20 boxes, 3 ladders and 2
    // pads would have to give 20 + 6 + 2 = 28. A box collider added anywhere else breaks the
    // count.
    EXPECT_EQ(d.scene().FindObjectsOfType<platform::BoxCollider>().size(),
              data->Geometry.size() + 2 * data->Ladders.size() + data->JumpPlatforms.size());
    EXPECT_EQ(d.scene().FindObjectsOfType<zt_Ladder>().size(), data->Ladders.size());
    EXPECT_EQ(d.scene().FindObjectsOfType<zt_JumpPlatform>().size(), data->JumpPlatforms.size());
    EXPECT_EQ(d.log().Count(platform::LogLevel::Error), 0u);
    // The floor is there: a ray from above the first spawn point stops on it.
    const auto hit = d.Run([&] { return platform::PhysicsWorld::Of(d).Raycast(data->SpawnPoints.at(0).Position + Vec3(0.f, 5.f, 0.f), {0.f, -1.f, 0.f}, 10.f); });
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, 0.f, 1e-3f);
  }
}

TEST_F(MapMovementTest, OnlyTheOwnersCopyMovesAndItTakesControlWithTheClock) {
  Play("Outpost", 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    zt_FirstPersonController* own = Local(i);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwner());
    EXPECT_TRUE(own->isRegister);
    EXPECT_TRUE(own->isControlable) << "the round clock runs";
    EXPECT_TRUE(own->isGrounded());
    EXPECT_TRUE(own->gameObject().CompareTag("Player"));
  }
  // Device 1's copy of player 0's character.
  const std::string name0 = client(0).Nickname();
  // The lookup relies on a character's object being named after its player's nickname.
  platform::GameObject* copy = device(1).scene().Find(name0);
  ASSERT_NE(copy, nullptr);
  auto* remote = copy->GetComponent<zt_FirstPersonController>();
  ASSERT_NE(remote, nullptr);
  EXPECT_FALSE(remote->isOwner());
  EXPECT_FALSE(remote->isRegister) << "a remote copy stays out of the dispatcher";

  const Vec3 before = copy->transform().position();
  input(1).SetAxis("Vertical", 1.f);
  sim.RunFor(1.0);
  // Player 0 gets no input, so its copy has no reason to move and exact equality can be asked.
  EXPECT_EQ(copy->transform().position(), before) << "device 1's input moves only its own player";
  EXPECT_GT(glm::length(Local(1)->transform().position() - before), 0.f);
}

TEST_F(MapMovementTest, EveryLadderOfTheFullMapLeadsToItsTop) {
  Play("Outpost", 1);
  zt_FirstPersonController* p = Local(0);
  ASSERT_NE(p, nullptr);
  const auto ladders = device(0).scene().FindObjectsOfType<zt_MapLadder>();
  ASSERT_EQ(ladders.size(), 3u);
  for (auto* placed : ladders) {
    const MapLadder& l = placed->data;
    SCOPED_TRACE(l.Height);
    // Three metres out from the foot, facing the ladder.
    const Vec3 facing = placed->transform().forward();
    Teleport(*p, l.Position - facing * 3.f, l.RotationY);
    sim.RunFor(1.7);  // lands, and the last ladder's pause is over
    input(0).SetAxis("Vertical", 1.f);
    ASSERT_TRUE(sim.RunUntil([&] { return p->isClimbing; }, 3.0));
    // Being off the ladder is not enough: the move onto the top must have finished too.
    ASSERT_TRUE(sim.RunUntil([&] { return !p->isClimbing && !p->MoveToStarted; }, 20.0));
    input(0).ClearAxis("Vertical");
    sim.RunFor(0.5);
    // Subtracting 1 turns the origin into the feet.
    EXPECT_NEAR(p->transform().position().y - 1.f, l.Position.y + l.Height, 0.15f) << "on the top it leads to";
    EXPECT_TRUE(p->isGrounded());
    EXPECT_EQ(p->FallDamageCount, 0);
  }
}

TEST_F(MapMovementTest, TheFullMapsJumpPlatformsThrowThePlayer) {
  Play("Outpost", 1);
  zt_FirstPersonController* p = Local(0);
  ASSERT_NE(p, nullptr);
  const auto pads = device(0).scene().FindObjectsOfType<zt_JumpPlatform>();
  ASSERT_EQ(pads.size(), 2u);
  for (auto* pad : pads) {
    const Vec3 at = pad->transform().position();
    // Three metres to the -z side at yaw 0, so holding forward walks straight over the pad.
    Teleport(*p, at - Vec3(0.f, 0.f, 3.f), 0.f);
    sim.RunFor(0.5);
    const float ground = p->transform().position().y;
    input(0).SetAxis("Vertical", 1.f);
    float top = ground;
    // The peak is sampled at every step, since the height after the loop would not show it. Both
    // heights are the origin's, so the offset to the feet cancels out.
    for (int i = 0; i < 150; ++i) {
      sim.Step();
      top = std::max(top, p->transform().position().y);
    }
    input(0).ClearAxis("Vertical");
    sim.RunFor(1.0);
    EXPECT_GT(top - ground, 4.f) << "thrown well above the safe fall distance";
    EXPECT_EQ(p->FallDamageCount, 0) << "and landed unhurt";
  }
}

}  // namespace
}  // namespace movement_test
