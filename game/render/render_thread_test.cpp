#include "game/render/render_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/app/frame_timing.h"
#include "game/core/render_thread_id.h"
#include "game/render/locked_word_queue.h"
#include "game/render/render_test_support.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/tiled_screen_target.h"
#include "game/system/thread.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/function_registry.h"
#include "testing/log_capture.h"

namespace game {
namespace {

namespace gfx = console::graphics;

// A marker on the device: render state 496 with a value that names the step.
constexpr u32 kMarkerState = 496;
constexpr u32 kCallbackMarker = 1000;
constexpr u32 kFrameCallMarker = 2000;
constexpr u32 kEndOfPassMarker = 3000;

struct PipelineScript {
  u32 frames = 0;
  u32 sync = 0, queue = 0, renderer = 0, work = 0, release = 0;
  u32 longFrameCall = 0;  // the frame call that takes 60 ms, 0 = none
  bool stopAtFirstMeeting = false;
  std::atomic<bool> gameArrived{false};
  std::vector<bool> callbackSawArrival;
  u32 presentsAtFirstRelease = 0;
  u32 callbacks = 0;
  std::vector<std::pair<s64, s32>> replayPeaks;  // by frame call: peak and hold of the replay record
};
PipelineScript* pipeline = nullptr;

void Mark(u32 value) {
  gfx::GfxDevice::SetRenderState(Renderer::GetDevice(pipeline->renderer), kMarkerState, value);
}

void RecordMarker(u32 marker) {
  guest::StackFrame frame;
  const u32 header = frame.Alloc(32);
  const u32 words[8] = {60, 0, 1, 0, 0, marker, 0, 0};
  for (u32 i = 0; i < 8; ++i) guest::Store32(header + 4 * i, words[i]);
  const u32 space = RenderCommandQueue::BeginCommand(pipeline->queue, header);
  if (space == 0) return;
  std::memcpy(guest::HostAddress(space), guest::HostAddress(header), 32);
  RenderCommandQueue::EndCommand(pipeline->queue, header);
}

void RenderThreadTestCallback(u32) {
  pipeline->callbackSawArrival.push_back(pipeline->gameArrived.load());
  pipeline->gameArrived = false;
  Mark(kCallbackMarker + ++pipeline->callbacks);
  RenderCommandQueue::AdvanceFrame(pipeline->queue);
}

void RenderThreadTestFrameCall(u32 frame) {
  const FrameTimingRecord* replay = &FrameTiming->records[kReplayTimingRecord];
  if (pipeline->replayPeaks.size() <= frame) pipeline->replayPeaks.resize(frame + 1);
  pipeline->replayPeaks[frame] = {replay->peak, replay->hold};
  Mark(kFrameCallMarker + frame);
  if (frame == pipeline->longFrameCall) std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

void RenderThreadTestEndOfPass(u32 frame) { Mark(kEndOfPassMarker + frame); }

// The game thread: the first meeting, then its frames, each recording one command, posting a frame
// call, an end-of-pass call and a release; then the stop request.
u32 RenderThreadTestGame(u32) {
  if (pipeline->stopAtFirstMeeting) RequestEngineStop();
  pipeline->gameArrived = true;
  ThreadSync::SignalAndWait(pipeline->sync);
  for (u32 f = 1; f <= pipeline->frames && !pipeline->stopAtFirstMeeting; ++f) {
    if (f == 1) {
      pipeline->presentsAtFirstRelease =
          guest::View<gfx::GfxDeviceHeader>(guest::View<Renderer>(pipeline->renderer)->device)->frameCount;
    }
    RecordMarker(f);
    RenderThreadWorkQueue::PostFrameCall(pipeline->work, guest::FunctionAddress(&RenderThreadTestFrameCall), f);
    AppendPairLocked(pipeline->work, guest::FunctionAddress(&RenderThreadTestEndOfPass), f);
    AppendWordLocked(pipeline->release, 0);
    pipeline->gameArrived = true;
    ThreadSync::SignalAndWait(pipeline->sync);
  }
  if (!pipeline->stopAtFirstMeeting) {
    RequestEngineStop();
    ThreadSync::SignalAndWait(pipeline->sync);
  }
  return 0;
}

GUEST_FUNCTION_AUTO(RenderThreadTestCallback);
GUEST_FUNCTION_AUTO(RenderThreadTestFrameCall);
GUEST_FUNCTION_AUTO(RenderThreadTestEndOfPass);
GUEST_FUNCTION_AUTO(RenderThreadTestGame);

class RenderThreadTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pipeline = &script_;
    script_.renderer = MakeRenderer();
    // The device's initial states, set as the renderer is made, belong to no frame here.
    trace_->ClearFrames();
    script_.queue = MakeQueue();
    script_.sync = ThreadSync::Construct(OperatorNew(sizeof(ThreadSync)));
    script_.work = RenderThreadWorkQueue::Construct(OperatorNew(sizeof(RenderThreadWorkQueue)));
    script_.release = LockedWordQueue::Construct(OperatorNew(sizeof(LockedWordQueue)));
    ThreadSync::SetCallback(script_.sync, guest::FunctionAddress(&RenderThreadTestCallback), 0, 0);
  }
  void TearDown() override {
    ClearEngineStopRequest();
    pipeline = nullptr;
    RenderTest::TearDown();
  }

