#include "game/app/game_main.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <string>
#include <vector>

#include "console/graphics/resource.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "console/sysapi/launch.h"
#include "game/app/game_instance.h"
#include "game/app/launch_data.h"
#include "game/app/mode_sequence.h"
#include "game/app/processor4_worker.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/core/registered_object.h"
#include "game/entity/tuning_frame_parity.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node.h"
#include "game/render/render_object96.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_thread.h"
#include "game/render/renderer.h"
#include "game/render/sort_thread.h"
#include "game/render/standard_render_targets.h"
#include "game/system/archive_index.h"
#include "game/system/file_service.h"
#include "game/system/io_services.h"
#include "game/system/job_manager.h"
#include "game/system/mode_list.h"
#include "game/system/thread_sync.h"
#include "game/system/vibration_player.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/title_exit.h"
#include "runtime/kernel/virtual_file_system.h"
#include "testing/kernel_fixture.h"
#include "testing/log_capture.h"
#include "testing/recording_input_system.h"
#include "testing/temp_folder.h"

namespace game {
namespace {

// What the probe saw and what it is to do; written by the main game thread, read by the test after
// the game has ended.
struct ProbeScript {
  std::atomic<u32> updates{0};
  std::atomic<u32> deleteModeAt{0};    // update that deletes the current mode entry, 0 = never
  std::atomic<u32> requestExitAt{0};   // update that asks the title to exit, 0 = never
  std::atomic<u32> activateObjectsAt{0};  // update that marks game objects active (a relaunch reason)
  std::atomic<u32> syncEntries{0};
  std::string firstEntry;
  std::string secondEntry;
  std::string thirdEntry;
  std::atomic<bool> renderThreadInSlot0{false};
  std::atomic<bool> workerInSlot1{false};
  std::atomic<u64> deviceOwnerInFrame{0};
  std::atomic<u64> mainThreadId{0};
  std::atomic<bool> worker0Registered{false};
  std::atomic<u32> standardTargetsWithTexture{0};
  std::atomic<bool> screenTransformAtDefaults{false};
  std::atomic<u32> intermediateTargetWidth{0};
  std::atomic<u32> intermediateTargetHeight{0};
  std::atomic<bool> intermediateTargetWhole{false};
  // Per update from the second on: the id of the last command of the list replayed meanwhile (the
  // previous frame's), or kNoCommand when that list did not end cleanly at its recorded end.
  std::vector<u32> lastReplayedCommands;
  std::atomic<s32> mainResult{-1};
};
ProbeScript* script = nullptr;

constexpr u32 kNoCommand = 0xFFFFFFFFu;

// The last command of the previous frame's one non-empty replay list (no share table is set, so
// the main game thread records into list 0 alone). The render thread replays it now, reading
// only; the lists and the buffer change only while this thread waits at the meeting point.
u32 LastReplayedCommand() {
  const RenderCommandQueue* q = guest::View<RenderCommandQueue>(*RenderCommandQueueInstance);
  const u32 buffer = q->frameBuffers[q->replayIndex];
  const RenderCommandList* list = guest::View<RenderCommandList>(q->replayLists);
  u32 cursor = list->start, last = kNoCommand;
  while (cursor < list->recordedEnd) {
    last = guest::Load32(buffer + cursor * kCommandUnitBytes);
    cursor += guest::Load32(buffer + cursor * kCommandUnitBytes + 8) + 1;
  }
  return cursor == list->recordedEnd ? last : kNoCommand;
}

std::string EntryName(u32 sync, u32 index) {
  return guest::View<ThreadSync>(sync)->entries[index].arrivalEventName;
}

void GameMainTestProbeUpdate(u32) {
  const u32 n = script->updates.fetch_add(1) + 1;
  if (n == 1) {
    const u32 sync = *ThreadSyncInstance;
    script->syncEntries = guest::View<ThreadSync>(sync)->entryCount;
    script->firstEntry = EntryName(sync, 0);
    script->secondEntry = EntryName(sync, 1);
    script->thirdEntry = EntryName(sync, 2);
    const Renderer* renderer = guest::View<Renderer>(*RendererInstance);
    const u32 queue = *RenderCommandQueueInstance;
    script->renderThreadInSlot0 =
        renderer->threadSlots[0] == guest::View<RenderCommandQueue>(queue)->thread.threadId.get();
    const u32 worker = *Processor4WorkerInstance;
    script->workerInSlot1 = worker != 0 && renderer->threadSlots[1] == u64{guest::View<Processor4Worker>(worker)->threadId};
    script->deviceOwnerInFrame = RelaxedLoad(renderer->ownerThread);  // the render thread may be writing it
    script->mainThreadId = console::sysapi::GetCurrentThreadId();
    const u32 manager = *JobManagerInstance;
    const u32 worker0 = guest::Load32(guest::View<JobManager>(manager)->workers);
    script->worker0Registered = ThreadSync::FindEntry(sync, guest::View<EngineWorker>(worker0)->thread.threadId) != 0;
    if (const u32 targets = *StandardRenderTargetsInstance) {
      for (const Handle& handle : guest::View<StandardRenderTargets>(targets)->targets) {
        if (handle.object != 0 && RenderObject96::GetTexture(handle.object) != 0) ++script->standardTargetsWithTexture;
      }
    }
    if (const u32 record = *CurrentScreenTransform) {
      const ScreenTransform* t = guest::View<ScreenTransform>(record);
      script->screenTransformAtDefaults = t->scaleX == 1.0f && t->scaleY == 1.0f && t->offsetX == 0.0f &&
                                          t->offsetY == 0.0f && t->scaleFlag == 0u && t->halvingFlag == 0u &&
                                          t->offsetFlag == 0u && t->spare == 0u;
    }
    if (const u32 target = *IntermediateTargetInstance) {
      const IntermediateTarget* t = guest::View<IntermediateTarget>(target);
      script->intermediateTargetWidth = static_cast<u32>(t->width.get());
      script->intermediateTargetHeight = static_cast<u32>(t->height.get());
      const u32 texture = t->texture.object;
      const bool surface = console::graphics::IsLiveResource(t->surface, console::graphics::ResourceKind::kSurface);
      script->intermediateTargetWhole =
          surface && t->savedSurface == 0u && texture != 0 && RenderObject96::GetTexture(texture) != 0;
    }
  } else {
    script->lastReplayedCommands.push_back(LastReplayedCommand());
  }
  if (n == script->deleteModeAt) {
    const u32 current = guest::View<ModeList>(*ModeListInstance)->current;
    guest::CallVirtual<void>(current, 0, 1u);
  }
  if (n == script->requestExitAt) zix::kernel::RequestTitleExit();
  if (n == script->activateObjectsAt) guest::View<GameObjectTable>(GetGameObjectTable())->header[2] = 1;
}

void GameMainTestWaiterDelete(u32 object, u32 flags) {
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
}
u32 GameMainTestAnswerZero(u32) { return 0; }

GUEST_FUNCTION_AUTO(GameMainTestProbeUpdate);
GUEST_FUNCTION_AUTO(GameMainTestWaiterDelete);
GUEST_FUNCTION_AUTO(GameMainTestAnswerZero);
GUEST_CLASS_TABLE(GameMainTestProbeTable, {RegisteredObject::DeletingDestructor, GameMainTestProbeUpdate});
// A step object that never finishes.
GUEST_CLASS_TABLE(GameMainTestWaiterTable,
                  {GameMainTestWaiterDelete, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   GameMainTestAnswerZero, nullptr, nullptr, GameMainTestAnswerZero});

// Step 0 of the sequence: lists the probe in update category 0 and waits for ever.
u32 GameMainTestFirstStep() {
  const u32 probe = OperatorNew(sizeof(RegisteredObject));
  RegisteredObject::Construct(probe, 0, 1);
  guest::View<RegisteredObject>(probe)->classTable = GameMainTestProbeTable.address();
  const u32 waiter = OperatorNew(16);
  guest::Store32(waiter, GameMainTestWaiterTable.address());
  return waiter;
}

// Step 0 that leaves the mode list empty before the first frame.
u32 GameMainTestEmptyingStep() {
  const u32 entry = OperatorNew(sizeof(NamedListEntry));
  NamedListEntry::Construct(entry, 9);
  NamedListEntry::DeletingDestructor(entry, 1);
  return 0;
}

u32 GameMainTestRunMain(u32) {
  script->mainResult = GameMain(0, 0);
  return 0;
}

GUEST_FUNCTION_AUTO(GameMainTestFirstStep);
GUEST_FUNCTION_AUTO(GameMainTestEmptyingStep);
GUEST_FUNCTION_AUTO(GameMainTestRunMain);

class GameMainTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    script = &probe_;
    SetRenderFramePacing(false);
    zix::kernel::ClearTitleExitRequest();
  }
  void TearDown() override {
    SetRenderFramePacing(true);
    zix::kernel::ClearTitleExitRequest();
    zix::kernel::ClearTitleRelaunchRequest();
    script = nullptr;
    KernelTest::TearDown();
  }

