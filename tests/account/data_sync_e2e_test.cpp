// The user record's saves against the real account server.
#include "account_fixture.h"

#include <cmath>

#include "account/database_utils.h"
#include "account/user_profile.h"
#include "match/account_link.h"

namespace account_test {
namespace {

// Each test here starts with ivan signed in, changes the record through the database object and
// then checks the local copy, the log, or both. Where a test signs in a second time, it does so to
// read back what the service stored, since the local copy alone can't prove that a save arrived.
class DataSyncTest : public AccountServerTest {
 protected:
  // The base set-up comes first because the login scene and the sign-in build on it. The new
  // account's starting values are relied on below: 1000 coins, no score and no play time.
  void SetUp() override {
    AccountServerTest::SetUp();
    OpenLoginScene();
    CreateAndSignIn("ivan");
  }
  // Follows LocalUser anew at each call, so it keeps working after another SignIn. There is no
  // null check: a test may call it only while an account is signed in.
  LoginUserInfo& User() { return *DataBase()->LocalUser; }
};

// Sends three kinds of change while none has been answered yet, then checks them locally and after
// a fresh sign-in.
TEST_F(DataSyncTest, StatisticsPlayTimeAndCoinsReachTheServiceAndComeBackAtTheNextSignIn) {
  zt_DataBase* db = DataBase();
  // The arguments are score, kills and deaths in that order, as the checks after the second
  // sign-in show.
  auto ticket = Run([&] { return db->SaveData(1500, 12, 3); });
  ASSERT_NE(ticket, nullptr);
  EXPECT_TRUE(db->IsRunningTask());
  Run([&] { db->RecordTime(); });
  // Read from the same simulated clock right after recording starts, so the expected total can be
  // computed later, whatever time the answers take.
  const double started = Run([&] { return db->device().time().time; });
  // The half second shows that whole seconds are reported: 125.5 becomes 125, which the log prints
  // as 2 full minutes.
  RunFor(125.5);
  Run([&] { db->StopAndSaveTime(); });
  Run([&] { db->SaveNewCoins(75); });
  ASSERT_TRUE(Settle());
  // The ticket has two flags because a save can end without success; isDone alone would not show
  // that it was stored.
  EXPECT_TRUE(ticket->isDone && ticket->succeeded);
  EXPECT_FALSE(db->IsRunningTask());
  EXPECT_TRUE(Log().Contains("<color=green>User data save!</color>"));
  EXPECT_TRUE(Log().Contains("Save Time: 125 Total Play Time: 00h:02m"));
  EXPECT_TRUE(Log().Contains("Player coins store successfully!"));
  EXPECT_EQ(User().PlayTime, 125);
  EXPECT_EQ(User().Coins, 1075);

  // A second stop reports only what came after the first: each second counts once. The wait for
  // the first answer ran simulated time too, as long as the real service took to answer.
  RunFor(30.0);
  // Stopping and reading the clock share one Run so that both belong to the same moment. Simulated
  // time passing between them could push the expected value over a second boundary.
  const double stopped = Run([&] {
    db->StopAndSaveTime();
    return db->device().time().time;
  });
  // The floor is taken over the whole span, not per stop. With a wait of 0.6 s the span is 156.1 s
  // and gives 156, while flooring 125.5 and 30.6 separately would give 155 and lose the fractions.
  const int played = static_cast<int>(std::floor(stopped - started));
  // 125.5 + 30.0 is 155.5, so 155 is the least possible value even if the answers took no
  // simulated time.
  ASSERT_GE(played, 155);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(User().PlayTime, played);

  // From here on the values are those of a new sign-in, so they show what the service kept.
  SignIn("ivan", "secret1");
  ASSERT_EQ(LogLine(), "Sign In success!");
  EXPECT_EQ(User().Kills, 12);
  EXPECT_EQ(User().Deaths, 3);
  EXPECT_EQ(User().Score, 1500);
  EXPECT_EQ(User().PlayTime, played);
  EXPECT_EQ(User().Coins, 1075);
}

// Coin changes made before earlier ones are answered must be worked out from the balance those
// will leave, not from the last confirmed one.
TEST_F(DataSyncTest, TwoQuickCoinChangesLoseNothing) {
  zt_DataBase* db = DataBase();
  // The calls follow one another in a single Run, without waiting for an answer in between. The
  // expected balance goes 1000, 1005, 1012 and, after spending 12, back to 1000.
  Run([&] {
    db->SaveNewCoins(5);
    db->SaveNewCoins(7);
    EXPECT_TRUE(db->SubtractCoins(12));
    EXPECT_FALSE(db->SubtractCoins(1001)) << "1000 is all there is, counting the changes on their way";
  });
  // The refused spend of 1001 is not queued, so three of the four calls are pending.
  EXPECT_EQ(db->PendingCoinChanges(), 3U);
  ASSERT_TRUE(RunUntil([&] { return db->PendingCoinChanges() == 0; }));
  EXPECT_EQ(User().Coins, 1000);
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "User wallet can't be negative, coins will not be saved!."));