  // Starts the game thread and the render thread as start-up does and waits until both ended.
  void Run(u32 frames) {
    script_.frames = frames;
    guest::StackFrame frame;
    const u32 id = frame.Alloc(4);
    const u32 game = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&RenderThreadTestGame), 0,
                                                   console::sysapi::kCreateSuspended, id);
    ASSERT_NE(game, 0u);
    ThreadSync::RegisterThread(script_.sync, guest::Load32(id), 0);
    Renderer::Unlock(script_.renderer);
    const RenderCommandQueue* q = guest::View<RenderCommandQueue>(script_.queue);
    Renderer::SetThreadSlot(script_.renderer, 0, q->thread.threadId);
    console::sysapi::ResumeThread(game);
    Thread::Resume(script_.queue);
    ASSERT_EQ(console::sysapi::WaitForSingleObject(game, 20000), console::sysapi::kWaitObject0);
    console::sysapi::CloseHandle(game);
    JoinEngineThread(q->thread.handle, "render");
  }

  // The device calls of each presented frame, condensed to the steps they show.
  std::vector<std::vector<std::string>> Steps() const {
    std::vector<std::vector<std::string>> frames;
    for (const auto& frame : Frames()) {
      std::vector<std::string> steps;
      for (const auto& e : frame.events) {
        std::string step;
        if (e.name == "SetRegisterShadow") step = "targets";
        if (e.name == "Clear") step = "clear";
        if (e.name == "SetRenderState") step = "mark " + e.Arg("value");
        if (e.name == "ReserveAndWrite") step = "split " + e.Arg("first");
        if (e.name == "SetTexture" || e.name == "SetIndices" || e.name == "SetStreamSource") step = "unbind";
        if (e.name == "Swap") step = "present";
        if (step.empty() || (!steps.empty() && steps.back() == step)) continue;
        steps.push_back(step);
      }
      frames.push_back(steps);
    }
    return frames;
  }

  PipelineScript script_;
  testing_support::ScopedLogLevel renderLevel_{"render", spdlog::level::debug};
  testing_support::LogCapture log_;
};

using StepList = std::vector<std::string>;

TEST_F(RenderThreadTest, EachPassReplaysThePreviousFrameBetweenItsFrameCallsAndItsPresent) {
  Run(4);
  const auto frames = Steps();
  ASSERT_EQ(frames.size(), 6u);  // the first frame, one per pass, and the begun fifth pass
  // The first frame is begun, waits for the first meeting, runs the callbacks and is presented.
  EXPECT_EQ(frames[0], (StepList{"targets", "clear", "mark 1001", "split 64", "present"}));
  EXPECT_EQ(script_.presentsAtFirstRelease, 1u);
  ASSERT_GE(script_.callbackSawArrival.size(), 1u);
  for (size_t i = 0; i < script_.callbackSawArrival.size(); ++i) EXPECT_TRUE(script_.callbackSawArrival[i]) << i;
  // Pass 1: nothing recorded yet to replay; frame 1's release and end-of-pass call run.
  EXPECT_EQ(frames[1], (StepList{"targets", "clear", "mark 1002", "unbind", "mark 3001", "split 64", "present"}));
  // From then on: frame calls, begin, replay of the frame recorded with them, callbacks,
  // releases, end-of-pass calls, present.
  for (u32 pass = 2; pass <= 4; ++pass) {
    const std::string n = std::to_string(pass - 1);
    const std::string callbacks = "mark 100" + std::to_string(pass + 1);
    const std::string endOfPass = "mark 300" + std::to_string(pass);
    EXPECT_EQ(frames[pass], (StepList{"mark 200" + n, "targets", "clear", "split " + n, callbacks, "unbind", endOfPass,
                                      "split 64", "present"}))
        << "pass " << pass;
  }
  // Pass 5 replayed frame 4 and met the stop request at the meeting that followed; the thread
  // ended and was joined.
  EXPECT_EQ(frames[5], (StepList{"mark 2004", "targets", "clear", "split 4"}));
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "render", "Render thread: stopped after 4 frames"));
  EXPECT_EQ(guest::View<RenderCommandQueue>(script_.queue)->frameCounter, 4u);
  EXPECT_EQ(*RenderThreadId, guest::View<RenderCommandQueue>(script_.queue)->thread.threadId.get());
  EXPECT_EQ(*RenderFrameStep, DisplayRecordData->frameStep.get());
  // The device is free: the render thread gave it up before the last meeting.
  EXPECT_EQ(guest::View<Renderer>(script_.renderer)->ownerThread, 0u);
  for (const auto& entry : log_.Entries()) EXPECT_LT(entry.level, spdlog::level::warn) << entry.message;
}

