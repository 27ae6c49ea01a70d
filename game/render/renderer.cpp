#include "game/render/renderer.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>

#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "console/sysapi/threads.h"
#include "console/sysapi/time.h"
#include "game/app/frame_timing.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/gamma_ramp.h"
#include "game/render/locked_word_queue.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_services.h"
#include "game/render/render_slots.h"
#include "game/render/render_state_block.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/stages/render_context.h"
#include "game/render/standard_render_targets.h"
#include "game/render/tiled_screen_target.h"
#include "game/system/thread.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, RendererInstance, guest::kDataSegment);
GUEST_GLOBAL(be<f64>, TicksPerUnitA, guest::kDataSegment);
GUEST_GLOBAL(be<f64>, TicksPerUnitB, guest::kDataSegment);

// Seconds per tick = constant 1 / frequency. Unit A is a microsecond, unit B (the time slice's
// unit) a millisecond.
GUEST_CONST(be<f64>, RendererTimingConstant1, guest::kDataSegment, 1.0);
GUEST_CONST(be<f64>, RendererTimingConstant2, guest::kDataSegment, 1.0e-6);
GUEST_CONST(be<f64>, RendererTimingConstant3, guest::kDataSegment, 1.0e-3);
// Half a 60 Hz frame: a loader holding the device gives it up in time for the next present.
GUEST_CONST(be<f32>, DefaultRendererTimeSlice, guest::kDataSegment, 8.0f);

namespace {

namespace gfx = console::graphics;

constexpr u32 kBackBufferFormat = 0x18280186;
constexpr u32 kDepthStencilFormat = 0x2D200196;
constexpr u32 kRingBufferPrimarySize = 0x8000;
constexpr u32 kRingBufferSecondarySize = 0x2800000;
constexpr u32 kRingBufferSegmentCount = 32;
constexpr u32 kClearAllTargetsDepthStencil = 0x3F;
// Stop code of a title whose graphics device could not be created.
constexpr u32 kDeviceCreationStopCode = 0x00000116;

constexpr u32 kCommandSetRegisterShadow = 36;
constexpr u32 kCommandSetBoundSurface = 39;

// Threads waiting in Renderer::Lock, and how often one has got through. A yielding thread waits
// for the count to move before it takes the device back: our critical sections do not hand over
// to a waiter by themselves, so leaving and entering at once would keep the device.
std::atomic<u32> lockWaiters{0};
std::atomic<u64> lockEntries{0};

Renderer* RendererAt(u32 renderer) { return guest::View<Renderer>(renderer); }
u32 LockAddress(u32 renderer) { return renderer + offsetof(Renderer, deviceLock); }

u32 PresentationInterval(u32 rate) { return (rate == 30 || rate == 25) ? 2 : 1; }

void TakeDevice(u32 renderer) {
  if (const u32 device = RendererAt(renderer)->device) gfx::GfxDevice::AcquireThreadOwnership(device);
  RelaxedStore(RendererAt(renderer)->ownerThread, u64{console::sysapi::GetCurrentThreadId()});
}

void GiveDevice(u32 renderer) {
  if (const u32 device = RendererAt(renderer)->device) gfx::GfxDevice::ReleaseThreadOwnership(device);
  RelaxedStore(RendererAt(renderer)->ownerThread, u64{0});
}

// Counter ticks since the last present, in units of B.
f64 SinceLastPresent(u32 renderer) {
  const s64 now = ReadPerformanceCounter();
  const s64 last = static_cast<s64>(RelaxedLoad(RendererAt(renderer)->lastPresentCounter));
  const f64 unit = *TicksPerUnitB;
  return unit > 0.0 ? static_cast<f64>(now - last) / unit : 0.0;
}

void FillPresentParameters(u32 renderer) {
  Renderer* r = RendererAt(renderer);
  PresentParameters* p = &r->presentParameters;
  std::memset(static_cast<void*>(p), 0, sizeof(PresentParameters));
  p->backBufferWidth = r->backBufferWidth;
  p->backBufferHeight = r->backBufferHeight;
  p->backBufferFormat = kBackBufferFormat;
  p->backBufferCount = 1;
  p->swapEffect = 1;
  p->enableAutoDepthStencil = 0;
  p->autoDepthStencilFormat = kDepthStencilFormat;
  p->presentationInterval = PresentationInterval(DisplayRecordData->refreshRate);
  p->disableAutoBackBuffer = 1;
  p->disableAutoFrontBuffer = 1;
  p->ringBufferPrimarySize = kRingBufferPrimarySize;
  p->ringBufferSecondarySize = kRingBufferSecondarySize;
  p->ringBufferSegmentCount = kRingBufferSegmentCount;
  BuildScalerParameters(renderer + offsetof(Renderer, displayMode),
                        renderer + offsetof(Renderer, presentParameters) + offsetof(PresentParameters, scaler));
}

void CreateFramePresenter(u32 renderer) {
  Renderer* r = RendererAt(renderer);
  r->presenterSettings[0] = 0;
  r->presenterSettings[1] = 1;
  const u32 presenter = OperatorNew(sizeof(TiledScreenTarget));
  RendererAt(renderer)->framePresenter = presenter;
  if (presenter == 0) return;
  TiledScreenTarget::Init(presenter, RendererAt(renderer)->heapIndex);
  TiledScreenTarget::CreateScreenTexture(presenter, renderer);
  TiledScreenTarget::CreateSurfaces(presenter, RendererAt(renderer)->presenterSettings[0],
                                    RendererAt(renderer)->presenterSettings[1], renderer);
}

// The release passes and the end-of-pass calls, as the render thread runs them before present.
void RunReleasePasses() {
  if (const u32 queue = *LockedWordQueueInstance) {
    LockedWordQueue::ReleaseSingleLists(queue);
    LockedWordQueue::ReleaseArrayLists(queue);
  }
  if (const u32 queue = *RenderThreadWorkQueueInstance) RenderThreadWorkQueue::RunEndOfPassCalls(queue);
}

}  // namespace

