// The chat stand-in between devices of one simulation: who hears what, under which name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/chat/chat_service.h"
#include "platform/sim/simulation.h"

namespace platform::chat {
namespace {

// Puts several phones into one simulation and records what each hears. Requests take effect as
// simulated time passes, so tests run the simulation between sending and checking.
class ChatServiceTest : public ::testing::Test {
 protected:
  struct Phone {
    Device* device = nullptr;
    ChatClient* chat = nullptr;
    std::vector<ChatMessage> heard;
  };

  Phone& Add(const std::string& name) {
    Device& d = sim.AddDevice(name);
    // The message handler keeps a reference to the Phone, so each one is allocated separately and
    // stays at its address when the vector grows.
    phones.push_back(std::make_unique<Phone>());
    Phone& p = *phones.back();
    p.device = &d;
    p.chat = ChatClient::Find(d);
    p.chat->onMessage.Add([&p](const ChatMessage& m) { p.heard.push_back(m); });
    return p;
  }
  // Connected under `user` with `version` and in the channel "lobby".
  Phone& AddInLobby(const std::string& user, const std::string& version = "1.0") {
    Phone& p = Add(user);
    // Connecting and subscribing both finish later, so each is waited for, up to one simulated
    // second, before the next request. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(p.chat->Connect(user, version));
    EXPECT_TRUE(sim.RunUntil([&] { return p.chat->CanChat(); }, 1.0));
    EXPECT_TRUE(p.chat->Subscribe("lobby"));
    EXPECT_TRUE(sim.RunUntil([&] { return p.chat->IsSubscribed("lobby"); }, 1.0));
    return p;
  }

  Simulation sim;
  std::vector<std::unique_ptr<Phone>> phones;
};

TEST_F(ChatServiceTest, AChannelMessageReachesItsSubscribersOfTheSameVersionUnderTheSendersId) {
  Phone& ann = AddInLobby("ann");
  Phone& ben = AddInLobby("ben");
  Phone& old = AddInLobby("old", "0.9");
  Phone& quiet = Add("quiet");
  ASSERT_TRUE(quiet.chat->Connect("quiet", "1.0"));
  // Gives quiet time to finish connecting, so that the missing subscription is what keeps the line
  // from it.
  sim.RunFor(0.1);
  ASSERT_TRUE(ann.chat->PublishMessage("lobby", "hello"));
  sim.RunFor(0.1);
  const ChatMessage expected{"lobby", "ann", "hello"};
  EXPECT_EQ(ann.heard, std::vector<ChatMessage>{expected}) << "the sender hears its own line";
  EXPECT_EQ(ben.heard, std::vector<ChatMessage>{expected});
  EXPECT_TRUE(old.heard.empty()) << "another version";
  EXPECT_TRUE(quiet.heard.empty()) << "not subscribed";
}

TEST_F(ChatServiceTest, RequestsOutsideTheirStateOrLimitsAreRefused) {
  Phone& ann = Add("ann");
  struct Case {
    const char* what;
    bool sent;
  };
  const std::string tooLong(kMaxText + 1, 'x');
  EXPECT_FALSE(ann.chat->Subscribe("lobby")) << "not connected";
  EXPECT_FALSE(ann.chat->Connect("", "1.0"));
  EXPECT_FALSE(ann.chat->Connect(std::string(kMaxUserId + 1, 'a'), "1.0"));
  ASSERT_TRUE(ann.chat->Connect("ann", "1.0"));
  // No simulated time has passed since the first request, so that one is still pending and blocks
  // a second.
  EXPECT_FALSE(ann.chat->Connect("ann", "1.0")) << "already connecting";
  sim.RunFor(0.1);
  // The requests run while this list is being built, when ann is connected but not yet subscribed;
  // the loop body just checks their results.
  for (const Case& c : {Case{"before subscribing", ann.chat->PublishMessage("lobby", "hi")}, Case{"empty channel", ann.chat->Subscribe("")},
                        Case{"long channel", ann.chat->Subscribe(std::string(kMaxChannel + 1, 'c'))}})
    EXPECT_FALSE(c.sent) << c.what;
  ASSERT_TRUE(ann.chat->Subscribe("lobby"));
  sim.RunFor(0.1);
  EXPECT_FALSE(ann.chat->PublishMessage("lobby", ""));
  EXPECT_FALSE(ann.chat->PublishMessage("lobby", tooLong));
  // A text of exactly kMaxText characters is accepted, while one more is refused above.
  EXPECT_TRUE(ann.chat->PublishMessage("lobby", std::string(kMaxText, 'x')));
}

TEST_F(ChatServiceTest, ADisconnectedUserHearsNothingMoreAndItsLastLinesAreNotSent) {
  Phone& ann = AddInLobby("ann");
  Phone& ben = AddInLobby("ben");
  ASSERT_TRUE(ben.chat->PublishMessage("lobby", "lost"));
  // No time passes between publishing and disconnecting, so the accepted line is still undelivered
  // and is dropped. Ann therefore hears one line, her own.
  ben.chat->Disconnect();
  ASSERT_TRUE(ann.chat->PublishMessage("lobby", "anyone?"));
  sim.RunFor(0.1);
  EXPECT_TRUE(ben.heard.empty());
  ASSERT_EQ(ann.heard.size(), 1U);
  EXPECT_EQ(ann.heard[0].text, "anyone?");
  EXPECT_EQ(sim.chat().ConnectedCount(), 1U);
  // Removing the device is enough to lower the count; neither a Disconnect call nor more simulated
  // time is needed.
  sim.RemoveDevice(*ann.device);
  EXPECT_EQ(sim.chat().ConnectedCount(), 0U) << "a phone switched off leaves the service";
}

TEST_F(ChatServiceTest, APrivateMessageReachesItsTargetAndTheSenderOnly) {
  Phone& ann = AddInLobby("ann");
  Phone& ben = AddInLobby("ben");
  // Cy shares the lobby with both, which shows that a private message goes by user id and not by
  // channel membership.
  Phone& cy = AddInLobby("cy");
  ASSERT_TRUE(ann.chat->SendPrivateMessage("ben", "psst"));
  sim.RunFor(0.1);
  const ChatMessage expected{"", "ann", "psst"};
  EXPECT_EQ(ben.heard, std::vector<ChatMessage>{expected});
  EXPECT_EQ(ann.heard, std::vector<ChatMessage>{expected});
  EXPECT_TRUE(cy.heard.empty());
}

}  // namespace
}  // namespace platform::chat