  Run([&] {
    db->SaveNewCoins(40);
    db->SavenAllCoins(300);  // based on the balance the add leaves behind
  });
  ASSERT_TRUE(RunUntil([&] { return db->PendingCoinChanges() == 0; }));
  // The add makes 1040, and setting 300 has to start from there. A difference taken from the old
  // 1000 would be -700 and leave 340.
  EXPECT_EQ(User().Coins, 300);
  SignIn("ivan", "secret1");
  EXPECT_EQ(User().Coins, 300);
}

// The boundary beside the refused 1001 above: a spend equal to the balance passes and leaves
// exactly 0.
TEST_F(DataSyncTest, SpendingTheWholeBalanceIsAllowed) {
  zt_DataBase* db = DataBase();
  bool spent = Run([&] { return db->SubtractCoins(1000); });
  EXPECT_TRUE(spent);
  ASSERT_TRUE(RunUntil([&] { return db->PendingCoinChanges() == 0; }));
  EXPECT_EQ(User().Coins, 0);
}

TEST_F(DataSyncTest, ASaveStartedDuringAnotherIsSentWhenThatOneEnds) {
  zt_DataBase* db = DataBase();
  // Declared outside the lambda because both tickets are compared and awaited after the Run that
  // fills them.
  std::shared_ptr<const zt_SaveTicket> first, second;
  Run([&] {
    first = db->SaveData(10, 1, 0);
    second = db->SaveData(10, 1, 0);
  });
  // The totals grow inside SaveData itself, 10 + 10, before either request has been answered.
  EXPECT_EQ(User().Score, 20) << "both results are added at once";
  ASSERT_NE(first, second);
  // The second save has its own ticket but is not a running task yet; it waits for the first to
  // end.
  EXPECT_EQ(db->TasksRunning, 1);
  // Waiting for the second ticket is enough: it is sent after the first has ended, so the first
  // must be done by then too.
  ASSERT_TRUE(RunUntil([&] { return second->isDone; }));
  EXPECT_TRUE(first->succeeded);
  EXPECT_TRUE(second->succeeded);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(db->IsRunningTask());
  EXPECT_FALSE(db->isSavingData);
  SignIn("ivan", "secret1");
  // If the second save were dropped while the first was under way, the service would hold 10 here
  // instead of 20.
  EXPECT_EQ(User().Score, 20) << "the last result of the session reached the service";
  EXPECT_EQ(User().Kills, 2);
}

TEST_F(DataSyncTest, FriendChangesAreSavedOneByOne) {
  // The list adds three names and takes the last one away again. Settling after each change fixes
  // the order in which the service sees them.
  for (const auto& [name, add] : std::vector<std::pair<std::string, bool>>{
           {"bobNick", true}, {"carol", true}, {"dave", true}, {"dave", false}}) {
    Run([&] { DataBase()->ChangeFriend(name, add); });
    ASSERT_TRUE(Settle());
  }
  EXPECT_TRUE(Log().Contains("Friend list save in database!"));
  EXPECT_EQ(User().FriendList, (std::vector<std::string>{"bobNick", "carol"}));
  // A removal raises the revision just as an add does: three adds and one removal make 4.
  EXPECT_EQ(User().FriendsRevision, 4);
  SignIn("ivan", "secret1");
  EXPECT_EQ(User().FriendList, (std::vector<std::string>{"bobNick", "carol"}));
}

