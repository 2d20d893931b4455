// zt_Support: a ticket's life from its author to the staff desk and back, kept by account.
#include "server_fixture.h"

#include "protocol/admin_requests.h"
#include "server/account_store.h"
#include "server/service_texts.h"

namespace server::testing {
namespace {

using protocol::Form;
using protocol::SignInRecord;

class SupportTest : public ServerFixture {
 protected:
  // Order matters: the base starts the service, the accounts are registered, then staff is
  // promoted and all three are marked verified straight in the database. Signing in comes last,
  // because an unverified account is answered 7 instead of getting a session.
  void SetUp() override {
    ServerFixture::SetUp();
    // carol chose alice's nick: nicks are neither unique nor stable.
    protocol::Registration carol = NewAccount("carol");
    carol.nick = "aliceNick";
    for (const auto& r : {NewAccount("alice"), carol, NewAccount("staff")}) ASSERT_EQ(Register(r), "success");
    ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "staff", protocol::AccountStatus::Moderator));
    Database(DatabaseTarget()).Exec("UPDATE accounts SET verified = 1");
    alice_ = SignIn("alice", "secret1");
    carol_ = SignIn("carol", "secret1");
    staff_ = SignIn("staff", "secret1");
  }

  std::string Support(const Form& form) { return Post(protocol::kScriptSupport, form); }
  // The nick is what the form is signed for, but the session decides whose ticket it is; alice and
  // carol send the same nick.
  std::string Submit(const SignInRecord& who, const std::string& title, const std::string& content) {
    return Support(protocol::SubmitTicketForm(who.nick_name, title, content, who.session, kKey));
  }
  std::string Fetch(const SignInRecord& who) { return Support(protocol::FetchTicketForm(who.nick_name, who.session, kKey)); }
  std::string List() { return Support(protocol::ListTicketsForm(staff_.session, kKey)); }

  SignInRecord alice_, carol_, staff_;
};

// A ticket goes through submit, list, answer, fetch and close. The answer takes it off the staff
// list but not away from its author, who can still read it until closing it; closing makes room
// for a new one.
TEST_F(SupportTest, ATicketIsSentAnsweredSeenAndClosedByItsAuthor) {
  ASSERT_EQ(Submit(alice_, "Lost coins", "I bought a gun and lost 500 coins"), "success");
  EXPECT_EQ(Submit(alice_, "Again", "one more ticket while one is open"), texts::kTicketAlreadyOpen);
  // The fields are the marker, the message, the answer and the ticket's id; the answer stays as an
  // empty field until there is one.
  const auto fetched = protocol::SplitFields(Fetch(alice_));
  ASSERT_EQ(fetched.size(), 4U);
  EXPECT_EQ(fetched[0], "reply");
  EXPECT_EQ(fetched[1], "I bought a gun and lost 500 coins");
  EXPECT_EQ(fetched[2], "") << "not answered yet";
  const std::string id = fetched[3];

  // A line on the desk reads title, message, answer, id and nick, with nothing between the bars
  // where the answer will go.
  EXPECT_EQ(List(), "Lost coins|I bought a gun and lost 500 coins||" + id + "|aliceNick");
  EXPECT_EQ(Support(protocol::AnswerTicketForm(std::stoll(id), "Refunded, sorry!", staff_.session, kKey)), "success");
  EXPECT_EQ(List(), "") << "answered tickets leave the desk";
  EXPECT_EQ(Fetch(alice_), "reply|I bought a gun and lost 500 coins|Refunded, sorry!|" + id);

  Database db(DatabaseTarget());
  AccountStore store(db);
  const auto actions = store.StaffActions();
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.back().action, "answer");
  EXPECT_EQ(actions.back().staff_id, staff_.id) << "who answered is recorded";
  EXPECT_EQ(actions.back().target_id, alice_.id);

  EXPECT_EQ(Support(protocol::CloseTicketForm("aliceNick", std::stoll(id), alice_.session, kKey)), "success");
  EXPECT_EQ(Fetch(alice_), texts::kNoOpenTicket);
  EXPECT_EQ(Support(protocol::CloseTicketForm("aliceNick", std::stoll(id), alice_.session, kKey)), texts::kNoSuchTicket);
  EXPECT_EQ(Submit(alice_, "New one", "a new ticket after closing"), "success");
}

