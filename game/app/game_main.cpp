#include "game/app/game_main.h"

#include <fmt/format.h>

#include <cstddef>
#include <string>

#include "console/crt/startup.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "console/sysapi/title.h"
#include "game/app/between_frames.h"
#include "game/app/engine_services.h"
#include "game/app/game_instance.h"
#include "game/app/game_threads.h"
#include "game/app/launch_data.h"
#include "game/app/memory_categories.h"
#include "game/app/mode_sequence.h"
#include "game/app/processor4_worker.h"
#include "game/app/startup_file_loader.h"
#include "game/app/startup_objects.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/core/region_settings.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_services.h"
#include "game/render/renderer.h"
#include "game/render/sort_thread.h"
#include "game/system/file_service.h"
#include "game/system/job_manager.h"
#include "game/system/mode_list.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/image/image_data.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_DATA(char[15], MainGameThreadName, guest::kDataSegment, "MainGameThread");
GUEST_DATA(char[18], GameCompletionEventName, guest::kDataSegment, "GameCompleteEvent");
GUEST_DATA(char[11], SortThreadName, guest::kDataSegment, "SortThread");

namespace {

constexpr u32 kWorkerNameBytes = 32;
// Stop code of a main game thread that could not be started.
constexpr u32 kMainThreadStopCode = 0x0000001A;

MainGameThread* MainGameThreadAt(u32 self) { return guest::View<MainGameThread>(self); }

// Creates the two job workers; the one that runs inline has a thread that is never started.
void CreateJobWorkers(u32 sync) {
  const u32 manager = *JobManagerInstance;
  for (u32 i = 0; i < kJobWorkerCount; ++i) {
    const u32 inlineFlag = (i == 0 && guest::View<JobManager>(manager)->inlineFlag != 0) ? 1 : 0;
    const u32 worker = RequireStartupObject(AllocateStartupBlock(sizeof(EngineWorker)), "job worker");
    EngineWorker::Construct(worker, i, ThreadDescriptorAddress(kJobWorker0Descriptor + i),
                            guest::FunctionAddress(&DoNothing), guest::FunctionAddress(&JobWorkerRenderFrame),
                            guest::FunctionAddress(&JobWorkerRenderStart), inlineFlag, 0);
    JobManager::SetWorker(manager, worker);
    guest::StackFrame frame;
    const u32 name = frame.Alloc(kWorkerNameBytes);
    *fmt::format_to_n(guest::View<char>(name), kWorkerNameBytes - 1, "JobWorker{}", i).out = '\0';
    if (inlineFlag == 0) {
      ThreadSync::RegisterThread(sync, guest::View<EngineWorker>(worker)->thread.threadId, name);
      Thread::Resume(worker);
      zix::AppLog().debug("Main game thread: job worker {} started", i);
    } else {
      zix::AppLog().debug("Main game thread: job worker {} runs inline", i);
    }
  }
}

// After the frame loop: every thread the main game thread started is stopped and joined, newest
// first, before anything they use is torn down.
void StopAndJoinThreads(u32 sync, u32 fileService, u32 loaderThread) {
  if (const u32 manager = *JobManagerInstance) JobManager::StopWorkers(manager);
  zix::AppLog().debug("Shutdown: job workers stopped");

  RequestEngineStop();
  // The render thread finds the request at this meeting, releases everyone and returns.
  ThreadSync::SignalAndWait(sync);
  if (const u32 queue = *RenderCommandQueueInstance) {
    JoinEngineThread(guest::View<RenderCommandQueue>(queue)->thread.handle, "render");
    guest::View<RenderCommandQueue>(queue)->thread.handle = 0;
  }
  // The worker and the loader read through the file service: they end before it.
  if (const u32 worker = *Processor4WorkerInstance) Processor4Worker::StopAndJoin(worker);
  if (loaderThread != 0) JoinEngineThread(loaderThread, "loader");
  zix::AppLog().debug("Shutdown: processor-4 worker and loader threads stopped");
  if (const u32 sort = *SortThreadInstance) {
    JoinEngineThread(guest::View<SortThread>(sort)->thread.handle, "sort");
    guest::View<SortThread>(sort)->thread.handle = 0;
  }
  if (fileService != 0) {
    JoinEngineThread(guest::View<FileService>(fileService)->thread.handle, "file service");
    guest::View<FileService>(fileService)->thread.handle = 0;
  }
  zix::AppLog().debug("Shutdown: render, sort and file service threads stopped");
}

}  // namespace

