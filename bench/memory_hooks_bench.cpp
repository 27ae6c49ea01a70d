// What the console libraries' allocations cost through the title's hooks: a routed XMemAlloc /
// XMemFree pair against the same heap pair called directly (the anchor, timed in the same run).
// The counter "ratio" is routed time over direct time; the hooks should stay within 2.
//  - caller on another heap: the direct pair makes the heap current and restores it, as game
//    code placing a block in another heap does;
//  - caller on the routed heap: the direct pair is the bare allocation and release.
#include <benchmark/benchmark.h>

#include <chrono>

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

double NanosecondsPerPair(int pairs, bool routed, bool switch_heap) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pairs; ++i) {
    u32 block;
    if (routed) {
      block = game::XMemAlloc(kSize, kRoutedAttributes);
      benchmark::DoNotOptimize(block);
      game::XMemFree(block, kRoutedAttributes);
    } else if (switch_heap) {
      const u32 saved = game::GetThreadHeapIndex();
      game::SetThreadHeapIndex(kRoutedHeap);
      block = game::AllocateHeapBlockAligned(kSize, 16, 0);
      game::SetThreadHeapIndex(saved);
      benchmark::DoNotOptimize(block);
      game::FreeHeapBlock(block, 0);
    } else {
      block = game::AllocateHeapBlockAligned(kSize, 16, 0);
      benchmark::DoNotOptimize(block);
      game::FreeHeapBlock(block, 0);
    }
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / pairs;
}

void RunPairs(benchmark::State& state, u32 caller_heap) {
  bench::PrepareConsoleImage();
  game::RegisterMemoryCategories();
  game::SetThreadHeapIndex(caller_heap);
  const bool switch_heap = caller_heap != kRoutedHeap;
  constexpr int kBatch = 1000;
  double routed = 0;
  double direct = 0;
  for (auto _ : state) {
    routed += NanosecondsPerPair(kBatch, true, switch_heap);
    direct += NanosecondsPerPair(kBatch, false, switch_heap);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  const double iterations = static_cast<double>(state.iterations());
  bench::ReportTimeRatio(state, routed / iterations, direct / iterations, "ratio_to_direct_heap");
}

void BM_RoutedPairCallerOnAnotherHeap(benchmark::State& state) { RunPairs(state, 0); }
BENCHMARK(BM_RoutedPairCallerOnAnotherHeap)->Unit(benchmark::kMicrosecond);

void BM_RoutedPairCallerOnTheRoutedHeap(benchmark::State& state) { RunPairs(state, kRoutedHeap); }
BENCHMARK(BM_RoutedPairCallerOnTheRoutedHeap)->Unit(benchmark::kMicrosecond);

}  // namespace
