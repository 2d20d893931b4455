#pragma once
// Matches on Outpost, whose map carries weapons and kits on the ground, with the combat and
// replication parts; characters stand where a test puts them.
#include <string>

#include "combat/gun_pick_up.h"
#include "combat/item_manager.h"
#include "platform/input/input.h"
#include "tests/combat/replication_fixture.h"

namespace pick_up_test {

// Outpost's placed weapons (map order) and kits (health kits first, then ammunition kits).
inline constexpr zt_PickUpKey kSniper{0, 0};
inline constexpr zt_PickUpKey kShotgun{0, 1};
inline constexpr zt_PickUpKey kRifleSouth{0, 2};
inline const platform::Vec3 kSniperAt{-30.f, 10.5f, -3.f};
inline const platform::Vec3 kShotgunAt{0.f, 0.f, 4.f};
inline const platform::Vec3 kRifleSouthAt{-15.f, 0.f, -69.f};
inline constexpr int kLedgeMedKit = 0;
inline const platform::Vec3 kLedgeMedKitAt{-30.f, 10.5f, 3.f};
inline constexpr int kSouthAmmoKit = 2;
inline const platform::Vec3 kSouthAmmoKitAt{-10.f, 0.f, -22.f};

class PickUpTest : public replication_test::ReplicationTest {
 protected:
  static platform::net::Table OutpostRoom() { return match_test::MatchRoom("TDM", 900, 500, RoundStyle::OneMacht, "Outpost"); }

  void TwoOnOutpost() {
    StartMatch(2, OutpostRoom(), replication_test::CombatOptions());
    JoinTeams({1, 2});
    ASSERT_NE(Own(0), nullptr);
    ASSERT_NE(Own(1), nullptr);
    sim.RunFor(3.5);
  }
  // A device that joins the running match and picks team 1.
  void LateJoiner() {
    AddPlayer("p" + std::to_string(devices.size()), replication_test::CombatOptions());
    const int i = static_cast<int>(devices.size()) - 1;
    Join(i);
    JoinTeam(i, 1);
    sim.RunFor(0.5);
  }

  zt_GunPickUpManager* PickUps(int i) { return Find<zt_GunPickUpManager>(i); }
  zt_ItemManager* Items(int i) { return Find<zt_ItemManager>(i); }
  zt_GunPickUp* OnGround(int i, const zt_PickUpKey& key) { return On(i, [&] { return PickUps(i)->Find(key); }); }
  bool KitOnGround(int i, int id) { return On(i, [&] { return Items(i)->FindPlaced(id) != nullptr; }); }
  bool DeliveredOnGround(int i, const zt_PickUpKey& key) { return On(i, [&] { return Items(i)->FindDelivered(key) != nullptr; }); }

  void StandAt(int i, const platform::Vec3& at) {
    On(i, [&] { Own(i)->transform().SetPosition(at); });
  }
  // Presses the key on device i for one frame, as a player's finger does.
  void Press(int i, platform::KeyCode key) {
    On(i, [&] { platform::Input::Of(device(i)).PressKey(key); });
    sim.Step();
    On(i, [&] { platform::Input::Of(device(i)).ReleaseKey(key); });
  }
  // Device i's own arsenal holds a gun with this ID.
  bool Holds(int i, int gunID) {
    zt_GunManager* guns = Guns(Own(i));
    if (!guns) return false;
    for (const auto& gun : guns->PlayerEquip)
      if (gun && gun->GunID == gunID) return true;
    return false;
  }
  zt_PlayerHealthManager* OwnHealth(int i) { return Health(Own(i)); }
  // Device i's player is down to `health` and stays there (no regeneration) until healed.
  void Hurt(int i, float health) {
    On(i, [&] {
      OwnHealth(i)->HealthRegeneration = false;
      OwnHealth(i)->health = health;
    });
  }
  int Actor(int i) { return client(i).LocalActorNumber(); }
  bool Logged(int i, std::string_view fragment) { return device(i).log().Contains(fragment); }
};

}  // namespace pick_up_test