TEST_F(RenderThreadTest, TheNextShareTableBecomesCurrentAtTheFrameBoundary) {
  // A table with every phase in slot 0's list 0, as if gameplay had asked for a split.
  const u32 table = OperatorNew(32);
  guest::Store32(table, 0);
  guest::Store32(table + 4, 0);
  guest::Store32(table + 8, 0);
  guest::Store32(table + 12, 1);
  guest::Store32(table + 16, 0);
  guest::Store32(table + 20, 100);
  guest::Store32(table + 24, 0xFFFFFFFFu);
  guest::Store32(table + 28, 0);
  RenderCommandQueue::SetNextShareTable(script_.queue, table);
  Run(2);
  const RenderCommandQueue* q = guest::View<RenderCommandQueue>(script_.queue);
  EXPECT_EQ(q->currentShareTable, table);
  EXPECT_EQ(q->previousShareTable, table);
  // List 0 got its one weight of room, the last list the rest.
  EXPECT_EQ(RecordList(script_.queue, 0)->end, 640u);
  EXPECT_EQ(RecordList(script_.queue, 10)->end, q->unitsPerBuffer);
}

TEST_F(RenderThreadTest, ALongerPassHoldsThePeakForThirtyPasses) {
  script_.longFrameCall = 3;
  Run(38);
  const s64 long60ms = static_cast<s64>(FrameTiming->frequency) * 60 / 1000;
  const auto& peaks = script_.replayPeaks;
  ASSERT_GE(peaks.size(), 37u);
  // Frame call 3 runs in pass 4; the update at the top of pass 5 (seen by frame call 4) takes it.
  EXPECT_LT(peaks[3].first, long60ms);
  EXPECT_GE(peaks[4].first, long60ms);
  EXPECT_EQ(peaks[4].second, 30);
  for (u32 call = 5; call <= 34; ++call) {
    EXPECT_EQ(peaks[call].first, peaks[4].first) << call;
    EXPECT_EQ(peaks[call].second, 30 - static_cast<s32>(call - 4)) << call;
  }
  EXPECT_LT(peaks[35].first, long60ms);
  EXPECT_EQ(peaks[35].second, -1);
}

TEST_F(RenderThreadTest, AStopRequestAtTheFirstMeetingReleasesEveryoneAndGivesTheDeviceBack) {
  script_.stopAtFirstMeeting = true;
  Run(0);
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "render", "Render thread: stopped before the first frame"));
  EXPECT_EQ(guest::View<Renderer>(script_.renderer)->ownerThread, 0u);
  EXPECT_TRUE(Events("Swap").empty());  // begun, never presented
  EXPECT_TRUE(script_.callbackSawArrival.empty());
}

class RenderDispatchTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
  }
  // A command of `words` (id first) in scratch memory.
  static u32 Command(const std::vector<u32>& words) {
    const u32 command = OperatorNew(static_cast<u32>(16 + words.size() * 4));
    std::memset(guest::HostAddress(command), 0, 16 + words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) guest::Store32(command + static_cast<u32>(4 * i), words[i]);
    return command;
  }
  static u32 Word(u32 value) {
    const u32 word = OperatorNew(4);
    guest::Store32(word, value);
    return word;
  }
  static u32 References(u32 resource) {
    gfx::ResourceInfo info{};
    return gfx::DescribeResource(resource, &info) ? info.ref_count : 0;
  }
  static u32 Locks(u32 resource) { return guest::View<gfx::GfxResourceHeader>(resource)->lockCount; }

  u32 renderer_ = 0;
};

