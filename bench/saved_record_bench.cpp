// What checking a saved design record costs (the save image checks one per used slot on every
// load): ComputeSavedRecordChecksum over a record in console memory, beside a plain host byte sum
// over the same 1,736 bytes in the same run. Goal: at most 1.5 times the plain sum.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/entity/assembler/saved_design_record.h"
#include "runtime/memory/guest_memory.h"

namespace {

// Console memory below the heaps' region.
constexpr u32 kRecordAddress = 0x4000'0000;

// The plain sum of the same bytes: 0-11 and 16-1739, host memory.
double PlainSumNanos(int64_t iterations, const std::vector<u8>& record) {
  u32 sink = 0;
  const double nanos = bench::NanosPerRun(iterations, [&] {
    const u8* bytes = record.data();
    benchmark::DoNotOptimize(bytes);
    u32 sum = 0;
    for (u32 i = 0; i < 12; ++i) sum += bytes[i];
    for (u32 i = 16; i < 1740; ++i) sum += bytes[i];
    sink += sum;
  });
  benchmark::DoNotOptimize(sink);
  return nanos;
}

void BM_SavedRecordChecksum(benchmark::State& state) {
  bench::PrepareConsoleImage();
  std::vector<u8> record(game::kSavedDesignRecordSize);
  std::mt19937 random(54);
  for (u8& b : record) b = static_cast<u8>(random());
  guest::WriteBytes(kRecordAddress, record.data(), record.size());
  u32 sink = 0;
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    u32 address = kRecordAddress;
    benchmark::DoNotOptimize(address);
    sink += game::ComputeSavedRecordChecksum(address, 0);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1736);
  bench::ReportTimeRatio(state, ours, PlainSumNanos(state.iterations(), record), "ratio_to_plain_sum");
}
BENCHMARK(BM_SavedRecordChecksum);

}  // namespace
