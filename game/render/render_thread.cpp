#include "game/render/render_thread.h"

#include <atomic>
#include <cstddef>

#include "console/gfxutil/effect.h"
#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "console/sysapi/threads.h"
#include "game/app/frame_timing.h"
#include "game/core/allocation_context.h"
#include "game/core/render_thread_id.h"
#include "game/render/display_modes.h"
#include "game/render/effect_pass.h"
#include "game/render/locked_word_queue.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_services.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/renderer.h"
#include "game/render/shader_library.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

GUEST_GLOBAL(be<f32>, RenderFrameStep, guest::kDataSegment);

namespace {

namespace gfx = console::graphics;

std::atomic<bool> framePacing{true};

u32 TimingRecord(u32 index) {
  return FrameTiming.address() + offsetof(FrameTimingBlock, records) + index * sizeof(FrameTimingRecord);
}
u32 LoopRecord() { return FrameTiming.address() + offsetof(FrameTimingBlock, main); }
void StampEnd(u32 record) { guest::View<FrameTimingRecord>(record)->end = ReadPerformanceCounter(); }

void StepJobManager() {
  if (const u32 manager = *JobManagerInstance) JobManager::RunFrameHooks(manager);
}

// Begin frame and present run with the thread's frame-work flag raised.
void BeginFrameWork(u32 renderer) {
  if (renderer == 0) return;
  SetThreadFrameWorkFlag(1);
  Renderer::BeginFrame(renderer);
  SetThreadFrameWorkFlag(0);
}
void PresentFrameWork(u32 renderer) {
  if (renderer == 0) return;
  SetThreadFrameWorkFlag(1);
  Renderer::Present(renderer);
  SetThreadFrameWorkFlag(0);
}

u32 Word(u32 command, u32 index) { return guest::Load32(command + 4 * index); }

}  // namespace

void SetRenderFramePacing(bool paced) {
  framePacing.store(paced);
  gfx::SetPresentPacing(paced);
}
bool RenderFramePacing() { return framePacing.load(); }

