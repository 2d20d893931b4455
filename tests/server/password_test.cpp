// Password change and the two-step reset with a key that the service makes and mails.
#include "server_fixture.h"

#include "server/service_texts.h"

namespace server::testing {
namespace {

using protocol::SignInRecord;

class PasswordTest : public ServerFixture {
 protected:
  // Each test starts with a verified account whose password is "secret1" and whose session is
  // still valid.
  void SetUp() override {
    ServerFixture::SetUp();
    alice_ = RegisterVerifiedAndSignIn(NewAccount("alice"));
  }

  // The form names the account by its id, unlike the reset forms, which use the login.
  std::string Change(const std::string& current, const std::string& next, const std::string& session) {
    return Post(protocol::kScriptChangePassword, protocol::ChangePasswordForm(alice_.id, current, next, session, kKey));
  }
  std::string RequestReset(const std::string& login, const std::string& email) {
    return Post(protocol::kScriptResetPassword, protocol::ResetRequestForm(login, email, kKey));
  }
  // Both steps of a reset go to the same script, and the form tells it which one is meant.
  std::string Reset(const std::string& login, const std::string& password, const std::string& key) {
    return Post(protocol::kScriptResetPassword, protocol::ResetPasswordForm(login, password, key, kKey));
  }
  // This is a real sign-in attempt, so a call with a wrong password can count towards the lock
  // that ResetUnlocksALockedAccount relies on.
  bool CanSignIn(const std::string& password) {
    return protocol::ParseSignInReply(Post(protocol::kScriptLogin, protocol::LoginForm("alice", password))).has_value();
  }
  // Serves as a probe for a session: the form is otherwise valid, so the reply shows whether the
  // session is still accepted.
  std::string Stats(const std::string& session) {
    return Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("alice", 1, 1, 1, session, kKey));
  }

  SignInRecord alice_;
};

TEST_F(PasswordTest, ChangeNeedsTheCurrentPasswordAndTheMinimumLength) {
  EXPECT_EQ(Change("wrong-one", "newsecret", alice_.session), "2");
  // The text ends with the minimum length, 5, and "1234" is one character short of it.
  EXPECT_EQ(Change("secret1", "1234", alice_.session), std::string(texts::kPasswordTooShort) + "5");
  EXPECT_TRUE(CanSignIn("secret1"));

  // The second session must be opened before the change, because it shows what happens to devices
  // signed in with the old password.
  const SignInRecord other_device = SignIn("alice", "secret1");
  EXPECT_EQ(Change("secret1", "newsecret", alice_.session), "success");
  EXPECT_FALSE(CanSignIn("secret1"));
  EXPECT_TRUE(CanSignIn("newsecret"));
  EXPECT_EQ(Stats(alice_.session), "success") << "the device that changed it stays signed in";
  EXPECT_EQ(Stats(other_device.session), texts::kBadSession) << "devices signed in with the old one are not";
}

TEST_F(PasswordTest, ResetKeyIsMadeByTheServiceMailedAndWorksOnce) {
  // A wrong address and an unknown login get the same "9", so the reply does not tell which of the
  // two was wrong.
  EXPECT_EQ(RequestReset("alice", "other@example.com"), "9");
  EXPECT_EQ(RequestReset("nobody", "alice@example.com"), "9");
  const std::size_t mails = MailCount();

  // The key a client puts into the request is not the key: the service makes its own.
  protocol::Form chosen = protocol::ResetRequestForm("alice", "Alice@Example.com", kKey);
  // The third field is overwritten after signing and the request still succeeds, so the signature
  // does not cover the key that a client sends.
  chosen[2].value = "LS-chosen12";
  EXPECT_EQ(Post(protocol::kScriptResetPassword, chosen), "success");
  EXPECT_EQ(MailCount(), mails + 1);
  const auto mail = LatestMail();
  ASSERT_TRUE(mail.has_value());
  EXPECT_NE(mail->find("To: alice@example.com\n"), std::string::npos);
  const auto key = MailLine("Key");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->rfind("LS-", 0), 0U);
  // "LS-" and 12 more characters make 15.
  EXPECT_EQ(key->size(), 15U);

