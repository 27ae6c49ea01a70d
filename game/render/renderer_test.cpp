#include "game/render/renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "console/graphics/resource.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/app/memory_hooks.h"
#include "game/core/heap.h"
#include "game/render/gamma_ramp.h"
#include "game/render/render_test_support.h"
#include "game/render/render_thread.h"
#include "game/render/tiled_screen_target.h"
#include "game/system/thread.h"
#include "runtime/cpu/function_registry.h"
#include "testing/kernel_fixture.h"

namespace game {
namespace {

using RendererTest = render_testing::RenderTest;
using testing_support::Eventually;

const Renderer& R(u32 renderer) { return *guest::View<Renderer>(renderer); }

TEST_F(RendererTest, CreationSetsUpTheDeviceTheLockAndThePresenter) {
  const u32 renderer = MakeRenderer();
  EXPECT_EQ(*RendererInstance, renderer);
  const Renderer& r = R(renderer);
  const PresentParameters& p = r.presentParameters;
  EXPECT_EQ(p.backBufferWidth, 1280u);
  EXPECT_EQ(p.backBufferHeight, 720u);
  EXPECT_EQ(p.backBufferFormat, 0x18280186u);
  EXPECT_EQ(p.backBufferCount, 1u);
  EXPECT_EQ(p.swapEffect, 1u);
  EXPECT_EQ(p.enableAutoDepthStencil, 0u);
  EXPECT_EQ(p.autoDepthStencilFormat, 0x2D200196u);
  EXPECT_EQ(p.disableAutoBackBuffer, 1u);
  EXPECT_EQ(p.disableAutoFrontBuffer, 1u);
  EXPECT_EQ(p.ringBufferPrimarySize, 0x8000u);
  EXPECT_EQ(p.ringBufferSecondarySize, 0x2800000u);
  EXPECT_EQ(p.ringBufferSegmentCount, 32u);
  EXPECT_EQ(p.presentationInterval, 1u);
  EXPECT_EQ(p.scaler.right, 0u);  // high definition: no scaling
  EXPECT_NE(r.device, 0u);
  EXPECT_EQ(r.clearRed, 0u);
  EXPECT_EQ(r.clearGreen, 0u);
  EXPECT_EQ(r.clearBlue, 0u);
  EXPECT_EQ(r.clearAlpha, 255u);
  EXPECT_EQ(r.optionWord, 1u);
  EXPECT_EQ(r.spareWord0, 1u);
  EXPECT_EQ(r.clearAtBeginFrame, 1u);
  EXPECT_EQ(r.useFramePresenter, 1u);
  EXPECT_EQ(r.currentMode, 5u);
  EXPECT_EQ(r.requestedMode, 5u);
  EXPECT_EQ(r.appliedRefreshRate, 60u);
  EXPECT_FLOAT_EQ(r.timeSlice, 8.0f);
  // The creating thread holds the device lock.
  EXPECT_EQ(r.ownerThread, u64{console::sysapi::GetCurrentThreadId()});
  EXPECT_TRUE(console::graphics::IsLiveResource(r.backBufferSurface, console::graphics::ResourceKind::kSurface));
  EXPECT_TRUE(console::graphics::IsLiveResource(r.depthSurface, console::graphics::ResourceKind::kSurface));
  // The frame presenter is configured with (0, 1) and has its screen texture.
  ASSERT_NE(r.framePresenter, 0u);
  const TiledScreenTarget* presenter = guest::View<TiledScreenTarget>(r.framePresenter);
  EXPECT_EQ(r.presenterSettings[0], 0u);
  EXPECT_EQ(r.presenterSettings[1], 1u);
  EXPECT_EQ(presenter->modeA, 0u);
  EXPECT_EQ(presenter->modeB, 1u);
  EXPECT_EQ(presenter->config.rectCount, 1u);
  EXPECT_NE(presenter->screenTexture, 0u);
  EXPECT_EQ(presenter->colourSurface, 0u);  // untiled: the renderer's own targets are drawn into
  EXPECT_EQ(r.assetState, *GammaRampInstance);
  EXPECT_NE(r.assetState, 0u);
  EXPECT_GT(*TicksPerUnitB, 0.0);
  EXPECT_DOUBLE_EQ(*TicksPerUnitA * 1000.0, *TicksPerUnitB);
}

TEST_F(RendererTest, TheIntervalIsTwoAtHalfRatesAtCreationAndWhenTheRateChanges) {
  const u32 renderer = MakeRenderer(30);
  EXPECT_EQ(R(renderer).presentParameters.presentationInterval, 2u);
  EXPECT_EQ(R(renderer).appliedRefreshRate, 30u);
  // A present at an unchanged rate leaves the interval alone.
  Renderer::BeginFrame(renderer);
  Renderer::Present(renderer);
  EXPECT_TRUE(Events("SetPresentInterval").empty());
  const u32 cases[][2] = {{60, 1}, {25, 2}, {50, 1}, {30, 2}};
  for (const auto& c : cases) {
    SetDisplayRefreshRate(c[0]);
    Renderer::BeginFrame(renderer);
    Renderer::Present(renderer);
    const auto intervals = Events("SetPresentInterval");
    ASSERT_FALSE(intervals.empty());
    EXPECT_EQ(intervals.back().Arg("interval"), std::to_string(c[1])) << c[0];
    EXPECT_EQ(R(renderer).appliedRefreshRate, c[0]);
  }
  EXPECT_EQ(Events("SetPresentInterval").size(), 4u);
}

TEST_F(RendererTest, BeginFrameClearsOnceUntilThePresent) {
  const u32 renderer = MakeRenderer();
  guest::View<Renderer>(renderer)->clearRed = 0x101;  // only the low byte counts
  guest::View<Renderer>(renderer)->clearGreen = 2;
  guest::View<Renderer>(renderer)->clearBlue = 3;
  guest::View<Renderer>(renderer)->clearAlpha = 4;
  Renderer::BeginFrame(renderer);
  Renderer::BeginFrame(renderer);
  EXPECT_EQ(R(renderer).frameBegun, 1u);
  auto clears = Events("Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].Arg("flags"), "0x3f");
  EXPECT_EQ(clears[0].Arg("colour"), "0x04010203");
  EXPECT_EQ(clears[0].Arg("depth"), "1");
  EXPECT_EQ(clears[0].Arg("stencil"), "0");
  EXPECT_EQ(Events("SetRegisterShadow").size(), 1u);
  EXPECT_EQ(Events("SetBoundSurface").size(), 1u);

  Renderer::Present(renderer);
  EXPECT_EQ(R(renderer).frameBegun, 0u);
  const auto swaps = Events("Swap");
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(Events("ReserveAndWrite").at(0).Arg("first"), "64");
  // The frame is resolved into the presenter's screen texture, which is what is shown.
  EXPECT_EQ(Events("Resolve").size(), 1u);
  Renderer::BeginFrame(renderer);
  EXPECT_EQ(Events("Clear").size(), 2u);
}

TEST_F(RendererTest, PresentWithoutABegunFrameShowsNothingButAppliesAPendingModeChange) {
  const u32 renderer = MakeRenderer();
  Renderer::RequestMode(renderer, 0);
  EXPECT_EQ(Renderer::GetCurrentMode(renderer), 5u);
  Renderer::Present(renderer);
  EXPECT_TRUE(Events("Swap").empty());
  EXPECT_EQ(Renderer::GetCurrentMode(renderer), 0u);
  EXPECT_EQ(Renderer::IsModeChangeInProgress(renderer), 0u);
  EXPECT_EQ(R(renderer).backBufferWidth, 640u);
  EXPECT_EQ(R(renderer).backBufferHeight, 480u);
  const auto resets = Events("Reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].Arg("width"), "640");
  EXPECT_EQ(resets[0].Arg("height"), "480");
  console::graphics::ResourceInfo info{};
  ASSERT_TRUE(console::graphics::DescribeResource(R(renderer).backBufferSurface, &info));
  EXPECT_EQ(info.width, 640u);
  ASSERT_TRUE(console::graphics::DescribeResource(
      guest::View<TiledScreenTarget>(R(renderer).framePresenter)->screenTexture, &info));
  EXPECT_EQ(info.height, 480u);

  // A request while a change is in progress is ignored; one beyond the mode table too.
  guest::View<Renderer>(renderer)->modeChangeInProgress = 1;
  Renderer::RequestMode(renderer, 5);
  EXPECT_EQ(R(renderer).requestedMode, 0u);
  guest::View<Renderer>(renderer)->modeChangeInProgress = 0;
  Renderer::RequestMode(renderer, kModeCount);
  EXPECT_EQ(R(renderer).requestedMode, 0u);
}

TEST_F(RendererTest, ADeviceOverrideIsTheThreadsDevice) {
  const u32 renderer = MakeRenderer();
  EXPECT_EQ(Renderer::GetDevice(renderer), R(renderer).device);
  CurrentEngineThreadBlock()->deviceOverride = 0x1234;
  EXPECT_EQ(Renderer::GetDevice(renderer), 0x1234u);
  CurrentEngineThreadBlock()->deviceOverride = 0;
}

TEST_F(RendererTest, DefaultTargetsGoBackIntoTheStreamAndReplayOntoTheDevice) {
  const u32 renderer = MakeRenderer();
  const u32 queue = MakeQueue();
  RenderCommandQueue::ResetLists(queue);
  guest::View<Renderer>(renderer)->targetsChanged = 1;
  PushRenderCommands36And39(renderer);
  EXPECT_EQ(R(renderer).targetsChanged, 0u);
  const RenderCommandList* list = RecordList(queue, 0);
  EXPECT_EQ(list->writePosition, 4u);
  EXPECT_EQ(list->commandCounts[0], 2u);
  const u32 base = list->base;
  EXPECT_EQ(guest::Load32(base), 36u);
  EXPECT_EQ(guest::Load32(base + 16), 0u);
  EXPECT_EQ(guest::Load32(base + 20), renderer + offsetof(Renderer, backBufferSurface));
  EXPECT_EQ(guest::Load32(base + 32), 39u);
  EXPECT_EQ(guest::Load32(base + 48), renderer + offsetof(Renderer, depthSurface));

  // As the render thread does: the frame boundary, then the second reset, then the replay.
  RenderCommandQueue::AdvanceFrame(queue);
  RenderCommandQueue::ResetLists(queue);
  RenderCommandQueue::Replay(queue);
  const auto targets = Events("SetRegisterShadow");
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].Arg("index"), "0");
  EXPECT_EQ(Events("SetBoundSurface").size(), 1u);
}

// A thread that takes the device lock `rounds` times, counting each time it got it.
struct LockScript {
  u32 renderer = 0;
  u32 rounds = 0;
  bool presentOnLast = false;
  std::atomic<u32> permitted{0};  // rounds the thread may start
  std::atomic<u32> got{0};
};
LockScript* lockScript = nullptr;

u32 RendererTestLockingThread(u32) {
  for (u32 i = 0; i < lockScript->rounds; ++i) {
    while (lockScript->permitted.load() <= i) std::this_thread::yield();
    Renderer::Lock(lockScript->renderer);
    lockScript->got.fetch_add(1);
    if (lockScript->presentOnLast && i + 1 == lockScript->rounds) {
      Renderer::BeginFrame(lockScript->renderer);
      Renderer::Present(lockScript->renderer);
    }
    Renderer::Unlock(lockScript->renderer);
  }
  return 0;
}
GUEST_FUNCTION_AUTO(RendererTestLockingThread);

TEST_F(RendererTest, OnceTheSliceHasRunOutEveryYieldHandsTheDeviceToAWaitingThreadUntilThePresent) {
  const u32 renderer = MakeRenderer();
  LockScript script;
  script.renderer = renderer;
  script.rounds = 4;
  script.presentOnLast = true;
  lockScript = &script;
  const u32 thread =
      console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&RendererTestLockingThread), 0, 0, 0);
  ASSERT_NE(thread, 0u);

