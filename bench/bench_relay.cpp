// One relay process on one core, serving rooms of 12 players over loopback UDP: every player sends
// a 20-per-second call to the others, stamped with its send time; each receiver takes the delivery
// time. Reports the p99 of delivery and the bytes each player sends and receives per second, for a
// growing number of rooms. The players run on a thread of their own, apart from the relay's.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/net/client.h"
#include "platform/net/socket_link.h"
#include "server/relay/relay_server.h"

namespace {

using namespace platform::net;
using Clock = std::chrono::steady_clock;

// The room size is also the stride of the player list: room r owns the indices from r * 12 to r *
// 12 + 11, and the first of them creates the room.
constexpr int kPlayers = 12;
constexpr double kRate = 20.0;

// CLOCK_THREAD_CPUTIME_ID counts the processor time of the calling thread alone, so this gives the
// relay's cost only when the relay thread itself calls it.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sender and receiver read the same steady clock in the same process, so a send time carried in a
// call can be subtracted directly from the time of arrival.
double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

class Latencies : public NetworkCallbacks {
 public:
  void OnRpc(const RpcCall& call) override {
    // The first argument is the sender's Seconds() at the call, so the difference is the one-way
    // delay in seconds. The check for empty arguments has to come before front().
    if (call.method == "Shot" && !call.args.empty()) samples.push_back(Seconds() - call.args.front().AsDouble());
  }
  std::vector<double> samples;
};

// The client is given the address of the latencies member, so a player must not move once built;
// that is why the list holds players by unique_ptr and may grow freely.
struct Player {
  explicit Player(int port) : client(ConnectSocketLink({.port = port})) {
    client.Settings().pingInterval = 0;
    client.AddListener(&latencies);
  }
  NetworkClient client;
  Latencies latencies;
};

// Gives up after 20 seconds without telling the caller, so a setup step that never completes leads
// on to the next step instead of hanging the benchmark.
void PumpUntil(std::vector<std::unique_ptr<Player>>& players, const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!done() && Clock::now() < end) {
    for (auto& p : players) p->client.Dispatch();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void BM_RelayRooms(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  std::ostringstream log;
  relay::RelayServer server(relay::RelayOptions{}, log);
  std::atomic<bool> stop{false};
  // The relay thread's processor time while the players shoot, against the wall time they shoot.
  std::atomic<bool> measuring{false};
  std::atomic<double> relayCpu{0};
  std::thread serving([&] {
    // A value of -1 means no measurement is open. The loop opens one on the first pass that sees
    // the measuring flag and closes it on the first pass that sees it cleared, so each edge is
    // noticed after the Poll in progress.
    double startedAt = -1;
    while (!stop.load()) {
      server.Poll(1);
      if (measuring.load() && startedAt < 0) startedAt = ThreadCpuSeconds();
      if (!measuring.load() && startedAt >= 0) {
        // Load and store are separate steps, which is enough because this thread is the only
        // writer.
        relayCpu = relayCpu.load() + ThreadCpuSeconds() - startedAt;
        startedAt = -1;
      }
    }
  });

  std::vector<std::unique_ptr<Player>> players;
  for (int r = 0; r < rooms; ++r) {
    for (int i = 0; i < kPlayers; ++i) {
      players.push_back(std::make_unique<Player>(server.Port()));
      Player& p = *players.back();
      p.client.Connect({"1.0", "eu", "p" + std::to_string(i), ""});
    }
  }
  PumpUntil(players, [&] {
    return std::all_of(players.begin(), players.end(), [](auto& p) { return p->client.IsConnectedAndReady(); });
  });
  // The rooms must exist before anyone joins, so the creators go first and are waited for. For
  // room 2 the creator is player 24 and the joiners are players 25 to 35.
  for (int r = 0; r < rooms; ++r) {
    RoomOptions options;
    options.maxPlayers = kPlayers;
    players[static_cast<std::size_t>(r * kPlayers)]->client.CreateRoom("room" + std::to_string(r), options);
  }
  PumpUntil(players, [&] {
    for (int r = 0; r < rooms; ++r)
      if (!players[static_cast<std::size_t>(r * kPlayers)]->client.InRoom()) return false;
    return true;
  });
  for (int r = 0; r < rooms; ++r)
    for (int i = 1; i < kPlayers; ++i) players[static_cast<std::size_t>(r * kPlayers + i)]->client.JoinRoom("room" + std::to_string(r));
  PumpUntil(players, [&] {
    return std::all_of(players.begin(), players.end(), [](auto& p) { return p->client.InRoom(); });
  });

  double seconds = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    // Samples are dropped at the start of each iteration, so the percentiles describe the last
    // one. Bytes and seconds add up over the iterations instead.
    for (auto& p : players) p->latencies.samples.clear();
    std::uint64_t before = 0;
    for (auto& p : players) before += p->client.Traffic().bytesSent + p->client.Traffic().bytesReceived;
    measuring = true;
    const auto start = Clock::now();
    const double length = 3.0;
    // The players are driven by a few threads, so that their own work does not show as the relay's delay.
    const std::size_t drivers = std::min<std::size_t>(4, players.size());
    std::vector<std::thread> threads;
    for (std::size_t d = 0; d < drivers; ++d) {
      threads.emplace_back([&, d] {
        std::vector<double> nextShot(players.size());
        // Shots are spread evenly over the 50 ms period: player 1 of a room starts at 1 / 240 s,
        // about 4 ms, and player 11 at about 46 ms. Without this the whole room would fire in one
        // burst.
        for (std::size_t i = d; i < players.size(); i += drivers) nextShot[i] = static_cast<double>(i % kPlayers) / (kRate * kPlayers);
        for (;;) {
          const double t = std::chrono::duration<double>(Clock::now() - start).count();
          if (t >= length) break;
          // Stepping by the number of drivers gives each player to exactly one thread. With four
          // drivers, driver 1 takes players 1, 5, 9 and so on, and no client is used by two
          // threads at once.
          for (std::size_t i = d; i < players.size(); i += drivers) {
            if (t >= nextShot[i]) {
              players[i]->client.Rpc(1, "Shot", RpcTarget::Others, {Value(Seconds()), Value(glm::vec3(1, 2, 3))});
              // Advancing from the planned time rather than from t keeps the average rate when a
              // pass runs late; the missed shots follow one per pass.
              nextShot[i] += 1.0 / kRate;
            }
            players[i]->client.Dispatch();
          }
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      });
    }
    for (auto& t : threads) t.join();
    measuring = false;
    // Calls still on their way when the drivers stop are received here. The main thread may
    // dispatch the clients again because the drivers have been joined.
    const auto drain = Clock::now() + std::chrono::milliseconds(200);
    PumpUntil(players, [&] { return Clock::now() > drain; });
    seconds += length;
    std::uint64_t after = 0;
    for (auto& p : players) after += p->client.Traffic().bytesSent + p->client.Traffic().bytesReceived;
    bytes += after - before;
  }
  std::vector<double> all;
  for (auto& p : players) all.insert(all.end(), p->latencies.samples.begin(), p->latencies.samples.end());
  std::sort(all.begin(), all.end());
  // The relay thread uses the server, the flags and the sum by reference, so it has to be joined
  // before any of them goes out of scope.
  stop = true;
  serving.join();
  state.counters["players"] = static_cast<double>(players.size());
  state.counters["relay_core_share"] = seconds > 0 ? relayCpu.load() / seconds : 0;
  state.counters["deliveries"] = static_cast<double>(all.size());
  state.counters["p50_ms"] = all.empty() ? 0 : all[all.size() / 2] * 1000;
  // With 1000 samples this reads index 990. The index stays below the size for any list that is
  // not empty, and an empty list reports 0.
  state.counters["p99_ms"] = all.empty() ? 0 : all[all.size() * 99 / 100] * 1000;
  state.counters["bytes_per_player_s"] = seconds > 0 ? static_cast<double>(bytes) / seconds / static_cast<double>(players.size()) : 0;
}
// The argument is the number of rooms, so the largest run has 480 players. Real time is used
// because the work happens on other threads while the main one waits.
BENCHMARK(BM_RelayRooms)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
