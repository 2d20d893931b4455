// Account server on loopback, as players and attackers load it: statistics saves per second and
// their latency at 16 and 64 clients, alone, during a storm of 64 clients signing in, and during
// an attack of 64 slow connections. Each run is time-boxed; the counters carry the figures.
#include "server/account_server.h"
#include "server/account_store.h"
#include "server/database.h"
#include "protocol/reply.h"
#include "protocol/requests.h"
#include "server/secrets.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace proto = protocol;
using Clock = std::chrono::steady_clock;

constexpr const char* kKey = "740213";
constexpr int kServerThreads = 4;
constexpr int kStormClients = 64;
constexpr int kSlowConnections = 64;
constexpr auto kRunTime = std::chrono::seconds(3);

std::string Login(int i) { return "player" + std::to_string(i); }
std::string Password() { return "password-of-a-player"; }

class BenchServer {
 public:
  // `accounts` accounts exist before the server starts, all with one password (hashed once at
  // the production cost, so that a sign-in costs what it costs in production).
  explicit BenchServer(int accounts) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    const auto file = folder_ / "bench.db";
    {
      server::Database db(file);
      server::AccountStore store(db);
      const std::string hash = server::PasswordHasher(server::PasswordCost::Interactive()).Hash(Password());
      for (int i = 0; i < accounts; ++i) {
        server::Account a;
        a.login = Login(i);
        a.nick = "Nick" + std::to_string(i);
        a.password_hash = hash;
        a.verified = true;
        store.Create(a, false, 0, std::nullopt, [](std::int64_t) { return true; });
      }
    }
    server::ServerConfig config;
    config.database = file;
    config.port = 0;
    config.secret_key = kKey;
    config.email_verification = false;
    config.threads = kServerThreads;
    config.password_cost = server::PasswordCost::Interactive();
    Relax(config);
    server_ = std::make_unique<server::AccountServer>(config);
    server_->Start();
  }
  ~BenchServer() {
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  int Port() const { return server_->Port(); }

  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", Port());
    client->set_connection_timeout(10);
    client->set_read_timeout(10);
    return client;
  }

  static std::string Post(httplib::Client& client, std::string_view script, const proto::Form& form) {
    auto res = client.Post(proto::ScriptPath(script).c_str(), proto::EncodeForm(form), "application/x-www-form-urlencoded");
    return res ? res->body : std::string();
  }

  std::string SignIn(int i) const {
    auto client = Client();
    auto record = proto::ParseSignInReply(Post(*client, proto::kScriptLogin, proto::LoginForm(Login(i), Password())));
    if (!record) throw std::runtime_error("sign-in of " + Login(i) + " failed");
    return record->session;
  }

 private:
  // Every client of a benchmark comes from 127.0.0.1, so the per-address limits meant for the
  // open internet would measure the limits rather than the server.
  static void Relax(server::ServerConfig& config);

  std::filesystem::path folder_;
  std::unique_ptr<server::AccountServer> server_;
};

void BenchServer::Relax(server::ServerConfig& config) {
  config.sign_in_limits.failures_per_address = 1 << 30;
  config.request_limits.sign_ins_per_address = 1 << 30;
  // As if the 64 slow connections came from 64 addresses: the cap per address would otherwise
  // turn the attack away before its time-outs are measured.
  config.max_connections_per_address = 1024;
}

// Saves of `clients` client threads, each on its own account, for kRunTime.
struct SaveFigures {
  double per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  int failed = 0;
};

std::vector<std::string> SignInAll(const BenchServer& bench, int clients, int first_account) {
  std::vector<std::string> sessions;
  for (int c = 0; c < clients; ++c) sessions.push_back(bench.SignIn(first_account + c));
  return sessions;
}

SaveFigures RunSaves(const BenchServer& bench, const std::vector<std::string>& sessions, int first_account) {
  const int clients = static_cast<int>(sessions.size());
  std::mutex mutex;
  std::vector<double> latencies;
  std::atomic<int> failed{0};
  const auto start = Clock::now();
  const auto deadline = start + kRunTime;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      auto client = bench.Client();
      std::vector<double> mine;
      for (std::int64_t round = 1; Clock::now() < deadline; ++round) {
        const auto sent = Clock::now();
        const std::string reply =
            BenchServer::Post(*client, proto::kScriptDataBase,
                              proto::SaveStatisticsForm(Login(first_account + c), round, round, round * 10,
                                                        sessions[static_cast<std::size_t>(c)], kKey));
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!proto::HasMarker(reply, proto::kMarkerSuccess)) ++failed;
      }
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  SaveFigures figures;
  figures.failed = failed.load();
  figures.per_second = static_cast<double>(latencies.size() - static_cast<std::size_t>(figures.failed)) / seconds;
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    figures.p50_ms = latencies[latencies.size() / 2];
    figures.p99_ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
  return figures;
}

