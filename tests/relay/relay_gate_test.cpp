// The relay's gate without sockets: what a client may send, and what gets it dropped.
#include "server/relay/relay_gate.h"

#include <gtest/gtest.h>

#include "platform/net/protocol.h"

namespace relay {
namespace {

using platform::net::Bytes;
using platform::net::MessageKind;
using platform::net::MessageWriter;

// The kind is passed apart from the message because the frame carries it outside the encoded body,
// in its first byte. That lets a test make the two disagree.
Bytes Framed(MessageKind kind, const platform::net::Value& message) {
  return platform::net::FrameMessage(kind, platform::net::Encode(message));
}

Bytes ConnectMessage() {
  return Framed(MessageKind::Connect, MessageWriter(MessageKind::Connect).Add("1.0").Add("eu").Add("ann").Add("").Build());
}

// Each refusal is checked by the start of its reason and must also be counted as dropped. The
// intact message is accepted at the end, which shows that the damaged copies were refused for
// their damage.
TEST(RelayGate, RefusesWhatNoClientSendsAndSaysWhy) {
  platform::net::ServiceSettings settings;
  settings.limits.maxBytes = 256;
  RelayGate gate(settings, GateLimits{});
  const Bytes valid = ConnectMessage();
  Bytes mismatched = valid;
  // Only the frame's kind changes; the body is still a Connect message.
  mismatched[0] = static_cast<std::uint8_t>(MessageKind::Ping);
  // Three bytes are cut from the end, so the kind is still readable and the failure comes from the
  // body.
  Bytes truncated(valid.begin(), valid.end() - 3);
  struct Case {
    const char* what;
    Bytes datagram;
    const char* reason;  // the start of the reason
  };
  const std::vector<Case> cases = {
      {"empty", {}, "sent a datagram that is no message"},
      {"a kind alone", {static_cast<std::uint8_t>(MessageKind::Ping)}, "sent a datagram that is no message"},
      {"an unknown kind", {200, 1, 2, 3}, "sent a datagram that is no message"},
      {"a notice", Framed(MessageKind::RoomList, MessageWriter(MessageKind::RoomList).Build()),
       "sent a message only the service sends"},
      {"a cut message", truncated, "sent garbage"},
      {"a kind that is not its message's", mismatched, "sent a message whose kind does not match"},
      {"too large", Bytes(300, 1), "sent a message of 300 bytes (at most 256)"},
  };
  for (const Case& c : cases) {
    // A new client for each case, so that no refusal can be due to an earlier one.
    const auto id = gate.Connect();
    ASSERT_TRUE(id);
    const auto reason = gate.Receive(*id, c.datagram, true, 0);
    ASSERT_TRUE(reason) << c.what;
    EXPECT_EQ(reason->rfind(c.reason, 0), 0u) << c.what << ": " << *reason;
  }
  EXPECT_EQ(gate.Counters().dropped, cases.size());

  const auto good = gate.Connect();
  EXPECT_EQ(gate.Receive(*good, valid, true, 0), std::nullopt);
}

// The limit is kept per client. All the flooder's messages carry the time 1.0, so its allowance
// never refills: 200 pass and the next is refused. The neighbour sends every 0.02 seconds, 50 a
// second against the 100 allowed. Its 500 messages exceed the burst of 200, so they pass only
// because the allowance grows back with time.
TEST(RelayGate, AFloodIsCutOffWithoutSlowingOthers) {
  RelayGate gate({}, GateLimits{.maxClients = 8, .messagesPerSecond = 100, .burst = 200});
  const auto flooder = gate.Connect();
  const auto neighbour = gate.Connect();
  const Bytes ping = Framed(MessageKind::Ping, MessageWriter(MessageKind::Ping).Add(0.0).Build());
  int accepted = 0;
  std::optional<std::string> reason;
  for (int i = 0; i < 1000 && !reason; ++i) {
    reason = gate.Receive(*flooder, ping, true, 1.0);
    accepted += reason ? 0 : 1;
  }
  EXPECT_EQ(accepted, 200) << "the burst, then the cut";
  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason, "sent more than 100 messages a second");
  // A steady client under its rate is never cut.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(gate.Receive(*neighbour, ping, true, 1.0 + i * 0.02), std::nullopt) << i;
}

// Connect returns an empty value when the gate is full, so the third client is refused until one
// of the first two leaves.
TEST(RelayGate, HoldsItsMostClients) {
  RelayGate gate({}, GateLimits{.maxClients = 2});
  const auto a = gate.Connect();
  EXPECT_TRUE(gate.Connect());
  EXPECT_FALSE(gate.Connect());
  gate.Disconnect(*a);
  EXPECT_TRUE(gate.Connect()) << "a departure frees its place";
}

}  // namespace
}  // namespace relay
