// Handshake, registration, e-mail verification and sign-in over real HTTP.
#include "server_fixture.h"

#include "server/service_texts.h"

namespace server::testing {
namespace {

using protocol::Registration;

class SignInTest : public ServerFixture {};

TEST_F(SignInTest, HandshakeAnswersPeerAddressAndGameVersion) {
  int status = 0;
  const std::string reply = Get("/zt_Init.php", &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(protocol::SplitFields(reply), (std::vector<std::string>{"127.0.0.1", "1.2"}));
}

TEST_F(SignInTest, UnknownScriptIsNotFound) {
  int status = 0;
  Get("/zt_Nothing.php", &status);
  EXPECT_EQ(status, 404);
  Get("/other", &status);
  EXPECT_EQ(status, 404);
}

TEST_F(SignInTest, RegistrationRefusals) {
  // alice comes first so that the taken login and the taken address have something to clash with.
  Registration existing = NewAccount("alice");
  ASSERT_EQ(Register(existing), "success");

  struct Case {
    const char* what;
    std::function<void(Registration&)> change;
    std::string reply;
  };
  // The taken address differs from alice's only in case, so addresses are compared without regard
  // to case, unlike logins, where HEIDI is not heidi. The password refusal appends the minimum
  // length: 1234 has four characters, so the reply ends in 5.
  const std::vector<Case> cases = {
      {"login taken", [](Registration& r) { r.login = "alice"; r.email = "other@example.com"; }, "3"},
      {"malformed e-mail", [](Registration& r) { r.email = "not-an-address"; }, "4"},
      {"e-mail with a record separator", [](Registration& r) { r.email = "a|b@example.com"; }, "4"},
      {"'none' while the service verifies", [](Registration& r) { r.email = "none"; }, "4"},
      {"e-mail taken", [](Registration& r) { r.email = "ALICE@example.com"; }, "5"},
      {"login too short", [](Registration& r) { r.login = "ab"; }, std::string(texts::kLoginTooShort)},
      {"login with a bar", [](Registration& r) { r.login = "bo|b"; }, std::string(texts::kLoginCharacters)},
      {"login with a quote", [](Registration& r) { r.login = "bob'--"; }, std::string(texts::kLoginCharacters)},
      {"nick empty", [](Registration& r) { r.nick = ""; }, std::string(texts::kNickEmpty)},
      {"nick with a line feed", [](Registration& r) { r.nick = "Bo\nb"; }, std::string(texts::kNickCharacters)},
      {"nick filtered", [](Registration& r) { r.nick = "xxBADWORDxx"; }, std::string(texts::kNickFiltered)},
      {"nick equals login", [](Registration& r) { r.nick = r.login; }, std::string(texts::kNickSameAsLogin)},
      {"password too short", [](Registration& r) { r.password = "1234"; },
       std::string(texts::kPasswordTooShort) + "5"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh, valid bobby and the same login serves them all, since a
    // refused registration must not use it up.
    Registration r = NewAccount("bobby");
    c.change(r);
    EXPECT_EQ(Register(r), c.reply) << c.what;
  }
  // None of the refused registrations left an account behind.
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("bobby", "secret1")), "1");

  Registration shared = NewAccount("carol");
  shared.email = "alice@example.com";
  shared.multi_email = true;
  EXPECT_EQ(Register(shared), "success") << "one address for several accounts when the client allows it";
}

TEST_F(SignInTest, RegistrationNeedsEveryFieldAndAMatchingSignature) {
  // The variants below are copies of this one good form and change fields by position, so they
  // depend on the order in which RegisterForm lists them: 3 is kills, 6 is coins and the signature
  // is last.
  protocol::Form form = protocol::RegisterForm(NewAccount("dave"), kKey);
  protocol::Form forged = form;
  forged.back().value = protocol::RegistrationSignature("dave", "secret1", "wrong key");
  EXPECT_EQ(Post(protocol::kScriptRegister, forged), texts::kBadSignature);

  protocol::Form missing = form;
  missing.erase(missing.begin() + 6);  // "coins"
  EXPECT_EQ(Post(protocol::kScriptRegister, missing), std::string(texts::kMissingField) + "coins");

  protocol::Form repeated = form;
  repeated.push_back({"name", "mallory"});
  EXPECT_EQ(Post(protocol::kScriptRegister, repeated), std::string(texts::kRepeatedField) + "name");

  protocol::Form bad_number = form;
  // Read as a floating-point number this would be 1000, yet the count is refused.
  bad_number[3].value = "1e3";  // "kills"
  EXPECT_EQ(Post(protocol::kScriptRegister, bad_number), std::string(texts::kBadValue) + "kills");
}

TEST_F(SignInTest, NewAccountIsInactiveUntilTheMailedLinkIsFetched) {
  Registration r = NewAccount("erin");
  r.email_verification_off = true;  // the client cannot switch verification off
  ASSERT_EQ(Register(r), "success");
  // 7 stands for an account still to be verified: the password was right, but the mailed link has
  // not been fetched.
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("erin", "secret1")), "7");

