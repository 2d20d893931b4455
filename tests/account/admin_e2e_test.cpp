// The administration scene, the ranking window and the support tickets, on devices talking HTTP
// to the real account service: a staff device and a player's device side by side.
#include "account_fixture.h"

#include "account/ban_manager.h"
#include "account/ranking.h"
#include "account/support.h"
#include "protocol/admin_requests.h"
#include "server/service_texts.h"

namespace account_test {
namespace {

// Another phone on the same service, signed in through its own sign-in scene.
struct Phone {
  // The driver keeps a plain reference to the device. The device lives on the heap, so that
  // reference stays good when a Phone is moved or returned, and the declaration order destroys the
  // driver first.
  std::unique_ptr<platform::Device> device;
  std::unique_ptr<Driver> driver;

  zt_LoginPro* Login() { return device->scene().FindObjectOfType<zt_LoginPro>(true); }
  template <typename T>
  T* Find() {
    return device->scene().FindObjectOfType<T>(true);
  }
  template <typename F>
  decltype(auto) Run(F&& fn) {
    return device->Run(std::forward<F>(fn));
  }
};

class AdminPanelTest : public AccountServerTest {
 protected:
  // The base class starts the server and points the device at it. Only then may the sign-in scene
  // load, because its start already talks to the service.
  void SetUp() override {
    AccountServerTest::SetUp();
    OpenLoginScene();
  }

  // Builds a second device with its own driver. Its ticks call SyncClock, which reads the time of
  // the fixture's first device, so running this phone does not move the server's clock. The checks
  // here are EXPECT rather than ASSERT because an ASSERT can't be used in a function that returns
  // a value.
  Phone OpenPhone(const std::string& name) {
    Phone phone{MakeDevice(name), nullptr};
    phone.driver = std::make_unique<Driver>(*phone.device, [this] { SyncClock(); });
    phone.Run([&] { zt_LoginProDataBase::OverrideHostPath(server_->BaseUrl()); });
    phone.Run([&] { phone.device->LoadSceneNow("Login"); });
    EXPECT_TRUE(phone.driver->RunUntil([&] {
      zt_LoginPro* login = phone.Login();
      return login && login->isHandshakeDone() && !login->Ban->CheckingBanUI->activeSelf();
    }));
    return phone;
  }

  // Calls the form's Login directly instead of clicking through the panels. The password is fixed
  // to "secret1", the one MakeAccount registers and the default of CreateAndSignIn, so an account
  // made with another password can't be used here.
  void SignInOn(Phone& phone, const std::string& login) {
    zt_LoginPro* form = phone.Login();
    ASSERT_NE(form, nullptr);
    phone.Run([&] { form->Login(login, "secret1"); });
    ASSERT_TRUE(phone.driver->RunUntil([&] { return !form->isRequesting; }));
    auto* db = phone.Run([] { return zt_DataBase::Instance(); });
    ASSERT_TRUE(db && db->isLogged) << form->LogText->text();
  }

  // Signed in and in the administration scene, its look-ups and lists answered.
  Phone SignedInPanel(const std::string& login) {
    Phone phone = OpenPhone(login + "-phone");
    SignInOn(phone, login);
    phone.Run([&] { phone.Login()->LoadAdminPanel(); });
    EXPECT_TRUE(phone.driver->RunUntil([&] { return phone.device->sceneName() == "AdminPanel"; }));
    phone.driver->RunFor(0.2);  // the scene's components start and send their requests
    // Settle is content at once when no request is in flight. The 0.2 seconds before it, ten ticks
    // of 0.02, are needed so that the requests exist before they are waited for.
    EXPECT_TRUE(phone.driver->Settle());
    return phone;
  }

  // Looks an account up by login name and returns when the panel is no longer requesting, so a
  // test can read the panel's texts straight afterwards. It leaves the found user as the one that
  // Ban, UnBan and ChangeStatus act on.
  void Search(Phone& phone, const std::string& login) {
    auto* panel = phone.Find<zt_BanManagerPro>();
    ASSERT_NE(panel, nullptr);
    phone.Run([&] {
      panel->SearchInput->SetText(login);
      panel->Search();
    });
    ASSERT_TRUE(phone.driver->RunUntil([&] { return !panel->isRequesting; }));
  }

