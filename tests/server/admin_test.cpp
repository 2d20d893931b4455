// Bans, unbans, status changes and look-ups by staff, as a staff member and as an attacker
// would send them: the signature of these requests is one anyone can make, so the session decides.
#include "server_fixture.h"

#include "protocol/admin_requests.h"
#include "server/account_store.h"
#include "server/database.h"
#include "server/service_texts.h"

namespace server::testing {
namespace {

using protocol::AccountStatus;
using protocol::Form;
using protocol::SignInRecord;

// Four accounts, each signed in from an address of its own: a player, another player, a
// Moderator and an Admin (both made with the staff command, as a deployment makes them).
class AdminTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.trusted_proxies = {"127.0.0.1"};
    return config;
  }

  // The order matters. Accounts must exist before their status can be set, and must be verified
  // before they sign in. A status change ends an account's sessions, so signing in comes last. The
  // two status commands also leave two entries in the staff log, from which the tests count.
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* login : {"alice", "bobby", "moddy", "admin"}) ASSERT_EQ(Register(NewAccount(login)), "success");
    ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "moddy", AccountStatus::Moderator));
    ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "admin", AccountStatus::Admin));
    VerifyAll();
    alice_ = SignInFrom(kAliceAddress, "alice");
    bob_ = SignInFrom("198.51.100.2", "bobby");
    mod_ = SignInFrom("198.51.100.3", "moddy");
    admin_ = SignInFrom("198.51.100.4", "admin");
  }

  // Accounts are made active by hand: four mails would only slow the tests.
  void VerifyAll() {
    Database db(DatabaseTarget());
    // There is no WHERE clause, so this covers the accounts that exist at the time of the call.
    // One registered later would stay unverified.
    db.Exec("UPDATE accounts SET verified = 1");
  }

  // A failed sign-in is reported and yields an empty record, so the test goes on and its later
  // checks fail too, rather than reading a value that is not there.
  SignInRecord SignInFrom(const std::string& address, const std::string& login) {
    auto record = protocol::ParseSignInReply(PostFrom(address, protocol::kScriptLogin, protocol::LoginForm(login, "secret1")));
    EXPECT_TRUE(record) << login;
    return record.value_or(SignInRecord{});
  }

  // Post sends from the fixture's address, while the staff sessions were opened from addresses of
  // their own. A session is thus accepted from an address other than the one it signed in from.
  std::string Ban(const Form& form) { return Post(protocol::kScriptBan, form); }
  std::string Look(const Form& form) { return Post(protocol::kScriptRequestUser, form); }

  // What staff sees of alice; the state every refused request must leave alone.
  std::string AliceAsStaffSeesHer() { return Look(protocol::LookUpUserForm("alice", admin_.session)); }

  // Reads the log straight from the database, without a request to the server. Entries come oldest
  // first: the tests find the set-up's two at indexes 0 and 1, and the latest at the back.
  std::vector<StaffAction> StaffActions() {
    Database db(DatabaseTarget());
    AccountStore store(db);
    return store.StaffActions();
  }

  // It shows up in the expected look-ups and ban lists. It must keep the prefix "198.51.100.",
  // because the test of refused requests searches replies for that text to find a leaked address.
  static constexpr const char* kAliceAddress = "198.51.100.23";
  SignInRecord alice_, bob_, mod_, admin_;
};

