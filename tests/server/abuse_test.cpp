// The scripts as an attacker would use them against other players: lock-outs, floods of
// sign-ins, registrations and mails, piles of sessions, retried coin changes, private data.
#include "server_fixture.h"

#include "server/service_texts.h"

namespace server::testing {
namespace {

using protocol::Form;
using protocol::SignInRecord;

// Clients reach this server through a proxy it trusts, so each test can speak from many
// addresses.
class AbuseTest : public ServerFixture {
 protected:
  // The limits are low so that a test reaches them with a few requests. The hook adds one for the
  // stage "password-hash" and nothing for other stages. Tests that restart the server call this
  // again, so the second server gets the same limits and goes on counting into the same hashes_.
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.trusted_proxies = {"127.0.0.1"};
    config.sessions_per_account = 3;
    config.request_limits.sign_ins_per_address = 8;
    config.request_limits.registrations_per_address = 3;
    config.request_limits.reset_mails_per_account = 2;
    config.request_limits.reset_mails_per_address = 3;
    config.work_hook = [this](std::string_view stage) { hashes_ += stage == "password-hash" ? 1 : 0; };
    return config;
  }

  // Alice signs in from the fixture's own address, so the addresses named in the tests start with
  // no sign-ins or failures of their own.
  void SetUp() override {
    ServerFixture::SetUp();
    alice_ = RegisterVerifiedAndSignIn(NewAccount("alice"));
  }

  // Gives back the raw reply, because the tests must tell a sign-in record, the codes "1" and "2"
  // and a refusal text apart.
  std::string LoginFrom(const std::string& address, const std::string& login, const std::string& password) {
    return PostFrom(address, protocol::kScriptLogin, protocol::LoginForm(login, password));
  }

  // Atomic, so that an increment made by a server thread can be read by the test without a data
  // race.
  std::atomic<int> hashes_{0};
  SignInRecord alice_;
};

TEST_F(AbuseTest, StrangersGuessesDoNotLockTheOwnerOut) {
  // Five wrong guesses bring on the lock. The sixth try has the right password and still gets "2",
  // the same reply as a wrong one, so the reply does not reveal the lock.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LoginFrom("203.0.113.5", "alice", "guess" + std::to_string(i)), "2");
  EXPECT_EQ(LoginFrom("203.0.113.5", "alice", "secret1"), "2") << "the guessing address is locked for alice";
  EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.7", "alice", "secret1")))
      << "the owner, elsewhere, still gets in";

  // Guesses spread over many addresses lock each of them, never the account.
  for (int a = 1; a <= 10; ++a) {
    // Ten addresses with five guesses apiece make 50 failures for one account, ten times what
    // locks a single address.
    for (int i = 0; i < 5; ++i) LoginFrom("192.0.2." + std::to_string(a), "alice", "wrong");
  }
  EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.7", "alice", "secret1")));
  EXPECT_EQ(LoginFrom("192.0.2.3", "alice", "secret1"), "2");
  // One second more than ten minutes. The lock ends by time alone, with no successful sign-in from
  // that address needed to clear it.
  Advance(601);
  EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("192.0.2.3", "alice", "secret1"))) << "locks run out";
}

TEST_F(AbuseTest, OneAddressGuessingManyAccountsIsLocked) {
  RegisterVerifiedAndSignIn(NewAccount("bobby"));
  // Even i makes five guesses at alice, odd i five at logins that do not exist (ghost1 to ghost9):
  // ten failures in all. Bobby is not among them, so the refusal below cannot come from guesses at
  // his account.
  for (int i = 0; i < 10; ++i) LoginFrom("203.0.113.8", i % 2 == 0 ? "alice" : "ghost" + std::to_string(i), "x");
  EXPECT_EQ(LoginFrom("203.0.113.8", "bobby", "secret1"), "2") << "the address is locked for every account";
  EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("203.0.113.9", "bobby", "secret1")));
}

TEST_F(AbuseTest, LockOutSurvivesARestart) {
  for (int i = 0; i < 5; ++i) LoginFrom("203.0.113.5", "alice", "guess");
  // The old server is destroyed before the new one starts, so what the new one knows of the
  // guesses must have been stored outside the server object.
  server_.reset();
  StartServer(Configure());
  EXPECT_EQ(LoginFrom("203.0.113.5", "alice", "secret1"), "2");
  EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.7", "alice", "secret1")));
}

