// Gun race hands the weapons out: the local arsenal follows the race on every kill, the other
// device's copy shows it, and a player back from a death holds the race's weapon again.
#include <gtest/gtest.h>

#include "match/score_modes.h"
#include "tests/combat/replication_fixture.h"

namespace replication_test {
namespace {

TEST_F(ReplicationTest, InGunRaceEveryKillHandsTheKillerTheRacesNextWeapon) {
  TwoPlayers("GR", 1, 2);
  zt_GunRace* race = Find<zt_GunRace>(0);
  ASSERT_NE(race, nullptr);
  const std::vector<int> order = race->GunOrderList;
  ASSERT_GE(order.size(), 3u);
  zt_GunManager* guns = Guns(Own(0));
  ASSERT_NE(guns, nullptr);
  EXPECT_EQ(guns->GetCurrentGunID(), order[0]);
  for (std::size_t k = 1; k < 3; ++k) {
    Kill(0, 1);
    sim.RunFor(0.5);
    EXPECT_EQ(guns->GetCurrentGunID(), order[k]) << "after kill " << k;
    EXPECT_EQ(Net(CopyOf(1, 0))->currentGunID, order[k]) << "the other device's copy, after kill " << k;
  }
  // The old arsenal goes with its character; the new character's holds the race's weapon.
  On(0, [] { zt_GameManager::Instance()->DestroyPlayer(true); });
  sim.RunFor(0.3);
  On(0, [] { zt_GameManager::Instance()->SpawnPlayer(Team::Team1); });
  sim.RunFor(0.3);
  zt_GunManager* again = Guns(Own(0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetCurrentGunID(), order[2]);
}

TEST_F(ReplicationTest, OutsideGunRaceAKillLeavesTheArsenalAlone) {
  TwoPlayers("TDM", 1, 2);
  zt_GunManager* guns = Guns(Own(0));
  ASSERT_NE(guns, nullptr);
  const int held = guns->GetCurrentGunID();
  Kill(0, 1);
  sim.RunFor(0.5);
  EXPECT_EQ(guns->GetCurrentGunID(), held);
}

}  // namespace
}  // namespace replication_test
