// What operators rely on: the access log, the counters at /metrics, the health check, and a
// start that refuses a database it cannot serve safely.
#include "server_fixture.h"

#include "server/account_store.h"
#include "server/database.h"
#include "server/secrets.h"
#include "server/service_texts.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <regex>

namespace server::testing {
namespace {

class OperationsTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.access_log = folder_.Path() / "access.log";
    // Port 0 lets the system pick a free port, so tests must ask OperationsPort() for the real
    // one.
    config.operations_port = 0;
    return config;
  }

  std::string ReadLog() const {
    std::ifstream in(folder_.Path() / "access.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  httplib::Result Operations(const std::string& path) {
    httplib::Client client("127.0.0.1", server_->OperationsPort());
    // The reply can take as long as the server waits for a locked database, as in the failing
    // health check, so the client must not give up first.
    client.set_read_timeout(30);
    return client.Get(path.c_str());
  }
};

TEST_F(OperationsTest, AccessLogHasOneLinePerRequestAndNoSecrets) {
  // This helper alone makes three requests: registration, verification and sign-in. Their lines
  // come first in the list expected below.
  const protocol::SignInRecord alice = RegisterVerifiedAndSignIn(NewAccount("alice", "hunter2-secret"));
  ASSERT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("alice", 1, 2, 3, alice.session, kKey)),
            "success");
  // The session goes into the address of an unknown page. The log must name the path without the
  // query, or the session would show up in it.
  Get("/zt_Nothing.php?session=" + alice.session);
  const std::string log = ReadLog();

  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 (\S+) (\d{3}) \d+\.\dms)");
  std::vector<std::string> scripts;
  std::istringstream lines(log);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    // regex_match needs the whole line to fit, so anything appended to a line, such as a query,
    // fails here. The two groups taken from it are the script and the status.
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    scripts.push_back(match[1].str() + " " + match[2].str());
  }
  EXPECT_EQ(scripts, (std::vector<std::string>{"zt_Register 200", "verify 200", "zt_Login 200", "zt_DataBase 200",
                                               "/zt_Nothing.php 404"}));
  // The password and the session were sent in requests, while the key is only used for signing.
  // The signature is searched for as well, because it also travels with the forms.
  for (const std::string& secret : {std::string("hunter2-secret"), alice.session, std::string(kKey),
                                    protocol::AccountSignature("alice", kKey)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(log.find("token"), std::string::npos) << "the verification token stays out too";
}

TEST_F(OperationsTest, MetricsAreServedOnTheOperationsListenerOnly) {
  // These two requests are the 2 expected in both the request counter and the duration count.
  Get("/zt_Init.php");
  Get("/zt_Init.php");
  auto res = Operations("/metrics");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // rfind with position 0 can only match at the start, so this is a prefix test and ignores what
  // follows the version, such as a charset.
  EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0U);
  const std::string& text = res->body;
  EXPECT_NE(text.find("# TYPE zt_requests_total counter\n"), std::string::npos) << text;
  EXPECT_NE(text.find("zt_requests_total{script=\"zt_Init\",status=\"200\"} 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("zt_request_duration_seconds_count{script=\"zt_Init\"} 2\n"), std::string::npos) << text;
  // Nothing was refused yet, but the line must already be there with 0. A counter that first
  // appears with its first event would hide that event from a reader comparing values.
  EXPECT_NE(text.find("zt_refused_total{reason=\"content_encoding\"} 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("zt_password_queue_length 0\n"), std::string::npos) << text;
  // Every sample line is "name{labels} value" or "name value".
  const std::regex sample(R"([a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# ", 0) == 0) continue;
    EXPECT_TRUE(std::regex_match(line, sample)) << line;
  }

  int status = 0;
  // The helper Get() goes to the public listener, where the path must look like any other unknown
  // page.
  Get("/metrics", &status);
  EXPECT_EQ(status, 404) << "players cannot read the counters";
  httplib::Client client("127.0.0.1", server_->OperationsPort());
  auto posted = client.Post("/metrics", "", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
}

TEST_F(OperationsTest, HealthCheckWritesToTheDatabase) {
  auto res = Operations("/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "ok");
  // The row is read through a database connection of the test's own, so it shows what the check
  // really committed and not just what the server reported.
  Database db(DatabaseTarget());
  Statement checked(db, "SELECT checked_at FROM health WHERE id = 1");
  ASSERT_TRUE(checked.Step());
  // The server runs on the fixture's clock, which allows an exact comparison.
  EXPECT_EQ(checked.Int(0), now_.load()) << "the check wrote its time";
}

TEST_F(OperationsTest, HealthCheckFailsWhileTheDatabaseTakesNoWrite) {
  // Another connection holds the write lock longer than the server's busy wait.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((folder_.Path() / "accounts.db").c_str(), &raw), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. A plain BEGIN
  // would take no lock until the first statement needs one.
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto locked = Operations("/health");
  // The lock is given up before the results are checked, so a failing ASSERT cannot leave it held.
  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->status, 503);
  EXPECT_EQ(locked->body, texts::kUnhealthy);
}

TEST(StartTest, SecondServerOnTheSameFileIsRefused) {
  TempFolder folder;
  ServerConfig config;
  config.database = folder.Path() / "a.db";
  config.secret_key = "K";
  config.port = 0;
  config.password_cost = PasswordCost::Minimum();
  // The server is held by pointer so that the test can destroy it halfway and then try the same
  // file again.
  auto first = std::make_unique<AccountServer>(config);
  first->Start();
  try {
    // The refusal has to come from the constructor: `second` is never started. ADD_FAILURE throws
    // nothing, so the handler below runs only for a real refusal.
    AccountServer second(config);
    ADD_FAILURE() << "a second server started on the same file";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("another server already serves"), std::string::npos) << e.what();
  }
  // Destroying the first server gives up its claim on the file, so the start that follows must
  // succeed.
  first.reset();
  AccountServer again(config);
  again.Start();
  EXPECT_GT(again.Port(), 0) << "the file is free once the first server is gone";
}

TEST(StartTest, ListenBacklogTakesABurstOfClients) {
  if (std::system("command -v ss > /dev/null 2>&1") != 0) GTEST_SKIP() << "the ss tool is not installed";
  TempFolder folder;
  ServerConfig config;
  config.database = folder.Path() / "a.db";
  config.secret_key = "K";
  config.port = 0;
  config.password_cost = PasswordCost::Minimum();
  AccountServer server(config);
  server.Start();
  // For a listening socket, ss shows the backlog it was given (capped by the kernel's limit).
  const std::string command = "ss -ltnH 'sport = :" + std::to_string(server.Port()) + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  ASSERT_TRUE(read);
  std::istringstream fields(line);
  std::string state;
  long queued = 0;
  long backlog = 0;
  fields >> state >> queued >> backlog;
  EXPECT_EQ(state, "LISTEN") << line;
  // The default stays in place if the file cannot be opened, because a stream that has already
  // failed does not touch its target.
  long kernel_cap = 4096;
  std::ifstream("/proc/sys/net/core/somaxconn") >> kernel_cap;
  // The kernel cuts a requested backlog down to its own limit. With a limit of 128 the test asks
  // for 128, and with 4096 it asks for 1024.
  EXPECT_GE(backlog, std::min(1024L, kernel_cap)) << line;
}

// Runs `body` in a child process as an unprivileged user (as root, writes cannot be refused);
// its exit status comes back.
template <typename Body>
int AsUnprivilegedUser(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The group has to be dropped before the user, since the right to change it is gone once the
    // process is no longer root. Exit status 90 stands apart from the 0, 1 and 2 that the test
    // body returns.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    // _exit() skips destructors and exit handlers. A normal exit would run the cleanup inherited
    // from the parent inside the child as well.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that was killed by a signal has no exit status, so it gives -1, which no body can
  // return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartTest, ReadOnlyDatabaseIsRefused) {
  TempFolder folder;
  const auto file = folder.Path() / "a.db";
  { Database created(file); }
  // The folder stays readable and enterable for others, so the child can reach the file but,
  // having changed its user, cannot create anything beside it.
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
  // Write permission is taken from the owner too. When the tests do not run as root, the child
  // stays the file's owner and must still be refused.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const int result = AsUnprivilegedUser([&] {
    try {
      Database db(file);
      return 1;
    } catch (const DatabaseError& e) {
      const std::string message = e.what();
      std::cerr << message << "\n";
      // A refusal is only good enough if it names both the cause and the file. The text also goes
      // to stderr, because only the exit status gets back to the parent.
      return message.find("cannot be written") != std::string::npos && message.find(file.string()) != std::string::npos
                 ? 0
                 : 2;
    }
  });
  EXPECT_EQ(result, 0) << "1: opened a read-only file; 2: refused without saying why";
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all);
}