  EXPECT_EQ(Reset("alice", "resetpass", "LS-chosen12"), texts::kWrongResetKey);
  // A password that is too short must not use up the key: the next line succeeds with the same
  // one.
  EXPECT_EQ(Reset("alice", "1234", *key), std::string(texts::kPasswordTooShort) + "5");
  EXPECT_EQ(Reset("alice", "resetpass", *key), "success");
  EXPECT_TRUE(CanSignIn("resetpass"));
  EXPECT_FALSE(CanSignIn("secret1"));
  EXPECT_EQ(Stats(alice_.session), texts::kBadSession) << "a reset signs every device out";

  EXPECT_EQ(Reset("alice", "another1", *key), texts::kWrongResetKey) << "the key is spent";
  EXPECT_TRUE(CanSignIn("resetpass"));
}

TEST_F(PasswordTest, ResetKeyExpiresAndANewRequestReplacesIt) {
  ASSERT_EQ(RequestReset("alice", "alice@example.com"), "success");
  const auto first = MailLine("Key");
  ASSERT_EQ(RequestReset("alice", "alice@example.com"), "success");
  const auto second = MailLine("Key");
  ASSERT_TRUE(first && second);
  ASSERT_NE(*first, *second);
  // No time has passed yet, so the first key is refused only because the second request replaced
  // it.
  EXPECT_EQ(Reset("alice", "resetpass", *first), texts::kWrongResetKey);

  // This is one second more than an hour. The second key is the latest one and was never used, so
  // only its age can be the reason for the refusal below.
  Advance(3601);
  EXPECT_EQ(Reset("alice", "resetpass", *second), texts::kWrongResetKey);
  EXPECT_TRUE(CanSignIn("secret1"));
}

TEST_F(PasswordTest, ResetRequestsNeedTheirSignatures) {
  protocol::Form step1 = protocol::ResetRequestForm("alice", "alice@example.com", kKey);
  // The signature is the last field. Here it covers the right address but is made with a wrong
  // key.
  step1.back().value = protocol::EmailSignature("alice@example.com", "000000");
  EXPECT_EQ(Post(protocol::kScriptResetPassword, step1), texts::kBadSignature);
  protocol::Form step2 = protocol::ResetPasswordForm("alice", "resetpass", "LS-x", kKey);
  // Now the key is right but the signature belongs to another login, so a signature for one
  // account must not work for a second.
  step2.back().value = protocol::AccountSignature("bob", kKey);
  EXPECT_EQ(Post(protocol::kScriptResetPassword, step2), texts::kBadSignature);
  protocol::Form step3 = protocol::ResetPasswordForm("alice", "resetpass", "LS-x", kKey);
  // The fourth field is the step, and the signature is left intact. The error therefore concerns
  // the value and names the field.
  step3[3].value = "3";
  EXPECT_EQ(Post(protocol::kScriptResetPassword, step3), std::string(texts::kBadValue) + "step");
}

TEST_F(PasswordTest, ResetUnlocksALockedAccount) {
  // Five wrong guesses lock the account, so even the right password is refused on the next line.
  for (int i = 0; i < 5; ++i) Post(protocol::kScriptLogin, protocol::LoginForm("alice", "guess"));
  EXPECT_FALSE(CanSignIn("secret1"));
  ASSERT_EQ(RequestReset("alice", "alice@example.com"), "success");
  // If no key was mailed, the empty string makes the reset fail with a readable reply instead of
  // reading an empty optional.
  ASSERT_EQ(Reset("alice", "resetpass", MailLine("Key").value_or("")), "success");
  EXPECT_TRUE(CanSignIn("resetpass"));
}

}  // namespace
}  // namespace server::testing
