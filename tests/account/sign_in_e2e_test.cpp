// The sign-in scene against the real account server: handshake, registration, verification,
// sign-in codes and lock-out, password change and reset.
#include "account_fixture.h"

#include "account/database_utils.h"

namespace account_test {
namespace {

// Drives the sign-in scene on a device against a running account server. A test opens the scene,
// acts through buttons, form fields or direct calls on Login(), waits until the request is
// answered, and then reads the message from LogLine. Panel and scene changes are awaited
// separately with RunUntil, since they may come later than the message. Accounts, mails and
// lock-outs live on the server, so the steps within a test build on each other and their order
// matters.
class SignInTest : public AccountServerTest {};

TEST_F(SignInTest, HandshakeTakesTheAddressAndOpensTheGuestEntry) {
  OpenLoginScene();
  zt_LoginPro* login = Login();
  EXPECT_EQ(login->CurrentIp(), "127.0.0.1");
  EXPECT_FALSE(login->OutdatedUI->activeSelf());
  EXPECT_TRUE(Log().Contains("Don't have banned users."));
  EXPECT_TRUE(login->GuestButton->interactable());
  EXPECT_EQ(login->CurrentPanel(), 0);
  EXPECT_FALSE(Log().Contains(platform::LogLevel::Error, "URL is not well formed")) << "the test server's address is absolute";
}

TEST_F(SignInTest, GuestEntersTheNextScene) {
  OpenLoginScene();
  ASSERT_TRUE(Click("GuestButton"));
  // The click only starts the change of scene, so the device has to run on until the new one is
  // showing.
  ASSERT_TRUE(RunUntil([this] { return device_->sceneName() == "MainMenu"; }));
  EXPECT_TRUE(DataBase()->isGuest);
  EXPECT_FALSE(DataBase()->isLogged);
  EXPECT_EQ(DataBase()->gameObject().name(), "DataBase") << "the user-data service survives the scene load";
}

class OutdatedClientTest : public AccountServerTest {
  // Makes the service announce a version other than the client's own 1.0, which is what the logged
  // "1.0 - 1.1" compares.
  void Configure(server::ServerConfig& config) override { config.game_version = "1.1"; }
};

TEST_F(OutdatedClientTest, NewerServiceShowsTheOutdatedScreenAndKeepsGuestsOut) {
  Run([this] { device_->LoadSceneNow("Login"); });
  ASSERT_TRUE(RunUntil([this] { return Login()->isHandshakeDone() && Login()->OutdatedUI->activeSelf(); }));
  // The checks below are about things that must not happen, so a ban check gets three seconds in
  // which it could still have started.
  RunFor(3.0);
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "Outdated version: 1.0 - 1.1"));
  EXPECT_FALSE(Login()->GuestButton->interactable());
  EXPECT_FALSE(Login()->Ban->CheckingBanUI->activeSelf());
  EXPECT_FALSE(Log().Contains("Don't have banned users.")) << "no ban list is fetched";
}

TEST_F(SignInTest, RegistrationRefusalsShowTheirMessages) {
  OpenLoginScene();
  // This account is the one the first two cases collide with: one repeats its name, the other its
  // email under a new name.
  Register("alice", "AliceNick", "secret1", "alice@example.com");
  ASSERT_EQ(LogLine(), "Register success!");
  EXPECT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 4; }));

  struct Case {
    std::string user, nick, email, message;
  };
  const Case cases[] = {
      {"alice", "OtherNick", "other@example.com", "User with this name already exist"},
      {"bob", "BobNick", "alice@example.com", "The email is already taken, please try new."},
      // The form would refuse this address itself; the service's own check answers code 4.
      {"carol", "CarolNick", "carol@@example", "Invalid email address please type a valid email."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + " " + c.email);
    // Calling SinUp directly goes past the form, so the malformed address reaches the service too.
    Run([&] { Login()->SinUp(c.user, c.nick, "secret1", c.email); });
    // The refusal arrives with the service's answer; read any earlier, LogLine would still give
    // the previous message.
    ASSERT_TRUE(WaitForRequest());
    EXPECT_EQ(LogLine(), c.message);
  }
}