  // An unset reference counts as not shown, so EXPECT_FALSE on this also passes for a missing
  // object.
  static bool Shown(const platform::Ref<platform::GameObject>& object) { return object && object->activeSelf(); }
};

TEST_F(AdminPanelTest, AnAdminBansAPlayerWhoIsSentBackAndSeesWhyAtTheNextStart) {
  MakeAccount("boss", protocol::AccountStatus::Admin);
  CreateAndSignIn("ivan");
  ASSERT_TRUE(Click("ContinueButton"));
  ASSERT_TRUE(RunUntil([this] { return device_->sceneName() == "MainMenu"; }));
  // Taken while ivan is still signed in. The pointer is used again after the ban has moved the
  // device to another scene, to try a save with the old session.
  zt_DataBase* playerDb = DataBase();

  // Each driver ticks only its own device, so the player's phone stands still while the staff
  // phone works. The player can't notice the ban before its own driver runs again below.
  Phone staff = SignedInPanel("boss");
  auto* panel = staff.Find<zt_BanManagerPro>();
  Search(staff, "ivan");
  EXPECT_EQ(panel->LogText->text(), "information obtained.");
  EXPECT_EQ(panel->UserNameText->text(), "<b>Name:</b> ivanNick");
  EXPECT_EQ(panel->IPText->text(), "<b>IP:</b> 127.0.0.1");
  EXPECT_EQ(panel->StatusText->text(), "<b>Status:</b> NormalUser");
  // Entries 0 and 1 of BanUI go with an account that can be banned, entry 2 with one that is
  // banned already. The checks after the ban expect the reverse.
  EXPECT_TRUE(Shown(panel->BanUI[0]) && Shown(panel->BanUI[1]));
  EXPECT_FALSE(Shown(panel->BanUI[2]));
  // The button of the status the account already has is disabled. ivan is a NormalUser, which is
  // index 0, so buttons 1 to 3 can be pressed and button 0 can't.
  for (int s = 0; s < 4; ++s) {
    EXPECT_TRUE(platform::ui::IsVisible(panel->StatusButtons[s].get()));
    EXPECT_EQ(panel->StatusButtons[s]->interactable(), s != 0) << "status button " << s;
  }

  staff.Run([&] { panel->Ban(); });
  EXPECT_EQ(panel->LogText->text(), "Write an reason to ban this user.") << "no reason, nothing sent";
  EXPECT_FALSE(panel->isRequesting);
  staff.Run([&] {
    panel->ReasonText->SetText("aimbot");
    panel->Ban();
  });
  ASSERT_TRUE(staff.driver->RunUntil([&] { return !panel->isRequesting; }));
  EXPECT_EQ(panel->LogText->text(), "User banned.");
  EXPECT_EQ(panel->StatusText->text(), "<b>Status:</b> Banned");
  EXPECT_TRUE(Shown(panel->BanUI[2]));
  EXPECT_FALSE(Shown(panel->BanUI[0]));

  // The player's periodic check takes it back to the sign-in scene ...
  ASSERT_TRUE(RunUntil([this] { return device_->sceneName() == "Login"; }, 15.0, 15.0));
  EXPECT_TRUE(Log().Contains("You're banned"));
  // ... whose start shows the ban with its reason and the staff member's nick.
  ASSERT_TRUE(RunUntil([this] { return Login() && Login()->isHandshakeDone() && !Login()->Ban->CheckingBanUI->activeSelf(); }));
  EXPECT_TRUE(Login()->Ban->BannedUI->activeSelf());
  EXPECT_EQ(Login()->Ban->BannedText->text(), "You has been permanently <b>banned</b> from the game due aimbot by bossNick.");

  // The old session changes nothing any more.
  auto ticket = Run([&] { return playerDb->SaveData(1000, 10, 0); });
  ASSERT_NE(ticket, nullptr);
  ASSERT_TRUE(RunUntil([&] { return ticket->isDone; }));
  EXPECT_FALSE(ticket->succeeded);
  // And signing in again shows the ban, not the account.
  Run([&] { Login()->Ban->BannedUI->SetActive(false); });
  SignIn("ivan", "secret1");
  EXPECT_TRUE(Login()->Ban->BannedUI->activeSelf());
  EXPECT_NE(LogLine(), "Sign In success!");
  Search(staff, "ivan");
  EXPECT_EQ(panel->ScoreText->text(), "<b>Score:</b> 0") << "the refused save stored nothing";
  // A banned account looked up: only the unban control, no status button.
  EXPECT_TRUE(Shown(panel->BanUI[2]));
  EXPECT_FALSE(Shown(panel->BanUI[0]) || Shown(panel->BanUI[1]));
  for (auto& button : panel->StatusButtons) EXPECT_FALSE(platform::ui::IsVisible(button.get()));
}

TEST_F(AdminPanelTest, UnbanAndStatusChangesWorkForAnAdminOnly) {
  MakeAccount("boss", protocol::AccountStatus::Admin);
  MakeAccount("ivan");
  MakeAccount("joe");
  Phone staff = SignedInPanel("boss");
  auto* panel = staff.Find<zt_BanManagerPro>();
  Search(staff, "ivan");
  staff.Run([&] {
    panel->ReasonText->SetText("spam");
    panel->Ban();
  });
  ASSERT_TRUE(staff.driver->RunUntil([&] { return !panel->isRequesting; }));
  staff.Run([&] { panel->UnBan(); });
  ASSERT_TRUE(staff.driver->RunUntil([&] { return !panel->isRequesting; }));
  EXPECT_EQ(panel->LogText->text(), "User UnBanned.");
  // After UnBan the panel writes "Normal User" with a space, while a look-up of the same status
  // writes "NormalUser". The two expected texts differ on purpose of the code under test and can't
  // share a constant.
  EXPECT_EQ(panel->StatusText->text(), "<b>Status:</b> Normal User");
  EXPECT_TRUE(Shown(panel->BanUI[0]));

  // Index 2 is Moderator. The change also prepares the later part of the test, where ivan signs in
  // with that status.
  staff.Run([&] { panel->ChangeStatus(2); });
  ASSERT_TRUE(staff.driver->Settle());
  EXPECT_EQ(panel->StatusText->text(), "<b>Status:</b> Moderator");
  EXPECT_FALSE(panel->StatusButtons[2]->interactable());
  EXPECT_TRUE(panel->StatusButtons[1]->interactable());

  // A player who opens the scene finds nobody and changes nobody.
  Phone player = SignedInPanel("joe");
  auto* theirs = player.Find<zt_BanManagerPro>();
  Search(player, "ivan");
  EXPECT_EQ(theirs->LogText->text(), server::texts::kNotAllowed);
  EXPECT_EQ(theirs->CurrentUser, nullptr);
  EXPECT_EQ(theirs->IPText->text(), "") << "no address reaches a player";
  auto* stats = player.Find<zt_DataBaseStatictics>();
  EXPECT_EQ(stats->PlayersCountText->text(), "");

  // The Moderator made above cannot make himself Admin.
  Phone mod = SignedInPanel("ivan");
  auto* modPanel = mod.Find<zt_BanManagerPro>();
  Search(mod, "ivan");
  // Index 1 is Admin. ivan has looked himself up, so the request concerns his own account and is
  // answered with the own-status text.
  mod.Run([&] { modPanel->ChangeStatus(1); });
  ASSERT_TRUE(mod.driver->Settle());
  EXPECT_EQ(modPanel->LogText->text(), server::texts::kOwnStatus);
  for (auto& button : modPanel->StatusButtons) EXPECT_FALSE(button->interactable()) << "until the next look-up";
  // boss's panel asks the service again, so the status read here is the stored one and not what
  // ivan's panel still displays.
  Search(staff, "ivan");
  EXPECT_EQ(panel->StatusText->text(), "<b>Status:</b> Moderator");

  // The figures are for staff: 3 accounts, none banned now.
  Phone again = SignedInPanel("boss");
  auto* figures = again.Find<zt_DataBaseStatictics>();
  EXPECT_EQ(figures->PlayersCountText->text(), "3");
  EXPECT_EQ(figures->BanPlayersCountText->text(), "0");
}

class RankingWindowTest : public AdminPanelTest {
 protected:
  // A scene holding the ranking window alone, as the lobby would hold it.
  zt_RankingPro* OpenRanking() {
    // The registered function builds the scene's objects when the scene is loaded, so it must be
    // registered before LoadSceneNow. Loading it replaces the sign-in scene, and no account is
    // signed in on this device: the ranking is read without a session.
    device_->scenes().Register("Rankings", [this] {
      platform::Scene& scene = device_->scene();
      platform::GameObject& root = scene.CreateObject("Ranking");
      auto& ranking = root.AddComponent<zt_RankingPro>();
      ranking.RankingPanel = scene.CreateObject("RankingPanel", &root.transform());
    });
    Run([this] { device_->LoadSceneNow("Rankings"); });
    // Frames must run before Settle, or it would return before the window had sent its request.
    RunFor(0.2);
    EXPECT_TRUE(Settle());
    return device_->scene().FindObjectOfType<zt_RankingPro>();
  }

