// The renderer: the one object that owns the graphics device. Every client reaches it through the
// published singleton word, which stays 0 until the renderer has been created.
//
// It creates the device at start-up and guards it with the device lock, so that exactly one thread
// issues device calls at a time; threads that build graphics resources directly hold the lock and
// hand the device to the render thread at intervals (the time slice). It begins and presents every
// replayed frame.
#pragma once

#include "game/core/matrix.h"
#include "game/core/mutex.h"
#include "game/render/display_modes.h"
#include "game/system/thread.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The graphics runtime's present-parameter record, handed to device creation and reset.
struct PresentParameters {
  /*0x00*/ be<u32> backBufferWidth;
  /*0x04*/ be<u32> backBufferHeight;
  /*0x08*/ be<u32> backBufferFormat;
  /*0x0C*/ be<u32> backBufferCount;
  /*0x10*/ be<u32> multiSampleType;
  /*0x14*/ be<u32> multiSampleQuality;
  /*0x18*/ be<u32> swapEffect;
  /*0x1C*/ be<u32> deviceWindow;
  /*0x20*/ be<u32> windowed;
  /*0x24*/ be<u32> enableAutoDepthStencil;
  /*0x28*/ be<u32> autoDepthStencilFormat;
  /*0x2C*/ be<u32> flags;
  /*0x30*/ be<u32> fullScreenRefreshRate;
  /*0x34*/ be<u32> presentationInterval;
  /*0x38*/ be<u32> disableAutoBackBuffer;
  /*0x3C*/ be<u32> disableAutoFrontBuffer;
  /*0x40*/ be<u32> frontBufferFormat;
  /*0x44*/ be<u32> frontBufferColourSpace;
  /*0x48*/ be<u32> ringBufferPrimarySize;
  /*0x4C*/ be<u32> ringBufferSecondarySize;
  /*0x50*/ be<u32> ringBufferSegmentCount;
  /*0x54*/ be<u32> pad_054[3];
  /*0x60*/ ScalerParameters scaler;
};
GUEST_OFFSET(PresentParameters, scaler, 0x60);
GUEST_SIZE(PresentParameters, 124);

struct Renderer {
  /*0x000*/ be<u32> heapIndex;
  /*0x004*/ PresentParameters presentParameters;
  /*0x080*/ be<u32> spareWord0;
  /*0x084*/ be<u32> device;
  /*0x088*/ be<u64> ownerThread;     // holder of the device lock, 0 when free
  /*0x090*/ be<u64> threadSlots[3];  // render thread, processor-4 worker, an entity-building thread
  /*0x0A8*/ CriticalSectionStorage deviceLock;
  /*0x0C4*/ be<f32> timeSlice;       // milliseconds a lock holder keeps the device after a present
  /*0x0C8*/ be<u64> lastPresentCounter;
  /*0x0D0*/ be<u64> relockCounter;
  /*0x0D8*/ be<u64> presentToRelockTicks;
  /*0x0E0*/ be<f64> secondsPerTick;
  /*0x0E8*/ be<u32> backBufferSurface;
  /*0x0EC*/ be<u32> depthSurface;
  /*0x0F0*/ be<u32> clearRed;
  /*0x0F4*/ be<u32> clearGreen;
  /*0x0F8*/ be<u32> clearBlue;
  /*0x0FC*/ be<u32> clearAlpha;
  /*0x100*/ be<u32> currentView;
  /*0x104*/ be<u32> renderStateBlock;
  /*0x108*/ be<u32> assetState;      // the GammaRamp, applied after every present
  /*0x10C*/ DisplayModeRecord displayMode;
  /*0x11C*/ be<u32> currentMode;
  /*0x120*/ be<u32> requestedMode;
  /*0x124*/ be<u32> modeChangeInProgress;
  /*0x128*/ be<u32> framesWaited;
  /*0x12C*/ be<u32> backBufferWidth;
  /*0x130*/ be<u32> backBufferHeight;
  /*0x134*/ be<u32> frameBegun;
  /*0x138*/ be<u32> useFramePresenter;
  /*0x13C*/ be<u32> framePresenter;  // the TiledScreenTarget
  /*0x140*/ be<u32> presenterSettings[2];
  /*0x148*/ be<u32> clearAtBeginFrame;
  /*0x14C*/ be<u32> targetsChanged;  // non-zero while targets other than the defaults are bound
  /*0x150*/ Matrix44 viewProjection;
  /*0x190*/ Mutex mutex;
  /*0x1B4*/ be<u32> spareWord1;
  /*0x1B8*/ be<u32> appliedRefreshRate;
  /*0x1BC*/ be<u32> optionWord;
  /*0x1C0*/ be<u32> spareWord2;
  /*0x1C4*/ be<u32> renderContexts[3];
  /*0x1D0*/ u8 pad_1D0[0x20];