TEST_F(AdminTest, AdminFindsAndBansAPlayerWhoThenGetsNoSession) {
  // Split at the bars, field 5 is the address on file and field 6 the status, with 0 for a normal
  // user. After the ban the same look-up has 3 there.
  EXPECT_EQ(AliceAsStaffSeesHer(), "success|alice|0|0|0|198.51.100.23|0|0|aliceNick");
  EXPECT_EQ(Ban(protocol::StaffBanForm("alice", "wall hack", "", admin_.session, kKey)), "success");

  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("alice")), "yes");
  EXPECT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("alice", 5, 0, 50, alice_.session, kKey)),
            texts::kBadSession)
      << "the old session changes nothing";
  // The reason and the nick of the staff member are given to someone who has the right password.
  // The next check sends a wrong one and gets the plain "2".
  EXPECT_EQ(PostFrom(kAliceAddress, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1")),
            "banned|wall hack|adminNick");
  EXPECT_EQ(PostFrom(kAliceAddress, protocol::kScriptLogin, protocol::LoginForm("alice", "guess1")), "2")
      << "a wrong password learns nothing of the ban";
  EXPECT_EQ(PostFrom(kAliceAddress, protocol::kScriptBanList, protocol::BanListForm()),
            "result\nalice|wall hack|198.51.100.23|adminNick")
      << "the banned device learns its own address is banned";
  // The three figures are still 0, so the save sent with the old session left no trace. The status
  // is the one field that changed.
  EXPECT_EQ(AliceAsStaffSeesHer(), "success|alice|0|0|0|198.51.100.23|3|0|aliceNick");

  const auto actions = StaffActions();
  ASSERT_EQ(actions.size(), 3U) << "two status commands and the ban";
  EXPECT_EQ(actions[2].staff_id, admin_.id);
  EXPECT_EQ(actions[2].staff_nick, "adminNick");
  EXPECT_EQ(actions[2].action, "ban");
  EXPECT_EQ(actions[2].target_id, alice_.id);
  EXPECT_EQ(actions[2].detail, "wall hack");
}

TEST_F(AdminTest, UnbanGivesTheAccountItsSignInBack) {
  ASSERT_EQ(Ban(protocol::StaffBanForm("alice", "spam", "", mod_.session, kKey)), "success");
  EXPECT_EQ(Ban(protocol::UnbanForm("alice", mod_.session, kKey)), "success");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("alice")), "no");
  // With no bans left the reply is the single word "empty", not a "result" heading with nothing
  // below it.
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::BanListForm()), "empty");
  EXPECT_EQ(SignInFrom(kAliceAddress, "alice").status, AccountStatus::NormalUser);
  // A second unban is refused, not quietly accepted, because the account is no longer banned.
  EXPECT_EQ(Ban(protocol::UnbanForm("alice", mod_.session, kKey)), texts::kAccountNotBanned);
  EXPECT_EQ(StaffActions().back().action, "unban");
  EXPECT_EQ(StaffActions().back().staff_id, mod_.id);
}

TEST_F(AdminTest, StatusChangesFollowTheRanksOfBoth) {
  // One attempt to change a status: who acts, on whom, the status asked for and the refusal
  // expected. The acting account is held by pointer, so its session is read when the case runs.
  struct Case {
    const char* what;
    const SignInRecord* acting;
    const char* target;
    AccountStatus status;
    std::string reply;
  };
  // The replies show the order of the checks. Alice on her own account gets kNotAllowed, so being
  // staff is checked before whose account it is. The Moderator who wants to be Admin gets
  // kOwnStatus, so his own account is checked before his rank. A case that breaks two rules fails
  // if that order changes.
  const std::vector<Case> cases = {
      {"a Moderator makes himself Admin", &mod_, "moddy", AccountStatus::Admin, std::string(texts::kOwnStatus)},
      {"a Moderator makes a player Admin", &mod_, "bobby", AccountStatus::Admin, std::string(texts::kAdminsOnly)},
      {"a Moderator makes a player Moderator", &mod_, "bobby", AccountStatus::Moderator, std::string(texts::kAdminsOnly)},
      {"a Moderator demotes the Admin", &mod_, "admin", AccountStatus::NormalUser, std::string(texts::kAdminsOnly)},
      {"a Moderator bans the Admin by status", &mod_, "admin", AccountStatus::Banned, std::string(texts::kAdminsOnly)},
      {"an Admin demotes himself", &admin_, "admin", AccountStatus::NormalUser, std::string(texts::kOwnStatus)},
      {"a player makes himself Admin", &alice_, "alice", AccountStatus::Admin, std::string(texts::kNotAllowed)},
      {"a player makes another Admin", &alice_, "bobby", AccountStatus::Admin, std::string(texts::kNotAllowed)},
      {"an Admin names nobody", &admin_, "nobody", AccountStatus::Admin, std::string(texts::kNoSuchAccount)},
  };
  for (const Case& c : cases) {
    // The status travels as a number. The tests here use 0 for NormalUser, 1 for Admin, 2 for
    // Moderator and 3 for Banned.
    EXPECT_EQ(Ban(protocol::ChangeStatusForm(c.target, static_cast<int>(c.status), c.acting->session, kKey)), c.reply)
        << c.what;
  }
  // A ban request must respect the same ranks as a change to status Banned. Otherwise it would be
  // a way round the table above.
  EXPECT_EQ(Ban(protocol::StaffBanForm("admin", "coup", "", mod_.session, kKey)), texts::kAdminsOnly)
      << "a Moderator bans no Admin";
  for (const auto& [login, status] : std::vector<std::pair<std::string, std::string>>{
           {"moddy", "2"}, {"bobby", "0"}, {"admin", "1"}, {"alice", "0"}}) {
    // Reads each status back with the Admin's session. That session still works, which also shows
    // that the refused attempts to demote or ban him did not end it.
    const auto fields = protocol::SplitFields(Look(protocol::LookUpUserForm(login, admin_.session)));
    ASSERT_EQ(fields.size(), 9U) << login;
    EXPECT_EQ(fields[6], status) << login << " keeps its status";
  }
  EXPECT_EQ(StaffActions().size(), 2U) << "only the two status commands of the set-up";
}

