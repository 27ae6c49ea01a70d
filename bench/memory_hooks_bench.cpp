// What the console libraries' allocations cost through the title's hooks: a routed XMemAlloc /
// XMemFree pair against the same heap pair called directly (the anchor, timed in the same run).
// The counter "ratio_to_direct_heap" is routed time over direct time; the hooks should stay within 2.
//  - caller on another heap: the direct pair makes the heap current and restores it, as game
//    code placing a block in another heap does;
//  - caller on the routed heap: the direct pair is the bare allocation and release.
#include <benchmark/benchmark.h>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/app/memory_categories.h"
#include "game/app/memory_hooks.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"

namespace {

// Allocator id 130 goes to heap 6 with 16-byte alignment (code 0).
constexpr u32 kRoutedAttributes = 130u << 16;
constexpr u32 kRoutedHeap = 6;
constexpr u32 kSize = 96;

// One allocate/release pair of kSize bytes, routed through the hooks or made directly.
void RoutedPair() {
  const u32 block = game::XMemAlloc(kSize, kRoutedAttributes);
  benchmark::DoNotOptimize(block);
  game::XMemFree(block, kRoutedAttributes);
}

void DirectPair(bool switch_heap) {
  u32 block;
  if (switch_heap) {
    const u32 saved = game::GetThreadHeapIndex();
    game::SetThreadHeapIndex(kRoutedHeap);
    block = game::AllocateHeapBlockAligned(kSize, 16, 0);
    game::SetThreadHeapIndex(saved);
  } else {
    block = game::AllocateHeapBlockAligned(kSize, 16, 0);
  }
  benchmark::DoNotOptimize(block);
  game::FreeHeapBlock(block, 0);
}

// Each iteration is one routed pair, so the figure is the time of a pair, like its anchor's.
void RunPairs(benchmark::State& state, u32 caller_heap) {
  bench::PrepareConsoleImage();
  game::RegisterMemoryCategories();
  game::SetThreadHeapIndex(caller_heap);
  const bool switch_heap = caller_heap != kRoutedHeap;
  const double start = bench::ThreadNanos();
  for (auto _ : state) RoutedPair();
  const double routed = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  const double direct = bench::NanosPerRun(state.iterations(), [&] { DirectPair(switch_heap); });
  bench::ReportTimeRatio(state, routed, direct, "ratio_to_direct_heap");
}

void BM_RoutedPairCallerOnAnotherHeap(benchmark::State& state) { RunPairs(state, 0); }
BENCHMARK(BM_RoutedPairCallerOnAnotherHeap);

void BM_RoutedPairCallerOnTheRoutedHeap(benchmark::State& state) { RunPairs(state, kRoutedHeap); }
BENCHMARK(BM_RoutedPairCallerOnTheRoutedHeap);

}  // namespace
