#pragma once

#include "server/account_server.h"
#include "protocol/reply.h"
#include "protocol/requests.h"
#include "protocol/signature.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace server::testing {

inline constexpr const char* kKey = "483920";

// A fresh database and outbox in a temporary folder of its own.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-account-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A plain TCP connection to the server, for requests that no HTTP client would send.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes) {
    return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // What the server sent until it closed the connection, or until `limit` passed (then
  // `closed` stays false).
  std::string Read(bool* closed = nullptr, std::chrono::milliseconds limit = std::chrono::seconds(20),
                   std::string_view until = {}) {
    if (closed != nullptr) *closed = false;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
      if (!until.empty() && text.find(until) != std::string::npos) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        if (closed != nullptr) *closed = true;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The status code of the first reply in `text`, 0 when there is none.
inline int StatusOf(std::string_view text) {
  if (text.rfind("HTTP/1.1 ", 0) != 0 || text.size() < 12) return 0;
  return std::stoi(std::string(text.substr(9, 3)));
}

// The body of the first reply in `text` (whose length is given by Content-Length).
inline std::string BodyOf(std::string_view text) {
  const auto end = text.find("\r\n\r\n");
  return end == std::string_view::npos ? std::string() : std::string(text.substr(end + 4));
}

// A gate a test closes to hold workers inside the service, and opens to let them go on.
class Gate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void Pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --waiting_;
  }
  // Waits (up to a generous limit) until `count` threads wait at the gate.
  bool WaitForWaiting(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int waiting_ = 0;
};

// Polls `condition` until it holds, up to a generous limit; for states a test waits for.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The address of the throw-away PostgreSQL server the tests run against, when they are run so
// (tests/server/postgres.sh starts it and ctest names its file); empty otherwise.
inline std::string PostgresServerUrl() {
  const char* file = std::getenv("ZT_TEST_POSTGRES_URL_FILE");
  if (file == nullptr) return {};
  std::ifstream in(file);
  std::string url;
  std::getline(in, url);
  return url;
}

// A new, empty PostgreSQL database on that server; its address.
inline std::string NewPostgresDatabase() {
  const std::string server = PostgresServerUrl();
  PGconn* admin = PQconnectdb(server.c_str());
  EXPECT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  static std::atomic<int> sequence{0};
  const std::string name = "zt_" + std::to_string(getpid()) + "_" + std::to_string(sequence++) + "_" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
  PGresult* created = PQexec(admin, ("CREATE DATABASE " + name).c_str());
  EXPECT_EQ(PQresultStatus(created), PGRES_COMMAND_OK) << PQerrorMessage(admin);
  PQclear(created);
  PQfinish(admin);
  return server.substr(0, server.rfind('/') + 1) + name;
}