void DoNothing(u32) {}

u32 MainGameThread::Run(u32 self) {
  RegisterMemoryCategories();
  zix::AppLog().debug("Main game thread: memory categories");
  CreateGameInstance();
  RequireStartupObject(GetGameInstance(), "game instance");
  zix::AppLog().debug("Main game thread: game instance");
  RequireStartupObject(CreateRegionSettings(), "region settings");
  zix::AppLog().debug("Main game thread: region settings");

  const u32 fileService = RequireStartupObject(AllocateStartupBlockInHeap0(sizeof(FileService)), "file service");
  FileService::Construct(fileService, ThreadDescriptorAddress(kFileServiceDescriptor));
  Thread::Resume(fileService);
  zix::AppLog().debug("Main game thread: file service");

  const u32 loader = RequireStartupObject(AllocateStartupBlockInHeap0(sizeof(StartupFileLoader)), "loader record");
  StartupFileLoader::Construct(loader);
  // The record goes to its consumer once loaded; the shutdown joins the thread by this handle.
  const u32 loaderThread = guest::View<StartupFileLoader>(loader)->threadHandle;
  zix::AppLog().debug("Main game thread: loader thread");

  const u32 sync = RequireStartupObject(AllocateStartupBlockInHeap0(sizeof(ThreadSync)), "thread sync manager");
  ThreadSync::Construct(sync);
  ThreadSync::RegisterThread(sync, console::sysapi::GetCurrentThreadId(), MainGameThreadName.address());
  zix::AppLog().debug("Main game thread: thread sync manager");

  InitSystemServices();
  zix::AppLog().debug("Main game thread: system services");

  // The render thread takes the device only once this thread has given it up.
  const u32 renderer = *RendererInstance;
  const u32 worker = RequireStartupObject(AllocateStartupBlockInHeap0(sizeof(Processor4Worker)), "processor-4 worker");
  Processor4Worker::Construct(worker);
  Renderer::SetThreadSlot(renderer, 1, guest::View<Processor4Worker>(worker)->threadId);
  console::sysapi::ResumeThread(guest::View<Processor4Worker>(worker)->threadHandle);
  zix::AppLog().debug("Main game thread: processor-4 worker");
  Renderer::Unlock(renderer);

  const u32 queue = *RenderCommandQueueInstance;
  Renderer::SetThreadSlot(renderer, 0, guest::View<RenderCommandQueue>(queue)->thread.threadId);
  Thread::Resume(queue);
  zix::AppLog().debug("Main game thread: render thread started");
  const u32 sort = *SortThreadInstance;
  ThreadSync::RegisterThread(sync, guest::View<SortThread>(sort)->thread.threadId, SortThreadName.address());
  Thread::Resume(sort);
  zix::AppLog().debug("Main game thread: sort thread started");
  RenderCommandQueue::SetNextShareTable(queue, 0);

  CreateJobWorkers(sync);

  ThreadSync::SetCallback(sync, guest::FunctionAddress(&BetweenFramesPass), 0, 0);
  zix::AppLog().debug("Main game thread: between-frames pass installed");

  const u32 sequence = RequireStartupObject(AllocateStartupBlockInHeap0(sizeof(ModeSequence)), "mode sequence");
  *RootModeEntryPtr = ModeSequence::Construct(sequence);
  zix::AppLog().debug("Main game thread: mode sequence");

  ThreadSync::SignalAndWait(sync);
  zix::AppLog().debug("Main game thread: first meeting with the render thread");

  // The game ends when the mode list is empty, or when the title is asked to exit.
  auto quit = [] { return IsModeListEmpty() != 0 || console::sysapi::XTitleExitRequested() != 0; };
  u32 frames = 0;
  if (!quit()) {
    zix::AppLog().info("Main game thread: entering the frame loop");
    guest::StackFrame frame;
    const u32 header = frame.Alloc(sizeof(RenderCommandHeader), kCommandUnitBytes);
    do {
      UpdateObjectRegistry();
      // The frame's last command: the replay ends there.
      RenderCommandQueue::Push67(header);
      ThreadSync::SignalAndWait(sync);
      ++frames;
    } while (!quit());
  }
  zix::AppLog().info("Frame loop ended after {} frames ({})", frames,
                     IsModeListEmpty() != 0 ? "the mode list is empty" : "the title was asked to exit");

  // The step objects go while the services they use still run: their requests are ended, their
  // members unregistered in order.
  if (const u32 root = *RootModeEntryPtr) guest::CallVirtual<void>(root, 0, 1u);
  StopAndJoinThreads(sync, fileService, loaderThread);
  if (const u32 p4 = *Processor4WorkerInstance) {
    guest::CallVirtual<void>(p4, 0, 1u);
    *Processor4WorkerInstance = 0;
  }
  zix::AppLog().debug("Shutdown: processor-4 worker");
  ShutdownSubsystems();
  DestroyRegionSettings();
  zix::AppLog().debug("Shutdown: region settings");
  DestroyGameInstance();
  ReleaseGlobalCrtBlock();
  zix::AppLog().debug("Shutdown: game instance");
  console::sysapi::SetEvent(MainGameThreadAt(self)->completionEvent);
  console::sysapi::ExitThread(0);
}

