// The zt-account-server program itself, run as a child process.
#include "server_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace server::testing {
namespace {

// A child process with its standard output and error on one pipe.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    args.insert(args.begin(), ZT_ACCOUNT_SERVER_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  // Output until it contains `until` or the child closes it, waiting at most `limit`.
  std::string ReadUntil(const std::string& until, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (text_.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      text_.append(buffer, static_cast<std::size_t>(n));
    }
    return text_;
  }

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Terminate() { kill(pid_, SIGTERM); }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string text_;
};

TEST(CommandLineTest, HelpListsEveryOption) {
  Child child({"--help"});
  ASSERT_TRUE(child.Started());
  const std::string help = child.ReadUntil("\x04");
  EXPECT_EQ(child.Wait(), 0);
  for (const char* option : {"--db", "--host", "--port", "--secret-key", "--game-version", "--outbox", "--tls-cert",
                             "--tls-key", "--email-verification", "--threads", "--public-url", "--name-filter",
                             "--min-password-length", "--session-hours", "--session-max-days",
                             "--sessions-per-account", "--password-threads", "--connections-per-address",
                             "--request-timeout-ms", "--trusted-proxies", "--operations-port", "--operations-host",
                             "--access-log", "--clan-price", "set-status", "staff-log"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  Child sub({"set-status", "--help"});
  const std::string sub_help = sub.ReadUntil("\x04");
  EXPECT_EQ(sub.Wait(), 0);
  EXPECT_NE(sub_help.find("NormalUser, Admin, Moderator or Banned"), std::string::npos) << sub_help;
}

TEST(CommandLineTest, BadValuesAreClearErrors) {
  TempFolder folder;
  const std::string db = (folder.Path() / "x.db").string();
  const std::string existing = (folder.Path() / "existing.db").string();
  std::ofstream{existing};
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--db", db, "--port", "70000", "--secret-key", "K"}, "--port"},
      {{"--db", db, "--port", "abc", "--secret-key", "K"}, "abc"},
      {{"--db", db, "--threads", "0", "--secret-key", "K"}, "--threads"},
      {{"--db", db, "--email-verification", "maybe", "--secret-key", "K"}, "maybe"},
      {{"--db", db, "--clan-price", "-1", "--secret-key", "K"}, "--clan-price"},
      {{"--db", db, "--port", "0"}, "--secret-key is required"},
      {{"--port", "0", "--secret-key", "K"}, "--db is required"},
      {{"--db", db, "--secret-key", "K", "--tls-cert", db}, "--tls-cert"},
      {{"--db", (folder.Path() / "no" / "x.db").string(), "--port", "0", "--secret-key", "K"}, "no/x.db"},
      {{"set-status", "--db", existing, "alice", "Emperor"}, "Emperor"},
      {{"set-status", "--db", db, "alice", "Admin"}, "x.db"},
  };
  for (const Case& c : cases) {
    Child child(c.args);
    const std::string out = child.ReadUntil("\x04");
    EXPECT_NE(child.Wait(), 0) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

TEST(CommandLineTest, PrintsTheListeningAddressAndServes) {
  TempFolder folder;
  const std::string db = (folder.Path() / "x.db").string();
  Child child({"--db", db, "--port", "0", "--secret-key", "K", "--game-version", "3.1"});
  ASSERT_TRUE(child.Started());
  const std::string out = child.ReadUntil("/\n");
  const std::string prefix = "listening on http://127.0.0.1:";
  ASSERT_EQ(out.rfind(prefix, 0), 0U) << out;
  const int port = std::stoi(out.substr(prefix.size()));
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60);
  auto res = client.Get("/zt_Init.php");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "127.0.0.1|3.1");
  child.Terminate();
  EXPECT_EQ(child.Wait(), 0);

  Child unknown({"set-status", "--db", db, "alice", "Admin"});
  const std::string refusal = unknown.ReadUntil("\x04");
  EXPECT_EQ(unknown.Wait(), 1);
  EXPECT_NE(refusal.find("no account named alice"), std::string::npos) << refusal;
}

TEST(CommandLineTest, StaffLogNamesWhoDidWhatToWhom) {
  TempFolder folder;
  const std::string db = (folder.Path() / "x.db").string();
  {
    Database database(db);
    database.Exec(
        "INSERT INTO accounts (login, nick, password_hash, verified, created_at) VALUES ('alice', 'Ali', 'h', 1, 0)");
  }
  Child promote({"set-status", "--db", db, "alice", "Moderator"});
  promote.ReadUntil("\x04");
  ASSERT_EQ(promote.Wait(), 0);
  Child log({"staff-log", "--db", db});
  const std::string out = log.ReadUntil("\x04");
  EXPECT_EQ(log.Wait(), 0);
  EXPECT_NE(out.find("command line (#0) status alice (#1) Moderator\n"), std::string::npos) << out;
  Child missing({"staff-log", "--db", (folder.Path() / "none.db").string()});
  const std::string refusal = missing.ReadUntil("\x04");
  EXPECT_NE(missing.Wait(), 0);
  EXPECT_NE(refusal.find("none.db"), std::string::npos) << refusal;
}

TEST(CommandLineTest, OperationsListenerAccessLogAndOneServerPerFile) {
  TempFolder folder;
  const std::string db = (folder.Path() / "x.db").string();
  const std::string log = (folder.Path() / "access.log").string();
  Child child({"--db", db, "--port", "0", "--secret-key", "K", "--operations-port", "0", "--access-log", log,
               "--trusted-proxies", "10.9.9.9,127.0.0.1"});
  ASSERT_TRUE(child.Started());
  const std::string marker = "operations on http://127.0.0.1:";
  std::string out = child.ReadUntil(marker);
  for (int i = 0; i < 30 && out.find(marker) != std::string::npos && out.find('\n', out.find(marker)) == std::string::npos;
       ++i) {
    out = child.ReadUntil("\x04", std::chrono::seconds(1));
  }
  const auto at = out.find(marker);
  ASSERT_NE(at, std::string::npos) << out;
  httplib::Client operations("127.0.0.1", std::stoi(out.substr(at + marker.size())));
  operations.set_read_timeout(60);
  auto health = operations.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, "ok");

  Child second({"--db", db, "--port", "0", "--secret-key", "K"});
  const std::string refusal = second.ReadUntil("\x04");
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(refusal.find("another server already serves"), std::string::npos) << refusal;

  const std::string listening = "listening on http://127.0.0.1:";
  httplib::Client client("127.0.0.1", std::stoi(out.substr(out.find(listening) + listening.size())));
  client.set_read_timeout(60);
  auto init = client.Get("/zt_Init.php", httplib::Headers{{"X-Forwarded-For", "203.0.113.4"}});
  ASSERT_TRUE(init);
  EXPECT_EQ(init->body, "203.0.113.4|1.0") << "the second of the listed proxies is believed";
  child.Terminate();
  EXPECT_EQ(child.Wait(), 0);
  std::ifstream in(log);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find(" 203.0.113.4 zt_Init 200 "), std::string::npos) << line;
}

}  // namespace
}  // namespace server::testing