u32 RendererLockWaiters() { return lockWaiters.load(); }

u32 CreateRenderer() {
  const u32 renderer = OperatorNew(sizeof(Renderer));
  return renderer != 0 ? Renderer::Initialize(renderer) : 0;
}

u32 Renderer::Initialize(u32 renderer) {
  std::memset(static_cast<void*>(RendererAt(renderer)), 0, sizeof(Renderer));
  Mutex::Init(renderer + offsetof(Renderer, mutex));
  Renderer* r = RendererAt(renderer);
  r->heapIndex = GetThreadHeapIndex();
  r->clearAlpha = 255;
  r->optionWord = 1;
  r->spareWord0 = 1;
  // Published whole: the loader thread polls the word while this thread builds the renderer.
  RelaxedStore(*RendererInstance, renderer);

  for (u32 i = 0; i < kContextCount; ++i) {
    const u32 context = OperatorNew(sizeof(RenderContext));
    RendererAt(renderer)->renderContexts[i] = context != 0 ? RenderContext::Construct(context) : 0;
  }
  SetThreadDefaultRenderContext(RendererAt(renderer)->renderContexts[0]);

  QueryVideoMode(renderer + offsetof(Renderer, displayMode));
  r = RendererAt(renderer);
  r->currentMode = r->displayMode.modeIndex;
  r->requestedMode = r->displayMode.modeIndex;
  r->modeChangeInProgress = 0;
  r->framesWaited = 0;
  const ModeSize* size = ModeTableEntry(r->currentMode);
  r->backBufferWidth = size->width;
  r->backBufferHeight = size->height;
  FillPresentParameters(renderer);
  RendererAt(renderer)->useFramePresenter = 1;

  const u32 status = gfx::GfxCreateDevice(0, 1, 0, 1, renderer + offsetof(Renderer, presentParameters),
                                          renderer + offsetof(Renderer, device));
  if (static_cast<s32>(status) < 0) {
    // Nothing can be drawn without a device, and every later step needs one.
    zix::RenderLog().critical("Renderer: the graphics device could not be created (status {:08X})", status);
    zix::kernel::KeBugCheckEx(kDeviceCreationStopCode, status, 0, 0, 0);
  }

  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(LockAddress(renderer), kCriticalSectionSpinCount);
  r = RendererAt(renderer);
  r->ownerThread = console::sysapi::GetCurrentThreadId();
  for (be<u64>& slot : r->threadSlots) slot = 0;

  r->timeSlice = static_cast<f32>(*DefaultRendererTimeSlice);
  {
    guest::StackFrame frame;
    const u32 out = frame.Alloc(8);
    console::sysapi::QueryPerformanceFrequency(out);
    const f64 f = static_cast<f64>(guest::View<be<u64>>(out)->get());
    RendererAt(renderer)->secondsPerTick = f > 0.0 ? *RendererTimingConstant1 / f : 0.0;
    *TicksPerUnitA = f * *RendererTimingConstant2;
    *TicksPerUnitB = f * *RendererTimingConstant3;
  }
  const s64 now = ReadPerformanceCounter();
  RendererAt(renderer)->lastPresentCounter = static_cast<u64>(now);
  RendererAt(renderer)->relockCounter = static_cast<u64>(now);
  RendererAt(renderer)->presentToRelockTicks = 0;

  Lock(renderer);
  CreateTargetSurfaces(renderer);
  CreateFramePresenter(renderer);

  const u32 block = OperatorNew(sizeof(RenderStateBlock));
  RendererAt(renderer)->renderStateBlock = block != 0 ? RenderStateBlock::Construct(block, renderer) : 0;
  const u32 ramp = OperatorNew(sizeof(GammaRamp));
  RendererAt(renderer)->assetState = ramp != 0 ? GammaRamp::Construct(ramp) : 0;

  r = RendererAt(renderer);
  r->clearAtBeginFrame = 1;
  ClearRenderSlotTables();
  r->appliedRefreshRate = DisplayRecordData->refreshRate;
  zix::RenderLog().debug("Renderer: device created, back buffer {}x{}, mode {}", static_cast<u32>(r->backBufferWidth),
                         static_cast<u32>(r->backBufferHeight), static_cast<u32>(r->currentMode));
  return renderer;
}

