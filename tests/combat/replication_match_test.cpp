/*
 * Runs matches of two or three devices and compares a player's own character with the copies other
 * devices show of it. Most tests change the owner's character on its own device through On, let
 * the simulation run so that streams and calls can cross, and then read the copy elsewhere. Damage
 * goes the other way: a hit lands on a copy, the owner's health takes it, and the copy's health
 * has to agree afterwards. Some tests skip the network and work on a stream by hand, to look at
 * the exact items or to feed in a state that no owner here would send.
 */
#include <gtest/gtest.h>

#include "platform/presentation/animator.h"
#include "platform/presentation/particle_effect.h"
#include "runtime/object_pooling.h"
#include "tests/combat/replication_fixture.h"

namespace replication_test {
namespace {

using platform::Vec3;
using platform::net::Value;

TEST_F(ReplicationTest, AMovingTurningOwnersCopyFollowsItsPoseAndStateOnTheOtherDevice) {
  TwoPlayers("TDM", 1, 2);
  platform::GameObject* owner = Own(0);
  zt_PlayerNetwork* ownerNet = Net(owner);
  ASSERT_NE(ownerNet, nullptr);
  // Velocity, ground flag and movement state all come from this one readout, so the three differ
  // from a standing player's and can be recognised on the copy.
  Legs(0, zt_MovementReadout{PlayerState::Running, true, Vec3(0.f, 0.f, 6.f)});
  // The owner's gun writes its first-person state every frame: the owner aims.
  On(0, [&] { Guns(owner)->SetAim(true); });

  // The owner walks a straight line and turns; the copy is compared once the stream has caught up.
  const Vec3 start = owner->transform().position();
  // The last frame is 119, so the walk ends at z = 0.05 * 119 = 5.95 from the start and the turn
  // at 1.5 * 119 = 178.5 degrees, just short of a half turn.
  for (int frame = 0; frame < 120; ++frame) {
    On(0, [&] {
      owner->transform().SetPosition(start + Vec3(0.f, 0.f, 0.05f * static_cast<float>(frame)));
      owner->transform().SetRotation(platform::Euler(0.f, 1.5f * static_cast<float>(frame), 0.f));
    });
    sim.Step();
  }
  // The owner now stands still, which gives the copy time to close the remaining gap. Compared
  // during the walk, the copy would trail behind and miss the one-centimetre limit.
  sim.RunFor(1.0);

  platform::GameObject* copy = CopyOf(1, 0);
  zt_PlayerNetwork* copyNet = Net(copy);
  ASSERT_NE(copyNet, nullptr);
  EXPECT_TRUE(copyNet->m_ReceivedNetworkUpdate);
  EXPECT_NEAR(glm::length(copy->transform().position() - owner->transform().position()), 0.f, 0.01f);
  EXPECT_NEAR(platform::Angle(copy->transform().rotation(), owner->transform().rotation()), 0.f, 0.5f);
  EXPECT_EQ(copyNet->m_state, static_cast<int>(PlayerState::Running));
  EXPECT_TRUE(copyNet->m_grounded);
  EXPECT_EQ(copyNet->velocity, Vec3(0.f, 0.f, 6.f));
  EXPECT_EQ(copyNet->FPState, PlayerFPState::Aiming);
  EXPECT_EQ(copyNet->CurNetGun, Guns(owner)->GetCurrentGunID());
  EXPECT_NEAR(glm::length(copyNet->HeatTarget->transform().position() - ownerNet->HeatTarget->transform().position()), 0.f, 0.05f);
  // The copy's body animation is fed from what arrived.
  platform::Animator* animator = copyNet->m_PlayerAnimation.get();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->GetInteger("State"), static_cast<int>(PlayerState::Running));
  EXPECT_EQ(animator->GetInteger("FPState"), static_cast<int>(PlayerFPState::Aiming));
  // The animator takes one number for the speed: the velocity (0, 0, 6) has length 6.
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 6.f);
}

