/*
 * Sends the pick-up records through encoding and decoding without a running match. Valid records
 * must come back unchanged, and records with a value outside its bounds must be refused with an
 * error naming the field. Handlers can then use decoded numbers without checking the ranges again.
 */
#include "combat/pick_up_messages.h"

#include <gtest/gtest.h>

#include "tests/platform/net/record_round_trip.h"

namespace combat_test {
namespace {

using platform::Vec3;

TEST(PickUpMessages, EveryRecordCrossesTheWireUnchangedAndChecksEachArgument) {
  auto both = [](const auto& record) {
    record_test::ExpectRoundTrip(record);
    record_test::ExpectEveryArgumentChecked(record);
  };
  // Neighbouring integers differ in these records, so two swapped fields would not pass the round
  // trip.
  both(zt_TrowGunMessage{4, Vec3(1.f, 2.f, 3.f), Vec3(0.f, 0.f, -1.f), 3, 2, 8, true});
  both(zt_PickUpMessage{5, 2});
  both(zt_DisableKitMessage{3});
  both(zt_DestroyKitMessage{2, 9});
  both(zt_KitDeliveryMessage{Vec3(-4.f, 0.f, 7.f), 1, 4});
}

// Whatever a sender writes, a receiver gets numbers it can use as they stand.
TEST(PickUpMessages, OutOfBoundsValuesAreRefusedByName) {
  struct Case {
    const char* what;
    platform::net::ValueList args;
    std::string_view record;
    const char* field;
  };
  zt_TrowGunMessage drop{4, Vec3(1.f), Vec3(0.f, 0.f, 1.f), 3, 2, 8, true};
  // Starts from a valid drop and changes a single field, so a refusal can only come from that
  // field. Encoding does not check bounds; decoding does.
  auto with = [&](auto change) {
    zt_TrowGunMessage m = drop;
    change(m);
    return platform::net::EncodeArgs(m);
  };
  const Case cases[] = {
      {"a negative gun", with([](auto& m) { m.gunID = -1; }), zt_TrowGunMessage::kName, "'gunID'"},
      {"a drop numbered 0", with([](auto& m) { m.number = 0; }), zt_TrowGunMessage::kName, "'number'"},
      {"negative ammunition", with([](auto& m) { m.bullets = -5; }), zt_TrowGunMessage::kName, "'bullets'"},
      {"a position far off the map", with([](auto& m) { m.position = Vec3(1e9f, 0.f, 0.f); }), zt_TrowGunMessage::kName, "'position'"},
      {"a push longer than a direction", with([](auto& m) { m.direction = Vec3(0.f, 0.f, 50.f); }), zt_TrowGunMessage::kName, "'direction'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::net::DecodeArgs<zt_TrowGunMessage>(c.args, error)) << c.what;
    // The quotes are part of the search, so the field's exact name must appear in the error.
    EXPECT_NE(error.find(c.field), std::string::npos) << c.what << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(platform::net::DecodeArgs<zt_KitDeliveryMessage>(platform::net::EncodeArgs(zt_KitDeliveryMessage{Vec3(0.f), -1, 1}), error));
  EXPECT_NE(error.find("'kitID'"), std::string::npos) << error;
  // Actor number 0 belongs to no caller of a delivery, so it is refused as an owner.
  EXPECT_FALSE(platform::net::DecodeArgs<zt_DestroyKitMessage>(platform::net::EncodeArgs(zt_DestroyKitMessage{0, 1}), error));
  EXPECT_NE(error.find("'owner'"), std::string::npos) << error;
}

}  // namespace
}  // namespace combat_test
