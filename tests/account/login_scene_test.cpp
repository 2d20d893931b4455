// The sign-in scene without a service: messages, forms, guards and the guest paths.
#include <gtest/gtest.h>

#include "account/database_utils.h"
#include "account_fixture.h"
#include "match/game_data.h"

namespace account_test {
namespace {

// Drives the sign-in scene on one device whose requests all fail, so what is checked is the work
// done on the phone itself: messages, field checks, panel changes and the refusal to send. A test
// calls Open to load the scene, then acts inside Run and steps the device with driver_. Tests that
// count requests let the handshake end first, because it is sent through the same web service.
// Some tests skip Open to prepare prefs, start in another scene or use a device without settings.
class LoginSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing listens on port 1: every request fails in transport, quickly.
    device_->Run([] { zt_LoginProDataBase::OverrideHostPath("http://127.0.0.1:1/"); });
  }
  void Open() {
    device_->Run([&] { device_->LoadSceneNow("Login"); });
    login_ = device_->scene().FindObjectOfType<zt_LoginPro>();
    ASSERT_NE(login_, nullptr);
  }
  platform::Log& Log() { return device_->log(); }
  std::string LogLine() { return login_->LogText->text(); }
  // A device that has no web service yet counts as having no requests.
  std::size_t InFlight() {
    auto* web = platform::WebService::Find(*device_);
    return web ? web->InFlight() : 0;
  }

  // Must be declared before driver_, which is initialised with a reference to the device it owns.
  std::unique_ptr<platform::Device> device_ = MakeDevice();
  Driver driver_{*device_};
  zt_LoginPro* login_ = nullptr;
};

TEST_F(LoginSceneTest, ErrorTypeMapsCodesToMessages) {
  Open();
  // Known codes have their own text, other numbers such as 10 are reported as undefined, and
  // anything that is not exactly a number is shown as unknown, even "2 " with its trailing space.
  // Code 7 is tested apart because it also changes the panel.
  const std::pair<const char*, const char*> cases[] = {
      {"1", "User with this name not exist"},
      {"2", "Password is incorrect!"},
      {"3", "User with this name already exist"},
      {"4", "Invalid email address please type a valid email."},
      {"5", "The email is already taken, please try new."},
      {"6", "Email can't be send."},
      {"8", "User not found, have you sign out?"},
      {"9", "User or email is not found, or they are not of the same account."},
      {"10", "Error code not define: 10"},
      {"12", "Error code not define: 12"},
      {"denied", "Unknown error: denied"},
      {"2 ", "Unknown error: 2 "},
  };
  for (auto [reply, message] : cases) {
    device_->Run([&] { login_->ErrorType(reply); });
    EXPECT_EQ(LogLine(), message) << reply;
  }
  EXPECT_EQ(login_->CurrentPanel(), 0);
  device_->Run([&] { login_->ErrorType("7"); });
  EXPECT_EQ(LogLine(), "Your account is not active yet, verify your email to active.");
  // The panel change takes time, so a second is run before panel 2 is expected.
  driver_.RunFor(1.0);
  EXPECT_EQ(login_->CurrentPanel(), 2);
}

TEST_F(LoginSceneTest, FailedHandshakeOnlyLogs) {
  Open();
  ASSERT_TRUE(driver_.RunUntil([&] { return Log().Contains(platform::LogLevel::Error, "Error: "); }));
  // Two more seconds show that nothing lifts the overlay later: without a finished handshake,
  // guests are kept out too.
  driver_.RunFor(2.0);
  EXPECT_TRUE(login_->CurrentIp().empty());
  EXPECT_TRUE(login_->Ban->CheckingBanUI->activeSelf()) << "the checking overlay stays";
  EXPECT_FALSE(login_->GuestButton->interactable());
  EXPECT_FALSE(login_->GuestButton->Click()) << "no guest entry";
}

TEST_F(LoginSceneTest, RememberedNamePrefillsTheForm) {
  // Has to be stored before Open, since the form is filled in while the scene loads.
  device_->prefs().SetString(zt_SignIn::REMEMBER_KEY, "alex");
  Open();
  EXPECT_EQ(login_->SignIn->UserNameInput->text(), "alex");
  EXPECT_TRUE(login_->SignIn->RememberToggle->isOn());

  login_->SignIn->PasswordInput->SetText("pw");
  login_->SignIn->RememberToggle->SetIsOn(false);
  device_->Run([&] { login_->SignIn->SignIn(); });
  // Signing in with the toggle off overwrites the remembered name with an empty string and keeps
  // the key, so a stored name has to be tested for emptiness, not for presence. This happens
  // without waiting for the reply.
  EXPECT_EQ(device_->prefs().GetString(zt_SignIn::REMEMBER_KEY), "");
  EXPECT_TRUE(device_->prefs().HasKey(zt_SignIn::REMEMBER_KEY));
}