TEST(DurabilityTest, CurrencyAndAccountWritesAreFlushedFully) {
  TempFolder folder;
  Database db(folder.Path() / "a.db");
  AccountStore store(db);
  Account account;
  account.login = "zed";
  account.nick = "Zed";
  account.password_hash = "h";
  ASSERT_EQ(store.Create(account, true, 0, std::nullopt, [](std::int64_t) { return true; }),
            AccountStore::CreateResult::Created);
  const std::int64_t id = store.FindByLogin("zed")->id;
  // In SQLite this setting belongs to a connection, so it must be read through the handle that the
  // store writes with. Another connection would report its own level.
  auto level = [&] {
    Statement pragma(db.Handle(), "PRAGMA synchronous");
    return pragma.Step() ? pragma.Int(0) : -1;
  };
  constexpr std::int64_t kNormal = 1;
  constexpr std::int64_t kFull = 2;
  EXPECT_EQ(level(), kFull) << "after creating an account";
  // Saving statistics lowers the level to 1. It is repeated before each later check, so that a 2
  // must come from the call being tested and cannot be left over from the one before.
  store.SetStatistics(id, 1, 2, 3);
  EXPECT_EQ(level(), kNormal) << "statistics are sent again as totals: a lost save costs nothing";
  store.AddCoins(id, 5);
  EXPECT_EQ(level(), kFull);
  store.SetStatistics(id, 1, 2, 3);
  store.SetCoinsIf(id, 1, 5);
  EXPECT_EQ(level(), kFull);
  store.SetStatistics(id, 1, 2, 3);
  store.SetPasswordHash(id, "h2");
  EXPECT_EQ(level(), kFull);
  store.SetStatistics(id, 1, 2, 3);
  store.ChangeFriend(id, "a", true, 25);
  EXPECT_EQ(level(), kFull) << "a friend change is not sent again";
  store.SetStatistics(id, 1, 2, 3);
  store.OpenTicket(id, "title", "message", 0);
  EXPECT_EQ(level(), kFull);
  store.SetStatistics(id, 1, 2, 3);
  store.Ban(id, "r", "ip", "by", 0);
  EXPECT_EQ(level(), kFull);
}

}  // namespace
}  // namespace server::testing