TEST_F(SignInTest, UnverifiedAccountIsNotActiveUntilTheMailedLinkIsFollowed) {
  OpenLoginScene();
  Register("dave", "DaveNick", "secret1", "dave@example.com");
  ASSERT_EQ(LogLine(), "Register success!");
  // The password is right, so verification is the only thing missing. The same call with the same
  // arguments succeeds further down, once the link has been followed.
  SignIn("dave", "secret1");
  EXPECT_EQ(LogLine(), "Your account is not active yet, verify your email to active.");
  EXPECT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 2; }));
  EXPECT_FALSE(DataBase()->isLogged);

  VerifyLatestMail();
  SignIn("dave", "secret1");
  EXPECT_EQ(LogLine(), "Sign In success!");
  ASSERT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 3; }));
  EXPECT_EQ(Login()->LoginSuccessText->text(), "Welcome <b>DaveNick</b>");
  EXPECT_TRUE(Login()->isLogin);
  EXPECT_EQ(DataBase()->LocalUser->LoginName, "dave");
  EXPECT_EQ(DataBase()->LocalUser->Coins, 1000) << "the game's initial coins";
  EXPECT_EQ(DataBase()->LocalUser->IP, "127.0.0.1");
  EXPECT_FALSE(DataBase()->LocalUser->Session.empty());
  // After a sign-in this field holds the password that was typed, not something issued by the
  // service.
  EXPECT_EQ(DataBase()->CacheAccessToken, "secret1");
  EXPECT_FALSE(platform::ui::IsVisible(Login()->AdminPanelButon.get()));
  EXPECT_TRUE(platform::ui::IsVisible(Login()->ClanButton.get()));
  EXPECT_FALSE(platform::ui::IsVisible(Login()->GuestButton.get()));
  EXPECT_EQ(Login()->SignIn->CoinsText->text(), "1000");
  EXPECT_EQ(Login()->SignIn->PlayTimeStatic->text(), "00h:00m");
  // The session must not show up in any log line. It was checked to be non-empty above because
  // searching for an empty string matches every line at position 0.
  for (const auto& line : Log().Lines()) EXPECT_EQ(line.text.find(DataBase()->LocalUser->Session), std::string::npos) << line.text;

  // Signing in leaves the player in this scene; the continue button is what leads on to the next
  // one.
  ASSERT_TRUE(Click("ContinueButton"));
  ASSERT_TRUE(RunUntil([this] { return device_->sceneName() == "MainMenu"; }));
  EXPECT_TRUE(DataBase()->isLogged);
}

TEST_F(SignInTest, UnknownUserWrongPasswordAndLockOut) {
  OpenLoginScene();
  CreateAndSignIn("erin");
  SignIn("nobody", "secret1");
  EXPECT_EQ(LogLine(), "User with this name not exist");
  // Each of the five failures is answered as a plain wrong password. The sixth attempt, with the
  // right password, gets the same text, so the message does not tell a locked account from a
  // mistyped password.
  for (int i = 0; i < 5; ++i) {
    SignIn("erin", "wrong-password");
    EXPECT_EQ(LogLine(), "Password is incorrect!");
  }
  SignIn("erin", "secret1");
  EXPECT_EQ(LogLine(), "Password is incorrect!") << "five failures lock the account's sign-in";
  // Moving the server's clock forward ends the lock without a real wait. The password that was
  // refused just before now works, with no reset in between.
  AdvanceServerClock(601);
  SignIn("erin", "secret1");
  EXPECT_EQ(LogLine(), "Sign In success!");
}

TEST_F(SignInTest, PasswordChangeInTheSignInScene) {
  OpenLoginScene();
  CreateAndSignIn("frank", "secret1");
  ASSERT_TRUE(Click("OpenChangePasswordButton"));
  ASSERT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 5; }));
  auto* form = device_->scene().FindObjectOfType<zt_ChangePassword>();
  // The current password is right and both new entries agree, so the length is the only reason
  // left to refuse: "abc" has 3 characters and 5 are needed.
  form->CurrentPassInput->SetText("secret1");
  form->NewPassInput->SetText("abc");
  form->ReNewPassInput->SetText("abc");
  ASSERT_TRUE(Click("ChangePasswordButton"));
  EXPECT_EQ(LogLine(), "your password must be at least <b>5</b> characters");
  // The form answers within the click itself, which is why there is no WaitForRequest before the
  // message is read.
  EXPECT_FALSE(Login()->isRequesting) << "nothing was sent";

  // Now the new password is acceptable and only the current one is wrong, something the service
  // has to decide, so this attempt does send a request.
  form->CurrentPassInput->SetText("wrong-one");
  form->NewPassInput->SetText("better2");
  form->ReNewPassInput->SetText("better2");
  ASSERT_TRUE(Click("ChangePasswordButton"));
  ASSERT_TRUE(WaitForRequest());
  EXPECT_EQ(LogLine(), "Password is incorrect!");

  // Only the current password is corrected. The two new entries still hold "better2" from the
  // refused attempt, so a form that cleared itself after a failure would break this step.
  form->CurrentPassInput->SetText("secret1");
  ASSERT_TRUE(Click("ChangePasswordButton"));
  ASSERT_TRUE(WaitForRequest());
  EXPECT_EQ(LogLine(), "your password has been changed successfully.");
  EXPECT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 3; }));
  // The cached password must follow the change, otherwise it would no longer match the account.
  EXPECT_EQ(DataBase()->CacheAccessToken, "better2");

  SignIn("frank", "secret1");
  EXPECT_EQ(LogLine(), "Password is incorrect!");
  SignIn("frank", "better2");
  EXPECT_EQ(LogLine(), "Sign In success!");
}

