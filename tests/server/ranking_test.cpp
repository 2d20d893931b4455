// zt_Ranking: order, the empty answer, what a line shows, and what a hostile "top" gets.
#include "server_fixture.h"

#include "protocol/admin_requests.h"
#include "server/service_texts.h"

namespace server::testing {
namespace {

using protocol::Form;

// Adds a way to create accounts with a chosen score and to fetch the ranking as raw text. Tests
// register through the server, change rows directly in its database, and then read the result
// through the server again.
class RankingTest : public ServerFixture {
 protected:
  std::string Rank(std::string_view top) { return Post(protocol::kScriptRanking, {{"top", std::string(top)}}); }

  // Registered with its score and made active by hand: the ranking is all this test needs.
  void Account(const std::string& login, std::int64_t score) {
    protocol::Registration r = NewAccount(login);
    r.score = score;
    ASSERT_EQ(Register(r), "success");
    Database db(DatabaseTarget());
    // There is no WHERE clause, so accounts made earlier in the test are set to the same value
    // again.
    db.Exec("UPDATE accounts SET verified = 1");
  }
};

TEST_F(RankingTest, NobodyRankedIsTheEmptyAnswerAlone) { EXPECT_EQ(Rank("100"), "009"); }

TEST_F(RankingTest, ScoreOrdersTiesGoToTheOlderAccountAndNoLoginIsShown) {
  Account("alice", 500);
  Account("bobby", 1009);
  Account("carol", 500);
  // A line holds the nick twice, two zero counts, the score and the status. Alice and carol tie at
  // 500, and alice was registered first.
  EXPECT_EQ(Rank("100"),
            "bobbyNick|bobbyNick|0|0|1009|0\n"
            "aliceNick|aliceNick|0|0|500|0\n"
            "carolNick|carolNick|0|0|500|0")
      << "a score of 1009 is a score, not the empty answer";
  // The cut falls inside the tie, so the older account is the one that stays.
  EXPECT_EQ(Rank("2"), "bobbyNick|bobbyNick|0|0|1009|0\naliceNick|aliceNick|0|0|500|0");
}

// The banned account has by far the highest score and would lead the list if it were ranked. The
// final 2 on the first line is the Moderator status.
TEST_F(RankingTest, StaffIsMarkedAndBannedPlayersAreNotRanked) {
  Account("alice", 10);
  Account("moddy", 20);
  Account("cheat", 99999);
  ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "moddy", protocol::AccountStatus::Moderator));
  ASSERT_TRUE(SetAccountStatus(DatabaseTarget(), "cheat", protocol::AccountStatus::Banned));
  EXPECT_EQ(Rank("100"), "moddyNick|moddyNick|0|0|20|2\naliceNick|aliceNick|0|0|10|0");
}

TEST_F(RankingTest, HostileTopIsClampedOrRefused) {
  for (int i = 0; i < 3; ++i) Account("user" + std::to_string(i), 100 - i);
  struct Case {
    std::string top;
    std::size_t lines;  // 0: refused
  };
  // Well-formed numbers are pulled into range: 0 and -5 act as 1, and the 17-digit value acts as
  // the maximum, which here gives all three accounts. The longest value does not fit 64 bits, so
  // it is refused like text.
  const std::vector<Case> cases = {
      {"1", 1},      {"0", 1},         {"-5", 1},        {"100", 3},
      {"101", 3},    {"99999999999999999", 3},           {"2", 2},
      {"abc", 0},    {"2.5", 0},       {"1e3", 0},       {" 2", 0},
      {"+2", 0},     {"", 0},          {"2; DROP TABLE accounts", 0},
      {"99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    const std::string reply = Rank(c.top);
    if (c.lines == 0) {
      EXPECT_EQ(reply, std::string(texts::kBadValue) + "top") << "top=" << c.top;
    } else {
      EXPECT_EQ(protocol::SplitLines(reply).size(), c.lines) << "top=" << c.top << ": " << reply;
    }
  }
  EXPECT_EQ(Post(protocol::kScriptRanking, {}), std::string(texts::kMissingField) + "top");
  EXPECT_EQ(protocol::SplitLines(Rank("100")).size(), 3U) << "nothing was dropped";
}

TEST_F(RankingTest, AHundredAtMost) {
  {
    // The block closes this connection before the server is asked for the ranking.
    Database db(DatabaseTarget());
    for (int i = 0; i < 120; ++i) {
      Statement insert(db,
                       "INSERT INTO accounts (login, nick, password_hash, score, verified, created_at) "
                       "VALUES (?1, ?2, 'x', ?3, 1, 0)");
      insert.Bind(1, "p" + std::to_string(i)).Bind(2, "n" + std::to_string(i)).Bind(3, std::int64_t{i}).Run();
    }
  }
  // Asking for 1000 shows that the limit of 100 comes from the server. Of the scores 0 to 119 the
  // best hundred run from 119 down to 20.
  const auto lines = protocol::SplitLines(Rank("1000"));
  ASSERT_EQ(lines.size(), 100U);
  EXPECT_EQ(lines.front(), "n119|n119|0|0|119|0");
  EXPECT_EQ(lines.back(), "n20|n20|0|0|20|0");
}

}  // namespace
}  // namespace server::testing
