// The per-frame machinery: one object-registry frame pass over thousands of objects (beside a plain
// loop calling the same update on the same objects, in the same run), and what the frame barrier
// costs per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/core/object_registry.h"
#include "game/core/registered_object.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace {

using namespace game;

// An object whose update does a little work: it advances a position by a velocity.
struct Mover {
  RegisteredObject base;
  be<f32> position[3];
  be<f32> velocity[3];
};

void BenchMover_Update(u32 object) {
  Mover& m = *guest::View<Mover>(object);
  for (int i = 0; i < 3; ++i) m.position[i] = m.position[i] + m.velocity[i] * (1.0f / 60.0f);
}
GUEST_FUNCTION_AUTO(BenchMover_Update);
GUEST_CLASS_TABLE(BenchMoverTable, {RegisteredObject::DeletingDestructor, BenchMover_Update});

// Console memory as at start-up, with the game heaps.
void PrepareConsole() {
  bench::PrepareConsoleImage();
  heap_testing::CreateHeapsInRegion({8192}, 4);
  SetThreadHeapIndex(0);
}

void BM_RegistryFrame(benchmark::State& state) {
  PrepareConsole();
  CreateObjectRegistry(32);
  ConfigureObjectRegistry(31, 93, 256, 128, 256);
  const u32 objects = static_cast<u32>(state.range(0));
  std::vector<u32> movers;
  for (u32 i = 0; i < objects; ++i) {
    const u32 mover = OperatorNew(sizeof(Mover));
    movers.push_back(mover);
    RegisteredObject::Construct(mover, i % 31, 1);
    Mover& m = *guest::View<Mover>(mover);
    m.base.classTable = BenchMoverTable.address();
    for (int k = 0; k < 3; ++k) {
      m.position[k] = 0.0f;
      m.velocity[k] = static_cast<f32>(k + 1);
    }
  }
  const double start = bench::ThreadNanos();
  for (auto _ : state) UpdateObjectRegistry();
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * objects);
  // The anchor: the same updates on the same objects from a plain loop.
  const double loop = bench::NanosPerRun(state.iterations(), [&] {
    for (u32 mover : movers) BenchMover_Update(mover);
    benchmark::ClobberMemory();
  });
  bench::ReportTimeRatio(state, ours, loop, "ratio_to_loop");
  DestroyObjectRegistry();
}
BENCHMARK(BM_RegistryFrame)->Arg(5000)->Unit(benchmark::kMicrosecond);

std::atomic<bool> g_stopProducers{false};

u32 BenchProducer_Run(u32) {
  while (!g_stopProducers) ThreadSync::SignalAndWait(*ThreadSyncInstance);
  return 0;
}
GUEST_FUNCTION_AUTO(BenchProducer_Run);

// The render thread's side of one frame with four registered threads that do no work of their own.
void BM_BarrierFrame(benchmark::State& state) {
  PrepareConsole();
  const u32 sync = ThreadSync::Construct(OperatorNew(sizeof(ThreadSync)));
  const u32 name = OperatorNew(16);
  std::strcpy(guest::View<char>(name), "Bench");
  g_stopProducers = false;
  std::vector<u32> handles;
  for (int p = 0; p < 4; ++p) {
    guest::StackFrame frame;
    const u32 id = frame.Alloc(4);
    handles.push_back(console::sysapi::CreateThread(0, 0x10000, guest::FunctionAddress(&BenchProducer_Run), 0,
                                                  console::sysapi::kCreateSuspended, id));
    ThreadSync::RegisterThread(sync, guest::Load32(id), name);
  }
  for (u32 handle : handles) console::sysapi::ResumeThread(handle);
  ThreadSync::WaitForAll(sync);
  for (auto _ : state) {
    ThreadSync::ReleaseAll(sync);
    ThreadSync::WaitForAll(sync);
    ThreadSync::RunCallbacks(sync);
  }
  g_stopProducers = true;
  ThreadSync::ReleaseAll(sync);
  for (u32 handle : handles) {
    console::sysapi::WaitForSingleObject(handle, console::sysapi::kInfinite);
    console::sysapi::CloseHandle(handle);
  }
}
BENCHMARK(BM_BarrierFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
