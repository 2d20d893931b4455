// A player's gun against another device's player, through the whole road: the shooter's bullet
// meets the copy's hit box, the body part hands it to the copy's health, and every client applies
// the damage.
#include "combat/body_part.h"
#include "combat/body_part_manager.h"
#include "combat/gun_manager.h"
#include "combat/player_health_manager.h"
#include "combat/weapon_content.h"
#include "tests/match/match_fixture.h"

namespace gun_test {
namespace {

class GunDamage : public match_test::MatchFixture {
 protected:
  void TwoPlayers(std::vector<int> teams) {
    match_test::MatchOptions options{.countdown = false};
    options.parts = zt_DeviceAssembly::Contents{.combat = true};
    StartMatch(2, match_test::MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), options);
    JoinTeams(teams);
    // Past the spawn protection.
    sim.RunFor(3.5);
  }
  zt_PlayerHealthManager* Health(int d, int owner) {
    const int actor = client(owner).LocalActorNumber();
    for (auto* h : device(d).scene().FindObjectsOfType<zt_PlayerHealthManager>())
      if (h->networkView() && h->networkView()->ownerActor() == actor && !h->isDestroyPending()) return h;
    return nullptr;
  }
  platform::Vec3 SpinePosition(int d, int owner) {
    zt_PlayerHealthManager* h = Health(d, owner);
    for (const BodyHitBox& box : h->BodyManager->HitBoxs)
      if (box.Bone == HumanoidBone::Spine && box.collider) return box.collider->transform().position();
    ADD_FAILURE() << "no spine hit box";
    return {};
  }
  zt_GunManager* Arsenal(int d, int owner) {
    zt_PlayerHealthManager* h = Health(d, owner);
    return h ? h->transform().root().gameObject().GetComponentInChildren<zt_GunManager>(true) : nullptr;
  }
  // On the shooter's device, stand four metres in front of the victim's copy, eye on its spine.
  void FaceVictim(int shooter, int victim) {
    const platform::Vec3 target = SpinePosition(shooter, victim);
    platform::GameObject& me = Health(shooter, shooter)->transform().root().gameObject();
    On(shooter, [&] {
      me.transform().SetPosition(target - platform::Vec3{0.f, zt_WeaponContent::kEyeHeight, 4.f});
      me.transform().SetRotation(platform::Identity());
    });
  }
};

TEST_F(GunDamage, BulletsOnAnEnemyCopyHurtThePlayerOnEveryClient) {
  TwoPlayers({1, 2});
  zt_GunManager* shooter = Arsenal(0, 0);
  ASSERT_NE(shooter, nullptr);
  ASSERT_TRUE(shooter->enabled());
  // The copy of the other player carries no working arsenal.
  zt_GunManager* copy = Arsenal(0, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->enabled());
  ASSERT_TRUE(shooter->isGameStarted);

  FaceVictim(0, 1);
  sim.RunFor(0.1);
  zt_Gun* gun = shooter->GetCurrentWeapon();
  ASSERT_NE(gun, nullptr);
  ASSERT_EQ(gun->Info.Name, "M4");
  On(0, [&] { shooter->SetFire(true); });
  sim.RunFor(0.05);
  On(0, [&] { shooter->SetFire(false); });
  const int fired = gun->bulletsPerClip - gun->bulletsLeft;
  ASSERT_GE(fired, 1);
  sim.RunFor(0.5);
  // Every bullet found the spine (multiplier 1): the victim and the shooter agree on the health.
  const float expected = 100.f - 28.f * static_cast<float>(fired);
  EXPECT_FLOAT_EQ(Health(1, 1)->health, expected);
  EXPECT_FLOAT_EQ(Health(0, 1)->health, expected);
  EXPECT_FLOAT_EQ(Health(0, 0)->health, 100.f);
}

TEST_F(GunDamage, FiringUntilTheEnemyDies) {
  TwoPlayers({1, 2});
  zt_GunManager* shooter = Arsenal(0, 0);
  ASSERT_NE(shooter, nullptr);
  FaceVictim(0, 1);
  sim.RunFor(0.1);
  On(0, [&] { shooter->SetFire(true); });
  ASSERT_TRUE(sim.RunUntil([&] { return Health(1, 1) == nullptr || Health(1, 1)->dead; }, 3.0));
  On(0, [&] { shooter->SetFire(false); });
}

}  // namespace
}  // namespace gun_test