TEST_F(RenderDispatchTest, ReleaseRowsSkipZeroAndLockRowsAlwaysCall) {
  testing_support::LogCapture log;
  const u32 texture = gfx::CreateTextureResource(4, 4, 1, 1, 0, 0x18280186, 0, 0);
  gfx::GfxResource_AddRef(texture);
  gfx::GfxResource_AddRef(texture);
  RunRenderCommand(0, Command({43, 0, 0, 0, 0}));
  RunRenderCommand(0, Command({44, 0, 0, 0, 0}));
  EXPECT_EQ(References(texture), 3u);
  RunRenderCommand(0, Command({43, 0, 0, 0, texture}));
  RunRenderCommand(0, Command({44, 0, 0, 0, texture}));
  EXPECT_EQ(References(texture), 1u);
  RunRenderCommand(0, Command({49, 0, 0, 0, Word(0)}));  // a zero word releases nothing
  EXPECT_TRUE(log.Entries().empty());

  const u32 vertices = gfx::CreateVertexBufferResource(64, 0, 0);
  const u32 indices = gfx::CreateIndexBufferResource(64, 0, 1, 0);
  const u32 vertexWord = Word(vertices), indexWord = Word(indices);
  const u32 vertexOut = Word(0), indexOut = Word(0);
  RunRenderCommand(0, Command({45, 0, 0, 0, vertexWord, vertexOut}));
  RunRenderCommand(0, Command({46, 0, 0, 0, indexWord, indexOut, 32}));
  EXPECT_NE(guest::Load32(vertexOut), 0u);
  EXPECT_NE(guest::Load32(indexOut), 0u);
  EXPECT_EQ(Locks(vertices), 1u);
  EXPECT_EQ(Locks(indices), 1u);
  RunRenderCommand(0, Command({47, 0, 0, 0, vertexWord}));
  RunRenderCommand(0, Command({48, 0, 0, 0, indexWord}));
  EXPECT_EQ(Locks(vertices), 0u);
  EXPECT_EQ(Locks(indices), 0u);
  // With a zero buffer word the runtime is still asked, and refuses.
  RunRenderCommand(0, Command({45, 0, 0, 0, Word(0), vertexOut}));
  EXPECT_EQ(guest::Load32(vertexOut), 0u);
}

TEST_F(RenderDispatchTest, PresenterSettingsWaitForTheNextPresent) {
  // In the small mode, so that the presenter's own surfaces fit the test's graphics memory.
  Renderer::RequestMode(renderer_, 0);
  Renderer::Present(renderer_);
  RunRenderCommand(0, Command({63, 0, 0, 0, 2, 0}));
  const Renderer* r = guest::View<Renderer>(renderer_);
  EXPECT_EQ(r->presenterSettings[0], 2u);
  EXPECT_EQ(r->presenterSettings[1], 0u);
  const TiledScreenTarget* presenter = guest::View<TiledScreenTarget>(r->framePresenter);
  EXPECT_EQ(presenter->modeA, 0u);
  Renderer::Present(renderer_);
  EXPECT_EQ(presenter->modeA, 2u);
  EXPECT_EQ(presenter->modeB, 0u);
  // Multisample 2 has surfaces of the presenter's own.
  EXPECT_NE(presenter->colourSurface, 0u);
  EXPECT_NE(presenter->depthSurface, 0u);
}

TEST_F(RenderDispatchTest, DeviceRowsReachTheDeviceAndOthersRunNothing) {
  trace_->ClearFrames();
  for (u32 id : {0u, 2u, 13u, 16u, 17u, 54u, 55u, 59u, 66u, 67u, 68u, 0xFFFFFFFFu}) {
    RunRenderCommand(0, Command({id, 0, 1, 0, 5, 6, 7}));
  }
  EXPECT_TRUE(Frames().empty());
  RunRenderCommand(0, Command({1}));
  RunRenderCommand(0, Command({1}));
  RunRenderCommand(0, Command({60, 0, 1, 0, 0, 48, 80}));
  RunRenderCommand(0, Command({64, 0, 1, 0, 1, 2, 30, 40}));
  RunRenderCommand(0, Command({33, 0, 2, 0, 0, 0, 320, 200, 0, 0x3F800000}));
  RunRenderCommand(0, Command({12, 0, 1, 0, 0}));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"SetRegisterShadow", "SetBoundSurface", "Clear", "ReserveAndWrite",
                                                    "SetScissor", "SetViewport", "SetIndices"}));
  EXPECT_EQ(Events("ReserveAndWrite")[0].Arg("second"), "80");
}

}  // namespace
}  // namespace game
