/*
 * Checks the lobby's network records without a simulation or devices: valid ones must survive
 * encoding and decoding, and malformed ones must be refused with an error that names the offending
 * argument. The first test covers round trips and argument checks through shared helpers, the
 * second feeds hand-built tables to the decoder.
 */
#include "lobby/lobby_messages.h"

#include <gtest/gtest.h>

#include "match/network_facade.h"
#include "tests/platform/net/record_round_trip.h"

namespace lobby_test {
namespace {

using platform::net::Table;
using platform::net::Value;

TEST(LobbyMessages, EveryRecordCrossesTheWireUnchangedAndChecksEachArgument) {
  auto both = [](const auto& record) {
    record_test::ExpectRoundTrip(record);
    record_test::ExpectEveryArgumentChecked(record);
  };
  both(zt_RequestKickMessage{3});
  both(zt_ReceiveVoteMessage{true, 4});
  both(zt_EndVotationMessage{false, 2});
  record_test::ExpectRoundTrip(zt_WaitingReadyEvent{1, 7});
  // The second field is optional, and its absence has to survive the trip as absence.
  record_test::ExpectRoundTrip(zt_WaitingReadyEvent{0, std::nullopt});
  record_test::ExpectRoundTrip(zt_WaitingInitialSyncEvent{"1,4,9"});
  // An empty list of actors is valid, unlike a list with an empty entry such as "1,,2", which the
  // next test expects to be refused.
  record_test::ExpectRoundTrip(zt_WaitingInitialSyncEvent{""});
  record_test::ExpectRoundTrip(zt_WaitingChatEvent{"hello", "p1"});
  record_test::ExpectRoundTrip(zt_KickPlayerEvent{5});
  // Zero has the right type but is not accepted as a target, so this exercises the range check.
  record_test::ExpectRefused<zt_RequestKickMessage>({{{Value(0)}, "'target' must be"}});
  record_test::ExpectRefused<zt_EndVotationMessage>({{{Value(true), Value(-1)}, "'target' must be"}});
}

TEST(LobbyMessages, MalformedEventsAreRefusedByName) {
  // One character over the limit, the smallest length that must be refused.
  const std::string tooLong(zt_WaitingChatEvent::kMaxChatLength + 1, 'x');
  struct Case {
    // Each case decodes a different record type, so the call is wrapped in one common signature
    // that yields only success or failure and fills in the error.
    std::function<bool(std::string&)> decode;
    std::string fragment;
  };
  // The cases cover a value out of range, missing keys, a malformed list, a wrong type and an
  // overlong text. Only a fragment of each message is compared, so the rest of the wording can
  // change freely.
  const Case cases[] = {
      {[](std::string& e) { return !!platform::net::DecodeTable<zt_WaitingReadyEvent>(Table{{"WaitingState", Value(2)}}, e); }, "'WaitingState' must be within 0 .. 1"},
      {[](std::string& e) { return !!platform::net::DecodeTable<zt_WaitingReadyEvent>(Table{}, e); }, "'WaitingState' is missing"},
      {[](std::string& e) { return !!platform::net::DecodeTable<zt_WaitingInitialSyncEvent>(Table{{"playerID", Value("1,,2")}}, e); }, "not a list of actor numbers"},
      {[](std::string& e) { return !!platform::net::DecodeTable<zt_WaitingInitialSyncEvent>(Table{{"playerID", Value(3)}}, e); }, "'playerID'"},
      {[&](std::string& e) { return !!platform::net::DecodeTable<zt_WaitingChatEvent>(Table{{"chat", Value(tooLong)}}, e); }, "'chat'"},
      {[](std::string& e) { return !!platform::net::DecodeTable<zt_KickPlayerEvent>(Table{}, e); }, "'target' is missing"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(c.decode(error)) << c.fragment;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace lobby_test