TEST_F(LoginSceneTest, NothingRememberedLeavesTheFormEmpty) {
  Open();
  EXPECT_EQ(login_->SignIn->UserNameInput->text(), "");
  EXPECT_FALSE(login_->SignIn->RememberToggle->isOn());
}

TEST_F(LoginSceneTest, HidingTheSignInFormClearsThePassword) {
  Open();
  login_->SignIn->PasswordInput->SetText("secret");
  device_->Run([&] { login_->ChangePanel(1); });
  driver_.RunFor(1.0);
  EXPECT_EQ(login_->SignIn->PasswordInput->text(), "");
}

TEST_F(LoginSceneTest, EmptySignInFieldsSendNothing) {
  Open();
  // Lets the handshake's request end first, so that the zero count below speaks only for the
  // sign-in form.
  driver_.Settle();
  device_->Run([&] { login_->SignIn->SignIn(); });
  EXPECT_EQ(LogLine(), "User name can't be empty, please write your user name");
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "User name can't be empty"));
  login_->SignIn->UserNameInput->SetText("alex");
  // The name is checked before the password, so the password message can only appear once a name
  // is filled in.
  device_->Run([&] { login_->SignIn->SignIn(); });
  EXPECT_EQ(LogLine(), "Password can't be empty, please write your password");
  EXPECT_FALSE(login_->isRequesting);
  EXPECT_EQ(InFlight(), 0U);
}

TEST_F(LoginSceneTest, RegistrationFormCleansTheLoginNameWhileTyped) {
  Open();
  device_->Run([&] { login_->ChangePanel(1); });
  driver_.RunFor(1.0);
  auto* form = device_->scene().FindObjectOfType<zt_SignUp>();
  ASSERT_NE(form, nullptr);
  form->UserNameInput->SetText("al-ex!");
  // Gives the form a frame to strip the characters it does not allow. The length limit needs no
  // frame: 21 letters are cut to 15 as soon as the text is set.
  driver_.Tick();
  EXPECT_EQ(form->UserNameInput->text(), "alex");
  form->UserNameInput->SetText("abcdefghijklmnopqrstu");
  EXPECT_EQ(form->UserNameInput->text(), "abcdefghijklmno") << "at most 15 characters";
}

TEST_F(LoginSceneTest, OneRequestAtATime) {
  Open();
  driver_.Settle();
  device_->Run([&] {
    // The first call sets isRequesting, and the second sign-in and the registration are dropped
    // while it is set, not queued; hence one request in flight instead of three.
    login_->Login("alex", "pw");
    login_->Login("alex", "pw");
    login_->SinUp("alex", "Nick", "pw", "a@b.cd");
  });
  EXPECT_TRUE(login_->isRequesting);
  EXPECT_TRUE(login_->LoadingUI->activeSelf());
  EXPECT_EQ(InFlight(), 1U);
  ASSERT_TRUE(driver_.RunUntil([&] { return !login_->isRequesting; }));
  EXPECT_FALSE(login_->LoadingUI->activeSelf());
  // Finding the prefix at position 0 means that the last log line starts with it.
  EXPECT_TRUE(Log().Lines().back().text.rfind("Error: ", 0) == 0);
}

TEST_F(LoginSceneTest, PasswordChangeNeedsASignedInAccount) {
  Open();
  device_->Run([&] { login_->ChangePassword("old", "newpass"); });
  EXPECT_EQ(LogLine(), "Need login to request a password change.");
  EXPECT_FALSE(login_->isRequesting);
}

TEST_F(LoginSceneTest, ResetWithoutTheRequestedNameGoesBackToTheRequestForm) {
  Open();
  auto* reset = device_->scene().FindObjectOfType<zt_ResetPassword>(true);
  // The passwords match and a key is given, so the missing account name is the one thing left to
  // stop the reset.
  reset->NewPassInput->SetText("fresh55");
  reset->ReNewPassInput->SetText("fresh55");
  reset->KeyInput->SetText("LS-anything");
  device_->Run([&] { reset->ChangePassword(); });
  EXPECT_EQ(LogLine(), "Has logged out, please try again");
  driver_.RunFor(1.0);
  EXPECT_EQ(login_->CurrentPanel(), 6);
  EXPECT_FALSE(login_->isRequesting);
}