// Asks the owner's network view to write without sending, then checks the items by position. Items
// 0 and 1 are the body's position and rotation, 2 and 3 the head target's, and 4 to 8 are movement
// state, grounded, gun, first-person state and velocity: two pose items plus seven state items
// make nine. A reader takes them in the same order, so moving one changes the meaning of those
// behind it.
TEST_F(ReplicationTest, TheOwnersStreamCarriesPoseThenPlayerStateInItsExactOrder) {
  TwoPlayers("TDM", 1, 2);
  platform::GameObject* owner = Own(0);
  Legs(0, zt_MovementReadout{PlayerState::Crouching, false, Vec3(1.f, 2.f, 3.f)});
  Net(owner)->SetFPState(PlayerFPState::Reloading);  // as the gun writes it, just before the send
  platform::NetworkStream stream;
  // No simulation step may come between setting Reloading and this write, because the gun writes
  // its own first-person state every frame and would replace it.
  On(0, [&] { owner->GetComponent<platform::NetworkView>()->WriteStream(stream); });
  const auto& v = stream.Values();
  ASSERT_EQ(v.size(), 9u);
  using T = Value::Type;
  // Types alone would not notice two integers changing places, since items 4, 6 and 7 are all Int.
  // The value checks below tell those apart.
  const T expected[] = {T::Vec3, T::Quat, T::Vec3, T::Quat, T::Int, T::Bool, T::Int, T::Int, T::Vec3};
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].GetType(), expected[i]) << "item " << i;
  EXPECT_EQ(v[0].AsVec3(), owner->transform().localPosition());
  EXPECT_EQ(v[4].AsInt(), static_cast<int>(PlayerState::Crouching));
  EXPECT_FALSE(v[5].AsBool());
  EXPECT_EQ(v[6].AsInt(), Guns(owner)->GetCurrentGunID());
  EXPECT_EQ(v[7].AsInt(), static_cast<int>(PlayerFPState::Reloading));
  EXPECT_EQ(v[8].AsVec3(), Vec3(1.f, 2.f, 3.f));
}

TEST_F(ReplicationTest, TheCopyShowsTheOwnersWeaponAndItsShotsAsBulletsThatHurtNobody) {
  TwoPlayers("TDM", 1, 2);
  platform::GameObject* owner = Own(0);
  const int gunID = Guns(owner)->GetCurrentGunID();
  // A negative identifier would mean no gun in hand, and the comparison with the copy's weapon
  // would then prove little.
  ASSERT_GE(gunID, 0);
  zt_PlayerNetwork* copyNet = Net(CopyOf(1, 0));
  ASSERT_NE(copyNet->CurrenGun.get(), nullptr);
  EXPECT_EQ(copyNet->CurrenGun->GetWeaponID(), gunID);
  int shown = 0;
  for (auto& gun : copyNet->NetworkGuns) shown += gun->gameObject().activeSelf() ? 1 : 0;
  // Counting the active models catches a previous weapon left visible beside the current one,
  // which the identifier check above would miss.
  EXPECT_EQ(shown, 1);

  // The owner's gun reports shots aimed straight at device 1's own player.
  platform::GameObject* victim = Own(1);
  const Vec3 aim = victim->transform().position() + Vec3(0.f, 1.2f, 0.f);
  for (int i = 0; i < 5; ++i) {
    On(0, [&] { Net(owner)->IsFire(GunType::Machinegun, aim); });
    sim.RunFor(0.1);
  }
  // Leaves time for the last shot's bullet to reach the victim, so that unchanged health means
  // harmless bullets and not bullets still in flight.
  sim.RunFor(1.0);
  // Five reports give five visual shots: none is lost and none is played twice.
  EXPECT_EQ(copyNet->CurrenGun->VisualShots, 5);
  EXPECT_GE(copyNet->CurrenGun->MuzzleFlash->playCount(), 5);
  EXPECT_TRUE(copyNet->m_PlayerAnimation->IsTriggerSet("RifleFire"));
  EXPECT_FLOAT_EQ(Health(victim)->health, Health(victim)->maxHealth);
  // The victim is checked on both devices, since damage could be applied to the shooter's copy
  // without ever reaching the real player.
  EXPECT_FLOAT_EQ(Health(CopyOf(0, 1))->health, Health(CopyOf(0, 1))->maxHealth);
  // The owner does not play its own shots a second time.
  EXPECT_EQ(Net(owner)->CurrenGun.get(), nullptr);
}