// A save is accepted on the strength of the session in the record, so the test overwrites it with
// a wrong one and an empty one.
TEST_F(DataSyncTest, ForgedOrMissingSessionIsRefusedAndChangesNothing) {
  zt_DataBase* db = DataBase();
  // A copy, because the loop overwrites the field in the live record and the true value is needed
  // afterwards.
  const std::string real = User().Session;
  for (const std::string& forged : {std::string("0123456789abcdef"), std::string()}) {
    SCOPED_TRACE("session '" + forged + "'");
    User().Session = forged;
    auto ticket = Run([&] { return db->SaveData(500, 5, 5); });
    Run([&] { db->SaveNewCoins(1000); });
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(ticket->isDone);
    // A refusal still completes the ticket, so a caller waiting on isDone does not hang; succeeded
    // tells the two outcomes apart.
    EXPECT_FALSE(ticket->succeeded);
    EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "session is missing or has expired"));
    // The local balance stays put as well: a refused change of 1000 must not show up as 2000.
    EXPECT_EQ(User().Coins, 1000);
  }
  User().Session = real;
  SignIn("ivan", "secret1");
  // Checked after a fresh sign-in because SaveData adds the match totals locally without waiting
  // for the service; the local score would not tell what was stored.
  EXPECT_EQ(User().Score, 0);
  EXPECT_EQ(User().Coins, 1000);
}

// First the input checks made on the device, then one accepted change that must reach the record,
// the window and the service.
TEST_F(DataSyncTest, NickChangeInTheProfileWindowAndItsRefusals) {
  zt_UserProfile* profile = Run([this] { return &BuildUserProfileWindow(device_->scene()); });
  // Gives the new window a frame to start before its name field is read.
  Tick();
  EXPECT_EQ(profile->NameText->text(), "ivanNick");
  Run([&] { profile->OnSettings(); });
  struct Case {
    std::string password, nick, message;
  };
  // Each case breaks one rule and keeps the other field valid, so the message identifies the rule.
  // The empty nick is also shorter than 3 characters, yet has its own message, so emptiness has to
  // be tested before length.
  const Case refusals[] = {
      {"not-it", "NewName", "Password doesn't match!"},
      {"secret1", "", "Empty nick name"},
      {"secret1", "ab", "Nick name should have 3 or more characters"},
      {"secret1", "bad|nick", "Nick Name contain not allowed characters."},
      {"secret1", "xXShitXx", "Your nick name is or contain an word that is not allowed."},
      {"secret1", "ivan", "Nick name can't be same as Login Name."},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.nick);
    profile->NickPasswordInput->SetText(c.password);
    profile->NewNickInput->SetText(c.nick);
    ASSERT_TRUE(Click("ChangeNameButton"));
    EXPECT_EQ(profile->LogText->text(), c.message);
    // Checked straight after the click: the flag would be set if a request were under way.
    EXPECT_FALSE(profile->isChangingName()) << "nothing was sent";
  }
  // Slightly more than 5 seconds after the last refusal, so its message has just run out.
  RunFor(5.1);
  EXPECT_EQ(profile->LogText->text(), "") << "the message clears after 5 seconds";

  profile->NickPasswordInput->SetText("secret1");
  profile->NewNickInput->SetText("Ivan The Great");
  ASSERT_TRUE(Click("ChangeNameButton"));
  // The flag falls when the request ends, and the checks that follow tell whether it ended well.
  ASSERT_TRUE(RunUntil([&] { return !profile->isChangingName(); }));
  EXPECT_TRUE(Log().Contains("Change nick name!"));
  EXPECT_EQ(User().NickName, "Ivan The Great");
  EXPECT_EQ(profile->NameText->text(), "Ivan The Great");
  EXPECT_TRUE(profile->SuccessWindow->activeSelf());
  SignIn("ivan", "secret1");
  EXPECT_EQ(User().NickName, "Ivan The Great");
}