  const auto mail = LatestMail();
  ASSERT_TRUE(mail.has_value());
  EXPECT_NE(mail->find("To: erin@example.com\n"), std::string::npos);
  const auto link = MailLine("Link");
  ASSERT_TRUE(link.has_value());

  // The password is judged before the activation, so this is 2 and not 7.
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("erin", "wrong-password")), "2")
      << "an inactive account still reveals nothing without its password";
  int status = 0;
  EXPECT_EQ(Get(PathOf(*link), &status), texts::kVerified);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(protocol::ParseSignInReply(Post(protocol::kScriptLogin, protocol::LoginForm("erin", "secret1"))));

  // The first fetch uses the link up, so the same path is now as unknown as an invented token.
  Get(PathOf(*link), &status);
  EXPECT_EQ(status, 404) << "a link works once";
  Get("/verify?token=0000", &status);
  EXPECT_EQ(status, 404);
}

TEST_F(SignInTest, VerificationLinkExpires) {
  ASSERT_EQ(Register(NewAccount("frank")), "success");
  const auto link = MailLine("Link");
  ASSERT_TRUE(link.has_value());
  // Moves the service's clock on by 8 days, 691200 seconds, which outlasts the link. The late
  // fetch does not activate the account, so it still answers 7.
  Advance(8 * 24 * 3600);
  int status = 0;
  Get(PathOf(*link), &status);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("frank", "secret1")), "7");
}

TEST_F(SignInTest, SignInReplyCarriesTheRecordAndASession) {
  Registration r = NewAccount("grace");
  r.coins = 250;
  const protocol::SignInRecord record = RegisterVerifiedAndSignIn(r);
  EXPECT_EQ(record.login_name, "grace");
  EXPECT_EQ(record.nick_name, "graceNick");
  EXPECT_EQ(record.coins, 250);
  EXPECT_EQ(record.status, protocol::AccountStatus::NormalUser);
  EXPECT_GT(record.id, 0);
  EXPECT_EQ(record.clan_id, -1);
  EXPECT_EQ(record.clan_invitations, "");
  EXPECT_EQ(record.purchases, "");
  EXPECT_EQ(record.saved_ip, "127.0.0.1");
  EXPECT_EQ(record.session.size(), 64U);

  const std::string reply = Post(protocol::kScriptLogin, protocol::LoginForm("grace", "secret1"));
  // Clan invitations and purchases are empty here, so the count holds only if empty fields are
  // kept when the reply is split.
  EXPECT_EQ(protocol::SplitFields(reply).size(), protocol::kSignInReplyFieldCount);
  EXPECT_NE(protocol::ParseSignInReply(reply)->session, record.session) << "every sign-in has a session of its own";
}