  static constexpr u32 kThreadSlotCount = 3;
  static constexpr u32 kContextCount = 3;

  // The creation steps; the creating thread leaves holding the device lock. A device that cannot
  // be created ends the title.
  static u32 Initialize(u32 renderer);

  static u32 Lock(u32 renderer);
  static u32 Unlock(u32 renderer);
  // The calling thread's device override when it has one, else the renderer's device.
  static u32 GetDevice(u32 renderer);
  // Once the time slice since the last present has run out, hands the device over: to a thread
  // waiting in Lock when there is one (it gets the device before the caller takes it back).
  static void YieldIfSliceExpired(u32 renderer);
  static void SetTimeSlice(u32 renderer, f32 value);
  static f64 GetTimeSlice(u32 renderer);
  static void SetThreadSlot(u32 renderer, u32 slot, u64 threadId);
  static void SetOptionWord(u32 renderer, u32 value);
  static u32 GetContextByIndex(u32 renderer, u32 index);
  static void MarkRelockTime(u32 renderer);
  // Ticks from the last present to the render thread's relock, in milliseconds.
  static f64 GetPresentToSyncTime(u32 renderer);

  static void BeginFrame(u32 renderer);
  static void Present(u32 renderer);
  static void RestoreDefaultTargets(u32 renderer);
  // The frame presenter's own targets (command 61) and their resolve (command 62).
  static void BeginPresenterTargets(u32 renderer);
  static void ResolvePresenterTargets(u32 renderer);

  // Display modes.
  static void CreateTargetSurfaces(u32 renderer);
  static void RequestMode(u32 renderer, u32 mode);
  static u32 GetCurrentMode(u32 renderer);
  static u32 IsModeChangeInProgress(u32 renderer);
  static void ApplyModeChange(u32 renderer);

  // 1 when (point.x, point.y, point.z, 1) projects through the view-projection matrix into
  // [-margin, margin] on both axes; on the margin, or no number at all, counts as on screen.
  static u32 IsPointOnScreen(u32 renderer, u32 point, f32 margin);
};
GUEST_OFFSET(Renderer, presentParameters, 0x004);
GUEST_OFFSET(Renderer, device, 0x084);
GUEST_OFFSET(Renderer, deviceLock, 0x0A8);
GUEST_OFFSET(Renderer, backBufferSurface, 0x0E8);
GUEST_OFFSET(Renderer, viewProjection, 0x150);
GUEST_OFFSET(Renderer, renderContexts, 0x1C4);
GUEST_SIZE(Renderer, 496);

// The renderer singleton, 0 until a renderer exists.
extern guest::Global<be<u32>> RendererInstance;

// Allocates and initialises the renderer in the calling thread's heap; 0 when the allocation fails.
u32 CreateRenderer();

// The calling thread's render contexts and frame-work flag (its engine block).
void SetThreadDefaultRenderContext(u32 context);
// Its override, else its default. Inline: every render-state change asks for it.
inline u32 GetRenderContext() {
  const EngineThreadBlock* block = CurrentEngineThreadBlock();
  return block->renderContextOverride != 0 ? static_cast<u32>(block->renderContextOverride)
                                           : static_cast<u32>(block->defaultRenderContext);
}
void SetThreadFrameWorkFlag(u32 value);

// Records commands 36 (colour target 0 = the back buffer) and 39 (the depth surface) on the calling
// thread's list, then clears targets changed: recording threads put the default targets back.
void PushRenderCommands36And39(u32 renderer);

// The timing values of the renderer, from the counter frequency.
extern guest::Global<be<f64>> TicksPerUnitA;
extern guest::Global<be<f64>> TicksPerUnitB;

// Host-side: how many threads wait in Renderer::Lock right now (tests watch it).
u32 RendererLockWaiters();

// The graphics device of the renderer.
inline u32 RendererDevice() { return Renderer::GetDevice(*RendererInstance); }

}  // namespace game
