/*
 * Checks the player records without a match: they survive the wire, the hit keeps its argument
 * order and types, and values out of range are refused. A single sample hit feeds all three tests,
 * and the refusal cases swap one encoded argument at a time. The expected error texts are compared
 * too, so rewording a message means changing it here.
 */
#include "combat/player_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/net/record_round_trip.h"

namespace combat_test {
namespace {

using platform::net::Value;
using platform::net::ValueList;

// The 7 is an actor number, which travels as a player value in the last place. 37.5 has an exact
// binary form, so comparing it for equality is sound.
zt_SyncDamageMessage AHit() {
  DamageData data;
  data.Damage = 37.5f;
  data.From = "p0";
  data.Cause = DamageCause::Explosion;
  data.Direction = platform::Vec3(1.0f, 2.0f, 3.0f);
  data.isHeadShot = true;
  data.GunID = 4;
  return zt_SyncDamageMessage::From(data, 7);
}

TEST(PlayerMessages, EveryRecordCrossesTheWireUnchangedAndChecksEachArgument) {
  auto both = [](const auto& record) {
    record_test::ExpectRoundTrip(record);
    record_test::ExpectEveryArgumentChecked(record);
  };
  both(AHit());
  both(zt_PickUpHealthMessage{80.0f, 5.0f});
  both(zt_SyncHealthMessage{42.0f});
  both(zt_SpawnProtectionMessage{3});
  both(zt_FireSyncMessage{GunType::Sniper, platform::Vec3(4, 5, 6)});
  // Four halves make a rotation of unit length with exact components.
  both(zt_FireGrenadeMessage{0.5f, platform::Vec3(1), platform::Quat(0.5f, 0.5f, 0.5f, 0.5f), platform::Vec3(0, 1, 0)});
  both(zt_SyncOffAmmoGrenadeMessage{true});
  both(zt_WeaponBlockedMessage{true});
}

// A round trip alone would still pass if both directions changed together, so the list is written
// out by hand. The cause travels as a 32-bit integer.
TEST(PlayerMessages, AHitKeepsItsWireShape) {
  const ValueList args = platform::net::EncodeArgs(AHit());
  const ValueList expected{Value(37.5f), Value("p0"),   Value(static_cast<std::int32_t>(DamageCause::Explosion)), Value(platform::Vec3(1, 2, 3)),
                           Value(true),  Value(4),      Value::Player(7)};
  EXPECT_EQ(args, expected);
}

TEST(PlayerMessages, ValuesNoPlayCouldProduceAreRefused) {
  // The index is the place in the encoded list: 0 is the damage, 2 the cause and 3 the direction.
  auto hitWith = [](std::size_t i, Value v) {
    ValueList args = platform::net::EncodeArgs(AHit());
    args[i] = std::move(v);
    return args;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Not-a-number fails every comparison, so a range check alone could let it through; finiteness
  // is tested first and has its own message. The cause 2 is refused just like 99, so a small
  // number is not enough: it must be one of the known causes.
  record_test::ExpectRefused<zt_SyncDamageMessage>({
      {hitWith(0, Value(-5.0f)), "SyncDamage: 'damage' must be within 0"},
      {hitWith(0, Value(std::nanf(""))), "'damage' must be a finite float"},
      {hitWith(0, Value(inf)), "'damage' must be a finite float"},
      {hitWith(0, Value(1e9f)), "'damage' must be within"},
      {hitWith(2, Value(2)), "'cause' must be a known damage cause"},
      {hitWith(2, Value(99)), "'cause' must be a known damage cause"},
      {hitWith(3, Value(platform::Vec3(std::nanf(""), 0, 0))), "'m_direction' must be a finite vector"},
  });
  // The order is health, then the amount added; each row breaks one and keeps the other valid.
  record_test::ExpectRefused<zt_PickUpHealthMessage>({
      {{Value(50.0f), Value(-1.0f)}, "'added' must be within"},
      {{Value(-1.0f), Value(1.0f)}, "'health' must be within"},
  });
  record_test::ExpectRefused<zt_SyncHealthMessage>({{{Value(inf)}, "'health' must be a finite float"}, {{Value(-3.0f)}, "'health' must be within"}});
  record_test::ExpectRefused<zt_SpawnProtectionMessage>({{{Value(-1)}, "'seconds' must be within"}});
  // 7 and -1 lie just outside the two ends of 0 to 6.
  record_test::ExpectRefused<zt_FireSyncMessage>({{{Value(7), Value(platform::Vec3(0))}, "'type' must be within 0 .. 6"},
                                                  {{Value(-1), Value(platform::Vec3(0))}, "'type' must be within"}});
}

}  // namespace
}  // namespace combat_test
