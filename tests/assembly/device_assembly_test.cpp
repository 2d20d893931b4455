// The bindings the assembly makes between the subsystems, seen from whole matches: the legs' fall
// damage and state reach the health and the replication, gun race reaches the local arsenal, a
// bot's kill reaches the roster; and characters are built in the one order whatever parts a device
// has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/ai_manager.h"
#include "combat/gun_manager.h"
#include "combat/player_health_manager.h"
#include "combat/player_network.h"
#include "movement/first_person_controller.h"
#include "movement/movement_input.h"
#include "movement/touch_gun_link.h"
#include "movement/view_look.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "tests/match/match_fixture.h"

namespace assembly_test {
namespace {

using match_test::MatchOptions;
using match_test::MatchRoom;
using zt_DeviceAssembly::Contents;

// Plays whole matches on simulated devices to check that an event in one subsystem arrives in
// another. With picks the parts that each device is assembled from and turns the countdown off.
// The match tests act on one device, let simulated time pass so the effect can travel, and then
// read the result there or on another device's copy of the character. The last test plays no
// match: it assembles single devices from different parts and compares the order of the components
// on a new character.
MatchOptions With(Contents parts) {
  MatchOptions options{.countdown = false};
  options.parts = parts;
  return options;
}

class AssembledMatch : public match_test::MatchFixture {
 protected:
  platform::GameObject* Own(int i) { return gm(i)->LocalPlayer.get(); }
  // Finds the character that device `on` shows for the player of device `of`, matching by
  // nickname. The result is null when there is no such actor or when it has no character at the
  // moment.
  platform::GameObject* CopyOf(int on, int of) {
    const SceneActors* actor = gm(on)->FindActor(client(of).Nickname());
    return actor && actor->Actor ? actor->Actor.get() : nullptr;
  }
};

TEST_F(AssembledMatch, AHurtingLandingReachesTheHealthOfEveryCopy) {
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), With(Contents{.combat = true, .replication = true, .movement = true}));
  JoinTeams({1, 2});
  sim.RunFor(3.5);  // past the spawn protection
  platform::GameObject* player = Own(0);
  ASSERT_NE(player, nullptr);
  auto* legs = player->GetComponent<zt_FirstPersonController>();
  ASSERT_NE(legs, nullptr);
  // Lifts the character 9 units and lets it drop, so the damage comes from a real landing and not
  // from a direct call.
  On(0, [&] {
    player->transform().SetPosition(player->transform().position() + platform::Vec3(0.f, 9.f, 0.f));
    // Passes the new position on to the physics world at once, so that the fall starts from the
    // raised place.
    platform::PhysicsWorld::Of(device(0)).SyncTransforms();
  });
  // Waits for the landing itself rather than for a fixed time, as the length of the fall is up to
  // the physics.
  ASSERT_TRUE(sim.RunUntil([&] { return legs->FallDamageCount == 1; }, 5.0));
  // The damage still has to reach the copy on the other device.
  sim.RunFor(0.5);
  // The expected value uses the damage the legs worked out: a landing that costs 30 must leave 70
  // on both devices. Requiring it to be above zero keeps untouched health from passing.
  const float expected = 100.f - legs->LastFallDamage;
  ASSERT_GT(legs->LastFallDamage, 0.f);
  EXPECT_NEAR(player->GetComponent<zt_PlayerHealthManager>()->health, expected, 1e-3f);
  EXPECT_NEAR(CopyOf(1, 0)->GetComponent<zt_PlayerHealthManager>()->health, expected, 1e-3f);
}

TEST_F(AssembledMatch, TheLegsStateReachesTheOtherDevicesCopy) {
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), With(Contents{.combat = true, .replication = true, .movement = true}));
  JoinTeams({1, 2});
  sim.RunFor(1.0);
  auto* legs = Own(0)->GetComponent<zt_FirstPersonController>();
  // Only the legs know a crouch; the capsule alone would read as standing still.
  platform::Input::Of(device(0)).PressKey(legs->gameObject().device().Run([] { return zt_MovementInput::Current().CrouchKey; }));
  // Leaves time for the legs to take up the crouch and for the state to be sent across.
  sim.RunFor(1.0);
  ASSERT_EQ(legs->State, PlayerState::Crouching);
  EXPECT_EQ(CopyOf(1, 0)->GetComponent<zt_PlayerNetwork>()->m_state, static_cast<int>(PlayerState::Crouching));
}

TEST_F(AssembledMatch, GunRaceHandsTheNextWeaponToTheLocalArsenal) {
  StartMatch(2, MatchRoom("GR", 300, 50, RoundStyle::OneMacht), With(Contents{.combat = true, .replication = true}));
  JoinTeams({1, 2});
  sim.RunFor(1.0);
  auto* race = Find<zt_GunRace>(0);
  // The test reads entry 1 below, so the list needs at least two weapons.
  ASSERT_GE(race->GunOrderList.size(), 2u);
  // One kill moves the killer from the first weapon in the order to the second, and the arsenal of
  // device 0 must then hold that one.
  Kill(0, 1);
  sim.RunFor(0.5);
  zt_GunManager* arsenal = Own(0)->GetComponentInChildren<zt_GunManager>(true);
  ASSERT_NE(arsenal, nullptr);
  EXPECT_EQ(arsenal->GetCurrentGunID(), race->GunOrderList[1]);
}