u32 Renderer::Lock(u32 renderer) {
  lockWaiters.fetch_add(1);
  zix::kernel::RtlEnterCriticalSection(LockAddress(renderer));
  lockEntries.fetch_add(1);
  lockWaiters.fetch_sub(1);
  TakeDevice(renderer);
  return 0;
}

u32 Renderer::Unlock(u32 renderer) {
  GiveDevice(renderer);
  zix::kernel::RtlLeaveCriticalSection(LockAddress(renderer));
  return 0;
}

u32 Renderer::GetDevice(u32 renderer) {
  const u32 override = CurrentEngineThreadBlock()->deviceOverride;
  return override != 0 ? override : static_cast<u32>(RendererAt(renderer)->device);
}

void Renderer::YieldIfSliceExpired(u32 renderer) {
  if (static_cast<f64>(static_cast<f32>(RendererAt(renderer)->timeSlice)) > SinceLastPresent(renderer)) return;
  GiveDevice(renderer);
  const u64 entries = lockEntries.load();
  zix::kernel::RtlLeaveCriticalSection(LockAddress(renderer));
  // A thread waiting in Lock gets the device before the caller takes it back.
  while (lockWaiters.load() != 0 && lockEntries.load() == entries) std::this_thread::yield();
  zix::kernel::RtlEnterCriticalSection(LockAddress(renderer));
  TakeDevice(renderer);
}

void Renderer::SetTimeSlice(u32 renderer, f32 value) { RendererAt(renderer)->timeSlice = value; }
f64 Renderer::GetTimeSlice(u32 renderer) { return static_cast<f32>(RendererAt(renderer)->timeSlice); }

