// One pass of the render thread with nothing recorded: release the game threads, begin the frame,
// replay empty lists, meet the threads, run the between-frames callbacks, reset the lists, present
// (null backend, unpaced). Beside it, in the same run, the bare frame barrier that the pass is built
// around: the difference is what the renderer adds to every frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "console/graphics/device.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/app/game_threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/render/display_modes.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_thread.h"
#include "game/render/renderer.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/system/graphics_backend.h"

namespace {

using namespace game;

std::atomic<bool> g_stopGame{false};

// The game thread: arrives at every meeting and does nothing else.
u32 BenchRenderGame_Run(u32) {
  while (!g_stopGame) ThreadSync::SignalAndWait(*ThreadSyncInstance);
  return 0;
}
GUEST_FUNCTION_AUTO(BenchRenderGame_Run);

void BM_RenderPass(benchmark::State& state) {
  bench::PrepareConsoleImage();
  heap_testing::CreateHeapsInRegion({4096, 1024, 1024}, 4);
  SetThreadHeapIndex(0);
  zix::system::SetActiveGraphicsBackend(nullptr);  // the null backend
  const bool pacing = console::graphics::SetPresentPacing(false);
  {
    guest::StackFrame frame;
    const u32 record = frame.Alloc(32);
    const u32 words[8] = {64, 1, 60, 0, 70, 0, 1, 0};
    for (u32 i = 0; i < 8; ++i) guest::Store32(record + 4 * i, words[i]);
    InitDisplayRecord(record);
  }
  const u32 queue = OperatorNew(sizeof(RenderCommandQueue));
  RenderCommandQueue::Construct(queue, 0, 0, 11, 2, 0x4000, 1, 0, ThreadDescriptorAddress(kRenderThreadDescriptor));
  if (guest::View<RenderCommandQueue>(queue)->frameBuffers[1] == 0) state.SkipWithError("no frame buffers");
  const u32 renderer = CreateRenderer();
  Renderer::Unlock(renderer);
  const u32 sync = ThreadSync::Construct(OperatorNew(sizeof(ThreadSync)));
  g_stopGame = false;
  guest::StackFrame frame;
  const u32 id = frame.Alloc(4);
  const u32 game = console::sysapi::CreateThread(0, 0x10000, guest::FunctionAddress(&BenchRenderGame_Run), 0,
                                                 console::sysapi::kCreateSuspended, id);
  ThreadSync::RegisterThread(sync, guest::Load32(id), 0);
  console::sysapi::ResumeThread(game);

  // This thread is the render thread.
  RenderThreadStart(queue);
  const double start = bench::ThreadNanos();
  for (auto _ : state) RenderThreadPass(queue);
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  // The anchor: the barrier pass alone, with the same game thread.
  const double barrier = bench::NanosPerRun(state.iterations(), [&] {
    ThreadSync::ReleaseAll(sync);
    ThreadSync::WaitForAll(sync);
    ThreadSync::RunCallbacks(sync);
  });
  bench::ReportTimeRatio(state, ours, barrier, "ratio_to_barrier");

  g_stopGame = true;
  ThreadSync::ReleaseAll(sync);
  console::sysapi::WaitForSingleObject(game, console::sysapi::kInfinite);
  console::sysapi::CloseHandle(game);
  console::graphics::SetPresentPacing(pacing);
}
BENCHMARK(BM_RenderPass)->Unit(benchmark::kMicrosecond);

}  // namespace
