// The account client: parsing the sign-in reply, and statistics saves through a device's frame
// against the account server on loopback.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "account/account_scenes.h"
#include "account/login_database.h"
#include "account/user_database.h"
#include "assembly/device_assembly.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/web/web_service.h"
#include "server/account_server.h"
#include "protocol/reply.h"

namespace {

void BM_ParseFullData(benchmark::State& state) {
  // The reply is split once, outside the loop, so only turning the fields into a record is timed.
  const std::vector<std::string> reply = protocol::SplitFields(
      "success|alex|Alex|12|3|1500|240|1|42|bob/carol/dave|175|10.0.0.7|9|4,5,|p1,p2|0123456789abcdef0123456789abcdef");
  for (auto _ : state) {
    LoginUserInfo info;
    benchmark::DoNotOptimize(info.ParseFullData(reply));
  }
}
BENCHMARK(BM_ParseFullData);

// One device saving its statistics again and again, each save waiting for the last.
void BM_StatisticsSaveRoundTrip(benchmark::State& state) {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string; each run
  // gets a folder of its own.
  std::string pattern = (std::filesystem::temp_directory_path() / "zt-bench-client-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  platform::Device device(platform::DeviceOptions{.dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"});
  zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.match = false, .account = true});
  const zt_LoginProDataBase* settings = device.Run([] { return zt_LoginProDataBase::Instance(); });
  server::ServerConfig config;
  config.database = folder / "accounts.db";
  // Port 0 lets the system pick a free port, so the address is known only once the server has
  // started.
  config.port = 0;
  // Client and server must hold the same key, because the forms below are built with the client's
  // copy.
  config.secret_key = settings->SecretKey;
  config.email_verification = false;
  // Passwords are hashed only during the setup, so the cheapest cost shortens it without touching
  // the timed loop.
  config.password_cost = server::PasswordCost::Minimum();
  {
    // The inner block destroys the server before its database folder is removed.
    server::AccountServer server(config);
    server.Start();
    // This has to follow Start, which settles the port, and precede the GetUrl calls that build
    // the request addresses.
    device.Run([&] { zt_LoginProDataBase::OverrideHostPath(server.BaseUrl()); });
    auto& web = device.Run([]() -> platform::WebService& { return platform::WebService::Current(); });
    // Alternates between waiting up to 5 ms for web replies and running a frame of 0.02 s, so that
    // both the callbacks and the device's own work move on until the condition holds.
    auto wait = [&](const std::function<bool()>& done) {
      while (!done()) {
        web.WaitAndPoll(std::chrono::milliseconds(5));
        device.Tick(0.02);
      }
    };
    // Register and sign in over the wire, then hand the record to a user-data service.
    bool registered = false;
    std::string reply;
    device.Run([&] {
      protocol::Registration r{.login = "bench", .nick = "BenchNick", .password = "secret1", .email = "b@example.com"};
      platform::HttpForm form;
      for (auto& f : protocol::RegisterForm(r, settings->SecretKey)) form.emplace_back(f.name, f.value);
      web.PostForm(settings->GetUrl(URLType::Register), form, [&](const platform::HttpResult&) { registered = true; });
    });
    wait([&] { return registered; });
    bool signedIn = false;
    device.Run([&] {
      web.PostForm(settings->GetUrl(URLType::Login), {{"name", "bench"}, {"password", "secret1"}}, [&](const platform::HttpResult& r) {
        reply = r.body;
        signedIn = true;
      });
    });
    // The callback writes to locals captured by reference, and the reply is parsed next, so the
    // setup must wait here.
    wait([&] { return signedIn; });
    zt_DataBase* db = device.Run([&] {
      auto& created = device.scene().CreateObject("DataBase").AddComponent<zt_DataBase>();
      LoginUserInfo info;
      // Only the first line is parsed: "a|b\nc" gives the fields a and b. Without a line break,
      // find returns npos and substr keeps the whole reply.
      info.ParseFullData(protocol::SplitFields(reply.substr(0, reply.find('\n'))));
      created.OnLogin(info);
      return &created;
    });
    for (auto _ : state) {
      auto ticket = device.Run([&] { return db->SaveData(10, 1, 0); });
      wait([&] { return ticket && ticket->isDone; });
    }
    state.SetItemsProcessed(state.iterations());
    server.Stop();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
// Wall-clock time is measured because a save is mostly spent waiting on the socket and the
// server's threads, which this thread's CPU time would leave out.
BENCHMARK(BM_StatisticsSaveRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