TEST_F(LoginSceneTest, GuestSavesNothing) {
  Open();
  driver_.Settle();
  auto* db = device_->Run([] { return zt_DataBase::Instance(); });
  ASSERT_NE(db, nullptr);
  device_->Run([&] { login_->PlayAsGuest(); });
  EXPECT_TRUE(db->isGuest);
  device_->Run([&] {
    // Goes through the calls that would otherwise write to the account. For a guest they must
    // start no request or task, and SaveData returns null.
    db->RecordTime();
    EXPECT_EQ(db->SaveData(10, 1, 0), nullptr);
    EXPECT_EQ(db->SaveData(), nullptr);
    db->StopAndSaveTime();
    db->SaveNewCoins(10);
    EXPECT_FALSE(db->SubtractCoins(1));
    db->SavenAllCoins(10);
    db->ChangeFriend("abc", true);
  });
  EXPECT_EQ(InFlight(), 0U);
  EXPECT_EQ(db->LocalUser, nullptr);
  EXPECT_EQ(db->TasksRunning, 0);
  ASSERT_TRUE(driver_.RunUntil([&] { return device_->sceneName() == "MainMenu"; }));
  // Comparing the pointers shows that the service object outlives the scene change, and with it
  // the guest state.
  EXPECT_EQ(device_->Run([] { return zt_DataBase::Instance(); }), db) << "the same service object in the next scene";
}

TEST_F(LoginSceneTest, SignedOutSavesNothingAndSmallCoinCasesAreRefusedLocally) {
  Open();
  driver_.Settle();
  auto* db = device_->Run([] { return zt_DataBase::Instance(); });
  device_->Run([&] {
    // Nobody is signed in yet at this point, so SaveData returns null; the coin calls below run
    // after OnLogin.
    EXPECT_EQ(db->SaveData(10, 1, 0), nullptr);
    LoginUserInfo info;
    info.LoginName = "alex";
    info.Coins = 50;
    db->OnLogin(info);
    db->SaveNewCoins(0);
    db->SaveNewCoins(-5);
    // With 50 coins, taking 51 or a negative amount is refused, while taking 0 succeeds without a
    // request. The balance therefore stays at 50.
    EXPECT_FALSE(db->SubtractCoins(51));
    EXPECT_FALSE(db->SubtractCoins(-1));
    EXPECT_TRUE(db->SubtractCoins(0));
  });
  EXPECT_EQ(InFlight(), 0U);
  EXPECT_EQ(db->LocalUser->Coins, 50);
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "User wallet can't be negative, coins will not be saved!."));
}

TEST_F(LoginSceneTest, StaffAccountJoinsTheStaffListOnce) {
  Open();
  auto* db = device_->Run([] { return zt_DataBase::Instance(); });
  device_->Run([&] {
    zt_GameData* game = zt_GameData::Instance();
    ASSERT_NE(game, nullptr);
    // The game data may already list staff, so the test compares against the size found here.
    const std::size_t before = game->GameTeam.size();
    LoginUserInfo info;
    info.NickName = "ModMia";
    info.UserStatus = LoginUserInfo::Status::Moderator;
    db->OnLogin(info);
    ASSERT_EQ(game->GameTeam.size(), before + 1);
    EXPECT_EQ(game->GameTeam.back().m_Role, Role::Moderator);
    EXPECT_EQ(game->GameTeam.back().m_Color, Color(0, 0, 1, 1));
    ASSERT_TRUE(game->CurrentTeamUser.has_value());
    EXPECT_EQ(game->CurrentTeamUser->UserName, "ModMia");
    // Cleared so that the second login can show whether it sets the user again; for a name already
    // listed it adds no entry and leaves this empty.
    game->CurrentTeamUser.reset();
    db->OnLogin(info);
    EXPECT_EQ(game->GameTeam.size(), before + 1) << "already listed";
    EXPECT_FALSE(game->CurrentTeamUser.has_value());
  });
}

TEST_F(LoginSceneTest, WithoutServiceSettingsNothingIsSent) {
  // The data folder is fixed when a device is created, so a second device with an empty folder is
  // needed to do without the service settings.
  TempFolder empty;
  auto device = std::make_unique<platform::Device>(platform::DeviceOptions{.dataDir = empty.Path()});
  RegisterAccountScenes(*device);
  device->Run([&] { device->LoadSceneNow("Login"); });
  auto* login = device->scene().FindObjectOfType<zt_LoginPro>();
  ASSERT_NE(login, nullptr);
  device->Run([&] { login->Login("alex", "pw"); });
  EXPECT_FALSE(login->isRequesting);
  EXPECT_EQ(platform::WebService::Find(*device), nullptr);
}

TEST_F(LoginSceneTest, ScenesThatNeedTheServiceSendAPlayerWithoutItToLogin) {
  device_->Run([&] { device_->LoadSceneNow("MainMenu"); });
  EXPECT_FALSE(device_->Run([] { return zt_DataBase::RequireService(); }));
  // RequireService only asks for the scene change, which takes effect on the next tick. In the
  // sign-in scene the service object exists, so the same call then returns true.
  device_->Tick(0.02);
  EXPECT_EQ(device_->sceneName(), "Login");
  EXPECT_TRUE(device_->Run([] { return zt_DataBase::RequireService(); }));
}

}  // namespace
}  // namespace account_test
