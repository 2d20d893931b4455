// zt_DataBase typ 5: single friend changes applied by the service with the limit and without
// duplicates, answered with the stored list and its revision.
#include "server_fixture.h"

#include "protocol/admin_requests.h"
#include "server/service_texts.h"

namespace server::testing {
namespace {

using protocol::FriendChange;
using protocol::SignInRecord;

// Checks that the service, not the client, owns the friend list: a client sends one name to add or
// remove and gets back the resulting list with its revision. Add and Remove go through Change with
// alice's first session and return the raw reply, so the tests compare marker, revision and list
// together. The revision rises by one for each change that takes effect and stays put otherwise,
// which lets a test tell a repeated request from a real one.
class FriendListTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    alice_ = RegisterVerifiedAndSignIn(NewAccount("alice"));
  }
  std::string Change(const std::string& name, FriendChange change, const std::string& session) {
    return Post(protocol::kScriptDataBase, protocol::FriendChangeForm("alice", name, change, session, kKey));
  }
  std::string Add(const std::string& name) { return Change(name, FriendChange::Add, alice_.session); }
  std::string Remove(const std::string& name) { return Change(name, FriendChange::Remove, alice_.session); }

  SignInRecord alice_;
};

TEST_F(FriendListTest, AddsAndRemovesApplyOnceEach) {
  EXPECT_EQ(Add("bob"), "save|1|bob");
  EXPECT_EQ(Add("carol"), "save|2|bob/carol");
  EXPECT_EQ(Add("bob"), "save|2|bob/carol") << "a second add of one friend changes nothing";
  EXPECT_EQ(Remove("bob"), "save|3|carol");
  EXPECT_EQ(Remove("bob"), "save|3|carol") << "a repeated remove changes nothing";
  // A player's own nick is refused with a text of its own, and the revision does not move: the
  // next add answers 4.
  EXPECT_EQ(Add("aliceNick"), texts::kFriendIsSelf);
  EXPECT_EQ(Add("Bob Two"), "save|4|carol/Bob Two") << "a nick may hold a blank";
  EXPECT_EQ(SignIn("alice", "secret1").friends, "carol/Bob Two");
}

TEST_F(FriendListTest, TwoDevicesAddingAtOnceKeepBoth) {
  // A second sign-in stands for the second device, and both sessions stay usable.
  const SignInRecord tablet = SignIn("alice", "secret1");
  std::string phone_reply, tablet_reply;
  std::thread other([&] {
    auto client = MakeClient();
    tablet_reply = PostWith(*client, protocol::kScriptDataBase,
                            protocol::FriendChangeForm("alice", "dave", FriendChange::Add, tablet.session, kKey));
  });
  phone_reply = Add("erin");
  // The other thread writes tablet_reply, so it may be read only after the join.
  other.join();
  const auto phone = protocol::SplitFields(phone_reply);
  const auto pad = protocol::SplitFields(tablet_reply);
  // Asserted, because the code below indexes marker, revision and list.
  ASSERT_EQ(phone.size(), 3U);
  ASSERT_EQ(pad.size(), 3U);
  EXPECT_NE(phone[1], pad[1]) << "each change has its own revision";
  // The later change's answer holds both.
  const auto& last = std::stoi(phone[1]) > std::stoi(pad[1]) ? phone : pad;
  EXPECT_TRUE(last[2] == "dave/erin" || last[2] == "erin/dave") << last[2];
  const std::string stored = SignIn("alice", "secret1").friends;
  EXPECT_TRUE(stored == "dave/erin" || stored == "erin/dave") << stored;
}

TEST_F(FriendListTest, TheTwentySixthFriendIsRefused) {
  std::string expected;
  for (int i = 0; i < protocol::kMaxFriends; ++i) {
    const std::string name = "friend" + std::to_string(i);
    expected += (i > 0 ? "/" : "") + name;
    // Each add raises the revision by one, so the 25th answers with revision 25. A failure stops
    // the test, since later steps build on this list.
    ASSERT_EQ(Add(name), "save|" + std::to_string(i + 1) + "|" + expected);
  }
  // A refusal for a full list still carries the unchanged revision and list.
  EXPECT_EQ(Add("one_too_many"), std::string(texts::kFriendsFull) + "|25|" + expected);
  EXPECT_EQ(Add("friend3"), "save|25|" + expected) << "one already listed is no new one";
  // Cutting after the first slash drops friend0 from the expected text. The removal makes revision
  // 26 and the add below makes 27.
  EXPECT_EQ(Remove("friend0"), "save|26|" + expected.substr(expected.find('/') + 1));
  EXPECT_EQ(protocol::SplitFields(Add("one_more"))[0], "save") << "a freed place takes a new friend";
  EXPECT_EQ(Add("another"), std::string(texts::kFriendsFull) + "|27|" + expected.substr(expected.find('/') + 1) + "/one_more");
}

TEST_F(FriendListTest, AWholeListOrAnUnknownModeIsRefused) {
  protocol::Form form = protocol::FriendChangeForm("alice", "bob", FriendChange::Add, alice_.session, kKey);
  form.erase(form.begin() + 4);  // no mode: an old client's whole list
  EXPECT_EQ(Post(protocol::kScriptDataBase, form), std::string(texts::kMissingField) + "mode");
  form = protocol::FriendChangeForm("alice", "bob", FriendChange::Add, alice_.session, kKey);
  // Field 4 is the mode, the same position that was erased above, now present but with an unknown
  // word.
  form[4].value = "replace";
  EXPECT_EQ(Post(protocol::kScriptDataBase, form), std::string(texts::kBadValue) + "mode");
  EXPECT_EQ(Add(std::string(33, 'b')), std::string(texts::kBadValue) + "flist");
  EXPECT_EQ(SignIn("alice", "secret1").friends, "");
}

TEST_F(FriendListTest, ListsStoredBeforeSingleChangesAreCleanedOnTheNextChange) {
  // Writes straight to the table, so the revision stays at 0. The next change drops the empty
  // entries and the second bob, appends dave and answers with revision 1.
  Database(DatabaseTarget()).Exec("UPDATE accounts SET friends = 'bob//bob/carol/'");
  EXPECT_EQ(Add("dave"), "save|1|bob/carol/dave");
}

}  // namespace
}  // namespace server::testing
