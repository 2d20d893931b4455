// Statistics, play time, coins, nick name and friend list, each guarded by signature and session.
#include "server_fixture.h"

#include "protocol/admin_requests.h"

#include "server/service_texts.h"

#include <thread>

namespace server::testing {
namespace {

using protocol::Form;
using protocol::SignInRecord;

// Checks that changes to an account's data reach storage, and that a refused change leaves the
// stored values as they were. SetUp registers alice and bob and keeps their sign-in records. The
// tests build signed forms from those ids and sessions, post them, compare the exact reply, and
// usually sign in again to read back what was stored. Play time and session expiry are tested by
// moving time with Advance. Several tests spoil one field of a valid form by position, so they
// depend on the field order the form builders produce.
class DataSyncTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    alice_ = RegisterVerifiedAndSignIn(NewAccount("alice"));
    bob_ = RegisterVerifiedAndSignIn(NewAccount("bob"));
  }

  // Password, ban, login and ticket requests go to other scripts, so those tests call Post
  // directly.
  std::string Db(const Form& form) { return Post(protocol::kScriptDataBase, form); }

  SignInRecord alice_;
  // Bob's session is valid but belongs to the wrong account when a request names alice, which sets
  // it apart from a missing or made-up one.
  SignInRecord bob_;
};

// The values are read back through a second sign-in, because alice_ keeps the figures of the first
// one and never changes.
TEST_F(DataSyncTest, StatisticsPlayTimeAndCoinsSurviveANewSignIn) {
  EXPECT_EQ(Db(protocol::SaveStatisticsForm("alice", 12, 3, 1500, alice_.session, kKey)), "success");
  Advance(300);
  // The reply holds the seconds credited by this request, then the new total. The 300 seconds
  // advanced above leave room for all 240.
  EXPECT_EQ(Db(protocol::AddPlayTimeForm("alice", 240, alice_.session, kKey)), "successpt|240|240");
  // A new account starts with 100 coins, so adding 75 answers with a balance of 175.
  EXPECT_EQ(Db(protocol::AddCoinsForm(alice_.id, 75, alice_.session, kKey)), "save|175");
  EXPECT_EQ(Db(protocol::FriendChangeForm("alice", "bobNick", protocol::FriendChange::Add, alice_.session, kKey)),
            "save|1|bobNick");
  EXPECT_EQ(Db(protocol::FriendChangeForm("alice", "carol", protocol::FriendChange::Add, alice_.session, kKey)),
            "save|2|bobNick/carol");

  const SignInRecord again = SignIn("alice", "secret1");
  EXPECT_EQ(again.kills, 12);
  EXPECT_EQ(again.deaths, 3);
  EXPECT_EQ(again.score, 1500);
  EXPECT_EQ(again.play_time, 240);
  EXPECT_EQ(again.coins, 175);
  EXPECT_EQ(again.friends, "bobNick/carol");
  EXPECT_EQ(SignIn("bob", "secret1").kills, 0) << "another account is untouched";
}

TEST_F(DataSyncTest, PlayTimeCountsEachSecondOnce) {
  // The client reports the whole span since its start again at a second stop: 100, then 110.
  Advance(100);
  // The session is 100 seconds old here, so the whole report is credited. Ten seconds later a
  // report of 110 adds only the 10 not yet counted.
  EXPECT_EQ(Db(protocol::AddPlayTimeForm("alice", 100, alice_.session, kKey)), "successpt|100|100");
  Advance(10);
  EXPECT_EQ(Db(protocol::AddPlayTimeForm("alice", 110, alice_.session, kKey)), "successpt|10|110");
  // All 110 seconds of the session are already counted, so a report of 5000 credits 0 and is still
  // answered as a success.
  EXPECT_EQ(Db(protocol::AddPlayTimeForm("alice", 5000, alice_.session, kKey)), "successpt|0|110")
      << "no more than the session has lived";
  // A negative span is refused outright, unlike an excessive one, and the reply names the field at
  // fault.
  EXPECT_EQ(Db(protocol::AddPlayTimeForm("alice", -5, alice_.session, kKey)), std::string(texts::kBadValue) + "playTime");
  EXPECT_EQ(SignIn("alice", "secret1").play_time, 110);
}