  void SetFirstStep(u32 (*create)()) { (*ModeSequenceSteps)[0].create = guest::FunctionAddress(create); }

  // Runs the game's main on a console thread of its own until it returns.
  void RunGameMain() {
    const u32 handle =
        console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&GameMainTestRunMain), 0, 0, 0);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(console::sysapi::WaitForSingleObject(handle, 30000), console::sysapi::kWaitObject0);
    console::sysapi::CloseHandle(handle);
  }

  std::vector<std::string> AppTrace() const { return log_.Messages("app"); }

  ProbeScript probe_;
  testing_support::ScopedLogLevel appLevel_{"app", spdlog::level::debug};
  testing_support::ScopedLogLevel renderLevel_{"render", spdlog::level::debug};
  testing_support::LogCapture log_;
};

// Lines whose end depends on the machine (time, heap sizes) are compared up to their colon.
// The worker and loader threads log at their own pace: their lines are checked on their own.
std::vector<std::string> Normalised(std::vector<std::string> all) {
  std::vector<std::string> lines;
  for (std::string& line : all) {
    if (line.rfind("Processor-4 worker:", 0) != 0 && line.rfind("Loader thread:", 0) != 0 &&
        line.rfind("Save-data worker:", 0) != 0) {
      lines.push_back(line);
    }
  }
  for (std::string& line : lines) {
    for (const char* prefix : {"Engine services: random seeds", "Engine services: language table",
                               "Render: command queue"}) {
      if (line.rfind(prefix, 0) == 0) line = prefix;
    }
  }
  return lines;
}