void Report(benchmark::State& state, const SaveFigures& f) {
  state.counters["saves_per_s"] = f.per_second;
  state.counters["p50_ms"] = f.p50_ms;
  state.counters["p99_ms"] = f.p99_ms;
  state.counters["failed"] = f.failed;
}

// Signs `count` accounts in again and again on threads of their own until stopped.
class SignInStorm {
 public:
  // Players told "busy" (503) wait the second its Retry-After asks for; an attacker does not.
  SignInStorm(const BenchServer& bench, int first_account, int count, bool back_off) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this, &bench, back_off, account = first_account + i] {
        auto client = bench.Client();
        while (!stop_) {
          auto res = client->Post(proto::ScriptPath(proto::kScriptLogin).c_str(),
                                  proto::EncodeForm(proto::LoginForm(Login(account), Password())),
                                  "application/x-www-form-urlencoded");
          const bool signed_in = res && proto::HasMarker(res->body, proto::kMarkerSuccess);
          ++(signed_in ? sign_ins_ : busy_);
          if (back_off && res && res->status == 503) {
            for (int w = 0; w < 10 && !stop_; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }
      });
    }
  }
  ~SignInStorm() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  int SignIns() const { return sign_ins_.load(); }
  int Busy() const { return busy_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> sign_ins_{0};
  std::atomic<int> busy_{0};
  std::vector<std::thread> threads_;
};

// Connections that send a request head one header line a second and never finish it.
class SlowAttack {
 public:
  SlowAttack(int port, int count) {
    thread_ = std::thread([this, port, count] {
      std::vector<int> sockets;
      auto open = [&] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
          close(fd);
          return -1;
        }
        const std::string start = "POST /zt_DataBase.php HTTP/1.1\r\nHost: x\r\n";
        send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        return fd;
      };
      for (int i = 0; i < count; ++i) sockets.push_back(open());
      while (!stop_) {
        for (int& fd : sockets) {
          // A connection the server has closed is opened again: the attack keeps its strength.
          if (fd < 0 || send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) < 0) {
            if (fd >= 0) close(fd);
            fd = open();
            ++reopened_;
          }
        }
        for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      for (int fd : sockets) {
        if (fd >= 0) close(fd);
      }
    });
  }
  ~SlowAttack() {
    stop_ = true;
    thread_.join();
  }
  int Reopened() const { return reopened_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> reopened_{0};
  std::thread thread_;
};

void BM_SaveStatistics(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  BenchServer bench(clients);
  const auto sessions = SignInAll(bench, clients, 0);
  for (auto _ : state) Report(state, RunSaves(bench, sessions, 0));
}

// range(1): 1 when the signing-in clients back off as told, 0 for a flood that does not.
void BM_SaveDuringSignInStorm(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  BenchServer bench(clients + kStormClients);
  const auto sessions = SignInAll(bench, clients, 0);
  for (auto _ : state) {
    SignInStorm storm(bench, clients, kStormClients, state.range(1) == 1);
    Report(state, RunSaves(bench, sessions, 0));
    state.counters["sign_ins_during"] = storm.SignIns();
    state.counters["sign_ins_refused"] = storm.Busy();
  }
}

void BM_SaveDuringSlowAttack(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  BenchServer bench(clients);
  const auto sessions = SignInAll(bench, clients, 0);
  for (auto _ : state) {
    SlowAttack attack(bench.Port(), kSlowConnections);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the attack is in place first
    Report(state, RunSaves(bench, sessions, 0));
    state.counters["slow_reopened"] = attack.Reopened();
  }
}

BENCHMARK(BM_SaveStatistics)->ArgName("clients")->Arg(16)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDuringSignInStorm)
    ->ArgNames({"clients", "back_off"})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDuringSlowAttack)->ArgName("clients")->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