void RunRenderCommand(u32, u32 command) {
  const u32 id = Word(command, 0);
  const u32 renderer = *RendererInstance;
  if (renderer == 0 || id > 66) return;
  const u32 device = Renderer::GetDevice(renderer);
  switch (id) {
    case 1:
      Renderer::BeginFrame(renderer);
      break;
    case 3:
      RenderCommandQueue::Execute3(command);
      break;
    case 4:
      ReplaySamplerState(command);
      break;
    case 5:
      gfx::GfxDevice::SetVertexDeclaration(device, guest::Load32(Word(command, 5)));
      break;
    case 6: {
      const EffectPassArguments a = DecodeEffectPassByIndex(command);
      if (a.object != 0) NamedEffect::BeginPassByIndex(a.object, a.a, a.b, a.c);
      break;
    }
    case 7:
      // The technique name lies in the payload from word 4 on.
      if (const u32 record = Word(command, 9)) {
        NamedEffect::BeginPassByName(record, command + 16, Word(command, 11), Word(command, 10));
      }
      break;
    case 8: {
      const EffectPassArguments a = DecodeEffectPassByName(command);
      if (a.object != 0) NamedEffect::BeginPassByName(a.object, a.a, a.b, a.c);
      break;
    }
    case 9:
      if (const u32 record = Word(command, 5)) NamedEffect::EndPass(record);
      break;
    case 10:
      if (const u32 record = Word(command, 5)) {
        if (const u32 effect = guest::View<NamedEffectRecord>(record)->effect) console::gfxutil::Effect_Commit(effect);
      }
      break;
    case 11:
      if (const u32 record = Word(command, 5)) NamedEffect::SetVectorByText(record, Word(command, 6), command + 32);
      break;
    case 12:
      gfx::GfxDevice::SetIndices(device, Word(command, 4));
      break;
    case 14:
      RenderCommandQueue::Execute14(command);
      break;
    case 15:
      RenderCommandQueue::Execute15(command);
      break;
    case 18:
      ReplayInlineVertices(command);
      break;
    case 19: RenderCommandQueue::Execute19(command); break;
    case 20: RenderCommandQueue::Execute20(command); break;
    case 21: RenderCommandQueue::Execute21(command); break;
    case 22: RenderCommandQueue::Execute22(command); break;
    case 23: RenderCommandQueue::Execute23(command); break;
    case 24: RenderCommandQueue::Execute24(command); break;
    case 25: RenderCommandQueue::Execute25(command); break;
    case 26: RenderCommandQueue::Execute26(command); break;
    case 27: RenderCommandQueue::Execute27(command); break;
    case 28: RenderCommandQueue::Execute28(command); break;
    case 29: RenderCommandQueue::Execute29(command); break;
    case 30: RenderCommandQueue::Execute30(command); break;
    case 31: RenderCommandQueue::Execute31(command); break;
    case 32: RenderCommandQueue::Execute32(command); break;
    case 33:
      gfx::GfxDevice::ApplyParameterBlock(device, command + 16);
      break;
    case 34:
      if (const u32 object = Word(command, 5)) guest::CallVirtual<void>(object, 6, Word(command, 6), 0u);
      break;
    case 35:
      RenderCommandQueue::Execute35(command);
      break;
    case 36:
      gfx::GfxDevice::SetRegisterShadow(device, Word(command, 4), guest::Load32(Word(command, 5)));
      break;
    case 37:
      guest::Store32(Word(command, 5), gfx::GfxDevice::GetRegisterShadow(device, Word(command, 4)));
      break;
    case 38:
      RenderCommandQueue::Execute38(command);
      break;
    case 39:
      gfx::GfxDevice::SetBoundSurface(device, guest::Load32(Word(command, 4)));
      break;
    case 40:
      guest::Store32(Word(command, 4), gfx::GfxDevice::GetBoundSurface(device));
      break;
    case 41:
      RenderCommandQueue::Execute41(command);
      break;
    case 42:
      RenderCommandQueue::Execute42(command);
      break;
    case 43:
    case 44:
      if (const u32 resource = Word(command, 4)) gfx::GfxResource_Release(resource);
      break;
    case 45:
      guest::Store32(Word(command, 5), gfx::VertexBuffer_Lock(guest::Load32(Word(command, 4)), 0, 0, 0));
      break;
    case 46:
      guest::Store32(Word(command, 5), gfx::IndexBuffer_Lock(guest::Load32(Word(command, 4)), 0, Word(command, 6), 0));
      break;
    case 47:
      gfx::VertexBuffer_Unlock(guest::Load32(Word(command, 4)));
      break;
    case 48:
      gfx::IndexBuffer_Unlock(guest::Load32(Word(command, 4)));
      break;
    case 49:
      RenderCommandQueue::Execute49(command);
      break;
    case 52:
      RenderCommandQueue::Execute52(command);
      break;
    case 53:
      RenderCommandQueue::Execute53(command);
      break;
    case 56:
      RenderCommandQueue::Execute56(command);
      break;
    case 60:
      gfx::GfxDevice::ReserveAndWrite(device, Word(command, 4), Word(command, 5), Word(command, 6));
      break;
    case 61:
      Renderer::BeginPresenterTargets(renderer);
      break;
    case 62:
      Renderer::ResolvePresenterTargets(renderer);
      break;
    case 63:
      guest::View<Renderer>(renderer)->presenterSettings[0] = Word(command, 4);
      guest::View<Renderer>(renderer)->presenterSettings[1] = Word(command, 5);
      break;
    case 64:
      gfx::GfxDevice::ExecuteRecord(device, command);
      break;
    case 65:
      ReplayDeviceStateReset(command);
      break;
    default:
      // 0, 2, 13, 16, 17, 54, 55, 59, 66 run nothing. The executors of the remaining render-stage
      // commands come with their subsystems.
      break;
  }
}

