// Timing for the benchmarks that print their own tables (bench_peers, bench_limit):
// each job is run in samples of at least a millisecond, and the median of the
// samples is the time of one call, with half the interquartile range as its spread.
#pragma once

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace bench {

// Keeps the compiler from dropping work whose result nothing reads.
inline void keep(const void* p) {
  __asm__ volatile("" : : "g"(p) : "memory");
}

struct Timing {
  double median_ns = 0, spread = 0;  // spread: half the interquartile range over the median
};

inline Timing summary(std::vector<double> per_call) {
  std::sort(per_call.begin(), per_call.end());
  const size_t n = per_call.size();
  const double median = per_call[n / 2];
  return {median, (per_call[3 * n / 4] - per_call[n / 4]) / 2 / median};
}

using Job = std::function<void()>;

// The host nanoseconds of n calls of the job.
inline double run_calls(const Job& job, uint64_t n) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (uint64_t i = 0; i < n; ++i) job();
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// As many calls as fill a millisecond, a power of two.
inline uint64_t calls_per_sample(const Job& job) {
  uint64_t n = 1;
  while (run_calls(job, n) < 1e6) n *= 2;
  return n;
}

// Samples of a millisecond or more, then the median of them.
inline Timing timed(const Job& job, int samples) {
  const uint64_t n = calls_per_sample(job);
  std::vector<double> per_call;
  for (int s = 0; s < samples; ++s) per_call.push_back(run_calls(job, n) / double(n));
  return summary(per_call);
}

// The jobs timed side by side: one sample of each in turn, `samples` times over, so
// that a change in the machine's load falls on all of them alike.
inline std::vector<Timing> timed_round_robin(const std::vector<Job>& jobs, int samples) {
  std::vector<uint64_t> n;
  for (const Job& job : jobs) n.push_back(calls_per_sample(job));
  std::vector<std::vector<double>> per_call(jobs.size());
  for (int s = 0; s < samples; ++s)
    for (size_t j = 0; j < jobs.size(); ++j)
      per_call[j].push_back(run_calls(jobs[j], n[j]) / double(n[j]));
  std::vector<Timing> out;
  for (const std::vector<double>& p : per_call) out.push_back(summary(p));
  return out;
}

// Keeps the process on the core it runs on now; false when it cannot.
inline bool pin_to_one_core() {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(sched_getcpu(), &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// A benchmark's main: run() with what it throws reported as the program's failure.
template <class Run>
int report_failure(const char* program, Run&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

}  // namespace bench