  // Flattens one row into rank, name, score, kills and deaths, so that a single comparison covers
  // the row and prints every cell when it fails. The index counts from 0 while the rank shown
  // counts from 1.
  std::vector<std::string> Row(zt_RankingPro& ranking, std::size_t i) {
    auto* ui = ranking.currentList.at(i)->GetComponent<zt_RankingUIPro>();
    return {ui->RankText->text(), ui->PlayerNameText->text(), ui->ScoreText->text(), ui->KillsText->text(),
            ui->DeathsText->text()};
  }
};

// Each test gets a new fixture with its own folder and database, so no account exists here.
TEST_F(RankingWindowTest, NobodyRankedShowsNothingAndSaysSo) {
  zt_RankingPro* ranking = OpenRanking();
  ASSERT_NE(ranking, nullptr);
  EXPECT_TRUE(ranking->currentList.empty());
  EXPECT_TRUE(Log().Contains("Any user register yet."));
}

// The score 1009 contains the digits of "009", the answer for an empty ranking, so a search for
// that text anywhere in the reply would wrongly show no rows. alice and boss tie at 300; alice
// comes first both by creation and by name, so the test doesn't tell which of the two decides.
TEST_F(RankingWindowTest, ThreeAccountsInOrderWithTheStaffMarked) {
  MakeAccount("alice", protocol::AccountStatus::NormalUser, "", 300);
  MakeAccount("moddy", protocol::AccountStatus::Moderator, "", 1009);
  MakeAccount("boss", protocol::AccountStatus::Admin, "", 300);
  zt_RankingPro* ranking = OpenRanking();
  ASSERT_EQ(ranking->currentList.size(), 3U) << "a score of 1009 is no empty ranking";
  EXPECT_EQ(Row(*ranking, 0), (std::vector<std::string>{"1", "moddyNick [Moderator]", "1009", "0", "0"}));
  EXPECT_EQ(Row(*ranking, 1), (std::vector<std::string>{"2", "aliceNick", "300", "0", "0"}));
  EXPECT_EQ(Row(*ranking, 2), (std::vector<std::string>{"3", "bossNick [Admin]", "300", "0", "0"}));
  auto colour = [&](std::size_t i) { return ranking->currentList[i]->GetComponent<zt_RankingUIPro>()->PlayerNameColor; };
  const auto* mod = ranking->currentList[0]->GetComponent<zt_RankingUIPro>();
  EXPECT_EQ(colour(0), mod->ModColor);
  EXPECT_EQ(colour(2), mod->AdminColor);
  EXPECT_EQ(colour(1), Color(1.f, 1.f, 1.f, 1.f));

  // A refresh while one is in flight does nothing; the next one replaces the rows.
  Run([&] {
    ranking->Refresh();
    ranking->Refresh();
  });
  EXPECT_TRUE(ranking->currentList.empty()) << "the refresh removed the rows";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ranking->currentList.size(), 3U);
}

TEST(RankingReplyTest, LinesAndTheEmptyAnswer) {
  EXPECT_TRUE(zt_RankingPro::IsEmptyAnswer("009"));
  EXPECT_FALSE(zt_RankingPro::IsEmptyAnswer("a|a|0|0|1009|0"));
  EXPECT_TRUE(zt_RankingPro::ParseRanking("009").empty());
  auto device = MakeDevice();
  // The fifth field is the score and the sixth the status: 1009 in the first line, and 2,
  // Moderator, in the last. The middle line has two fields and is dropped, so b becomes entry 1.
  // ASSERT_EQ leaves only this lambda, which is enough to protect the indexing after it.
  device->Run([] {
    const auto users = zt_RankingPro::ParseRanking("a|a|1|2|1009|0\nshort|line\nb|b|0|0|5|2\n");
    ASSERT_EQ(users.size(), 2U) << "a line of fewer than six fields is skipped";
    EXPECT_EQ(users[0].Score, 1009);
    EXPECT_EQ(users[1].UserStatus, LoginUserInfo::Status::Moderator);
  });
}

// Support tickets between a player's sign-in scene and the staff desk.
class SupportTicketTest : public AdminPanelTest {
 protected:
  zt_UserSupport* Support() { return device_->scene().FindObjectOfType<zt_UserSupport>(true); }
};

TEST_F(SupportTicketTest, SentAnsweredSeenAndClosedByItsAuthorOnly) {
  MakeAccount("helper", protocol::AccountStatus::Moderator);
  // CreateAndSignIn gives ivan the nick "ivanNick" as well. With two accounts under one nick, a
  // ticket looked up by nick would turn up on the wrong phone.
  MakeAccount("twin", protocol::AccountStatus::NormalUser, "ivanNick");
  CreateAndSignIn("ivan");
  zt_UserSupport* support = Support();
  ASSERT_NE(support, nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(support->LoginBlock->activeSelf());
  EXPECT_FALSE(support->ReplyWindow->activeSelf()) << "no ticket yet";

  support->TitleInput->SetText("Hi!");
  // With the title filled in, the length of the content decides. 13 characters are refused and the
  // 19 of "Where are my coins?" are accepted, so the test places the limit between the two without
  // fixing it exactly.
  support->ContentInput->SetText("1234567890123");
  EXPECT_FALSE(support->SummitButton->interactable()) << "13 characters are too few";
  support->ContentInput->SetText("Where are my coins?");
  EXPECT_TRUE(support->SummitButton->interactable());
  Run([&] { support->Send(); });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(LogLine(), "Summited!");
  EXPECT_EQ(support->ReplyText->text(), "AWAITING FOR REPLY...");
  // The author can close a ticket only after it has been answered; the same button is expected to
  // be enabled once the reply is fetched.
  EXPECT_FALSE(support->CloseButton->interactable());
  EXPECT_GT(support->PendingReplyID, 0);

  // The same nick on another account sees no ticket.
  Phone twin = OpenPhone("twin-phone");
  SignInOn(twin, "twin");
  ASSERT_TRUE(twin.driver->Settle());
  EXPECT_FALSE(twin.Find<zt_UserSupport>()->ReplyWindow->activeSelf());

  Phone staff = SignedInPanel("helper");
  auto* desk = staff.Find<zt_SupportTicketManager>();
  ASSERT_EQ(desk->Rows.size(), 1U);
  staff.Run([&] { desk->LoadTickets(); });
  ASSERT_TRUE(staff.driver->Settle());
  ASSERT_EQ(desk->Rows.size(), 1U) << "a reload lists the ticket once";
  staff.Run([&] { desk->Rows[0]->Select(); });
  EXPECT_EQ(desk->TitleText->text(), "Hi!");
  EXPECT_EQ(desk->NameText->text(), "ivanNick");
  // Selecting a ticket puts this text into the input itself, so SetText has to replace it before
  // Reply is called.
  EXPECT_EQ(desk->ReplyInput->text(), "Reply...");
  staff.Run([&] {
    desk->ReplyInput->SetText("Restored them.");
    desk->Reply();
  });
  ASSERT_TRUE(staff.driver->Settle());
  // An answered ticket leaves the desk's list, and the details of the selected one are cleared
  // with it.
  EXPECT_TRUE(desk->Rows.empty());
  EXPECT_EQ(desk->TitleText->text(), "");

  // The player's device has not run since the ticket was sent, so it asks for the answer
  // explicitly.
  Run([&] { support->Fetch(); });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(support->ReplyText->text(), "Restored them.");
  EXPECT_TRUE(support->CloseButton->interactable());
  Run([&] { support->CloseTicket(); });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(LogLine(), "Close ticket!");
  EXPECT_FALSE(support->ReplyWindow->activeSelf());
}

TEST_F(SupportTicketTest, AForgedLineIsNotSent) {
  CreateAndSignIn("ivan");
  zt_UserSupport* support = Support();
  ASSERT_TRUE(Settle());
  support->TitleInput->SetText("Hello");
  // The text after the line break has the five fields of a ticket record: title, text, reply, id
  // and user. Sent as typed, it could be read as a second ticket with id 1. At 27 characters it is
  // longer than the content accepted in the test above, so the length isn't what stops it.
  support->ContentInput->SetText("hi\nEvil|forged||1|staffNick");
  Run([&] { support->Send(); });
  EXPECT_FALSE(support->sending) << "nothing was sent";
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(support->ReplyWindow->activeSelf());
}

TEST(BanListReplyTest, OnlyTheMarkerLineIsSkipped) {
  struct Case {
    std::string reply;
    std::vector<std::string> users;
  };
  // The marker is the whole line "result", so neither a user called "resultant" nor a reason
  // starting with "resulted" may be dropped. The last row adds Windows line ends, a blank line and
  // a line of two fields, and still yields only ana. An empty third field is no reason to skip an
  // entry.
  const std::vector<Case> cases = {
      {"result", {}},
      {"result\n", {}},
      {"result\nana|resulted in a ban for spam|1.2.3.4|bossNick", {"ana"}},
      {"result\nresultant|cheat||Anti-Cheat\nbo|x||Anti-Cheat", {"resultant", "bo"}},
      {"result\r\nana|spam||boss\r\n\nshort|line\n", {"ana"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> users;
    for (const auto& entry : zt_BanSystem::ParseBanList(c.reply)) users.push_back(entry.User);
    EXPECT_EQ(users, c.users) << c.reply;
  }
  EXPECT_EQ(zt_BanSystem::ParseBanList("result\nana|resulted in a ban|1.2.3.4|bossNick")[0].Reason, "resulted in a ban");
}

TEST(TicketListReplyTest, ShortLinesAndShortRecordsAreSkipped) {
  // Two of six lines survive. "ab" and the blank line have too few fields, "Four" has four instead
  // of five, and "Bad id" has five but an id that is not a number. An empty reply, as in the first
  // line, is accepted.
  const auto tickets = zt_SupportTicketManager::ParseTickets(
      "Help|my coins||7|ivanNick\n"
      "ab\n"
      "\n"
      "Four|fields|only|8\n"
      "Bad id|text||x|joe\n"
      "Again|answered text|done|9|joe\n");
  ASSERT_EQ(tickets.size(), 2U);
  EXPECT_EQ(tickets[0].Title, "Help");
  EXPECT_EQ(tickets[0].ID, 7);
  EXPECT_EQ(tickets[0].User, "ivanNick");
  EXPECT_EQ(tickets[1].Reply, "done");
}

}  // namespace
}  // namespace account_test