TEST_F(ReplicationTest, AGunIdentifierWithNoThirdPersonModelShowsNoWeaponAndNoShots) {
  TwoPlayers("TDM", 1, 2);
  platform::GameObject* copy = CopyOf(1, 0);
  zt_PlayerNetwork* copyNet = Net(copy);
  platform::NetworkStream out;
  zt_PlayerSyncState s;
  s.GunID = 999;
  s.Write(out);
  On(1, [&] {
    // A stream built from existing values is read from, while a default one is written to; the
    // same OnSerializeView serves both directions.
    platform::NetworkStream in(out.Values());
    copyNet->OnSerializeView(in, platform::StreamInfo{});
  });
  // The next real update would put the gun back; the check is on the frame right after.
  On(1, [&] { copyNet->OnUpdate(); });
  EXPECT_EQ(copyNet->CurrenGun.get(), nullptr);
  for (auto& gun : copyNet->NetworkGuns) EXPECT_FALSE(gun->gameObject().activeSelf()) << gun->gameObject().name();
}

TEST_F(ReplicationTest, WeaponBlockHidesTheCopysWeaponAndReachesAPlayerWhoJoinsLater) {
  TwoPlayers("TDM", 1, 2);
  On(0, [&] { Guns(Own(0))->BlockAllWeapons(); });
  sim.RunFor(0.5);
  zt_PlayerNetwork* copyNet = Net(CopyOf(1, 0));
  EXPECT_TRUE(copyNet->isWeaponBlocked);
  for (auto& gun : copyNet->NetworkGuns) EXPECT_FALSE(gun->gameObject().activeSelf());
  EXPECT_TRUE(copyNet->m_PlayerAnimation->GetBool("WeaponBlocked"));

  // This player enters after the block was called, so the state has to be brought to it on
  // joining; the call that reached device 1 came too early for it.
  AddPlayer("p2", CombatOptions());
  Join(2);
  JoinTeam(2, 2);
  sim.RunFor(1.0);
  zt_PlayerNetwork* lateCopy = Net(CopyOf(2, 0));
  ASSERT_NE(lateCopy, nullptr);
  EXPECT_TRUE(lateCopy->isWeaponBlocked);
  // p1 never blocked: its copy on the newcomer's device stays armed.
  ASSERT_NE(Net(CopyOf(2, 1)), nullptr);
  EXPECT_FALSE(Net(CopyOf(2, 1))->isWeaponBlocked);

  On(0, [&] { Guns(Own(0))->ReleaseWeapons(true); });
  sim.RunFor(1.5);
  EXPECT_FALSE(copyNet->isWeaponBlocked);
  EXPECT_NE(copyNet->CurrenGun.get(), nullptr);
}

TEST_F(ReplicationTest, ACallOnTheCopyFromSomebodyOtherThanItsOwnerIsRefused) {
  TwoPlayers("TDM", 1, 2);
  // Device 1 tries to make device 0's character look blocked everywhere.
  On(1, [&] { CopyOf(1, 0)->GetComponent<platform::NetworkView>()->RPC(zt_WeaponBlockedMessage{true}, platform::net::RpcTarget::Others); });
  sim.RunFor(0.5);
  // The receiving device does the refusing. Device 1 is actor 2 in the room, and device 0 logs the
  // refusal and leaves its own character's flag alone.
  EXPECT_TRUE(device(0).log().Contains("Refused RPCSetWBlocked from actor 2 on '"));
  EXPECT_TRUE(device(0).log().Contains("only the owner of the object may send it"));
  EXPECT_FALSE(Net(Own(0))->isWeaponBlocked);
}

// One room set-up with its expected result. The last two fields are separate because a friend can
// still be hurt: with friendly fire on, both are true.
struct TeamCase {
  const char* name;
  const char* mode;
  int team0, team1;
  bool friendlyFire;
  bool friendOnDevice0;
  bool hurts;
};

class TeamSetUpTest : public ReplicationTest, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(TeamSetUpTest, TeamMateAndEnemySetUpFollowsTheRoomsFriendlyFire) {
  const TeamCase& c = GetParam();
  TwoPlayers(c.mode, c.team0, c.team1, c.friendlyFire);
  platform::GameObject* copy = CopyOf(0, 1);
  zt_PlayerNetwork* net = Net(copy);
  EXPECT_EQ(net->FrienlyFire, c.friendlyFire);
  const bool teamMode = std::string(c.mode) != "FFA";
  // In FFA both players have team 0, so isFriend is masked out there and its value is left
  // unchecked.
  EXPECT_EQ(net->isFriend && teamMode, c.friendOnDevice0);
  // The capsule goes by friendship alone: a team mate's copy has it switched off even when
  // friendly fire is on and DamageEnabled is true.
  EXPECT_EQ(copy->GetComponent<platform::CharacterController>()->enabled(), !c.friendOnDevice0);
  EXPECT_EQ(net->DrawName.shown, c.friendOnDevice0);
  EXPECT_EQ(net->DrawName.text, "p1");
  EXPECT_EQ(Health(copy)->DamageEnabled, c.hurts);