TEST_F(AdminTest, AStatusChangeTakesEffectAtTheNextSignIn) {
  EXPECT_EQ(Ban(protocol::ChangeStatusForm("bobby", 2, admin_.session, kKey)), "update");
  // The reply is kBadSession, not kNotAllowed: bobby's old session is gone, so it is not even
  // considered for its rights. He must sign in again before the look-up works.
  EXPECT_EQ(Look(protocol::LookUpUserForm("alice", bob_.session)), texts::kBadSession)
      << "the rights of a session are those it signed in with, so the change ended it";
  bob_ = SignInFrom("198.51.100.2", "bobby");
  EXPECT_EQ(bob_.status, AccountStatus::Moderator);
  EXPECT_EQ(protocol::SplitFields(Look(protocol::LookUpUserForm("alice", bob_.session)))[0], "success");
  EXPECT_EQ(Ban(protocol::ChangeStatusForm("bobby", 0, admin_.session, kKey)), "update");
  EXPECT_EQ(SignInFrom("198.51.100.2", "bobby").status, AccountStatus::NormalUser);
  const auto actions = StaffActions();
  // Two entries from set-up, one promotion and one demotion. The sign-ins in between are not
  // logged. The detail of a status change is the name of the new status, not its number.
  ASSERT_EQ(actions.size(), 4U);
  EXPECT_EQ(actions[2].detail, "Moderator");
  EXPECT_EQ(actions[3].detail, "NormalUser");
  EXPECT_EQ(actions[3].staff_nick, "adminNick");
}

TEST_F(AdminTest, StatusBannedIsABan) {
  // A Moderator may do this to a player, although he may not make a player Moderator. The form has
  // no field for a reason, so the ban list and the sign-in reply give a fixed text with the nick
  // of whoever made the change.
  EXPECT_EQ(Ban(protocol::ChangeStatusForm("alice", 3, mod_.session, kKey)), "update");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("alice")), "yes");
  EXPECT_EQ(PostFrom(kAliceAddress, protocol::kScriptBanList, protocol::BanListForm()),
            "result\nalice|a status change by staff|198.51.100.23|moddyNick");
  // The session alice had before the change is refused, just as after an ordinary ban.
  EXPECT_EQ(Post(protocol::kScriptDataBase, protocol::AddCoinsForm(alice_.id, 5, alice_.session, kKey)),
            texts::kBadSession);
  EXPECT_EQ(PostFrom(kAliceAddress, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1")),
            "banned|a status change by staff|moddyNick");
  EXPECT_EQ(Ban(protocol::ChangeStatusForm("alice", 0, mod_.session, kKey)), "update") << "and is lifted the same way";
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::BanListForm()), "empty");
}

