// Several servers on one PostgreSQL database, as behind a load balancer: coin changes spread
// over both add up exactly, a lock-out reached on one holds on the other, a retried key is
// answered by either. Runs against the throw-away server that ctest starts.
#include "server_fixture.h"

#include "server/service_texts.h"

#include <algorithm>
#include <thread>

namespace server::testing {
namespace {

// Each test gets a new database with two servers running on it in this process, and picks the
// server for a request by index 0 or 1. Requests go over loopback HTTP and name the caller's
// address in X-Forwarded-For, so a test can act as several callers. Both servers read the same
// clock, which no test here moves.
class PostgresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before servers_ is filled. GoogleTest then does not run the test body,
    // so no test reaches an empty server slot.
    if (PostgresServerUrl().empty()) GTEST_SKIP() << "needs the throw-away PostgreSQL server that ctest starts";
    database_ = NewPostgresDatabase();
    ServerConfig config;
    config.database = database_;
    // Both servers are built from this one config, so a fixed port would collide. Port 0 lets the
    // system pick a free one for each, and Client() asks Port() for the result.
    config.port = 0;
    config.secret_key = kKey;
    // Account() signs in straight after registering and follows no mail link, which works only
    // with verification off.
    config.email_verification = false;
    config.password_cost = PasswordCost::Minimum();
    // The test connects from 127.0.0.1. The servers must trust that address before they take the
    // caller's address from X-Forwarded-For.
    config.trusted_proxies = {"127.0.0.1"};
    config.clock = [this] { return now_.load(); };
    // Both start at once on an empty database: the schema is made once.
    std::thread other([&] { servers_[1] = std::make_unique<AccountServer>(config); });
    servers_[0] = std::make_unique<AccountServer>(config);
    // Each thread fills its own slot of servers_ and only reads config, so no lock is needed. The
    // join has to come before the loop that starts both servers.
    other.join();
    for (auto& s : servers_) s->Start();
  }

  std::unique_ptr<httplib::Client> Client(int server) const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", servers_[server]->Port());
    client->set_read_timeout(60);
    return client;
  }
  // Returns the body whatever the HTTP status. A lost connection gives an empty string, which then
  // fails the caller's comparison.
  std::string Post(int server, std::string_view script, const protocol::Form& form,
                   const std::string& address = "198.51.100.1") {
    auto res = Client(server)->Post(protocol::ScriptPath(script).c_str(), httplib::Headers{{"X-Forwarded-For", address}},
                                    protocol::EncodeForm(form), "application/x-www-form-urlencoded");
    return res ? res->body : std::string();
  }
  // Registers through server 0 and signs in through server 1, so the account must already be
  // visible across servers. A failed sign-in is not reported here but yields a default record.
  protocol::SignInRecord Account(const std::string& login) {
    protocol::Registration r;
    r.login = login;
    r.nick = login + "Nick";
    r.password = "secret1";
    r.coins = 100;
    r.email = "none";
    EXPECT_EQ(Post(0, protocol::kScriptRegister, protocol::RegisterForm(r, kKey)), "success");
    return protocol::ParseSignInReply(Post(1, protocol::kScriptLogin, protocol::LoginForm(login, "secret1")))
        .value_or(protocol::SignInRecord{});
  }

  std::string database_;
  std::atomic<std::int64_t> now_{1'700'000'000};
  // Declared after now_ and so destroyed before it: the servers' clock reads now_ for as long as
  // they live.
  std::array<std::unique_ptr<AccountServer>, 2> servers_;
};

