#include "game/render/render_thread.h"

#include <atomic>
#include <cstddef>

#include "console/sysapi/threads.h"
#include "game/app/frame_timing.h"
#include "game/core/allocation_context.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_thread_id.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/logging.h"

namespace game {

namespace {

std::atomic<bool> framePacing{true};

// Frames per second the render thread presents at (the display's refresh rate).
constexpr s64 kFramesPerSecond = 60;

u32 TimingRecord(u32 index) {
  return FrameTiming.address() + offsetof(FrameTimingBlock, records) + index * sizeof(FrameTimingRecord);
}
u32 LoopRecord() { return FrameTiming.address() + offsetof(FrameTimingBlock, main); }

void StepJobManager() {
  if (const u32 manager = *JobManagerInstance) JobManager::RunFrameHooks(manager);
}

// Waits until `next` (counter ticks) and returns the deadline of the frame after it. A render
// thread that fell behind by more than a frame starts counting again from now.
s64 WaitForNextFrame(s64 next, s64 frameTicks) {
  for (s64 now = ReadPerformanceCounter(); now < next; now = ReadPerformanceCounter()) {
    const s64 ms = (next - now) * 1000 / (frameTicks * kFramesPerSecond);
    console::sysapi::Sleep(ms > 1 ? static_cast<u32>(ms - 1) : 0);
  }
  const s64 now = ReadPerformanceCounter();
  return now - next > frameTicks ? now + frameTicks : next + frameTicks;
}

}  // namespace

void SetRenderFramePacing(bool paced) { framePacing.store(paced); }
bool RenderFramePacing() { return framePacing.load(); }

u32 RenderThreadMain(u32 queue) {
  spdlog::logger& log = zix::Logger("render");
  const u32 selfId = console::sysapi::GetCurrentThreadId();
  *RenderThreadId = selfId;
  RegisterAllocationThread(selfId);
  SetThreadHeapIndex(0);
  guest::View<RenderCommandQueue>(queue)->recordIndex = 0;
  guest::View<RenderCommandQueue>(queue)->replayIndex = 1;
  InitFrameTimingRecord(TimingRecord(kReplayTimingRecord), kReplayTimingColour);
  InitFrameTimingRecord(TimingRecord(kFrameWorkTimingRecord), kFrameWorkTimingColour);
  InitFrameTimingRecord(LoopRecord(), kLoopTimingColour);
  log.debug("Render thread: started");

  const u32 sync = *ThreadSyncInstance;
  // The first meeting: every registered thread arrives once start-up is done.
  ThreadSync::WaitForAll(sync);
  if (IsEngineStopRequested() != 0) {
    ThreadSync::ReleaseAll(sync);
    log.debug("Render thread: stopped before the first frame");
    return 0;
  }
  ThreadSync::RunCallbacks(sync);
  StepJobManager();

  const s64 frameTicks = static_cast<s64>(FrameTiming->frequency / kFramesPerSecond);
  s64 nextFrame = ReadPerformanceCounter() + frameTicks;
  for (;;) {
    ThreadSync::ReleaseAll(sync);
    const s64 top = ReadPerformanceCounter();
    UpdateFrameTimingRecord(TimingRecord(kReplayTimingRecord), top);
    UpdateFrameTimingRecord(TimingRecord(kFrameWorkTimingRecord), top);
    UpdateFrameTimingRecord(LoopRecord(), top);
    guest::View<FrameTimingRecord>(TimingRecord(kReplayTimingRecord))->end = ReadPerformanceCounter();

    ThreadSync::WaitForAll(sync);
    if (IsEngineStopRequested() != 0) {
      ThreadSync::ReleaseAll(sync);
      log.debug("Render thread: stopped after {} frames", static_cast<u32>(guest::View<RenderCommandQueue>(queue)->frameCounter));
      return 0;
    }
    ThreadSync::RunCallbacks(sync);
    StepJobManager();

    guest::View<FrameTimingRecord>(TimingRecord(kFrameWorkTimingRecord))->end = ReadPerformanceCounter();
    if (framePacing.load(std::memory_order_relaxed)) {
      nextFrame = WaitForNextFrame(nextFrame, frameTicks);
    }
    guest::View<FrameTimingRecord>(LoopRecord())->end = ReadPerformanceCounter();
    guest::View<RenderCommandQueue>(queue)->frameCounter += 1;
  }
}

GUEST_FUNCTION_AUTO(RenderThreadMain);

}  // namespace game