TEST_F(AssembledMatch, ABotsKillOfThePlayerIsCreditedToTheBot) {
  auto room = MatchRoom("FFA", 300, 50, RoundStyle::OneMacht);
  // The room has to ask for bots, and the device also needs the bots part chosen below.
  room.Set(PropertiesKeys::WithBotsKey, platform::net::Value(true));
  StartMatch(1, room, With(Contents{.combat = true, .replication = true, .bots = true}));
  JoinTeams({0});
  sim.RunFor(3.5);  // past the spawn protection
  // The roster is looked up from within device 0, so that the instance found is the one belonging
  // to that device.
  zt_AIMananger* roster = On(0, [] { return zt_AIMananger::Instance(); });
  ASSERT_NE(roster, nullptr);
  ASSERT_FALSE(roster->BotsStatistics.empty());
  const std::string bot = roster->BotsStatistics.front().Name;
  const int kills = roster->FindStat(bot)->Kills;  // the bots fight each other meanwhile
  zt_PlayerHealthManager* health = Own(0)->GetComponent<zt_PlayerHealthManager>();
  On(0, [&] {
    DamageData hit;
    // Far more than the 100 points of a full health, so this single hit is enough to kill.
    hit.Damage = 500.f;
    // The name and the cause together mark the hit as this bot's, which is how the kill finds its
    // way to the bot's entry in the roster.
    hit.From = bot;
    hit.Cause = DamageCause::Bot;
    health->GetDamage(hit);
  });
  ASSERT_TRUE(sim.RunUntil([&] { return health->dead; }, 1.0));
  // Compared with the count taken just before the hit, since the bot may already have had kills of
  // its own.
  EXPECT_EQ(roster->FindStat(bot)->Kills, kills + 1);
}

// The order in which the contributors put the main components on a character: what a device has
// of them comes in this order, whatever it has.
std::vector<std::string> MainComponents(platform::GameObject& character) {
  // Pairs a short name for the failure output with a test for the component's type.
  struct Known {
    const char* name;
    bool (*is)(platform::Component&);
  };
  static const Known known[] = {
      {"health", [](platform::Component& c) { return dynamic_cast<zt_PlayerHealthManager*>(&c) != nullptr; }},
      {"network", [](platform::Component& c) { return dynamic_cast<zt_PlayerNetwork*>(&c) != nullptr; }},
      {"capsule", [](platform::Component& c) { return dynamic_cast<platform::CharacterController*>(&c) != nullptr; }},
      {"legs", [](platform::Component& c) { return dynamic_cast<zt_FirstPersonController*>(&c) != nullptr; }},
      {"gun link", [](platform::Component& c) { return dynamic_cast<zt_TouchGunLink*>(&c) != nullptr; }},
      {"look", [](platform::Component& c) { return dynamic_cast<zt_ViewLook*>(&c) != nullptr; }},
  };
  std::vector<std::string> out;
  // The outer loop follows the character's own component list, so the names come out in the order
  // the components were added and not in the order of the table. Components the table does not
  // know are left out.
  for (const auto& c : character.components())
    for (const Known& k : known)
      if (k.is(*c)) out.push_back(k.name);
  return out;
}

TEST(DeviceAssemblyOrder, CharactersAreBuiltInTheOneOrderWhateverPartsAreChosen) {
  struct Case {
    Contents parts;
    std::vector<std::string> expected;
  };
  // The first three lists are the whole match's list with the absent parts taken out. Combat with
  // movement gives health, capsule, legs: no network without replication, and no gun link or look
  // without touch controls.
  const Case cases[] = {
      {Contents{.movement = true, .touchControls = true}, {"capsule", "legs", "gun link", "look"}},
      {Contents{.combat = true, .movement = true}, {"health", "capsule", "legs"}},
      {Contents{.combat = true, .replication = true, .bots = true}, {"health", "network"}},
      {Contents::WholeMatch(), {"health", "network", "capsule", "legs", "gun link", "look"}},
  };
  for (const Case& c : cases) {
    // A new device for each case keeps the parts chosen for one from showing up in the next.
    platform::Device device(platform::DeviceOptions{.name = "phone", .dataDir = match_test::ShippedDataDir()});
    // The parts must be assembled before the character is created, because their contributors are
    // what put these components on it.
    zt_DeviceAssembly::Assemble(device, c.parts);
    // The template name comes from the game data of the device, so the test builds the same
    // character that the game is set up to use.
    const std::string templateName = device.Run([] { return zt_GameData::Instance()->Player1; });
    platform::GameObject* character =
        device.Run([&] { return device.scene().Instantiate(templateName, platform::Vec3(0.f), platform::Identity()); });
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(MainComponents(*character), c.expected);
  }
}

}  // namespace
}  // namespace assembly_test