TEST_F(DataSyncTest, ProfilePasswordChange) {
  zt_UserProfile* profile = Run([this] { return &BuildUserProfileWindow(device_->scene()); });
  Tick();
  Run([&] { profile->OnSettings(); });
  profile->CurrentPassInput->SetText("secret1");
  // Both fields hold the same four characters, so length is the one rule that can refuse them; the
  // minimum is 5.
  profile->NewPassInput->SetText("four");
  profile->RePassInput->SetText("four");
  ASSERT_TRUE(Click("ChangePassButton"));
  EXPECT_EQ(profile->LogText->text(), "Password should have 5 or more character");
  // Now long enough, but the two entries differ in their last character.
  profile->NewPassInput->SetText("longer99");
  profile->RePassInput->SetText("longer98");
  ASSERT_TRUE(Click("ChangePassButton"));
  EXPECT_EQ(profile->LogText->text(), "New password doesn't match!");
  // Correcting the repeated entry alone is enough, because a refusal leaves the other inputs as
  // they were.
  profile->RePassInput->SetText("longer99");
  ASSERT_TRUE(Click("ChangePassButton"));
  ASSERT_TRUE(RunUntil([&] { return !profile->isChangingPass(); }));
  EXPECT_TRUE(Log().Contains("Change password!"));
  // The cached value has to follow the change, or it would still hold the old password.
  EXPECT_EQ(DataBase()->CacheAccessToken, "longer99");
  SignIn("ivan", "longer99");
  EXPECT_EQ(LogLine(), "Sign In success!");
}

// Covers three barriers in turn: the ban itself, the periodic check in the lobby and the ban list
// on the login scene.
TEST_F(DataSyncTest, SelfBanSendsThePlayerBackAndThePeriodicCheckKeepsThemOut) {
  zt_DataBase* db = DataBase();
  ASSERT_TRUE(Click("ContinueButton"));
  ASSERT_TRUE(RunUntil([this] { return device_->sceneName() == "MainMenu"; }));
  Run([&] { db->BanLocalUser("cheating"); });
  ASSERT_TRUE(RunUntil([this] { return device_->sceneName() == "Login"; }));
  EXPECT_TRUE(Log().Contains("Banned"));

  // Back in the lobby, the periodic check finds the ban within CheckBanEach seconds.
  Run([this] { device_->LoadSceneNow("MainMenu"); });
  // The lobby was loaded directly, without a sign-in, so it is left to the periodic check to send
  // the player back.
  const double start = device_->time().time;
  ASSERT_TRUE(RunUntil([this] { return device_->sceneName() == "Login"; }, 15.0, 15.0));
  // The extra second leaves room for the request and the scene change after the check falls due.
  EXPECT_LE(device_->time().time - start, settings_->CheckBanEach + 1.0);
  EXPECT_TRUE(Log().Contains("You're banned"));

  // Signing in again is stopped by the ban list before anything reaches the user-data service.
  ASSERT_TRUE(RunUntil([this] { return Login() && !Login()->Ban->CheckingBanUI->activeSelf() && Login()->isHandshakeDone(); }));
  EXPECT_FALSE(Login()->GuestButton->interactable()) << "the device's address is banned too";
  EXPECT_TRUE(Login()->Ban->BannedUI->activeSelf());
  // The text carries the reason given to BanLocalUser above, "cheating".
  EXPECT_EQ(Login()->Ban->BannedText->text(), "You has been permanently <b>banned</b> from the game due cheating by Anti-Cheat.");
}