TEST_F(AbuseTest, UnknownLoginIsHashedLikeAWrongPassword) {
  // Set-up may have hashed passwords already, so the test compares differences. If before is 2,
  // the counter goes to 3 and then to 4, which gives unknown = 1 and wrong = 4 - 2 - 1 = 1.
  const int before = hashes_.load();
  EXPECT_EQ(LoginFrom("198.51.100.1", "nobody", "secret1"), "1");
  const int unknown = hashes_.load() - before;
  EXPECT_EQ(LoginFrom("198.51.100.1", "alice", "wrong-one"), "2");
  const int wrong = hashes_.load() - before - unknown;
  EXPECT_EQ(unknown, 1);
  EXPECT_EQ(wrong, 1);
}

TEST_F(AbuseTest, SuccessfulSignInsPerAddressAreLimited) {
  // One sign-in came from the fixture's own address; this address has its own count.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.2", "alice", "secret1"))) << i;
  // The ninth sign-in has the right password as well. This limit counts successes, whereas the
  // locks tested above come from wrong guesses.
  EXPECT_EQ(LoginFrom("198.51.100.2", "alice", "secret1"), texts::kTooManyRequests);
  EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.3", "alice", "secret1")));
  Advance(61);
  EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.2", "alice", "secret1")));
}

TEST_F(AbuseTest, RateCountsSurviveARestart) {
  // Six sign-ins before the restart and two after it make the eight allowed, so the next is
  // refused. Had the count been lost, that one would be the third and would succeed.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.2", "alice", "secret1"))) << i;
  server_.reset();
  StartServer(Configure());
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(protocol::ParseSignInReply(LoginFrom("198.51.100.2", "alice", "secret1"))) << i;
  EXPECT_EQ(LoginFrom("198.51.100.2", "alice", "secret1"), texts::kTooManyRequests)
      << "the sign-ins before the restart still count";
}

TEST_F(AbuseTest, SessionsPerAccountAreCapped) {
  std::vector<std::string> sessions = {alice_.session};
  // Set-up's session and these four make five. With a cap of three, indexes 0 and 1 end while 2 to
  // 4 stay. The second that passes before each sign-in gives the sessions different times, so
  // their order is clear.
  for (int i = 0; i < 4; ++i) {
    Advance(1);
    sessions.push_back(SignIn("alice", "secret1").session);
  }
  // A save tests whether a session is alive, but it also counts as a use of it. The order of these
  // calls therefore decides which session ends next.
  auto save = [&](const std::string& session) {
    return Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("alice", 1, 1, 1, session, kKey));
  };
  EXPECT_EQ(save(sessions[0]), texts::kBadSession);
  EXPECT_EQ(save(sessions[1]), texts::kBadSession);
  for (std::size_t i = 2; i < sessions.size(); ++i) EXPECT_EQ(save(sessions[i]), "success") << i;

  // The one that ends is the least recently used, not simply the oldest.
  Advance(1);
  EXPECT_EQ(save(sessions[2]), "success");
  Advance(1);
  // By now session 2 is the most recently used, while 3 and 4 were last used together, at an
  // earlier clock time. Of those two, the test expects the one that signed in first, 3, to make
  // room.
  SignIn("alice", "secret1");
  EXPECT_EQ(save(sessions[2]), "success");
  EXPECT_EQ(save(sessions[3]), texts::kBadSession);
}

TEST_F(AbuseTest, RegistrationsPerAddressAreLimited) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PostFrom("198.51.100.4", protocol::kScriptRegister,
                       protocol::RegisterForm(NewAccount("user" + std::to_string(i)), kKey)),
              "success");
  }
  EXPECT_EQ(PostFrom("198.51.100.4", protocol::kScriptRegister, protocol::RegisterForm(NewAccount("user9"), kKey)),
            texts::kTooManyRequests);
  // The same name goes through from another address, so the refusal was about the address and not
  // about the account.
  EXPECT_EQ(PostFrom("198.51.100.5", protocol::kScriptRegister, protocol::RegisterForm(NewAccount("user9"), kKey)),
            "success");
}

TEST_F(AbuseTest, ResetMailsAreLimited) {
  // Mails sent during set-up are in this count already, so the check below looks at the increase.
  const std::size_t mails = MailCount();
  auto request = [&](const std::string& address) {
    return PostFrom(address, protocol::kScriptResetPassword, protocol::ResetRequestForm("alice", "alice@example.com", kKey));
  };
  EXPECT_EQ(request("198.51.100.1"), "success");
  EXPECT_EQ(request("198.51.100.2"), "success");
  // Three addresses with one request apiece stay within the limit of three per address. It is the
  // account's limit of two that refuses here, and the refused request sends no mail.
  EXPECT_EQ(request("198.51.100.3"), texts::kTooManyRequests) << "one inbox gets no stream, from anywhere";
  EXPECT_EQ(MailCount(), mails + 2);
  Advance(3601);
  EXPECT_EQ(request("198.51.100.3"), "success");
}