// carol's requests carry a valid signature for aliceNick, so telling the two apart rests on the
// session. Closing another account's ticket is answered as if it did not exist.
TEST_F(SupportTest, AnotherAccountWithTheSameNickReadsAndClosesNothing) {
  ASSERT_EQ(Submit(alice_, "Private", "my password was typed by a friend"), "success");
  const std::string alices = Fetch(alice_);
  const std::int64_t id = std::stoll(protocol::SplitFields(alices)[3]);
  EXPECT_EQ(Fetch(carol_), texts::kNoOpenTicket) << "same nick, same signature, another account";
  EXPECT_EQ(Support(protocol::CloseTicketForm("aliceNick", id, carol_.session, kKey)), texts::kNoSuchTicket);
  EXPECT_EQ(Support(protocol::AnswerTicketForm(id, "forged answer", carol_.session, kKey)), texts::kNotAllowed);
  EXPECT_EQ(Fetch(alice_), alices);
  ASSERT_EQ(Submit(carol_, "Mine", "carol's own ticket, long enough"), "success");
  // One open ticket is allowed per account, not per nick, so the desk now holds two.
  EXPECT_EQ(protocol::SplitLines(List()).size(), 2U);
  EXPECT_EQ(Fetch(alice_), alices);
}

TEST_F(SupportTest, ForgedLinesAndBadFieldsAreRefused) {
  // Stored as it is, this text would split the desk's list at the line feed and show a second
  // ticket that seems to come from staffNick.
  const std::string forged_line = "hi\nEvil|forged message||1|staffNick";
  struct Case {
    std::string title, content, field;
  };
  // Titles of 2 and 65 characters and messages of 9 and 1025 fall outside the limits; the reply
  // names the field at fault.
  const std::vector<Case> cases = {
      {"Hello", forged_line, "content"},
      {"Hello", "two|fields in one message", "content"},
      {"Hello", "carriage\rreturn in a message", "content"},
      {"Ti|tle", "a message long enough", "title"},
      {"Ti\ntle", "a message long enough", "title"},
      {"Hi", "a message long enough", "title"},
      {"Hello", "too short", "content"},
      {std::string(65, 't'), "a message long enough", "title"},
      {"Hello", std::string(1025, 'm'), "content"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Submit(alice_, c.title, c.content), std::string(texts::kBadValue) + c.field) << c.title << " / " << c.content;
  }
  // Nothing from the refused cases may be stored; a leftover ticket would also make the next
  // submission fail as already open.
  EXPECT_EQ(List(), "");
  EXPECT_EQ(Fetch(alice_), texts::kNoOpenTicket);
  ASSERT_EQ(Submit(alice_, "Hello", "a message long enough"), "success");
  const std::int64_t id = std::stoll(protocol::SplitFields(Fetch(alice_))[3]);
  EXPECT_EQ(Support(protocol::AnswerTicketForm(id, "ok\nfake|line||9|x", staff_.session, kKey)),
            std::string(texts::kBadValue) + "reply");
  EXPECT_EQ(Support(protocol::AnswerTicketForm(id, "", staff_.session, kKey)), std::string(texts::kBadValue) + "reply");
  EXPECT_EQ(Support(protocol::AnswerTicketForm(id + 100, "who?", staff_.session, kKey)), texts::kNoSuchTicket);
  Form nick_hash = protocol::ListTicketsForm(staff_.session, kKey);
  // The signature is the first field of the list form; in the fetch form below the nick is the
  // second.
  nick_hash[0].value = protocol::NickSignature("dev", "000000");
  EXPECT_EQ(Support(nick_hash), texts::kBadSignature);
  Form other_nick = protocol::FetchTicketForm("aliceNick", alice_.session, kKey);
  other_nick[1].value = "someoneElse";
  EXPECT_EQ(Support(other_nick), texts::kBadSignature) << "the signature covers the nick sent";
  EXPECT_EQ(List(), "Hello|a message long enough||" + std::to_string(id) + "|aliceNick");
}

}  // namespace
}  // namespace server::testing