TEST_F(AdminTest, TheStaffFiguresCountAccountsBansAndPlayTime) {
  ASSERT_EQ(Ban(protocol::StaffBanForm("bobby", "spam", "", admin_.session, kKey)), "success");
  // 120 s pass before 100 s of play are reported, so the reported time fits into the time that has
  // gone by.
  Advance(120);
  ASSERT_EQ(protocol::SplitFields(Post(protocol::kScriptDataBase, protocol::AddPlayTimeForm("alice", 100, alice_.session, kKey)))[0],
            "successpt");
  // 25 hours put the sign-ins of set-up outside the last day. The Admin then signs in again and is
  // the one account counted as recent. Bobby is banned but still among the four accounts.
  Advance(25 * 3600);
  admin_ = SignInFrom("198.51.100.4", "admin");
  EXPECT_EQ(Look(protocol::ServiceStatisticsForm(admin_.session)), "info|4|1|1|100")
      << "4 accounts, 1 signed in within a day, 1 banned, 100 s played";
}

// Every new request with a valid signature, sent with no session, one made up, another
// account's, and a player's where staff is needed: none may change anything or show an address.
TEST_F(AdminTest, HiddenPathsRefuseWhateverSessionTheyAreSent) {
  // Taken before the refused requests are sent, and compared with the same look-up after them.
  const std::string before = AliceAsStaffSeesHer();
  const std::string no_session, made_up(64, 'f');
  // Alice gets a ticket and a friend first, so that a request wrongly accepted would have
  // something to show, close or remove.
  ASSERT_EQ(Post(protocol::kScriptSupport, protocol::SubmitTicketForm("aliceNick", "Help me", "My coins are gone!!", alice_.session, kKey)),
            "success");
  const std::string alice_ticket = Post(protocol::kScriptSupport, protocol::FetchTicketForm("aliceNick", alice_.session, kKey));
  ASSERT_EQ(protocol::SplitFields(alice_ticket).size(), 4U);
  // Field 3 of a fetched ticket is its number. The requests to answer and close a ticket need a
  // real one, or they could be refused just for naming a ticket that does not exist.
  const std::int64_t ticket_id = std::stoll(protocol::SplitFields(alice_ticket)[3]);
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::FriendChangeForm("alice", "carol", protocol::FriendChange::Add, alice_.session, kKey)),
            "save|1|carol");

  struct Request {
    std::string what;
    std::string_view script;
    // Builds the form for a given session, so that one entry can be sent on behalf of each sender.
    std::function<Form(const std::string& session)> form;
    bool staff;  // a player's own session is refused too
  };
  const std::vector<Request> requests = {
      // A ban of alice with her own session is her self-ban, which is hers to make: this one
      // names the Admin, whom no player may ban.
      {"ban", protocol::kScriptBan, [](const std::string& s) { return protocol::StaffBanForm("admin", "x", "", s, kKey); }, true},
      {"unban", protocol::kScriptBan, [](const std::string& s) { return protocol::UnbanForm("alice", s, kKey); }, true},
      {"status", protocol::kScriptBan, [](const std::string& s) { return protocol::ChangeStatusForm("alice", 1, s, kKey); }, true},
      {"look-up", protocol::kScriptRequestUser, [](const std::string& s) { return protocol::LookUpUserForm("alice", s); }, true},
      {"figures", protocol::kScriptRequestUser, [](const std::string& s) { return protocol::ServiceStatisticsForm(s); }, true},
      {"ticket list", protocol::kScriptSupport, [](const std::string& s) { return protocol::ListTicketsForm(s, kKey); }, true},
      {"ticket answer", protocol::kScriptSupport,
       [&](const std::string& s) { return protocol::AnswerTicketForm(ticket_id, "no", s, kKey); }, true},
      {"ticket fetch", protocol::kScriptSupport, [](const std::string& s) { return protocol::FetchTicketForm("aliceNick", s, kKey); }, false},
      {"ticket close", protocol::kScriptSupport,
       [&](const std::string& s) { return protocol::CloseTicketForm("aliceNick", ticket_id, s, kKey); }, false},
      {"ticket submit", protocol::kScriptSupport,
       [](const std::string& s) { return protocol::SubmitTicketForm("aliceNick", "Forged", "in alice's name, 14+", s, kKey); }, false},
      {"friend add", protocol::kScriptDataBase,
       [](const std::string& s) { return protocol::FriendChangeForm("alice", "mallory", protocol::FriendChange::Add, s, kKey); }, false},
      {"friend remove", protocol::kScriptDataBase,
       [](const std::string& s) { return protocol::FriendChangeForm("alice", "carol", protocol::FriendChange::Remove, s, kKey); }, false},
  };
  struct Sender {
    std::string what;
    std::string session;
    bool only_for_staff;  // a session that is refused only where staff is needed
  };
  // Alice's own session is valid, so it is tried on the seven staff requests alone; the other five
  // are hers to make. With 12 requests and 4 senders that leaves 48 - 5 = 43 pairs, and the
  // exception for bobby's ticket makes it 42.
  const std::vector<Sender> senders = {
      {"no session", no_session, false}, {"a made-up session", made_up, false}, {"bobby's session", bob_.session, false},
      {"alice's own session", alice_.session, true}};
  for (const Request& r : requests) {
    for (const Sender& s : senders) {
      if (s.only_for_staff && !r.staff) continue;
      // Mallory's ticket submitted with bobby's session is bobby's ticket, which is his right.
      if (r.what == "ticket submit" && s.session == bob_.session) continue;
      // None of the accounts signed in from this address, so the server has no reason to show it
      // an address as its own.
      const std::string reply = PostFrom("203.0.113.66", r.script, r.form(s.session));
      const auto fields = protocol::SplitFields(reply);
      // A refusal must say something, so an empty reply fails as well. The markers are looked for
      // in the first field, and in the whole reply when there are no fields.
      EXPECT_FALSE(protocol::ContainsAnyMarker(fields.empty() ? reply : fields[0]) || reply.empty())
          << r.what << " with " << s.what << ": " << reply;
      EXPECT_EQ(reply.find("198.51.100."), std::string::npos) << r.what << " with " << s.what << " shows an address";
      EXPECT_EQ(reply.find("My coins"), std::string::npos) << r.what << " with " << s.what << " shows alice's ticket";
    }
  }
  EXPECT_EQ(AliceAsStaffSeesHer(), before);
  // The ticket must read exactly as before: not answered, not closed and not replaced by the
  // forged one.
  EXPECT_EQ(Post(protocol::kScriptSupport, protocol::FetchTicketForm("aliceNick", alice_.session, kKey)), alice_ticket);
  // The list is still just "carol", so mallory was not added and carol was not removed. That alice
  // can sign in also shows that she was not banned.
  EXPECT_EQ(SignInFrom(kAliceAddress, "alice").friends, "carol");
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("admin")), "no");
  EXPECT_EQ(StaffActions().size(), 2U);
}

