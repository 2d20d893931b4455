// The cost of recording a replay: the reference match of the runner (team death match, two phones,
// bots, seed 7, 180 s) played without and with the recorder, and the page written from the
// recorded document.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/replay_writer.h"

namespace {

runner::RunnerOptions ReferenceMatch(bool recorded) {
  runner::RunnerOptions o;  // TDM, two players, bots, 180 s, seed 7
  if (recorded) o.replayFile = "unused.html";  // PlayMatch records; only RunMatch writes the file
  return o;
}

void BM_ReferenceMatch(benchmark::State& state) {
  const bool recorded = state.range(0) != 0;
  runner::MatchResult result;
  for (auto _ : state) result = runner::PlayMatch(ReferenceMatch(recorded));
  state.counters["simulated_s"] = result.summary["simulated_seconds"].get<double>();
  if (recorded) state.counters["frames"] = static_cast<double>(result.replay["frames"].size());
}
BENCHMARK(BM_ReferenceMatch)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true)->UseRealTime();

void BM_WriteReplayPage(benchmark::State& state) {
  const runner::MatchResult match = runner::PlayMatch(ReferenceMatch(true));
  std::size_t bytes = 0;
  for (auto _ : state) bytes = runner::ReplayPage(match.replay).size();
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteReplayPage)->Unit(benchmark::kMillisecond);

}  // namespace
