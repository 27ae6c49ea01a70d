// Each benchmark with a natural anchor (the host's own way of doing the same work) measures that
// anchor in the same program and run, right after its own loop and for as many iterations, and
// reports both: the anchor's figure and the ratio, so a figure can be judged on any machine.
// Both sides are timed in the calling thread's CPU time, so that other work on a busy machine
// does not land on one side only.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <string>

namespace bench {

// The calling thread's CPU time in nanoseconds.
inline double ThreadNanos() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Nanoseconds of CPU time per run of `body` over `runs` runs.
template <typename Body>
double NanosPerRun(int64_t runs, Body&& body) {
  const double start = ThreadNanos();
  for (int64_t i = 0; i < runs; ++i) body();
  return (ThreadNanos() - start) / static_cast<double>(runs);
}

// A time figure: `anchor_ns` and `ratio_name` = our time / the anchor's time (how many times
// slower than the anchor; lower is better).
inline void ReportTimeRatio(benchmark::State& state, double ours_ns, double anchor_ns, const std::string& ratio_name) {
  state.counters["anchor_ns"] = anchor_ns;
  state.counters[ratio_name] = anchor_ns > 0 ? ours_ns / anchor_ns : 0;
}

// A rate figure (bytes per second): `anchor_MiB_per_s` and `ratio_name` = our rate / the
// anchor's rate (higher is better).
inline void ReportRateRatio(benchmark::State& state, double bytes, double ours_ns, double anchor_ns,
                            const std::string& ratio_name) {
  state.counters["anchor_MiB_per_s"] = anchor_ns > 0 ? bytes / (anchor_ns * 1e-9) / (1024.0 * 1024.0) : 0;
  state.counters[ratio_name] = ours_ns > 0 ? anchor_ns / ours_ns : 0;
}

}  // namespace bench