  // Within the slice a yield keeps the device.
  Renderer::SetTimeSlice(renderer, 60000.0f);
  script.permitted = 1;
  ASSERT_TRUE(Eventually([] { return RendererLockWaiters() == 1; }));
  Renderer::YieldIfSliceExpired(renderer);
  EXPECT_EQ(script.got.load(), 0u);

  // Out of slice: each yield lets the waiting thread in before this one gets the device back.
  Renderer::SetTimeSlice(renderer, 0.0f);
  for (u32 i = 1; i <= 4; ++i) {
    script.permitted = i;
    ASSERT_TRUE(Eventually([] { return RendererLockWaiters() == 1; })) << i;
    Renderer::YieldIfSliceExpired(renderer);
    EXPECT_EQ(script.got.load(), i);
    EXPECT_EQ(R(renderer).ownerThread, u64{console::sysapi::GetCurrentThreadId()});
  }
  EXPECT_EQ(console::sysapi::WaitForSingleObject(thread, 5000), console::sysapi::kWaitObject0);
  console::sysapi::CloseHandle(thread);

  // The waiting thread's present stamped the counter: with a slice again, no more yields.
  Renderer::SetTimeSlice(renderer, 60000.0f);
  script.got = 0;
  script.rounds = 1;
  script.presentOnLast = false;
  script.permitted = 1;
  const u32 second =
      console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&RendererTestLockingThread), 0, 0, 0);
  ASSERT_TRUE(Eventually([] { return RendererLockWaiters() == 1; }));
  Renderer::YieldIfSliceExpired(renderer);
  EXPECT_EQ(script.got.load(), 0u);
  Renderer::Unlock(renderer);
  EXPECT_EQ(console::sysapi::WaitForSingleObject(second, 5000), console::sysapi::kWaitObject0);
  console::sysapi::CloseHandle(second);
  EXPECT_EQ(script.got.load(), 1u);
  lockScript = nullptr;
}

