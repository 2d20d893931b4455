// Account server throughput on loopback: 16 clients at once, the server on 1 or 2 worker threads.
#include "server/account_server.h"
#include "protocol/reply.h"
#include "protocol/requests.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 16;
constexpr const char* kKey = "740213";

class BenchServer {
 public:
  explicit BenchServer(int threads) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    server::ServerConfig config;
    config.database = folder_ / "bench.db";
    config.port = 0;
    config.secret_key = kKey;
    config.email_verification = false;
    config.threads = threads;
    // The production cost: sign-in speed is mostly the argon2id check.
    config.password_cost = server::PasswordCost::Interactive();
    server_ = std::make_unique<server::AccountServer>(config);
    server_->Start();
    for (int i = 0; i < kClients; ++i) {
      protocol::Registration r;
      r.login = "player" + std::to_string(i);
      r.nick = "Nick" + std::to_string(i);
      r.password = "password" + std::to_string(i);
      r.email = "none";
      if (Post(protocol::kScriptRegister, protocol::RegisterForm(r, kKey)) != "success") {
        throw std::runtime_error("registration failed");
      }
    }
  }
  ~BenchServer() {
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string Post(std::string_view script, const protocol::Form& form) {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(120);
    auto res = client.Post(protocol::ScriptPath(script).c_str(), protocol::EncodeForm(form),
                           "application/x-www-form-urlencoded");
    return res ? res->body : std::string();
  }

  static std::string Login(int i) { return "player" + std::to_string(i); }
  static std::string Password(int i) { return "password" + std::to_string(i); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<server::AccountServer> server_;
};

// Runs `per_client` requests on each of the 16 client threads; counts the failed ones.
template <typename Request>
int RunClients(int per_client, Request request) {
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < per_client; ++i) failures += request(c) ? 0 : 1;
    });
  }
  for (auto& t : clients) t.join();
  return failures.load();
}

void BM_SignIn(benchmark::State& state) {
  BenchServer bench(static_cast<int>(state.range(0)));
  constexpr int kPerClient = 2;
  int failures = 0;
  for (auto _ : state) {
    failures += RunClients(kPerClient, [&](int c) {
      const std::string reply = bench.Post(protocol::kScriptLogin,
                                           protocol::LoginForm(BenchServer::Login(c), BenchServer::Password(c)));
      return protocol::HasMarker(reply, protocol::kMarkerSuccess);
    });
  }
  state.SetItemsProcessed(state.iterations() * kClients * kPerClient);
  state.counters["failed"] = failures;
}

void BM_SaveStatistics(benchmark::State& state) {
  BenchServer bench(static_cast<int>(state.range(0)));
  std::vector<std::string> sessions;
  for (int c = 0; c < kClients; ++c) {
    auto record = protocol::ParseSignInReply(bench.Post(
        protocol::kScriptLogin, protocol::LoginForm(BenchServer::Login(c), BenchServer::Password(c))));
    if (!record) {
      state.SkipWithError("sign-in failed");
      return;
    }
    sessions.push_back(record->session);
  }
  constexpr int kPerClient = 25;
  int failures = 0;
  std::int64_t round = 0;
  for (auto _ : state) {
    ++round;
    failures += RunClients(kPerClient, [&](int c) {
      const std::string reply = bench.Post(
          protocol::kScriptDataBase,
          protocol::SaveStatisticsForm(BenchServer::Login(c), round, round, round * 10, sessions[c], kKey));
      return protocol::HasMarker(reply, protocol::kMarkerSuccess);
    });
  }
  state.SetItemsProcessed(state.iterations() * kClients * kPerClient);
  state.counters["failed"] = failures;
}

BENCHMARK(BM_SignIn)->ArgName("server_threads")->Arg(1)->Arg(2)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveStatistics)
    ->ArgName("server_threads")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