std::vector<std::string> StartUpTrace() {
  return {"Main game thread: memory categories",
          "Main game thread: game instance",
          "Main game thread: region settings",
          "Main game thread: file service",
          "Main game thread: loader thread",
          "Main game thread: thread sync manager",
          "Engine services: random seeds",
          "Engine services: I/O services",
          "Engine services: object registry",
          "Engine services: deferred job queue",
          "Engine services: sine table",
          "Engine services: screen input (InitScreenInput)",
          "Engine services: vibration player",
          "Engine services: screen transform",
          "Engine services: language table",
          "Engine services: job manager",
          "Video: 1280x720, mode flags 64, wide 1, 60 Hz",
          "Video: display record, output 1280x720",
          "Render: handle tables",
          "Render: command queue",
          "Render: renderer",
          "Render: render services",
          "Render: sort thread",
          "Render: set-up state",
          "Audio: sound manager created",
          "Start-up: record table and record directory",
          "Start-up: play state reset",
          "Start-up: game record defaults",
          "Start-up: pad watcher set",
          "Start-up: localized string table",
          "Start-up: save-data worker",
          "Start-up: scissor marker",
          "Start-up: build record table",
          "Start-up: content service",
          "Start-up: system status listener",
          "Start-up: slot set-up",
          "Start-up: shared start-up pack slot",
          "Main game thread: system services",
          "Main game thread: processor-4 worker",
          "Main game thread: render thread started",
          "Main game thread: sort thread started",
          "Main game thread: job worker 0 runs inline",
          "Main game thread: job worker 1 started",
          "Main game thread: between-frames pass installed",
          "Main game thread: mode sequence",
          "Main game thread: first meeting with the render thread"};
}

