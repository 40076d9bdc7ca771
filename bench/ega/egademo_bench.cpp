// Host time of egademo: the whole demonstration without a key, headless at the default
// speed, in the run directory with its pictures and sprites. The counters give the
// virtual time of a run (virtual_s) and the host time of one virtual second
// (host_ms_per_virtual_s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "ega/egademo/egademo.h"
#include "machine/api.h"

namespace {

void BM_EgademoWholeRun(benchmark::State& state) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(A000_RUN_DIR);
  uint64_t virtual_ns = 0;
  std::chrono::steady_clock::duration host{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pc::MachineConfig settings;
    settings.seed = 1234;
    pc::Machine m(settings);
    pc::MachineScope scope(m);
    m.capture_output();
    if (egademo::Main() != 0) state.SkipWithError("egademo did not end with code 0");
    virtual_ns += m.clock.now_ns;
    host += std::chrono::steady_clock::now() - start;
  }
  std::filesystem::current_path(previous);
  const double runs = double(state.iterations());
  state.counters["virtual_s"] = double(virtual_ns) / 1e9 / runs;
  state.counters["host_ms_per_virtual_s"] =
      std::chrono::duration<double, std::milli>(host).count() / (double(virtual_ns) / 1e9);
}
BENCHMARK(BM_EgademoWholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