// Uses relative changes from several threads on one account: if two requests read the same old
// balance, one addition would vanish and the final sum would fall short.
TEST_F(DataSyncTest, CoinChangesCloseTogetherLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::vector<std::thread> threads;
  // Atomic because all four threads add to it.
  std::atomic<int> saved{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Each thread has its own client, so the requests can overlap at the service.
      auto client = MakeClient();
      for (int i = 0; i < kEach; ++i) {
        const std::string reply = PostWith(*client, protocol::kScriptDataBase,
                                           protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey));
        // Only the marker is checked, since the balance in a reply depends on how the threads
        // interleave.
        saved += protocol::HasMarker(reply, protocol::kMarkerSave) ? 1 : 0;
      }
    });
  }
  // The lambdas use locals by reference, so the threads must end before the counter is read and
  // before those locals go out of scope.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(saved.load(), kThreads * kEach);
  // 4 threads with 10 additions of 5 coins make 200, on top of the starting 100: 300.
  EXPECT_EQ(SignIn("alice", "secret1").coins, 100 + kThreads * kEach * 5);
}

TEST_F(DataSyncTest, CoinRefusalsCarryTheStoredBalance) {
  // Taking 101 from 100 would leave -1, so nothing is applied and the reply gives the stored 100.
  // Taking exactly 100 is allowed and leaves 0.
  EXPECT_EQ(Db(protocol::AddCoinsForm(alice_.id, -101, alice_.session, kKey)), "funds|100");
  EXPECT_EQ(Db(protocol::AddCoinsForm(alice_.id, -100, alice_.session, kKey)), "save|0");
  // The form carries the new balance and the balance the client believes is stored. Here 40 is
  // expected but 0 is stored, so the client gets the real figure back.
  EXPECT_EQ(Db(protocol::SetCoinsForm(alice_.id, 500, 40, alice_.session, kKey)), "conflict|0")
      << "a balance computed from a stale copy is not applied";
  EXPECT_EQ(Db(protocol::SetCoinsForm(alice_.id, 500, 0, alice_.session, kKey)), "save|500");
  // The expected balance of 500 is correct this time, so the refusal comes from the negative new
  // balance alone.
  EXPECT_EQ(Db(protocol::SetCoinsForm(alice_.id, -1, 500, alice_.session, kKey)), std::string(texts::kBadValue) + "coins");

  Form bare = protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey);
  bare.erase(bare.begin() + 4);  // "mode": a bare absolute balance is not accepted
  EXPECT_EQ(Db(bare), std::string(texts::kMissingField) + "mode");
  EXPECT_EQ(SignIn("alice", "secret1").coins, 500);
}

TEST_F(DataSyncTest, NickChangeAppliesTheRegistrationChecks) {
  struct Case {
    std::string nick;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"", std::string(texts::kNickEmpty)},
      {"ab", std::string(texts::kNickTooShort)},
      {"Ali|ce", std::string(texts::kNickCharacters)},
      {"Ali\nce", std::string(texts::kNickCharacters)},
      {"Ali'ce", std::string(texts::kNickCharacters)},
      {"the BadWord one", std::string(texts::kNickFiltered)},
      {"alice", std::string(texts::kNickSameAsLogin)},
  };
  // The same session is used for all of the cases, so a refused nick does not end it.
  for (const Case& c : cases) {
    EXPECT_EQ(Db(protocol::ChangeNickForm("alice", c.nick, alice_.session, kKey)), c.reply) << "nick " << c.nick;
  }
  // None of the refused nicks was stored, so the nick from registration is still there.
  EXPECT_EQ(SignIn("alice", "secret1").nick_name, "aliceNick");
  // alice_.session still works although the line above signed in again: a new sign-in does not end
  // earlier sessions.
  EXPECT_EQ(Db(protocol::ChangeNickForm("alice", "Ace_99", alice_.session, kKey)), "successcn");
  EXPECT_EQ(SignIn("alice", "secret1").nick_name, "Ace_99");
}