std::vector<std::string> ShutdownTrace() {
  return {"Shutdown: job workers stopped",
          "Shutdown: processor-4 worker and loader threads stopped",
          "Shutdown: render, sort and file service threads stopped",
          "Shutdown: processor-4 worker",
          "Shutdown: engine services",     "Shutdown: render side",
          "Shutdown: slot set-up",         "Shutdown: scissor marker",
          "Shutdown: pad watcher set",     "Shutdown: build record table",
          "Shutdown: sound manager",       "Shutdown: game services",       "Shutdown: region settings",
          "Shutdown: game instance"};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(GameMainTest, RunsFramesUntilTheModeListIsEmptyThenStopsAndJoinsEveryThread) {
  SetFirstStep(&GameMainTestFirstStep);
  probe_.deleteModeAt = 3;
  testing_support::RecordingInputSystem input;
  RunGameMain();

  EXPECT_EQ(probe_.mainResult.load(), 0);
  EXPECT_EQ(probe_.updates.load(), 3u);
  std::vector<std::string> expected = StartUpTrace();
  expected.push_back("Main game thread: entering the frame loop");
  expected.push_back("Frame loop ended after 3 frames (the mode list is empty)");
  EXPECT_EQ(Normalised(AppTrace()), Join(expected, ShutdownTrace()));
  const std::vector<std::string> trace = AppTrace();
  for (const char* line : {"Save-data worker: started", "Save-data worker: stopped", "Save-data worker: joined"}) {
    EXPECT_NE(std::find(trace.begin(), trace.end(), line), trace.end()) << line;
  }

  EXPECT_EQ(probe_.syncEntries.load(), 3u);
  EXPECT_EQ(probe_.firstEntry, "MainGameThread_arrive");
  EXPECT_EQ(probe_.secondEntry, "SortThread_arrive");
  EXPECT_EQ(probe_.thirdEntry, "JobWorker1_arrive");
  // During the frames the renderer existed, unlocked by the main game thread, with the render
  // thread in slot 0 and the processor-4 worker in slot 1.
  EXPECT_TRUE(probe_.renderThreadInSlot0.load());
  EXPECT_TRUE(probe_.workerInSlot1.load());
  EXPECT_NE(probe_.deviceOwnerInFrame.load(), probe_.mainThreadId.load());
  EXPECT_FALSE(probe_.worker0Registered.load());
  // The start-up's graphics memory held all five standard render targets, and no graphics
  // resource was refused on the way.
  EXPECT_EQ(probe_.standardTargetsWithTexture.load(), 5u);
  // The 2-D screen transform was there at its defaults, and the axis blur's target at the back
  // buffer's size with its surface and texture.
  EXPECT_TRUE(probe_.screenTransformAtDefaults.load());
  EXPECT_EQ(probe_.intermediateTargetWidth.load(), 1280u);
  EXPECT_EQ(probe_.intermediateTargetHeight.load(), 720u);
  EXPECT_TRUE(probe_.intermediateTargetWhole.load());
  // Frames 1 and 2, replayed during frames 2 and 3, each ended with the end-of-frame command.
  EXPECT_EQ(probe_.lastReplayedCommands, (std::vector<u32>{kCommandEndOfFrame, kCommandEndOfFrame}));
  for (const zix::LogEntry& entry : log_.Entries()) {
    EXPECT_FALSE(entry.logger == "gfx" && entry.level >= spdlog::level::warn) << entry.message;
  }
  // The between-frames pass ran at the first meeting and after each of the 3 frames.
  EXPECT_EQ(*TuningFrameParity, 0u);
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "render", "Render thread: stopped after 3 frames"));
  // Everything the shutdown tears down is gone; the threads were joined before it.
  EXPECT_EQ(*ObjectRegistryInstance, 0u);
  EXPECT_EQ(*JobManagerInstance, 0u);
  EXPECT_EQ(guest::View<FileService>(*FileServiceInstance)->thread.handle, 0u);
  EXPECT_EQ(*SortThreadInstance, 0u);
  EXPECT_EQ(*RenderCommandQueueInstance, 0u);
  EXPECT_EQ(*CurrentScreenTransform, 0u);
  EXPECT_EQ(*IntermediateTargetInstance, 0u);
  // The I/O layer ran with the start-up's settings and is shut down.
  EXPECT_EQ(IoServiceSettings->requestCount.get(), 128u);
  EXPECT_EQ(IoServiceSettings->directoryBufferSize.get(), 180224u);
  EXPECT_EQ(IoServiceSettings->baseSectorOffset.get(), 8u);
  EXPECT_EQ(IoServiceSettings->bufferSupplied.get(), 1u);
  EXPECT_EQ(*IoServiceLock, 0u);
  EXPECT_EQ(*ArchiveIndexInstance, 0u);
  // The vibration player, with every slot enabled, sent controllers 0 to 3 their speeds once a frame;
  // the registry's teardown deleted it with its other listeners.
  EXPECT_EQ(*VibrationPlayerInstance, 0u);
  for (u32 slot = 0; slot < kVibrationSlots; ++slot) EXPECT_EQ(Vibration->enabled[slot], 1u) << slot;
  const auto sent = input.Take();
  EXPECT_EQ(sent.size(), 4u * 3u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i], (testing_support::RecordingInputSystem::Vibration{static_cast<u32>(i % 4), 0, 0})) << i;
  }
}

