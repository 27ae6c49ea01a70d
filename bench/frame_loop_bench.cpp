// The frame loop's cost over 5,000 objects whose update does nothing, each measured against a
// plain loop over the same update callbacks in the same run (counter "ratio"):
//  - BM_RegistryPass: the object registry's pass alone;
//  - BM_WholeFrame: a whole frame of the running game (job workers as at start-up, the meeting with
//    the render thread, the between-frames pass; the render side unpaced).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/app/game_main.h"
#include "game/app/mode_sequence.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/core/object_registry.h"
#include "game/core/registered_object.h"
#include "game/render/render_thread.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/title_exit.h"

namespace {

using namespace game;
using Clock = std::chrono::steady_clock;

constexpr u32 kObjects = 5000;

void BenchIdle_Update(u32) {}
GUEST_FUNCTION_AUTO(BenchIdle_Update);
GUEST_CLASS_TABLE(BenchIdleTable, {RegisteredObject::DeletingDestructor, BenchIdle_Update});

std::vector<u32> MakeObjects() {
  std::vector<u32> objects;
  for (u32 i = 0; i < kObjects; ++i) {
    const u32 object = OperatorNew(sizeof(RegisteredObject));
    RegisteredObject::Construct(object, i % 31, 1);
    guest::View<RegisteredObject>(object)->classTable = BenchIdleTable.address();
    objects.push_back(object);
  }
  return objects;
}

// The anchor: the same callbacks, called in a plain loop through the class tables.
double PlainLoopSeconds(const std::vector<u32>& objects) {
  const auto start = Clock::now();
  for (u32 object : objects) guest::CallVirtual<void>(object, 1);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_RegistryPass(benchmark::State& state) {
  bench::PrepareConsoleImage();
  heap_testing::CreateHeapsInRegion({8192}, 4);
  SetThreadHeapIndex(0);
  CreateObjectRegistry(32);
  ConfigureObjectRegistry(31, 93, 256, 128, 256);
  const std::vector<u32> objects = MakeObjects();
  double registry = 0;
  double plain = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    UpdateObjectRegistry();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    registry += seconds;
    plain += PlainLoopSeconds(objects);
    state.SetIterationTime(seconds);
  }
  const double iterations = static_cast<double>(state.iterations());
  bench::ReportTimeRatio(state, registry * 1e9 / iterations, plain * 1e9 / iterations, "ratio_to_loop");
  DestroyObjectRegistry();
}
BENCHMARK(BM_RegistryPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The running game: step 0 of its mode sequence lists the objects and a frame counter.
constexpr u32 kWarmUpFrames = 20;
constexpr u32 kMeasuredFrames = 600;
std::atomic<u32> frames{0};
Clock::time_point measureStart;
Clock::time_point measureEnd;
std::vector<u32>* gameObjects = nullptr;

void BenchFrameCounter_Update(u32) {
  const u32 n = frames.fetch_add(1) + 1;
  if (n == kWarmUpFrames) measureStart = Clock::now();
  if (n == kWarmUpFrames + kMeasuredFrames) {
    measureEnd = Clock::now();
    zix::kernel::RequestTitleExit();
  }
}
GUEST_FUNCTION_AUTO(BenchFrameCounter_Update);
GUEST_CLASS_TABLE(BenchFrameCounterTable, {RegisteredObject::DeletingDestructor, BenchFrameCounter_Update});

void BenchWaiter_Delete(u32 object, u32 flags) {
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
}
u32 BenchWaiter_Zero(u32) { return 0; }
GUEST_FUNCTION_AUTO(BenchWaiter_Delete);
GUEST_FUNCTION_AUTO(BenchWaiter_Zero);
GUEST_CLASS_TABLE(BenchWaiterTable, {BenchWaiter_Delete, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, BenchWaiter_Zero, nullptr, nullptr, BenchWaiter_Zero});

u32 BenchFirstStep() {
  *gameObjects = MakeObjects();
  const u32 counter = OperatorNew(sizeof(RegisteredObject));
  RegisteredObject::Construct(counter, 30, 1);
  guest::View<RegisteredObject>(counter)->classTable = BenchFrameCounterTable.address();
  const u32 waiter = OperatorNew(16);
  guest::Store32(waiter, BenchWaiterTable.address());
  return waiter;
}
GUEST_FUNCTION_AUTO(BenchFirstStep);

u32 BenchRunGame(u32) { return static_cast<u32>(GameMain(0, 0)); }
GUEST_FUNCTION_AUTO(BenchRunGame);

void BM_WholeFrame(benchmark::State& state) {
  SetRenderFramePacing(false);
  double frame = 0;
  double plain = 0;
  for (auto _ : state) {
    bench::PrepareConsoleImage();
    std::vector<u32> objects;
    gameObjects = &objects;
    frames = 0;
    zix::kernel::ClearTitleExitRequest();
    (*ModeSequenceSteps)[0].create = guest::FunctionAddress(&BenchFirstStep);
    const u32 handle = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&BenchRunGame), 0, 0, 0);
    console::sysapi::WaitForSingleObject(handle, console::sysapi::kInfinite);
    console::sysapi::CloseHandle(handle);
    const double perFrame = std::chrono::duration<double>(measureEnd - measureStart).count() / kMeasuredFrames;
    frame += perFrame;
    state.SetIterationTime(perFrame);
    // The anchor runs over a registry of the same objects, outside the game.
    heap_testing::CreateHeapsInRegion({8192}, 4);
    SetThreadHeapIndex(0);
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(31, 93, 256, 128, 256);
    const std::vector<u32> anchors = MakeObjects();
    double best = PlainLoopSeconds(anchors);
    for (int i = 0; i < 20; ++i) best = std::min(best, PlainLoopSeconds(anchors));
    plain += best;
    DestroyObjectRegistry();
  }
  const double iterations = static_cast<double>(state.iterations());
  bench::ReportTimeRatio(state, frame * 1e9 / iterations, plain * 1e9 / iterations, "ratio_to_loop");
  zix::kernel::ClearTitleExitRequest();
  SetRenderFramePacing(true);
}
BENCHMARK(BM_WholeFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
