// What an indirect call through the resolver costs against a direct C++ call, measured in the same
// run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_anchor.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/resolver.h"
#include "runtime/memory/memory_map.h"

namespace {

u32 AddScaled(u32 a, float b, u32 c) { return a + c + static_cast<u32>(b); }
GUEST_FUNCTION(0x82100000, AddScaled);

u32 Outside(u32 a) { return a + 1; }
GUEST_FUNCTION(0x92000000, Outside);

void Prepare() {
  static bool ready = [] {
    guest::FunctionRegistry& registry = guest::FunctionRegistry::Global();
    std::string error;
    if (!registry.Build(&error)) return false;
    zix::InstallFunctionTable(registry.table(), guest::map::kImageBase, guest::map::kImageSize);
    return true;
  }();
  if (!ready) std::abort();
}

// The anchor: the same function called directly.
double DirectCallNanos(int64_t iterations) {
  u32 x = 0;
  return bench::NanosPerRun(iterations, [&] {
    x = AddScaled(x, 1.5f, 2);
    benchmark::DoNotOptimize(x);
  });
}

void BM_DirectCall(benchmark::State& state) {
  u32 x = 0;
  for (auto _ : state) {
    x = AddScaled(x, 1.5f, 2);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_DirectCall);

template <typename Call>
void RunIndirect(benchmark::State& state, Call&& call) {
  Prepare();
  u32 x = 0;
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    x = call(x);
    benchmark::DoNotOptimize(x);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  bench::ReportTimeRatio(state, ours, DirectCallNanos(state.iterations()), "ratio_to_direct");
}

void BM_CallThroughResolver(benchmark::State& state) {
  RunIndirect(state, [](u32 x) { return guest::Call<u32>(0x82100000, x, 1.5f, 2u); });
}
BENCHMARK(BM_CallThroughResolver);

// Addresses outside the code range are found by binary search.
void BM_CallOutsideCodeRange(benchmark::State& state) {
  RunIndirect(state, [](u32 x) { return guest::Call<u32>(0x92000000, x); });
}
BENCHMARK(BM_CallOutsideCodeRange);

}  // namespace