TEST_F(DataSyncTest, BannedAccountIsNotHandedToTheUserDataService) {
  Run([&] { DataBase()->BanLocalUser("testing"); });
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Log().Contains("Banned"));

  // Another device signs in to the banned account: its user-data service stays signed out.
  auto other = MakeDevice("tablet");
  // The second device needs its own driver; the callback keeps the clock in step with the
  // simulated time it runs.
  Driver driver(*other, [this] { SyncClock(); });
  // The address must be set before the login scene loads, because the form there begins its
  // handshake with the server.
  other->Run([&] { zt_LoginProDataBase::OverrideHostPath(server_->BaseUrl()); });
  other->Run([&] { other->LoadSceneNow("Login"); });
  auto* login = other->scene().FindObjectOfType<zt_LoginPro>();
  // Both the handshake and the device's own ban check must be over before Login is called, so that
  // the ban found next comes from the account.
  ASSERT_TRUE(driver.RunUntil([&] { return login->isHandshakeDone() && !login->Ban->CheckingBanUI->activeSelf(); }));
  other->Run([&] { login->Login("ivan", "secret1"); });
  ASSERT_TRUE(driver.RunUntil([&] { return !login->isRequesting; }));
  EXPECT_TRUE(login->Ban->BannedUI->activeSelf());
  EXPECT_TRUE(other->log().Contains("Ban detected!"));
  auto* db = other->Run([] { return zt_DataBase::Instance(); });
  // The database object exists on the other device; what must be missing is a signed-in user in
  // it.
  ASSERT_NE(db, nullptr);
  EXPECT_FALSE(db->isLogged);
  EXPECT_EQ(db->LocalUser, nullptr);
  EXPECT_FALSE(login->isLogin);
  // Time for a late answer to move the form on; the panel must still be the first one afterwards.
  driver.RunFor(2.0);
  EXPECT_EQ(login->CurrentPanel(), 0);
}

// Runs the operations one after another against a stopped server. Each must log a single error,
// release its busy state and leave confirmed values alone.
TEST_F(DataSyncTest, ServerStoppedMidFlowLogsAndChangesNothing) {
  zt_DataBase* db = DataBase();
  zt_UserProfile* profile = Run([this] { return &BuildUserProfileWindow(device_->scene()); });
  Tick();
  // Recording has to be running, or the play-time operation would have nothing to send and would
  // log no error.
  Run([&] { db->RecordTime(); });
  RunFor(20.0);
  // The periodic ban check is one of the operations below; left running, a round of it could fall
  // into another operation's wait and add its own error line.
  Run([&] { db->CancelInvoke("BanComprobation"); });
  // Nothing may still be on its way when the server goes: a reset connection would add a line.
  ASSERT_TRUE(Settle());
  // A copy, not a reference: the comparisons at the end need the values from before the failures.
  const LoginUserInfo before = User();
  server_->Stop();
  Log().Clear();

  struct Operation {
    const char* name;
    std::function<void()> start;
  };
  // The lambdas capture by reference, which holds because they are run within this test while the
  // objects they use still exist.
  const Operation operations[] = {
      {"statistics", [&] { db->SaveData(100, 1, 1); }},
      {"play time", [&] { db->StopAndSaveTime(); }},
      {"coins", [&] { db->SaveNewCoins(10); }},
      {"spend", [&] { db->SubtractCoins(10); }},
      {"set coins", [&] { db->SavenAllCoins(5); }},
      {"friends", [&] { db->ChangeFriend("xyz", true); }},
      {"ban check", [&] { db->BanComprobation(); }},
      {"nick", [&] {
         // The inputs pass the checks made on the device; a refused input would send nothing and
         // produce no transport error.
         profile->NickPasswordInput->SetText("secret1");
         profile->NewNickInput->SetText("Another");
         profile->ChangeName();
       }},
      {"profile password", [&] {
         profile->CurrentPassInput->SetText("secret1");
         profile->NewPassInput->SetText("longer99");
         profile->RePassInput->SetText("longer99");
         profile->ChangePass();
       }},
      {"sign-in", [&] { Login()->Login("ivan", "secret1"); }},
      {"registration", [&] { Login()->SinUp("kate", "KateNick", "secret1", "kate@example.com"); }},
      {"password change", [&] { Login()->ChangePassword("secret1", "longer99"); }},
      {"reset request", [&] { Login()->RequestNewPassword("ivan", "ivan@example.com"); }},
      {"reset", [&] { Login()->ResetPassword("ivan", "longer99", "LS-12345678"); }},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    // The log is not cleared between operations, so errors are counted as a difference to this
    // value.
    const std::size_t errorsBefore = Log().Count(platform::LogLevel::Error);
    Run(op.start);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForRequest());
    std::string errors;
    for (const auto& line : Log().Lines())
      if (line.level == platform::LogLevel::Error) errors += "\n  " + line.text;
    EXPECT_EQ(Log().Count(platform::LogLevel::Error), errorsBefore + 1) << "one error line with the transport's text:" << errors;
    // rfind with position 0 can match at the very start alone, which makes it a prefix test. The
    // error must also be the last line logged.
    EXPECT_TRUE(Log().Lines().back().text.rfind("Error:", 0) == 0) << Log().Lines().back().text;
    // These flags mark work in progress. One left set after a failure could block a later
    // operation in the list or leave its indicator on screen.
    EXPECT_FALSE(Login()->isRequesting);
    EXPECT_FALSE(Login()->LoadingUI->activeSelf());
    EXPECT_FALSE(db->isSavingData);
    EXPECT_EQ(db->TasksRunning, 0);
    EXPECT_EQ(db->PendingCoinChanges(), 0U);
    EXPECT_FALSE(db->isCheckingBan());
    EXPECT_FALSE(profile->isChangingName());
    EXPECT_FALSE(profile->isChangingPass());
  }
  EXPECT_EQ(User().Coins, before.Coins);
  EXPECT_EQ(User().PlayTime, before.PlayTime);
  EXPECT_EQ(User().NickName, before.NickName);
  EXPECT_EQ(User().FriendList, before.FriendList);
  EXPECT_EQ(DataBase()->CacheAccessToken, "secret1");
  // Match totals differ from coins and play time: they are added before sending and are not taken
  // back, so the 100 from the first operation remains.
  EXPECT_EQ(User().Score, before.Score + 100) << "match totals stay added locally for the next save";
  EXPECT_FALSE(db->IsInvoking("BanComprobation")) << "a failed check stops the periodic checks";
}

}  // namespace
}  // namespace account_test