void Renderer::SetThreadSlot(u32 renderer, u32 slot, u64 threadId) {
  if (slot < kThreadSlotCount) RendererAt(renderer)->threadSlots[slot] = threadId;
}

void Renderer::SetOptionWord(u32 renderer, u32 value) { RendererAt(renderer)->optionWord = value; }

u32 Renderer::GetContextByIndex(u32 renderer, u32 index) {
  return index < kContextCount ? static_cast<u32>(RendererAt(renderer)->renderContexts[index]) : 0;
}

void Renderer::MarkRelockTime(u32 renderer) {
  RelaxedStore(RendererAt(renderer)->relockCounter, static_cast<u64>(ReadPerformanceCounter()));
}

f64 Renderer::GetPresentToSyncTime(u32 renderer) {
  const f64 unit = *TicksPerUnitB;
  const f64 ticks = static_cast<f64>(static_cast<s64>(RelaxedLoad(RendererAt(renderer)->presentToRelockTicks)));
  return unit > 0.0 ? ticks / unit : 0.0;
}

void Renderer::RestoreDefaultTargets(u32 renderer) {
  const u32 device = RendererAt(renderer)->device;
  gfx::GfxDevice::SetRegisterShadow(device, 0, RendererAt(renderer)->backBufferSurface);
  gfx::GfxDevice::SetBoundSurface(device, RendererAt(renderer)->depthSurface);
  RelaxedStore(RendererAt(renderer)->targetsChanged, 0u);
}

void Renderer::BeginFrame(u32 renderer) {
  if (RendererAt(renderer)->frameBegun != 0) return;
  RestoreDefaultTargets(renderer);
  const Renderer* r = RendererAt(renderer);
  if (r->clearAtBeginFrame != 0) {
    const u32 colour = ((r->clearAlpha & 0xFF) << 24) | ((r->clearRed & 0xFF) << 16) |
                       ((r->clearGreen & 0xFF) << 8) | (r->clearBlue & 0xFF);
    gfx::GfxDevice::Clear(GetDevice(renderer), 0, 0, kClearAllTargetsDepthStencil, colour, 1.0f, 0, 0);
  }
  RendererAt(renderer)->frameBegun = 1;
}

void Renderer::Present(u32 renderer) {
  if (RendererAt(renderer)->frameBegun != 0) {
    const u32 presenter = RendererAt(renderer)->framePresenter;
    const u32 block = RendererAt(renderer)->renderStateBlock;
    if (RendererAt(renderer)->useFramePresenter != 0 && presenter != 0) {
      if (block != 0) ResetShaderRegisterSplit(block);
      gfx::GfxDevice::ReserveAndWrite(GetDevice(renderer), 0, 64, 64);
      TiledScreenTarget::Present(presenter);
    } else {
      RestoreDefaultTargets(renderer);
      gfx::GfxDevice::ReserveAndWrite(GetDevice(renderer), 0, 64, 64);
      if (block != 0) ResetShaderRegisterSplit(block);
      gfx::GfxDevice::Present(RendererAt(renderer)->device);
    }
    const u32 rate = RelaxedLoad(DisplayRecordData->refreshRate);
    if (rate != RendererAt(renderer)->appliedRefreshRate) {
      RendererAt(renderer)->appliedRefreshRate = rate;
      gfx::GfxDevice::SetPresentInterval(GetDevice(renderer), PresentationInterval(rate));
    }
    Renderer* r = RendererAt(renderer);
    const u64 relock = RelaxedLoad(r->relockCounter);
    RelaxedStore(r->presentToRelockTicks, relock - static_cast<u64>(RelaxedLoad(r->lastPresentCounter)));
    RelaxedStore(r->lastPresentCounter, static_cast<u64>(ReadPerformanceCounter()));
    if (const u32 ramp = RendererAt(renderer)->assetState) GammaRamp::Apply(ramp);
    RendererAt(renderer)->frameBegun = 0;
  }
  if (const u32 presenter = RendererAt(renderer)->framePresenter) {
    const TiledScreenTarget* p = guest::View<TiledScreenTarget>(presenter);
    const Renderer* r = RendererAt(renderer);
    if (p->modeA != r->presenterSettings[0] || p->modeB != r->presenterSettings[1]) {
      TiledScreenTarget::CreateSurfaces(presenter, r->presenterSettings[0], r->presenterSettings[1], renderer);
    }
  }
  if (RendererAt(renderer)->currentMode != RendererAt(renderer)->requestedMode) ApplyModeChange(renderer);
}