  // Device 0 hits the copy's spine the way its bullet would.
  const int reactionsBefore = Health(copy)->hitReactions;
  On(0, [&] {
    auto* body = copy->GetComponentInChildren<zt_BodyPartManager>(true);
    for (const BodyHitBox& box : body->HitBoxs)
      if (box.Bone == HumanoidBone::Spine) box.collider->gameObject().GetComponent<zt_BodyPart>()->GetDamage(30.f, "p0", DamageCause::Player, Vec3(0.f), 0);
  });
  sim.RunFor(0.5);
  // The hit is for 30, so 100 becomes 70 where damage counts. The owner and the copy must agree,
  // which covers the way to device 1 and back.
  const float expected = c.hurts ? 70.f : 100.f;
  EXPECT_FLOAT_EQ(Health(Own(1))->health, expected);
  EXPECT_FLOAT_EQ(Health(copy)->health, expected);
  // The hit reaction is counted in every case, including the one where friendly fire is off and
  // the health stays at 100.
  EXPECT_GT(Health(copy)->hitReactions, reactionsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, TeamSetUpTest,
    ::testing::Values(TeamCase{"TeamMatesFriendlyFireOff", "TDM", 1, 1, false, true, false}, TeamCase{"TeamMatesFriendlyFireOn", "TDM", 1, 1, true, true, true},
                      TeamCase{"Enemies", "TDM", 1, 2, false, false, true}, TeamCase{"FreeForAll", "FFA", 0, 0, false, false, true}),
    [](const ::testing::TestParamInfo<TeamCase>& p) { return std::string(p.param.name); });

TEST_F(ReplicationTest, EnemyNamePlatesShowOnlyWhileSpectating) {
  TwoPlayers("TDM", 1, 2);
  zt_PlayerNetwork* net = Net(CopyOf(0, 1));
  EXPECT_FALSE(net->DrawName.shown);
  // Set inside On because Instance belongs to the device that is running; the plate must follow
  // without the player joining again.
  On(0, [] { zt_RoomMenu::Instance()->SpectatorMode = true; });
  sim.RunFor(0.1);
  EXPECT_TRUE(net->DrawName.shown);
}

TEST_F(ReplicationTest, ABulletFiredOnOneDeviceAtAnotherPlayersCopyReachesThatPlayersHealth) {
  TwoPlayers("TDM", 1, 2);
  platform::GameObject* copy = CopyOf(0, 1);
  // The chest sits above the character's capsule, the thigh inside it; both are hit boxes.
  const HumanoidBone targets[] = {HumanoidBone::Spine, HumanoidBone::LeftUpperLeg};
  // Follows the health through both hits: 100, then 75 after the spine, then 50 after the thigh.
  // Both bones take the plain 25.
  float expected = 100.f;
  for (HumanoidBone bone : targets) {
    SCOPED_TRACE(std::string(zt_HumanoidBoneName(bone)));
    Vec3 target{0.f};
    for (const BodyHitBox& box : copy->GetComponentInChildren<zt_BodyPartManager>(true)->HitBoxs)
      if (box.Bone == bone) target = box.collider->bounds().center();
    // Fired from two metres in front, straight at the hit box, as device 0's gun fires.
    const Vec3 from = target + Vec3(0.f, 0.f, -2.f);
    On(0, [&] {
      platform::GameObject* object = zt_ObjectPooling::Instance()->Instantiate("bullet", from, platform::LookRotation(target - from));
      ASSERT_NE(object, nullptr);
      BulletData data;
      data.WeaponName = "test";
      data.Damage = 25.f;
      data.Speed = 100.f;
      data.Position = from;
      auto* bullet = object->GetComponent<zt_Bullet>();
      bullet->Shooter = Own(0);
      bullet->SetUp(data);
    });
    // Two metres at speed 100 take about 0.02 seconds; the rest of the half second is for the
    // damage to reach device 1 and the new health to return.
    sim.RunFor(0.5);
    expected -= 25.f;
    EXPECT_FLOAT_EQ(Health(Own(1))->health, expected);
    EXPECT_FLOAT_EQ(Health(copy)->health, expected);
    // Continues from the real health, so a miss on the first bone does not also fail the second.
    expected = Health(Own(1))->health;
  }
}

}  // namespace
}  // namespace replication_test