void MainGameThread::Destruct(u32 self) {
  MainGameThreadAt(self)->thread.classTable = MainGameThreadTable.address();
  Thread::Destruct(self);
}

void MainGameThread::DeletingDestructor(u32 self, u32 flags) {
  Destruct(self);
  if ((flags & 1) != 0) FreeHeapBlock(self, 1);
}

s32 GameMain(s32, u32) {
  ReadLaunchData();
  guest::StackFrame frame;
  const u32 self = frame.Alloc(sizeof(MainGameThread));
  Thread::Construct(self, ThreadDescriptorAddress(kMainGameThreadDescriptor));
  MainGameThreadAt(self)->thread.classTable = MainGameThreadTable.address();
  MainGameThreadAt(self)->completionEvent = 0;
  const u32 event = console::sysapi::CreateEvent(0, 0, 0, GameCompletionEventName.address());
  if (MainGameThreadAt(self)->thread.handle == 0 || event == 0) {
    zix::AppLog().critical("Game main: could not make the {}", event == 0 ? "completion event" : "main game thread");
    zix::kernel::KeBugCheckEx(kMainThreadStopCode, 0, 0, 0, 0);
  }
  MainGameThreadAt(self)->completionEvent = event;
  Thread::Resume(self);
  console::sysapi::WaitForSingleObject(event, console::sysapi::kInfinite);
  console::sysapi::CloseHandle(event);
  // The main game thread is ending by itself; it is joined so that no game thread outlives main.
  JoinEngineThread(MainGameThreadAt(self)->thread.handle, "main game");
  MainGameThreadAt(self)->thread.handle = 0;
  MainGameThread::Destruct(self);
  return 0;
}

GUEST_FUNCTION_AUTO(MainGameThread::Run);
GUEST_FUNCTION_AUTO(MainGameThread::DeletingDestructor);
GUEST_FUNCTION_AUTO(DoNothing);
GUEST_CLASS_TABLE(MainGameThreadTable, {MainGameThread::DeletingDestructor});
GUEST_MAIN(GameMain);

}  // namespace game