TEST_F(PostgresTest, CoinAddsSpreadOverTwoServersAddUpExactly) {
  const protocol::SignInRecord alice = Account("alice");
  ASSERT_FALSE(alice.session.empty());
  // 32 threads with 100 posts of one coin each make 3200 additions, even threads on server 0 and
  // odd ones on server 1. With the 100 starting coins the balance must end at 3300; a lost update
  // would leave it lower.
  constexpr int kClients = 32;
  constexpr int kEach = 100;
  std::atomic<int> saved{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      auto client = Client(c % 2);
      for (int i = 0; i < kEach; ++i) {
        auto res = client->Post("/zt_DataBase.php", protocol::EncodeForm(protocol::AddCoinsForm(alice.id, 1, alice.session, kKey)),
                                "application/x-www-form-urlencoded");
        // A missing reply or one without the save marker is not counted, so the total of confirmed
        // additions is checked apart from the balance.
        saved += res && protocol::HasMarker(res->body, protocol::kMarkerSave) ? 1 : 0;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(saved.load(), kClients * kEach);
  const auto again = protocol::ParseSignInReply(Post(0, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1")));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->coins, 100 + kClients * kEach);
}

TEST_F(PostgresTest, LockOutReachedOnOneServerHoldsOnTheOther) {
  Account("alice");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Post(0, protocol::kScriptLogin, protocol::LoginForm("alice", "guess"), "203.0.113.5"), "2");
  }
  // The password is right this time, so the "2" must come from the five failures that server 0
  // took from this address.
  EXPECT_EQ(Post(1, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1"), "203.0.113.5"), "2");
  // The same sign-in works from another address: the lock-out does not follow the account
  // everywhere.
  EXPECT_TRUE(protocol::ParseSignInReply(
      Post(1, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1"), "198.51.100.7")));
}

TEST_F(PostgresTest, RetriedKeyIsAnsweredByEitherServer) {
  const protocol::SignInRecord alice = Account("alice");
  protocol::Form add = protocol::AddCoinsForm(alice.id, 7, alice.session, kKey);
  add.insert(add.end() - 1, {"requestKey", "lost-answer-1"});
  // 100 starting coins plus 7 make 107. The identical form then goes to the other server and must
  // get the same reply; a second addition would give 114.
  EXPECT_EQ(Post(0, protocol::kScriptDataBase, add), "save|107");
  EXPECT_EQ(Post(1, protocol::kScriptDataBase, add), "save|107");
  // The stored balance is checked too, because a repeated reply alone would not reveal that the
  // coins had been added twice.
  EXPECT_EQ(protocol::ParseSignInReply(Post(1, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1")))->coins,
            107);
}

TEST_F(PostgresTest, OneLoginRegisteredOnBothServersAtOnceIsTakenOnce) {
  protocol::Registration r;
  r.login = "twin";
  r.nick = "TwinNick";
  r.password = "secret1";
  r.email = "none";
  std::array<std::string, 2> replies;
  std::thread other([&] { replies[1] = Post(1, protocol::kScriptRegister, protocol::RegisterForm(r, kKey), "198.51.100.2"); });
  replies[0] = Post(0, protocol::kScriptRegister, protocol::RegisterForm(r, kKey), "198.51.100.3");
  other.join();
  // Either server may win the race, so the replies are sorted first; a digit sorts before
  // "success".
  std::sort(replies.begin(), replies.end());
  EXPECT_EQ(replies, (std::array<std::string, 2>{"3", "success"}));
}

TEST_F(PostgresTest, SignInsOfOneAddressAreCountedTogetherByBothServers) {
  Account("alice");
  const ServerConfig defaults;
  // SetUp leaves request_limits alone, so the default read here is the limit both servers use.
  const int limit = defaults.request_limits.sign_ins_per_address;
  // The sign-ins alternate, so each server sees only about half of the limit. Only a shared count
  // can make both refuse the next one. The sign-in inside Account() came from a different address.
  for (int i = 0; i < limit; ++i) {
    EXPECT_TRUE(protocol::ParseSignInReply(
        Post(i % 2, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1"), "203.0.113.20")))
        << i;
  }
  for (int server = 0; server < 2; ++server) {
    EXPECT_EQ(Post(server, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1"), "203.0.113.20"),
              texts::kTooManyRequests)
        << server;
  }
}

TEST_F(PostgresTest, OneEmailRegisteredOnBothServersAtOnceIsTakenOnce) {
  const std::string email_taken = std::to_string(static_cast<int>(protocol::LoginErrorCode::EmailExist));
  for (int round = 0; round < 5; ++round) {
    std::array<protocol::Registration, 2> r;
    for (int i = 0; i < 2; ++i) {
      // Only the email may collide. Round 0, for example, uses logins twin0x0 and twin0x1 with
      // nicks Twin0N0 and Twin0N1.
      r[i].login = "twin" + std::to_string(round) + "x" + std::to_string(i);
      r[i].nick = "Twin" + std::to_string(round) + "N" + std::to_string(i);
      r[i].password = "secret1";
      r[i].email = "Twin" + std::to_string(round) + "@mail.example.org";
    }
    r[1].email = "twin" + std::to_string(round) + "@MAIL.example.org";  // the same address, other case
    std::array<std::string, 2> replies;
    std::thread other([&] { replies[1] = Post(1, protocol::kScriptRegister, protocol::RegisterForm(r[1], kKey), "198.51.100.2"); });
    replies[0] = Post(0, protocol::kScriptRegister, protocol::RegisterForm(r[0], kKey), "198.51.100.3");
    other.join();
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::array<std::string, 2>{email_taken, "success"})) << round;
  }
}

TEST_F(PostgresTest, StaffCommandReachesTheSharedDatabase) {
  Account("alice");
  // The call is given the database address and no server. The sign-in that follows shows that an
  // already running server picks up the new status.
  ASSERT_TRUE(SetAccountStatus(database_, "alice", protocol::AccountStatus::Admin));
  const auto record = protocol::ParseSignInReply(Post(1, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1")));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, protocol::AccountStatus::Admin);
  EXPECT_FALSE(SetAccountStatus(database_, "nobody", protocol::AccountStatus::Admin));
}

}  // namespace
}  // namespace server::testing