// 1 says there is no such login and 2 that the password is wrong. Logins are matched exactly, so
// HEIDI is as unknown as nobody.
TEST_F(SignInTest, SignInCodes) {
  RegisterVerifiedAndSignIn(NewAccount("heidi"));
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("nobody", "secret1")), "1");
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("heidi", "secret2")), "2");
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("HEIDI", "secret1")), "1");
  EXPECT_EQ(Post(protocol::kScriptLogin, {{"name", "heidi"}}), std::string(texts::kMissingField) + "password");
}

// Five failures lock the account for about 600 seconds. The lock answers 2 like a wrong password,
// and attempts made during it do not prolong it: one at 599 seconds is refused, yet two seconds
// later the right password works.
TEST_F(SignInTest, RepeatedWrongPasswordsLockTheAccountForAWhile) {
  RegisterVerifiedAndSignIn(NewAccount("ivan"));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("ivan", "guess" + std::to_string(i))), "2");
  }
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("ivan", "secret1")), "2")
      << "locked: even the right password is answered as wrong";
  Advance(599);
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("ivan", "secret1")), "2");
  Advance(2);
  EXPECT_TRUE(protocol::ParseSignInReply(Post(protocol::kScriptLogin, protocol::LoginForm("ivan", "secret1"))));
}

// Four failures, a pause of 601 seconds and a fifth make five in all, the number that locks an
// account in the test above. The first four have aged out by then, so the count stands at one and
// the right password works.
TEST_F(SignInTest, FailuresOutsideTheWindowDoNotAddUp) {
  RegisterVerifiedAndSignIn(NewAccount("judy"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("judy", "guess")), "2");
  Advance(601);
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("judy", "guess")), "2");
  EXPECT_TRUE(protocol::ParseSignInReply(Post(protocol::kScriptLogin, protocol::LoginForm("judy", "secret1"))));
}

TEST_F(SignInTest, ManyFailuresFromOneAddressLockThatAddress) {
  RegisterVerifiedAndSignIn(NewAccount("mallory"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("ghost" + std::to_string(i), "x")), "1");
  }
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("mallory", "secret1")), "2");
  Advance(601);
  EXPECT_TRUE(protocol::ParseSignInReply(Post(protocol::kScriptLogin, protocol::LoginForm("mallory", "secret1"))));
}

// Runs the service with e-mail verification off. It takes the service's own setting to do this;
// the flag a client sends has no say, as erin's registration shows.
class SignInWithoutVerificationTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.email_verification = false;
    return config;
  }
};

TEST_F(SignInWithoutVerificationTest, AccountIsActiveAtOnceAndNeedsNoAddress) {
  Registration r = NewAccount("kate");
  r.email = "none";
  r.email_verification_off = true;
  ASSERT_EQ(Register(r), "success");
  EXPECT_EQ(MailCount(), 0U);
  EXPECT_TRUE(protocol::ParseSignInReply(Post(protocol::kScriptLogin, protocol::LoginForm("kate", "secret1"))));

  Registration other = NewAccount("liam");
  other.email = "none";
  EXPECT_EQ(Register(other), "success") << "\"none\" is no address, so it is never taken";
  Registration bad = NewAccount("mona");
  bad.email = "mona at example";
  EXPECT_EQ(Register(bad), "4") << "an address that is given must still be an address";
}

class SignInWithoutOutboxTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.outbox.reset();
    return config;
  }
};

// 6 reports that the mail could not be sent. An account kept in spite of it would hold the login
// without a link to activate it; the 1 at the end shows that none exists.
TEST_F(SignInWithoutOutboxTest, RegistrationThatCannotMailIsRefusedAndLeavesNoAccount) {
  EXPECT_EQ(Register(NewAccount("nina")), "6");
  EXPECT_EQ(Register(NewAccount("nina")), "6") << "not 3: the first attempt was rolled back";
  EXPECT_EQ(Post(protocol::kScriptLogin, protocol::LoginForm("nina", "secret1")), "1");
}

}  // namespace
}  // namespace server::testing