TEST_F(AdminTest, RequestsOfUnknownTypesOrWithBadFieldsAreRefused) {
  // 4 is one past Banned, the highest status used here. The refusal ends with the name of the
  // field at fault.
  EXPECT_EQ(Ban(protocol::ChangeStatusForm("bobby", 4, admin_.session, kKey)), std::string(texts::kBadValue) + "status");
  Form status = protocol::ChangeStatusForm("bobby", 1, admin_.session, kKey);
  // An Admin may give bobby status 1, so the trailing space is the sole reason for the refusal:
  // the whole text must be a number. The index relies on the order in which the form is built, as
  // do the two below.
  status[1].value = "1 ";
  EXPECT_EQ(Ban(status), std::string(texts::kBadValue) + "status");
  Form unknown = protocol::UnbanForm("bobby", admin_.session, kKey);
  unknown[2].value = "7";
  EXPECT_EQ(Ban(unknown), std::string(texts::kUnknownOperation) + "type 7");
  Form look = protocol::LookUpUserForm("bobby", admin_.session);
  look[1].value = "1";
  EXPECT_EQ(Look(look), std::string(texts::kUnknownOperation) + "type 1");
  // The ban list puts one ban on a line, so a line break inside a reason would split its entry in
  // two.
  EXPECT_EQ(Ban(protocol::StaffBanForm("bobby", "line\nbreak", "", admin_.session, kKey)),
            std::string(texts::kBadValue) + "reason");
  // Bobby is still not banned, so the ban with the bad reason was refused as a whole and not
  // stored with its text altered.
  EXPECT_EQ(Post(protocol::kScriptBanList, protocol::IsBannedForm("bobby")), "no");
}

}  // namespace
}  // namespace server::testing