// The forms are signed with the right key, so only the session can be the reason for a refusal.
// Three bad sessions times seven requests give 21 refusals, and the stored data is checked once at
// the end.
TEST_F(DataSyncTest, ForgedOrMissingSessionsAreRefusedAndChangeNothing) {
  const std::string stranger(64, 'a');
  struct Case {
    const char* what;
    std::string session;
  };
  const std::vector<Case> sessions = {{"missing", ""}, {"made up", stranger}, {"another account's", bob_.session}};
  for (const Case& c : sessions) {
    // The braced list posts all seven requests before the first reply is compared.
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"stats", Db(protocol::SaveStatisticsForm("alice", 99, 99, 99, c.session, kKey))},
        {"play time", Db(protocol::AddPlayTimeForm("alice", 1, c.session, kKey))},
        {"nick", Db(protocol::ChangeNickForm("alice", "Hijacked", c.session, kKey))},
        {"friends", Db(protocol::FriendChangeForm("alice", "xyz", protocol::FriendChange::Add, c.session, kKey))},
        {"coins", Db(protocol::AddCoinsForm(alice_.id, 1000, c.session, kKey))},
        {"password", Post(protocol::kScriptChangePassword,
                          protocol::ChangePasswordForm(alice_.id, "secret1", "taken-over", c.session, kKey))},
        {"ban", Post(protocol::kScriptBan, protocol::SelfBanForm("alice", "x", "1.2.3.4", c.session, kKey))},
    };
    for (const auto& [request, reply] : requests) {
      // A ban names its target, so another account's valid session is a matter of rights.
      const bool rights = request == "ban" && c.session == bob_.session;
      EXPECT_EQ(reply, rights ? texts::kNotAllowed : texts::kBadSession) << c.what << " session, " << request;
    }
  }
  Form no_field = protocol::SaveStatisticsForm("alice", 99, 99, 99, alice_.session, kKey);
  // The session is the last field of the form. Without it the answer is the bad session text,
  // whereas a missing mode is reported as a missing field.
  no_field.pop_back();
  EXPECT_EQ(Db(no_field), texts::kBadSession);

  // Signing in with secret1 also shows that the refused password changes had no effect.
  const SignInRecord after = SignIn("alice", "secret1");
  EXPECT_EQ(after.kills, 0);
  EXPECT_EQ(after.coins, 100);
  EXPECT_EQ(after.nick_name, "aliceNick");
  EXPECT_EQ(after.friends, "");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("alice")), "no");
}

// The limit runs from the last use, not from the sign-in: the second save comes 46 hours after
// signing in but only 23 hours after the first save. The last gap is one second more than a day.
TEST_F(DataSyncTest, SessionExpiresAfterADayUnused) {
  Advance(23 * 3600);
  EXPECT_EQ(Db(protocol::SaveStatisticsForm("alice", 1, 0, 10, alice_.session, kKey)), "success");
  Advance(23 * 3600);
  EXPECT_EQ(Db(protocol::SaveStatisticsForm("alice", 2, 0, 20, alice_.session, kKey)), "success")
      << "each use keeps the session alive";
  Advance(24 * 3600 + 1);
  EXPECT_EQ(Db(protocol::SaveStatisticsForm("alice", 3, 0, 30, alice_.session, kKey)), texts::kBadSession);
}

TEST_F(DataSyncTest, ForgedSignaturesAreRefused) {
  const std::string forged(32, '0');
  // Takes the form by value and replaces the field by name, so it works for forms that keep their
  // signature at different positions.
  auto with_hash = [&](Form form) {
    for (auto& field : form) {
      if (field.name == "hash") field.value = forged;
    }
    return form;
  };
  const std::vector<std::pair<std::string, Form>> requests = {
      {"stats", with_hash(protocol::SaveStatisticsForm("alice", 1, 1, 1, alice_.session, kKey))},
      {"play time", with_hash(protocol::AddPlayTimeForm("alice", 1, alice_.session, kKey))},
      {"nick", with_hash(protocol::ChangeNickForm("alice", "Newnick", alice_.session, kKey))},
      {"friends", with_hash(protocol::FriendChangeForm("alice", "xyz", protocol::FriendChange::Add, alice_.session, kKey))},
      {"coins", with_hash(protocol::AddCoinsForm(alice_.id, 1, alice_.session, kKey))},
  };
  for (const auto& [what, form] : requests) EXPECT_EQ(Db(form), texts::kBadSignature) << what;
  // The id signature of another account does not fit this one.
  Form other_id = protocol::AddCoinsForm(alice_.id, 1, alice_.session, kKey);
  // The id and session remain alice's; only the signature is made for bob's id, so it is well
  // formed but belongs to another account.
  other_id[3].value = protocol::IdSignature(bob_.id, kKey);
  EXPECT_EQ(Db(other_id), texts::kBadSignature);
  EXPECT_EQ(Post(protocol::kScriptChangePassword,
                 with_hash(protocol::ChangePasswordForm(alice_.id, "secret1", "secret2", alice_.session, kKey))),
            texts::kBadSignature);
  EXPECT_EQ(Post(protocol::kScriptBan, with_hash(protocol::SelfBanForm("alice", "x", "", alice_.session, kKey))),
            texts::kBadSignature);
}