TEST_F(AbuseTest, ResetMailsPerAddressAreLimited) {
  int n = 0;
  for (const char* login : {"bob01", "bob02", "bob03", "bob04"}) {
    ASSERT_EQ(PostFrom("198.51.100." + std::to_string(++n), protocol::kScriptRegister,
                       protocol::RegisterForm(NewAccount(login), kKey)),
              "success");
  }
  for (const char* login : {"bob01", "bob02", "bob03"}) {
    EXPECT_EQ(PostFrom("203.0.113.1", protocol::kScriptResetPassword,
                       protocol::ResetRequestForm(login, std::string(login) + "@example.com", kKey)),
              "success");
  }
  // This is the first request for bob04, so the account's limit of two is not in play. It is the
  // fourth from this address, one more than allowed.
  EXPECT_EQ(PostFrom("203.0.113.1", protocol::kScriptResetPassword,
                     protocol::ResetRequestForm("bob04", "bob04@example.com", kKey)),
            texts::kTooManyRequests);
}

class SessionAgeTest : public ServerFixture {};

TEST_F(SessionAgeTest, ASessionInUseStillEndsAtItsMaximumAge) {
  const SignInRecord alice = RegisterVerifiedAndSignIn(NewAccount("alice"));
  auto save = [&](int kills) {
    return Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("alice", kills, 0, 0, alice.session, kKey));
  };
  for (int day = 1; day <= 7; ++day) {
    Advance(23 * 3600);
    // 7 × 23 h = 161 h: within the week.
    EXPECT_EQ(save(day), "success") << day;
  }
  // 161 h + 7 h + 1 s is one second past 168 h, a full week. The pause is shorter than the 23-hour
  // ones the session survived, so idleness cannot be what ends it.
  Advance(7 * 3600 + 1);
  EXPECT_EQ(save(8), texts::kBadSession) << "a week after its sign-in, however often it was used";
}

class CoinKeyTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    alice_ = RegisterVerifiedAndSignIn(NewAccount("alice"));
    bob_ = RegisterVerifiedAndSignIn(NewAccount("bob"));
  }
  // Works on a copy, so the caller's form stays without a key. The form must not be empty, since
  // the insertion point is one before its end.
  static Form WithKey(Form form, const std::string& key) {
    form.insert(form.end() - 1, {"requestKey", key});  // before the session, which comes last
    return form;
  }
  std::string Db(const Form& form) { return Post(protocol::kScriptDataBase, form); }
  SignInRecord alice_;
  SignInRecord bob_;
};

TEST_F(CoinKeyTest, RetriedChangeCountsOnce) {
  const Form add = WithKey(protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey), "add-7f3a");
  EXPECT_EQ(Db(add), "save|105");
  EXPECT_EQ(Db(add), "save|105") << "the retry is answered as the first try, and not applied";
  // Both accounts start with 100 coins. The keyed change made 105 and its retry added nothing, so
  // this one gives 110.
  EXPECT_EQ(Db(protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey)), "save|110") << "without a key, no memory";
  EXPECT_EQ(Db(WithKey(protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey), "add-7f3b")), "save|115");
  // The reply comes from what was remembered for the key, not from the present balance, which is
  // 115 by now.
  EXPECT_EQ(Db(add), "save|105");
  EXPECT_EQ(SignIn("alice", "secret1").coins, 115);

  // Sets 40 on condition that the balance is 115. At the retry the balance is 40, so a fresh
  // comparison with 115 would fail. The key is looked up first.
  const Form set = WithKey(protocol::SetCoinsForm(alice_.id, 40, 115, alice_.session, kKey), "set-1");
  EXPECT_EQ(Db(set), "save|40");
  EXPECT_EQ(Db(set), "save|40") << "not a conflict: it is the same change";

  const Form spend = WithKey(protocol::AddCoinsForm(alice_.id, -50, alice_.session, kKey), "spend-1");
  EXPECT_EQ(Db(spend), "funds|40");
  // With 60 coins the spend of 50 would now be covered and leave 10. The final balance of 60 shows
  // that the retry did not take it.
  EXPECT_EQ(Db(WithKey(protocol::AddCoinsForm(alice_.id, 20, alice_.session, kKey), "earn-1")), "save|60");
  EXPECT_EQ(Db(spend), "funds|40") << "a refusal is kept as well: the retry cannot turn into a spend";
  EXPECT_EQ(SignIn("alice", "secret1").coins, 60);
}