TEST_F(RendererTest, YieldWithoutAWaiterKeepsTheDevice) {
  const u32 renderer = MakeRenderer();
  Renderer::SetTimeSlice(renderer, 0.0f);
  Renderer::YieldIfSliceExpired(renderer);
  EXPECT_EQ(R(renderer).ownerThread, u64{console::sysapi::GetCurrentThreadId()});
  Renderer::Unlock(renderer);
  EXPECT_EQ(R(renderer).ownerThread, 0u);
}

using RendererDeathTest = RendererTest;

TEST_F(RendererDeathTest, ADeviceThatCannotBeCreatedStopsTheTitle) {
  EXPECT_DEATH(
      {
        // The graphics library gets no memory at all: its allocator id is routed to a heap that
        // does not exist, so not even the device's header can be had.
        (*XMemRoutes)[console::graphics::kGraphicsAllocatorId].heap = static_cast<s32>(u32{*HeapCount});
        MakeRenderer();
      },
      "graphics device could not be created.*Stop error 00000116");
}

TEST_F(RendererTest, TheGammaRampIsRebuiltOnlyWhenDirty) {
  const u32 renderer = MakeRenderer();
  const u32 ramp = R(renderer).assetState;
  const GammaRamp* g = guest::View<GammaRamp>(ramp);
  GammaRamp::Apply(ramp);
  EXPECT_TRUE(Events("SetGammaRamp").empty());

  // The initial brightness gives the identity ramp.
  GammaRamp::MarkDirty(ramp);
  GammaRamp::Apply(ramp);
  EXPECT_EQ(Events("SetGammaRamp").size(), 1u);
  EXPECT_EQ(g->dirty, 0u);
  for (u32 i = 0; i < 256; ++i) {
    ASSERT_EQ(g->ramps[0][i], i * 257) << i;
    ASSERT_EQ(g->ramps[1][i], g->ramps[0][i]);
    ASSERT_EQ(g->ramps[2][i], g->ramps[0][i]);
  }

  // A brightness beyond the angle cap gives the capped ramp, flat at the top once it gets there.
  auto rampFor = [&](f32 brightness) {
    GammaRamp::SetBrightness(ramp, brightness);
    GammaRamp::MarkDirty(ramp);
    GammaRamp::Apply(ramp);
    std::vector<u16> values;
    for (u32 i = 0; i < 256; ++i) values.push_back(g->ramps[0][i]);
    return values;
  };
  const std::vector<u16> capped = rampFor(1.4f / 0.785398163f);
  EXPECT_EQ(rampFor(5.0f), capped);
  EXPECT_EQ(capped[0], 0u);
  EXPECT_EQ(capped[255], 65535u);
  EXPECT_EQ(capped[100], 65535u);  // tan(1.4) x 257 x 100 is far beyond the top
  // A NaN brightness gives entries of 0 rather than anything undefined.
  const std::vector<u16> nan = rampFor(std::numeric_limits<f32>::quiet_NaN());
  EXPECT_EQ(nan[200], 0u);
  EXPECT_EQ(GetFloatTableEntry(5), 1.0f);
  EXPECT_EQ(GetFloatTableEntry(99), 0.0f);
}

}  // namespace
}  // namespace game