void Renderer::BeginPresenterTargets(u32 renderer) {
  const Renderer* r = RendererAt(renderer);
  if (r->modeChangeInProgress == 0 && r->useFramePresenter != 0 && r->framePresenter != 0) {
    TiledScreenTarget::BeginFrame(r->framePresenter);
  }
}

void Renderer::ResolvePresenterTargets(u32 renderer) {
  const Renderer* r = RendererAt(renderer);
  if (r->useFramePresenter == 0 || r->framePresenter == 0) return;
  if (guest::View<TiledScreenTarget>(r->framePresenter)->resolveTexture != 0) {
    TiledScreenTarget::ResolveTiles(r->framePresenter);
  }
}

void Renderer::CreateTargetSurfaces(u32 renderer) {
  const PresentParameters& p = RendererAt(renderer)->presentParameters;
  const u32 width = p.backBufferWidth, height = p.backBufferHeight, format = p.backBufferFormat;
  const TargetSurfaceLayout layout = ComputeTargetSurfaceLayout(width, height, format);
  guest::StackFrame frame;
  const u32 parameters = frame.Alloc(16);
  std::memset(guest::HostAddress(parameters), 0, 16);
  const u32 device = RendererAt(renderer)->device;
  // The back buffer at EDRAM tile 0, the depth surface right after it.
  const u32 backBuffer = p.disableAutoBackBuffer != 0 ? gfx::CreateBufferResource(width, height, format, 0, parameters)
                                                      : gfx::GfxDevice::GetBackBuffer(device);
  RendererAt(renderer)->backBufferSurface = backBuffer;
  u32 depth = 0;
  if (RendererAt(renderer)->presentParameters.enableAutoDepthStencil != 0) {
    depth = gfx::GfxDevice::GetBoundSurface(device);
  } else {
    guest::Store32(parameters, layout.colourTiles);
    depth = gfx::CreateBufferResource(width, height, RendererAt(renderer)->presentParameters.autoDepthStencilFormat, 0,
                                      parameters);
  }
  RendererAt(renderer)->depthSurface = depth;
}

void Renderer::RequestMode(u32 renderer, u32 mode) {
  if (RendererAt(renderer)->modeChangeInProgress != 0) return;
  if (ModeTableEntry(mode) == nullptr) {
    zix::RenderLog().error("Renderer: mode {} requested, beyond the mode table; ignored", mode);
    return;
  }
  RendererAt(renderer)->requestedMode = mode;
  RendererAt(renderer)->framesWaited = 0;
}

u32 Renderer::GetCurrentMode(u32 renderer) { return RendererAt(renderer)->currentMode; }
u32 Renderer::IsModeChangeInProgress(u32 renderer) { return RendererAt(renderer)->modeChangeInProgress; }