TEST_F(GameMainTest, ATitleExitRequestEndsTheLoopAtThatFramesQuitTest) {
  SetFirstStep(&GameMainTestFirstStep);
  probe_.requestExitAt = 2;
  RunGameMain();

  EXPECT_EQ(probe_.mainResult.load(), 0);
  EXPECT_EQ(probe_.updates.load(), 2u);
  std::vector<std::string> expected = StartUpTrace();
  expected.push_back("Main game thread: entering the frame loop");
  expected.push_back("Frame loop ended after 2 frames (the title was asked to exit)");
  EXPECT_EQ(Normalised(AppTrace()), Join(expected, ShutdownTrace()));
}

TEST_F(GameMainTest, AnEmptyModeListAtTheFirstQuitTestRunsNoFrame) {
  SetFirstStep(&GameMainTestEmptyingStep);
  RunGameMain();

  EXPECT_EQ(probe_.mainResult.load(), 0);
  std::vector<std::string> expected = StartUpTrace();
  expected.push_back("Frame loop ended after 0 frames (the mode list is empty)");
  EXPECT_EQ(Normalised(AppTrace()), Join(expected, ShutdownTrace()));
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "render", "Render thread: stopped after 0 frames"));
}

TEST_F(GameMainTest, ARelaunchEndsTheTitleInOrderAndTheNextRunReadsAUserRelaunch) {
  testing_support::TempFolder folder;
  zix::kernel::SetContentRoots(folder.path() / "game", folder.path() / "user");
  console::sysapi::ForgetLaunchData();
  SetFirstStep(&GameMainTestFirstStep);
  // A reason shows the panel at frame 2; the third between-frames pass after that relaunches.
  probe_.activateObjectsAt = 2;
  RunGameMain();
  EXPECT_EQ(probe_.mainResult.load(), 0);
  EXPECT_TRUE(zix::kernel::TitleRelaunchRequested());
  EXPECT_GE(probe_.updates.load(), 4u);
  EXPECT_TRUE(log_.Has(spdlog::level::info, "app", "Relaunch: launch record of kind 1 stored"));
  const std::vector<std::string> trace = Normalised(AppTrace());
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "Shutdown: game instance");
  EXPECT_EQ(*SystemStatusListenerInstance, 0u);
  EXPECT_EQ(*Processor4WorkerInstance, 0u);

  // The next start (the shell restarted the program) reads the record back first thing.
  zix::kernel::ClearTitleRelaunchRequest();
  zix::kernel::ClearTitleExitRequest();
  console::sysapi::ForgetLaunchData();
  ReadLaunchData();
  EXPECT_EQ(LaunchDataRecord->kind.get(), 1u);
  EXPECT_EQ(LaunchDataRecord->flagA.get(), 1u);
  EXPECT_EQ(LaunchDataRecord->flagB.get(), 0u);
  EXPECT_EQ(LaunchDataRecord->flagC.get(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "user" / "launch-data.bin"));

  console::sysapi::ForgetLaunchData();
  *StartedByRelaunch = 0;
  zix::kernel::FileSystem().UnmountAll();
}

}  // namespace
}  // namespace game
