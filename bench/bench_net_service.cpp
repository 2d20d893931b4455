// Throughput of the in-process networking service: a 16-client room where every client sends a
// typical damage call to all, and every client dispatches what it receives.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/net/client.h"
#include "platform/net/codec.h"
#include "platform/net/service.h"

namespace {

using namespace platform::net;

constexpr int kClients = 16;

// Counts what arrives, so that delivery is not optimised away.
class Sink : public NetworkCallbacks {
 public:
  void OnRpc(const RpcCall& call) override { received += call.args.size(); }
  std::size_t received = 0;
};

struct Room {
  explicit Room(double latency) : service(Settings(latency)) {
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<NetworkClient>(service));
      clients.back()->Settings().pingInterval = 0;
      clients.back()->AddListener(&sink);
    }
    clients[0]->Connect(ConnectSettings{"1.0", "eu", "p0", ""});
    Run(0.5);
    RoomOptions options;
    options.maxPlayers = kClients;
    clients[0]->CreateRoom("bench", options);
    Run(0.5);
    for (int i = 1; i < kClients; ++i) {
      std::string nickname = "p";
      nickname += std::to_string(i);  // GCC 12 warns falsely about "p" + std::to_string(i)
      clients[i]->Connect(ConnectSettings{"1.0", "eu", nickname, ""});
    }
    Run(0.5);
    for (int i = 1; i < kClients; ++i) clients[i]->JoinRoom("bench");
    Run(0.5);
  }
  static ServiceSettings Settings(double latency) {
    ServiceSettings s;
    s.defaultWeather.latency = latency;
    return s;
  }
  void Step(double dt) {
    now += dt;
    service.Advance(now);
    for (auto& c : clients) c->Dispatch();
  }
  void Run(double seconds) {
    for (double end = now + seconds; now < end;) Step(0.02);
  }
  NetworkService service;
  std::vector<std::unique_ptr<NetworkClient>> clients;
  Sink sink;
  double now = 0;
};

// The arguments of "SyncDamage": damage, killer, cause, direction, head shot, weapon, sender.
ValueList DamageArgs(int actor) {
  return {Value(25.5f), Value("Player_7"), Value(2), Value(glm::vec3(0.3f, -0.1f, 0.95f)), Value(true), Value(14),
          Value::Player(actor)};
}

void BM_RpcToAllIn16ClientRoom(benchmark::State& state) {
  Room room(0.0);
  for (auto& c : room.clients) {
    if (!c->InRoom()) {
      state.SkipWithError("a client did not join");
      return;
    }
  }
  std::uint64_t calls = 0;
  for (auto _ : state) {
    // One call from every client per frame, then one frame of delivery.
    for (int i = 0; i < kClients; ++i) room.clients[i]->Rpc((i + 1) * 1000 + 1, "SyncDamage", RpcTarget::All, DamageArgs(i + 1));
    room.Step(1.0 / 60.0);
    calls += kClients;
  }
  benchmark::DoNotOptimize(room.sink.received);
  const auto deliveries = calls * kClients;
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
  state.counters["deliveries_per_s"] = benchmark::Counter(static_cast<double>(deliveries), benchmark::Counter::kIsRate);
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RpcToAllIn16ClientRoom)->Unit(benchmark::kMicrosecond);

// The size of one typical remote call, as the sender sends it and as each receiver gets it.
void BM_RemoteCallSize(benchmark::State& state) {
  Room room(0.0);
  NetworkClient& sender = *room.clients[3];
  NetworkClient& receiver = *room.clients[5];
  const TrafficCounters sentBefore = sender.Traffic();
  const TrafficCounters receivedBefore = receiver.Traffic();
  sender.Rpc(4001, "SyncDamage", RpcTarget::All, DamageArgs(4));
  room.Step(0.02);
  const TrafficCounters sent = sender.Traffic();
  const TrafficCounters received = receiver.Traffic();
  for (auto _ : state) {
    Bytes bytes = Encode(Value(DamageArgs(4)));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["request_bytes"] = static_cast<double>(sent.bytesSent - sentBefore.bytesSent);
  state.counters["delivery_bytes"] = static_cast<double>(received.bytesReceived - receivedBefore.bytesReceived);
  state.counters["args_bytes"] = static_cast<double>(Encode(Value(DamageArgs(4))).size());
}
BENCHMARK(BM_RemoteCallSize);

}  // namespace