TEST_F(DataSyncTest, FieldsThatWouldBreakRecordsAreRefused) {
  // A friend is one nick: "/" would make two of it, "|" and line feeds would break the record.
  for (const char* name : {"bob|1|2", "bob\ncarol", "a/b", "", "bob\r"}) {
    EXPECT_EQ(Db(protocol::FriendChangeForm("alice", name, protocol::FriendChange::Add, alice_.session, kKey)),
              std::string(texts::kBadValue) + "flist")
        << name;
  }
  EXPECT_EQ(Db(protocol::SaveStatisticsForm("alice", -1, 0, 0, alice_.session, kKey)), std::string(texts::kBadValue) + "kills");
  Form big = protocol::SaveStatisticsForm("alice", 0, 0, 0, alice_.session, kKey);
  // 2147483648 is one more than a signed 32-bit integer can hold. The text is put straight into
  // the kills field to get past the range of an int.
  big[0].value = "2147483648";
  EXPECT_EQ(Db(big), std::string(texts::kBadValue) + "kills");
  Form unknown = protocol::SaveStatisticsForm("alice", 0, 0, 0, alice_.session, kKey);
  // Field 4 of this form is the operation number, and the reply repeats the unknown value.
  unknown[4].value = "9";
  EXPECT_EQ(Db(unknown), std::string(texts::kUnknownOperation) + "typ 9");
}

TEST_F(DataSyncTest, SqlLookingInputIsStoredLiterally) {
  const std::string content = "x'); DROP TABLE accounts; --/\"; DELETE FROM sessions; /%27";
  EXPECT_EQ(Post(protocol::kScriptSupport,
                 protocol::SubmitTicketForm("aliceNick", "t'; --", content, alice_.session, kKey)),
            "success");
  // The quoted text is looked up as an ordinary login name, finds no account and gets the plain
  // failure code 1.
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("' OR '1'='1", "' OR '1'='1")), "1");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("' OR 1=1 --")), "no");
  const SignInRecord again = SignIn("alice", "secret1");
  const std::string ticket = Post(protocol::kScriptSupport, protocol::FetchTicketForm("aliceNick", again.session, kKey));
  // Everything from the last separator on is cut off, so that final field is not compared. The
  // expected text still ends in a separator because an empty field follows the content.
  EXPECT_EQ(ticket.substr(0, ticket.rfind('|')), "reply|" + content + "|");
  // Bob can still sign in, so the accounts table and his row survived the ticket text.
  EXPECT_EQ(SignIn("bob", "secret1").login_name, "bob");
}

TEST_F(DataSyncTest, SelfBanIsRecordedWithTheAddressOnFile) {
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::BanListForm()), "empty");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("alice")), "no");
  EXPECT_EQ(Post(protocol::kScriptBan, protocol::SelfBanForm("alice", "speed hack", "10.9.9.9", alice_.session, kKey)),
            "success");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("alice")), "yes");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("bob")), "no");
  // The address on file, not the one in the request; shown here because it is the asking
  // device's own (BanPrivacyTest). The author is not the client's word either.
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::BanListForm()), "result\nalice|speed hack|127.0.0.1|Anti-Cheat");
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("alice", "secret1")), "banned|speed hack|Anti-Cheat")
      << "a banned account gets no session";
}

TEST_F(DataSyncTest, BanningAnotherAccountNeedsStaffStatus) {
  // The form is built once, with the session alice has before her promotion, and posted three
  // times to meet a different answer each time.
  Form ban_bob = protocol::SelfBanForm("bob", "griefing", "", alice_.session, kKey);
  EXPECT_EQ(Post(protocol::kScriptBan, ban_bob), texts::kNotAllowed);
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("bob")), "no");

  // Asserted because the remaining steps make sense only if alice has become a moderator.
  ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "alice", protocol::AccountStatus::Moderator));
  EXPECT_EQ(Post(protocol::kScriptBan, ban_bob), texts::kBadSession) << "a status change ends the sessions";
  // Only the session, the last field, is exchanged; the rest of the form is sent again unchanged.
  ban_bob.back().value = SignIn("alice", "secret1").session;
  EXPECT_EQ(Post(protocol::kScriptBan, ban_bob), "success");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::BanListForm()), "result\nbob|griefing|127.0.0.1|aliceNick")
      << "the author is the acting account, not the word the client sends";
}

}  // namespace
}  // namespace server::testing