void Renderer::ApplyModeChange(u32 renderer) {
  ThreadHeapScope heap(RendererAt(renderer)->heapIndex);
  RendererAt(renderer)->modeChangeInProgress = 1;
  // The render stages go only once the command buffers that may still use them have drained.
  if (const u32 holder = *ObjectHolderInstance; holder != 0 && guest::View<ObjectHolder>(holder)->ready != 0) {
    const u32 queue = *RenderCommandQueueInstance;
    const u32 buffers = queue != 0 && guest::View<RenderCommandQueue>(queue)->tripleBuffer != 0 ? 3 : 2;
    if (RendererAt(renderer)->framesWaited < buffers) {
      if (const u32 object = guest::View<ObjectHolder>(holder)->object) guest::Store32(object + 8, 0);
      RendererAt(renderer)->framesWaited = RendererAt(renderer)->framesWaited + 1;
      return;
    }
    // Built again by the render stages once they exist.
    ObjectHolder::Release(holder);
  }
  if (const u32 targets = *StandardRenderTargetsInstance) {
    StandardRenderTargets::Destroy(targets);
    FreeHeapBlock(targets, 1);
    *StandardRenderTargetsInstance = 0;
  }
  RunReleasePasses();
  const u32 presenter = RendererAt(renderer)->framePresenter;
  if (presenter != 0) TiledScreenTarget::ReleaseSurfaces(presenter);

  const ModeSize* size = ModeTableEntry(RendererAt(renderer)->requestedMode);
  Renderer* r = RendererAt(renderer);
  r->backBufferWidth = size->width;
  r->backBufferHeight = size->height;
  r->presentParameters.backBufferWidth = size->width;
  r->presentParameters.backBufferHeight = size->height;
  BuildScalerParameters(renderer + offsetof(Renderer, displayMode),
                        renderer + offsetof(Renderer, presentParameters) + offsetof(PresentParameters, scaler));

  const u32 device = RendererAt(renderer)->device;
  gfx::GfxDevice::UnbindAll(device);
  for (be<u32>* surface : {&RendererAt(renderer)->depthSurface, &RendererAt(renderer)->backBufferSurface}) {
    if (*surface != 0) gfx::GfxResource_Release(*surface);
    *surface = 0;
  }
  gfx::GfxDevice::Reset(device, renderer + offsetof(Renderer, presentParameters));
  CreateTargetSurfaces(renderer);
  if (presenter != 0) {
    TiledScreenTarget::CreateScreenTexture(presenter, renderer);
    TiledScreenTarget::CreateSurfaces(presenter, RendererAt(renderer)->presenterSettings[0],
                                      RendererAt(renderer)->presenterSettings[1], renderer);
  }
  CreateStandardRenderTargets();
  RunReleasePasses();
  r = RendererAt(renderer);
  r->currentMode = r->requestedMode;
  r->modeChangeInProgress = 0;
  r->framesWaited = 0;
  zix::RenderLog().debug("Renderer: mode {} applied, back buffer {}x{}", static_cast<u32>(r->currentMode),
                         static_cast<u32>(r->backBufferWidth), static_cast<u32>(r->backBufferHeight));
}

void SetThreadDefaultRenderContext(u32 context) { CurrentEngineThreadBlock()->defaultRenderContext = context; }

void SetThreadFrameWorkFlag(u32 value) { CurrentEngineThreadBlock()->frameWorkFlag = value; }

void PushRenderCommands36And39(u32 renderer) {
  const u32 queue = *RenderCommandQueueInstance;
  guest::StackFrame frame;
  const u32 header = frame.Alloc(32, 16);
  auto record = [&](u32 id, u32 word4, u32 word5) {
    guest::Store32(header, id);
    guest::Store32(header + 4, 0);
    guest::Store32(header + 8, 1);
    guest::Store32(header + 16, word4);
    guest::Store32(header + 20, word5);
    const u32 space = queue != 0 ? RenderCommandQueue::BeginCommand(queue, header) : 0;
    if (space == 0) return;
    std::memcpy(guest::HostAddress(space), guest::HostAddress(header), 32);
    RenderCommandQueue::EndCommand(queue, header);
  };
  record(kCommandSetRegisterShadow, 0, renderer + offsetof(Renderer, backBufferSurface));
  record(kCommandSetBoundSurface, renderer + offsetof(Renderer, depthSurface), 0);
  RelaxedStore(RendererAt(renderer)->targetsChanged, 0u);
}

}  // namespace game