TEST_F(SignInTest, ResetWithTheMailedKeyWorksOnce) {
  OpenLoginScene();
  Register("gina", "GinaNick", "secret1", "gina@example.com");
  VerifyLatestMail();
  auto* reset = device_->scene().FindObjectOfType<zt_ResetPassword>(true);
  ASSERT_NE(reset, nullptr);
  Run([&] { Login()->ChangePanel(6); });
  ASSERT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 6; }));

  reset->UsernameInput->SetText("gina");
  // The user exists but the address is not theirs. The answer covers both an unknown user and a
  // mismatch, without saying which it was.
  reset->EmailInput->SetText("someone@example.com");
  ASSERT_TRUE(Click("SendEmailButton"));
  ASSERT_TRUE(WaitForRequest());
  EXPECT_EQ(LogLine(), "User or email is not found, or they are not of the same account.");

  reset->EmailInput->SetText("gina@example.com");
  ASSERT_TRUE(Click("SendEmailButton"));
  ASSERT_TRUE(WaitForRequest());
  EXPECT_EQ(LogLine(), "An email with your reset key has ben send to your email-address");
  ASSERT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 7; }));
  // The key is taken from the mail, the way a player would get it.
  const auto key = MailLine("Key");
  ASSERT_TRUE(key.has_value());
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test: 0 when the key starts with "LS-", npos otherwise.
  EXPECT_EQ(key->rfind("LS-", 0), 0U);
  EXPECT_TRUE(Login()->GetKey().empty()) << "the client makes no key of its own";

  reset->NewPassInput->SetText("fresh55");
  reset->ReNewPassInput->SetText("fresh55");
  // A key with the right prefix but the wrong rest is refused. The real key is still accepted
  // afterwards, so a failed try does not use it up.
  reset->KeyInput->SetText("LS-wrongkey");
  ASSERT_TRUE(Click("ResetButton"));
  ASSERT_TRUE(WaitForRequest());
  EXPECT_EQ(LogLine(), "Wrong Reset Key.");

  reset->KeyInput->SetText(*key);
  ASSERT_TRUE(Click("ResetButton"));
  ASSERT_TRUE(WaitForRequest());
  EXPECT_EQ(LogLine(), "your password has been reset successfully,you can sign in now.");
  ASSERT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 0; }));

  // The key is spent.
  Run([&] { Login()->ResetPassword("gina", "another66", *key); });
  // A spent key gets the same answer as a wrong one, and the password stays "fresh55", as the last
  // sign-in confirms.
  ASSERT_TRUE(WaitForRequest());
  EXPECT_EQ(LogLine(), "Wrong Reset Key.");

  SignIn("gina", "secret1");
  EXPECT_EQ(LogLine(), "Password is incorrect!");
  SignIn("gina", "fresh55");
  EXPECT_EQ(LogLine(), "Sign In success!");
}

TEST_F(SignInTest, RememberMeStoresTheNameOnlyWhenAsked) {
  OpenLoginScene();
  CreateAndSignIn("hank");
  SignIn("hank", "secret1", /*remember=*/true);
  EXPECT_EQ(device_->prefs().GetString(zt_SignIn::REMEMBER_KEY), "hank");
  // Loading the scene again shows what it restores from the stored name: the user name and the
  // toggle are filled in, the password stays empty.
  Run([this] { device_->LoadSceneNow("Login"); });
  EXPECT_EQ(Login()->SignIn->UserNameInput->text(), "hank");
  EXPECT_TRUE(Login()->SignIn->RememberToggle->isOn());
  EXPECT_TRUE(Login()->SignIn->PasswordInput->text().empty());
  // The reloaded scene does its handshake anew, so signing in has to wait for it.
  ASSERT_TRUE(RunUntil([this] { return Login()->isHandshakeDone(); }));
  // Signing in without the toggle clears the name stored earlier rather than leaving it in place.
  SignIn("hank", "secret1", /*remember=*/false);
  EXPECT_EQ(device_->prefs().GetString(zt_SignIn::REMEMBER_KEY), "");
}

}  // namespace
}  // namespace account_test