TEST_F(CoinKeyTest, KeyIsPerAccountAndBoundToItsChange) {
  EXPECT_EQ(Db(WithKey(protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey), "k1")), "save|105");
  // The same key with another amount is refused, neither applied nor answered with the earlier
  // "save|105".
  EXPECT_EQ(Db(WithKey(protocol::AddCoinsForm(alice_.id, 6, alice_.session, kKey), "k1")), texts::kKeyReused);
  EXPECT_EQ(Db(WithKey(protocol::AddCoinsForm(bob_.id, 6, bob_.session, kKey), "k1")), "save|106")
      << "another account's key of the same name is its own";
  for (const char* bad : {"", "has space", "semi;colon", "ä"}) {
    EXPECT_EQ(Db(WithKey(protocol::AddCoinsForm(alice_.id, 1, alice_.session, kKey), bad)),
              std::string(texts::kBadValue) + "requestKey")
        << bad;
  }
  // Every character here is acceptable, so it is the length of 65 that is refused.
  EXPECT_EQ(Db(WithKey(protocol::AddCoinsForm(alice_.id, 1, alice_.session, kKey), std::string(65, 'k'))),
            std::string(texts::kBadValue) + "requestKey");
  EXPECT_EQ(SignIn("alice", "secret1").coins, 105);
}

TEST_F(CoinKeyTest, KeySurvivesARestart) {
  const Form add = WithKey(protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey), "before-crash");
  EXPECT_EQ(Db(add), "save|105");
  server_.reset();
  StartServer(Configure());
  EXPECT_EQ(Db(add), "save|105");
  // Both checks matter: a forgotten key would have made the balance 110. Alice's session outlives
  // the restart too, since the retry sends the same one.
  EXPECT_EQ(SignIn("alice", "secret1").coins, 105);
}

class BanPrivacyTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.trusted_proxies = {"127.0.0.1"};
    return config;
  }
  void SetUp() override {
    ServerFixture::SetUp();
    alice_ = RegisterVerifiedAndSignIn(NewAccount("alice"));  // on file with 127.0.0.1
    mod_ = RegisterVerifiedAndSignIn(NewAccount("moddy"));
    ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "moddy", protocol::AccountStatus::Moderator));
    mod_ = SignIn("moddy", "secret1");  // the change ended the session it had
  }
  // The plain ban list request carries no session. Adding one lets the server see who asks.
  static Form ListWith(const std::string& session) {
    Form form = protocol::BanListForm();
    form.push_back({"session", session});
    return form;
  }
  SignInRecord alice_;
  SignInRecord mod_;
};

TEST_F(BanPrivacyTest, AddressesAreShownToStaffAndTheirOwnDeviceOnly) {
  Form self_ban = protocol::SelfBanForm("alice", "speed hack", "", alice_.session, kKey);
  // The request claims that a moderator made the ban, yet the list is expected to name
  // "Anti-Cheat": the server does not take the name from this field.
  for (auto& field : self_ban) {
    if (field.name == "mBy") field.value = "moddyNick";
  }
  ASSERT_EQ(Post(protocol::kScriptBan, self_ban), "success");
  const std::string shown = "result\nalice|speed hack|127.0.0.1|Anti-Cheat";
  // A hidden address leaves its field empty but in place, so an entry has four fields either way.
  const std::string hidden = "result\nalice|speed hack||Anti-Cheat";
  const std::string elsewhere = "198.51.100.9";

  EXPECT_EQ(PostFrom(elsewhere, protocol::kScriptBanList, ListWith(mod_.session)), shown);
  EXPECT_EQ(PostFrom(elsewhere, protocol::kScriptBanList, protocol::BanListForm()), hidden);
  const SignInRecord carol = RegisterVerifiedAndSignIn(NewAccount("carol"));
  EXPECT_EQ(PostFrom(elsewhere, protocol::kScriptBanList, ListWith(carol.session)), hidden) << "a player is no staff";
  // A session that does not exist gets the public list, not an error.
  EXPECT_EQ(PostFrom(elsewhere, protocol::kScriptBanList, ListWith(std::string(64, 'a'))), hidden);
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::BanListForm()), shown)
      << "the banned device itself learns that its address is banned";
  // mod_ is not renewed, so the next request sends the very session that was shown the address
  // before.
  ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "moddy", protocol::AccountStatus::NormalUser));
  EXPECT_EQ(PostFrom(elsewhere, protocol::kScriptBanList, ListWith(mod_.session)), hidden)
      << "staff rights are read at each request";
}

}  // namespace
}  // namespace server::testing
