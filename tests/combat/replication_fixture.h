#pragma once
// Matches on the simulation harness whose characters carry the arsenal, the health and body, and
// replication, as the map scenes build them; each device's view of every other player is its copy.
#include <gtest/gtest.h>

#include <string>

#include "combat/body_part.h"
#include "combat/body_part_manager.h"
#include "combat/bullet.h"
#include "combat/gun_manager.h"
#include "combat/player_health_manager.h"
#include "combat/player_network.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "tests/match/match_fixture.h"

namespace replication_test {

using match_test::MatchRoom;

// The capsule the movement contributor gives every character (these devices are assembled without
// movement, so nothing moves the characters but the tests): the tag "Player", a standing player's
// capsule on the root.
inline void AddCapsule(platform::GameObject& character) {
  if (character.CompareTag("Untagged")) character.SetTag("Player");
  auto& cc = character.AddComponent<platform::CharacterController>();
  cc.SetRadius(0.5f);
  cc.SetHeight(2.f);
}

inline match_test::MatchOptions CombatOptions() {
  match_test::MatchOptions o;
  o.countdown = false;
  o.parts = zt_DeviceAssembly::Contents{.combat = true, .replication = true};
  o.setup = [](platform::Device& device) { device.AddBinding<zt_ICharacterContributor>(zt_MapScenes::CharacterContributor(AddCapsule)); };
  return o;
}

inline platform::net::Table Room(const std::string& mode, bool friendlyFire = false) {
  auto room = MatchRoom(mode, 300, 50, RoundStyle::OneMacht);
  room.Set(PropertiesKeys::RoomFriendlyFire, platform::net::Value(friendlyFire));
  return room;
}

// The legs every character of a device reports, as the movement layer would.
class FixedLegs final : public zt_ICharacterMovement {
 public:
  explicit FixedLegs(zt_MovementReadout readout) : readout_(readout) {}
  std::optional<zt_MovementReadout> ReadMovement(platform::GameObject&) const override { return readout_; }

 private:
  zt_MovementReadout readout_;
};

class ReplicationTest : public match_test::MatchFixture {
 protected:
  // Device i's characters report these legs from now on.
  void Legs(int i, zt_MovementReadout readout) { device(i).Bind<zt_ICharacterMovement>(std::make_shared<FixedLegs>(readout)); }
  // Device i's own character.
  platform::GameObject* Own(int i) { return gm(i)->LocalPlayer.get(); }
  // Device `on`'s copy of device `of`'s character.
  platform::GameObject* CopyOf(int on, int of) {
    const SceneActors* actor = gm(on)->FindActor(client(of).Nickname());
    return actor && actor->Actor ? actor->Actor.get() : nullptr;
  }
  zt_PlayerNetwork* Net(platform::GameObject* character) { return character ? character->GetComponent<zt_PlayerNetwork>() : nullptr; }
  zt_PlayerHealthManager* Health(platform::GameObject* character) {
    return character ? character->GetComponent<zt_PlayerHealthManager>() : nullptr;
  }
  zt_GunManager* Guns(platform::GameObject* character) { return character ? character->GetComponentInChildren<zt_GunManager>(true) : nullptr; }

  // Two players in a running match, past their spawn protection.
  void TwoPlayers(const std::string& mode, int team0, int team1, bool friendlyFire = false) {
    StartMatch(2, Room(mode, friendlyFire), CombatOptions());
    JoinTeams({team0, team1});
    ASSERT_NE(Own(0), nullptr);
    ASSERT_NE(Own(1), nullptr);
    ASSERT_NE(CopyOf(0, 1), nullptr);
    ASSERT_NE(CopyOf(1, 0), nullptr);
    sim.RunFor(3.5);
  }
};

}  // namespace replication_test
