// What the game's allocations cost: allocate/release pairs of mixed sizes on a heap in steady
// state, with up to a few thousand blocks live, in both directions; each beside glibc's malloc and
// free doing the same pairs (same sizes, same live pattern) in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "runtime/memory/guest_memory.h"

namespace {

// Fresh console memory and one heap of the whole benchmark region, current for this thread.
void PrepareHeap() {
  bench::PrepareConsoleImage();
  game::heap_testing::CreateHeapsInRegion({}, 4);
  game::SetThreadHeapIndex(0);
}

// Mostly small objects, some arrays of a few KiB, as the game's allocations are.
std::vector<u32> MixedSizes(size_t count) {
  std::mt19937 random(7);
  std::vector<u32> sizes(count);
  for (u32& size : sizes) size = random() % 8 == 0 ? 256 + random() % 8192 : 8 + random() % 248;
  return sizes;
}

// The same pairs through glibc: nanoseconds per pair over `iterations` pairs.
double MallocPairNanos(int live_count, int64_t iterations) {
  const std::vector<u32> sizes = MixedSizes(4096);
  std::vector<void*> live(static_cast<size_t>(live_count));
  size_t next_size = 0;
  for (void*& block : live) block = std::malloc(sizes[next_size++ % sizes.size()]);
  std::mt19937 random(11);
  const double nanos = bench::NanosPerRun(iterations, [&] {
    void*& block = live[random() % live.size()];
    std::free(block);
    block = std::malloc(sizes[next_size++ % sizes.size()]);
    benchmark::DoNotOptimize(block);
  });
  for (void* block : live) std::free(block);
  return nanos;
}

// Each iteration releases one live block and allocates a block of the next size in its place.
void RunSteadyState(benchmark::State& state, u32 direction, int live_count) {
  PrepareHeap();
  game::SetThreadAllocationDirection(direction);
  const std::vector<u32> sizes = MixedSizes(4096);
  std::vector<u32> live(static_cast<size_t>(live_count));
  size_t next_size = 0;
  for (u32& block : live) block = game::OperatorNew(sizes[next_size++ % sizes.size()]);
  std::mt19937 random(11);
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    u32& block = live[random() % live.size()];
    game::OperatorDelete(block);
    block = game::OperatorNew(sizes[next_size++ % sizes.size()]);
    benchmark::DoNotOptimize(block);
    if (block == 0) {
      state.SkipWithError("the heap ran full");
      break;
    }
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  bench::ReportTimeRatio(state, ours, MallocPairNanos(live_count, state.iterations()), "ratio_to_malloc");
}

void BM_HeapBottomUpMixedSizes(benchmark::State& state) {
  RunSteadyState(state, game::kAllocateBottomUp, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_HeapBottomUpMixedSizes)->Arg(64)->Arg(1024)->Arg(4096);

// Top-down heaps hold few blocks: the allocation walks every block below the highest free one.
void BM_HeapTopDownMixedSizes(benchmark::State& state) {
  RunSteadyState(state, game::kAllocateTopDown, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_HeapTopDownMixedSizes)->Arg(16)->Arg(64);

}  // namespace
