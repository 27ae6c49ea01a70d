// What loading packed game data costs: a 4 MiB "ZLIB" entry and a 4 MiB "BPE " entry unpacked
// into console memory through ResourcePack::ExtractEntry, each beside the host zlib inflating the
// "ZLIB" entry's stream (the same unpacked bytes) into host memory in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/system/resource_pack.h"
#include "game/system/zlib_allocator.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"

namespace {

using testing_support::Bytes;

constexpr u32 kUnpackedSize = 4 * 1024 * 1024;
// Console memory below the heaps' region: the pack, its view and the destination.
constexpr u32 kPackAddress = 0x4000'0000;
constexpr u32 kViewAddress = 0x4100'0000;
constexpr u32 kDestination = 0x4200'0000;

const Bytes& Text() {
  static const Bytes text = testing_support::SampleData(kUnpackedSize, 1);
  return text;
}

// Fresh console memory with heaps (zlib's window comes from heap 0) and a one-entry pack.
void PreparePack(const Bytes& entry) {
  bench::PrepareConsoleImage();
  game::heap_testing::CreateHeapsInRegion({}, 4);
  game::SetThreadHeapIndex(0);
  game::SetZlibHeapIndex(0);
  const Bytes pack = testing_support::PackBuilder().Add(1, entry).Build();
  guest::WriteBytes(kPackAddress, pack.data(), pack.size());
  game::ResourcePack::Init(kViewAddress, kPackAddress, static_cast<u32>(pack.size()), 0);
}

const Bytes& ZlibText() {
  static const Bytes entry = testing_support::ZlibEntry(Text());
  return entry;
}

// Host zlib inflating the "ZLIB" entry's stream into host memory: nanoseconds per inflation.
double HostInflateNanos(int64_t iterations) {
  const Bytes& entry = ZlibText();
  Bytes out(kUnpackedSize);
  bool ok = true;
  const double nanos = bench::NanosPerRun(iterations, [&] {
    uLongf outSize = kUnpackedSize;
    ok &= uncompress(out.data(), &outSize, entry.data() + 16, static_cast<uLong>(entry.size() - 16)) == Z_OK;
    benchmark::ClobberMemory();
  });
  return ok ? nanos : 0;
}

void RunExtract(benchmark::State& state, const Bytes& entry) {
  PreparePack(entry);
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    if (game::ResourcePack::ExtractEntry(kViewAddress, kDestination, 0, -1) != 1) {
      state.SkipWithError("the entry did not unpack");
      break;
    }
    benchmark::ClobberMemory();
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUnpackedSize);
  state.counters["packed_bytes"] = static_cast<double>(entry.size());
  bench::ReportRateRatio(state, kUnpackedSize, ours, HostInflateNanos(state.iterations()), "rate_to_zlib");
}

void BM_ExtractZlibEntry(benchmark::State& state) { RunExtract(state, ZlibText()); }
BENCHMARK(BM_ExtractZlibEntry)->Unit(benchmark::kMillisecond);

void BM_ExtractBpeEntry(benchmark::State& state) {
  static const Bytes entry = testing_support::BpeEntry(Text(), 4096);
  RunExtract(state, entry);
}
BENCHMARK(BM_ExtractBpeEntry)->Unit(benchmark::kMillisecond);

}  // namespace