// One account server on a free loopback port, with a clock the test moves by hand.
class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartServer(Configure()); }

  virtual ServerConfig Configure() {
    ServerConfig config;
    config.database = DatabaseTarget();
    config.port = 0;
    config.secret_key = kKey;
    config.game_version = "1.2";
    config.outbox = folder_.Path() / "outbox";
    config.threads = 4;
    config.name_filters = {"badword"};
    config.password_cost = PasswordCost::Minimum();
    config.clock = [this] { return now_.load(); };
    return config;
  }

  void StartServer(ServerConfig config) {
    server_ = std::make_unique<AccountServer>(std::move(config));
    server_->Start();
    client_ = MakeClient();
  }

  std::unique_ptr<httplib::Client> MakeClient() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client->set_connection_timeout(30);
    client->set_read_timeout(60);
    return client;
  }

  std::string Post(std::string_view script, const protocol::Form& form) { return PostWith(*client_, script, form); }

  static std::string PostWith(httplib::Client& client, std::string_view script, const protocol::Form& form) {
    auto res = client.Post(protocol::ScriptPath(script).c_str(), protocol::EncodeForm(form),
                           "application/x-www-form-urlencoded");
    if (!res) {
      ADD_FAILURE() << "no answer from " << script << ": " << httplib::to_string(res.error());
      return {};
    }
    return res->body;
  }

  // A post that a trusted proxy forwards for `address` (the server must trust 127.0.0.1).
  std::string PostFrom(const std::string& address, std::string_view script, const protocol::Form& form) {
    httplib::Headers headers = {{"X-Forwarded-For", address}};
    auto res = client_->Post(protocol::ScriptPath(script).c_str(), headers, protocol::EncodeForm(form),
                             "application/x-www-form-urlencoded");
    if (!res) {
      ADD_FAILURE() << "no answer from " << script << ": " << httplib::to_string(res.error());
      return {};
    }
    return res->body;
  }

  std::string Get(const std::string& path, int* status = nullptr) {
    auto res = client_->Get(path.c_str());
    if (!res) {
      ADD_FAILURE() << "no answer from " << path;
      return {};
    }
    if (status != nullptr) *status = res->status;
    return res->body;
  }

  protocol::Registration NewAccount(const std::string& login, const std::string& password = "secret1") {
    protocol::Registration r;
    r.login = login;
    r.nick = login + "Nick";
    r.password = password;
    r.coins = 100;
    r.email = login + "@example.com";
    return r;
  }

  std::string Register(const protocol::Registration& r) { return Post(protocol::kScriptRegister, protocol::RegisterForm(r, kKey)); }

  // The newest mail in the outbox, whole.
  std::optional<std::string> LatestMail() const {
    std::optional<std::filesystem::path> newest;
    const auto outbox = folder_.Path() / "outbox";
    if (!std::filesystem::exists(outbox)) return std::nullopt;
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
      const auto name = entry.path().filename().string();
      if (name.front() == '.') continue;
      if (!newest || NameOrder(name) > NameOrder(newest->filename().string())) newest = entry.path();
    }
    if (!newest) return std::nullopt;
    std::ifstream in(*newest);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::size_t MailCount() const {
    const auto outbox = folder_.Path() / "outbox";
    if (!std::filesystem::exists(outbox)) return 0;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
      count += entry.path().filename().string().front() != '.' ? 1 : 0;
    }
    return count;
  }

  // The value after "<label>: " on a line of its own in the newest mail.
  std::optional<std::string> MailLine(const std::string& label) const {
    auto mail = LatestMail();
    if (!mail) return std::nullopt;
    std::istringstream lines(*mail);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size() + 2);
    }
    return std::nullopt;
  }

  // Registers, follows the verification link and signs in.
  protocol::SignInRecord RegisterVerifiedAndSignIn(const protocol::Registration& r) {
    EXPECT_EQ(Register(r), "success");
    auto link = MailLine("Link");
    EXPECT_TRUE(link.has_value());
    if (link) {
      int status = 0;
      Get(PathOf(*link), &status);
      EXPECT_EQ(status, 200);
    }
    return SignIn(r.login, r.password);
  }

  protocol::SignInRecord SignIn(const std::string& login, const std::string& password) {
    const std::string reply = Post(protocol::kScriptLogin, protocol::LoginForm(login, password));
    auto record = protocol::ParseSignInReply(reply);
    EXPECT_TRUE(record.has_value()) << "sign-in reply: " << reply;
    return record.value_or(protocol::SignInRecord{});
  }

  std::string PathOf(const std::string& url) const {
    const std::string base = server_->BaseUrl();
    EXPECT_EQ(url.rfind(base, 0), 0U) << url << " is not under " << base;
    return "/" + url.substr(base.size());
  }

  void Advance(std::int64_t seconds) { now_ += seconds; }

  // The SQLite file of this test, or its PostgreSQL database when the tests run on one; the
  // same for every server the test starts.
  const std::string& DatabaseTarget() {
    if (database_target_.empty()) {
      database_target_ =
          PostgresServerUrl().empty() ? (folder_.Path() / "accounts.db").string() : NewPostgresDatabase();
    }
    return database_target_;
  }
  bool OnPostgres() const { return Database::IsPostgresAddress(database_target_); }

  TempFolder folder_;
  std::string database_target_;
  std::atomic<std::int64_t> now_{1'700'000'000};
  std::unique_ptr<AccountServer> server_;
  std::unique_ptr<httplib::Client> client_;

 private:
  // Mail files are named "<microseconds>-<sequence>-<kind>.txt"; the sequence counts the
  // mails of one server in the order they were sent.
  static long long NameOrder(const std::string& name) {
    const auto dash = name.find('-');
    const auto dash2 = name.find('-', dash + 1);
    return std::stoll(name.substr(dash + 1, dash2 - dash - 1));
  }
};

}  // namespace server::testing