namespace account_test {
namespace {

// The link must act on the same record as the database object: its arguments again read as score,
// kills and deaths, and 20 coins on top of 1000 give 1020.
TEST_F(DataSyncTest, TheMatchSavesThroughTheAccountLinkOfTheSignedInAccount) {
  zt_IAccountLink* link = Run([] { return zt_AccountLink::Current(); });
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Run([&] { return link->TotalScore(); }), User().Score);
  Run([&] { link->SaveData(300, 4, 2); });
  Run([&] { link->SaveNewCoins(20); });
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Run([&] { return link->isRunningRequest(); }));
  EXPECT_EQ(User().Kills, 4);
  EXPECT_EQ(User().Score, 300);
  EXPECT_EQ(User().Coins, 1020);
}

// The match says when the local player entered play and when the match ended; the play time in
// between reaches the service.
TEST_F(DataSyncTest, PlayTimeFromEnteringPlayToTheEndOfTheMatchIsSaved) {
  zt_IAccountLink* link = Run([] { return zt_AccountLink::Current(); });
  ASSERT_NE(link, nullptr);
  // A stop without a recorded start must save nothing.
  Run([&] { link->StopAndSaveTime(); });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(User().PlayTime, 0) << "nothing is saved before the player entered play";
  // These ten seconds lie before RecordTime. Counting them would give 105 at the end instead of
  // 95.
  RunFor(10.0);
  Run([&] { link->RecordTime(); });
  RunFor(95.5);
  Run([&] { link->StopAndSaveTime(); });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(User().PlayTime, 95);
}

TEST_F(DataSyncTest, AGuestHasNoAccountLinkAndItsClanNameIsNothing) {
  // The user record stays in place; the guest flag alone makes Current() return null, and clearing
  // it brings the link back.
  Run([&] { DataBase()->isGuest = true; });
  EXPECT_EQ(Run([] { return zt_AccountLink::Current(); }), nullptr);
  Run([&] { DataBase()->isGuest = false; });
  EXPECT_NE(Run([] { return zt_AccountLink::Current(); }), nullptr);
  // Having no clan is reported as nullopt, so a caller can tell it from a name that is present.
  EXPECT_EQ(Run([] { return platform::Bound<zt_IAccountLink>()->ClanName(); }), std::nullopt) << "an account without clan";
}

}  // namespace
}  // namespace account_test