u32 RenderThreadStart(u32 queue) {
  spdlog::logger& log = zix::RenderLog();
  const u32 renderer = *RendererInstance;
  if (renderer != 0) Renderer::Lock(renderer);
  const u32 selfId = console::sysapi::GetCurrentThreadId();
  *RenderThreadId = selfId;
  RegisterAllocationThread(selfId);
  SetThreadHeapIndex(0);
  if (renderer != 0) SetThreadDefaultRenderContext(Renderer::GetContextByIndex(renderer, 0));
  RenderCommandQueue* q = guest::View<RenderCommandQueue>(queue);
  q->recordIndex = 0;
  q->replayIndex = 1;
  InitFrameTimingRecord(TimingRecord(kReplayTimingRecord), kReplayTimingColour);
  InitFrameTimingRecord(TimingRecord(kFrameWorkTimingRecord), kFrameWorkTimingColour);
  InitFrameTimingRecord(LoopRecord(), kLoopTimingColour);
  log.debug("Render thread: started");

  BeginFrameWork(renderer);
  const u32 sync = *ThreadSyncInstance;
  // The first meeting: every registered thread arrives once start-up is done.
  ThreadSync::WaitForAll(sync);
  if (IsEngineStopRequested() != 0) {
    if (renderer != 0) Renderer::Unlock(renderer);
    ThreadSync::ReleaseAll(sync);
    log.debug("Render thread: stopped before the first frame");
    return 0;
  }
  ThreadSync::RunCallbacks(sync);
  StepJobManager();
  RenderCommandQueue::ResetLists(queue);
  PresentFrameWork(renderer);
  return 1;
}

u32 RenderThreadPass(u32 queue) {
  const u32 renderer = *RendererInstance;
  const u32 sync = *ThreadSyncInstance;
  ThreadSync::ReleaseAll(sync);
  RelaxedStore(*RenderFrameStep, RelaxedLoad(DisplayRecordData->frameStep));
  UpdateFrameTimingRecord(TimingRecord(kReplayTimingRecord), ReadPerformanceCounter());
  UpdateFrameTimingRecord(TimingRecord(kFrameWorkTimingRecord), ReadPerformanceCounter());
  UpdateFrameTimingRecord(LoopRecord(), ReadPerformanceCounter());
  if (const u32 work = *RenderThreadWorkQueueInstance) RenderThreadWorkQueue::RunFrameCalls(work);
  BeginFrameWork(renderer);
  SetThreadHeapIndex(kReplayHeap);
  RenderCommandQueue::Replay(queue);
  if (renderer != 0) Renderer::Unlock(renderer);
  StampEnd(TimingRecord(kReplayTimingRecord));

  ThreadSync::WaitForAll(sync);
  if (IsEngineStopRequested() != 0) {
    ThreadSync::ReleaseAll(sync);
    zix::RenderLog().debug("Render thread: stopped after {} frames",
                           static_cast<u32>(guest::View<RenderCommandQueue>(queue)->frameCounter));
    return 0;
  }
  if (renderer != 0) {
    Renderer::MarkRelockTime(renderer);
    Renderer::Lock(renderer);
  }
  ThreadSync::RunCallbacks(sync);
  RenderCommandQueue* q = guest::View<RenderCommandQueue>(queue);
  q->previousShareTable = static_cast<u32>(q->currentShareTable);
  q->currentShareTable = static_cast<u32>(q->nextShareTable);
  StepJobManager();
  RenderCommandQueue::ResetLists(queue);
  ReleaseDeferredResources();
  RunRenderThreadEndOfPassCalls();
  StampEnd(TimingRecord(kFrameWorkTimingRecord));
  PresentFrameWork(renderer);
  StampEnd(LoopRecord());
  guest::View<RenderCommandQueue>(queue)->frameCounter += 1;
  return 1;
}

u32 RenderThreadMain(u32 queue) {
  if (RenderThreadStart(queue) == 0) return 0;
  while (RenderThreadPass(queue) != 0) {
  }
  return 0;
}

GUEST_FUNCTION_AUTO(RenderThreadMain);

}  // namespace game
