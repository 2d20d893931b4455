// What a whole match costs: the reference match (team death match, two phones, bots filling a room
// of 12, goal 1000, 180 s, seed 7) on one thread, and the same room with 8 phones on 1, 2 and 4
// threads. CPU time is the process's (every thread's); the wall time shows what the threads gain.
#include <benchmark/benchmark.h>

#include "tools/match_runner/match_runner.h"

namespace {

runner::RunnerOptions Match(int players, int threads) {
  runner::RunnerOptions o;
  o.mode = GameMode::TDM;
  o.players = players;
  o.bots = true;
  o.maxPlayers = 12;
  o.goal = 1000;
  o.timeSeconds = 180;
  o.seed = 7;
  o.threads = threads;
  return o;
}

void Report(benchmark::State& state, const runner::MatchResult& result) {
  const double simulated = result.summary["simulated_seconds"].get<double>();
  state.counters["simulated_s"] = simulated;
  state.counters["frames"] = static_cast<double>(result.summary["frames"].get<std::int64_t>());
  // Simulated seconds per second of wall time.
  state.counters["x_real_time"] = benchmark::Counter(simulated * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReferenceMatch(benchmark::State& state) {
  runner::MatchResult result;
  for (auto _ : state) result = runner::PlayMatch(Match(2, 1));
  Report(state, result);
}
BENCHMARK(BM_ReferenceMatch)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->MeasureProcessCPUTime()->UseRealTime();

void BM_EightPhones(benchmark::State& state) {
  runner::MatchResult result;
  for (auto _ : state) result = runner::PlayMatch(Match(8, static_cast<int>(state.range(0))));
  Report(state, result);
}
BENCHMARK(BM_EightPhones)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)
    ->ReportAggregatesOnly(true)->MeasureProcessCPUTime()->UseRealTime();

// One more phone each time: the cost of a human device, on one thread.
void BM_PhonesInTheRoom(benchmark::State& state) {
  runner::MatchResult result;
  for (auto _ : state) {
    runner::RunnerOptions o = Match(static_cast<int>(state.range(0)), 1);
    o.timeSeconds = 60;
    result = runner::PlayMatch(o);
  }
  Report(state, result);
}
BENCHMARK(BM_PhonesInTheRoom)->ArgName("phones")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
