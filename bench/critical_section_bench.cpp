// What a console critical section costs when nobody else holds it, beside a std::mutex lock and
// unlock pair in the same run; and a section entered again by its holder.
#include <benchmark/benchmark.h>

#include <mutex>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "runtime/kernel/critical_section.h"

namespace {

// A section in console memory, away from everything the image data use.
constexpr u32 kSection = 0x4000'0000;

double MutexPairNanos(int64_t iterations) {
  std::mutex mutex;
  return bench::NanosPerRun(iterations, [&] {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  });
}

void BM_CriticalSectionPair(benchmark::State& state) {
  bench::PrepareConsoleImage();
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(kSection, 1024);
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    zix::kernel::RtlEnterCriticalSection(kSection);
    benchmark::ClobberMemory();
    zix::kernel::RtlLeaveCriticalSection(kSection);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  bench::ReportTimeRatio(state, ours, MutexPairNanos(state.iterations()), "ratio_to_mutex");
}
BENCHMARK(BM_CriticalSectionPair);

// The holder entering again: no atomic operation at all.
void BM_CriticalSectionRecursivePair(benchmark::State& state) {
  bench::PrepareConsoleImage();
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(kSection, 1024);
  zix::kernel::RtlEnterCriticalSection(kSection);
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    zix::kernel::RtlEnterCriticalSection(kSection);
    benchmark::ClobberMemory();
    zix::kernel::RtlLeaveCriticalSection(kSection);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  zix::kernel::RtlLeaveCriticalSection(kSection);
  bench::ReportTimeRatio(state, ours, MutexPairNanos(state.iterations()), "ratio_to_mutex");
}
BENCHMARK(BM_CriticalSectionRecursivePair);

}  // namespace
