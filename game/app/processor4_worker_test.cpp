#include "game/app/processor4_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/sysapi/file_cache.h"
#include "console/sysapi/threads.h"
#include "console/sysapi/time.h"
#include "game/app/game_instance.h"
#include "game/app/game_threads.h"
#include "game/core/allocation.h"
#include "game/core/object_registry.h"
#include "game/core/thread_registry_list.h"
#include "game/system/file_cache_control.h"
#include "game/system/io_services_test_support.h"
#include "game/system/thread.h"
#include "game/system/work_queue.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/kernel_thread.h"

namespace game {
namespace {

std::atomic<u32> jobsRun{0};
u32 Processor4TestJob(u32) {
  jobsRun.fetch_add(1);
  return 0;
}
GUEST_FUNCTION_AUTO(Processor4TestJob);

TEST(Processor4WorkerDecisionTest, TheFileCacheComesBackOnlyAfter3000MsWithoutAnIoStepAndNothingBusy) {
  struct Case {
    const char* name;
    u32 now, last, busy, on;
  };
  const Case cases[] = {
      {"before any step, early", 0, kNoIoStepYet, 0, 0},
      {"before any step, late", 0xFFFFFFFE, kNoIoStepYet, 0, 0},
      {"before any step, at the top", 0xFFFFFFFF, kNoIoStepYet, 0, 0},
      {"3000 ms after a step", 13000, 10000, 0, 0},
      {"3001 ms after a step", 13001, 10000, 0, 1},
      {"long after a step", 500000, 10000, 0, 1},
      {"long after a step but busy", 500000, 10000, 1, 0},
      {"right after a step", 10000, 10000, 0, 0},
      // Across the tick count's wrap the difference stays unsigned.
      {"step before the wrap, 3000 ms on", 0xFFFFFF00u + 3000u, 0xFFFFFF00u, 0, 0},
      {"step before the wrap, 3001 ms on", 0xFFFFFF00u + 3001u, 0xFFFFFF00u, 0, 1},
      {"step after the wrap, soon", 100, 50, 0, 0},
      {"step in the first 3 s of the tick count", 2500, 2000, 0, 0},
      {"step at 0, 3001 ms on", 3001, 0, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FileCacheModeFor(c.now, c.last, c.busy), c.on) << c.name;
}

class Processor4WorkerTest : public io_testing::IoServicesTest {
 protected:
  static constexpr u32 kSlotTable = 0x21000000;

  void SetUp() override {
    IoServicesTest::SetUp();
    ClearEngineStopRequest();
    console::sysapi::FileCacheRelease();
    jobsRun = 0;
  }
  void TearDown() override {
    if (const u32 worker = *Processor4WorkerInstance) {
      RequestEngineStop();
      if (guest::View<Processor4Worker>(worker)->threadHandle != 0) {
        console::sysapi::ResumeThread(guest::View<Processor4Worker>(worker)->threadHandle);
        Processor4Worker::StopAndJoin(worker);
      }
      guest::CallVirtual<void>(worker, 0, 1u);
    }
    if (const u32 queue = *WorkQueueInstance) {
      WorkQueue::Destruct(queue);
      FreeHeapBlock(queue, 1);
    }
    if (const u32 control = *FileCacheControlInstance) guest::CallVirtual<void>(control, 0, 1u);
    console::sysapi::FileCacheRelease();
    ClearEngineStopRequest();
    *WorkerSlotTablePtr = 0;
    GlobalGameRecordData->gameFlag = 0;
    IoServicesTest::TearDown();
  }
  static u32 MakeQueue() { return WorkQueue::Construct(OperatorNew(sizeof(WorkQueue)), 0); }
  static u32 MakeCacheControl() { return FileCacheControl::Construct(OperatorNew(sizeof(FileCacheControl)), 0); }
  static u32 CacheMode() { return guest::View<FileCacheControl>(*FileCacheControlInstance)->mode; }
  static void SetSlots(u32 a, u32 b, u32 c, u32 d) {
    auto* t = guest::View<WorkerSlotTable>(kSlotTable);
    t->slots[0].state = a;
    t->slots[1].state = b;
    t->slots[2].state = c;
    t->slots[3].state = d;
  }
};

TEST_F(Processor4WorkerTest, StorageWorkIsBusyThroughTheSlotTableOnly) {
  // Without a slot table (as the program's image has it) nothing is busy, whatever the game flag.
  for (u32 flag : {0u, 4u, 5u, 6u, 7u, 8u}) {
    GlobalGameRecordData->gameFlag = flag;
    EXPECT_EQ(IsStorageWorkBusy(), 0u) << flag;
  }
  EXPECT_EQ(*WorkerSlotTablePtr, 0u);

  *WorkerSlotTablePtr = kSlotTable;
  SetSlots(0, 1, 3, 0);
  struct Case {
    u32 flag, busy;
  };
  const Case flags[] = {{0, 0}, {1, 0}, {4, 1}, {5, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 0}};
  for (const Case& c : flags) {
    GlobalGameRecordData->gameFlag = c.flag;
    EXPECT_EQ(IsStorageWorkBusy(), c.busy) << "game flag " << c.flag;
  }
  GlobalGameRecordData->gameFlag = 0;
  for (u32 slot = 0; slot < 4; ++slot) {
    SetSlots(slot == 0 ? 2 : 1, slot == 1 ? 2 : 0, slot == 2 ? 2 : 0, slot == 3 ? 2 : 0);
    EXPECT_EQ(IsAnySlotBusy(kSlotTable), 1u) << "slot " << slot;
    EXPECT_EQ(IsStorageWorkBusy(), 1u) << "slot " << slot;
  }
}

TEST_F(Processor4WorkerTest, APassRunsOneJobStepsIoOnlyWhenBusyAndSetsTheCacheMode) {
  Start(0);
  const u32 queue = MakeQueue();
  for (u32 i = 0; i < 3; ++i) ASSERT_EQ(PostWorkItem(queue, guest::FunctionAddress(&Processor4TestJob), i, 0), 1u);

  // Nothing to read: the I/O is not stepped; one job runs per pass.
  u32 last = kNoIoStepYet;
  ASSERT_TRUE(RunProcessor4Pass(0, last));
  EXPECT_EQ(jobsRun.load(), 1u);
  EXPECT_EQ(last, kNoIoStepYet);
  ASSERT_TRUE(RunProcessor4Pass(0, last));
  EXPECT_EQ(jobsRun.load(), 2u);

  // With a cache control the mode follows every pass: off before the first step.
  MakeCacheControl();
  ASSERT_EQ(guest::View<FileCacheControl>(*FileCacheControlInstance)->active.get(), 1u);
  ASSERT_TRUE(RunProcessor4Pass(0, last));
  EXPECT_EQ(CacheMode(), 0u);
  EXPECT_EQ(jobsRun.load(), 3u);
  // Long after the last step: on, unless storage work is busy.
  last = console::sysapi::GetTickCount() - 4000;
  ASSERT_TRUE(RunProcessor4Pass(0, last));
  EXPECT_EQ(CacheMode(), 1u);
  *WorkerSlotTablePtr = kSlotTable;
  SetSlots(0, 0, 0, 0);
  GlobalGameRecordData->gameFlag = 7;
  ASSERT_TRUE(RunProcessor4Pass(0, last));
  EXPECT_EQ(CacheMode(), 0u);
  GlobalGameRecordData->gameFlag = 6;
  ASSERT_TRUE(RunProcessor4Pass(0, last));
  EXPECT_EQ(CacheMode(), 1u);

  // A read to serve: each pass steps the machine once, notes the time and turns the cache off.
  ASSERT_NE(Read("TEST/ONE", kIoHeap, 1), 0u);
  const u32 before = console::sysapi::GetTickCount();
  ASSERT_TRUE(RunProcessor4Pass(0, last));
  EXPECT_GE(last, before);
  EXPECT_EQ(CacheMode(), 0u);
  for (u32 i = 0; i < 100 && Delivered().empty(); ++i) ASSERT_TRUE(RunProcessor4Pass(0, last));
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].data, Expected("TEST/ONE"));
  EXPECT_EQ(CacheMode(), 0u);  // within 3000 ms of the last step
  for (const io_testing::Delivery& d : Delivered()) {
    if (d.ownsBuffer != 0) FreeHeapBlock(d.buffer, 0);
  }
}

TEST_F(Processor4WorkerTest, TheThreadIsMadeSuspendedOnProcessor4AndTheObjectPublished) {
  const u32 worker = OperatorNew(sizeof(Processor4Worker));
  ASSERT_EQ(Processor4Worker::Construct(worker), worker);
  EXPECT_EQ(*Processor4WorkerInstance, worker);
  const Processor4Worker* w = guest::View<Processor4Worker>(worker);
  EXPECT_EQ(w->classTable.get(), Processor4WorkerTable.address());
  ASSERT_NE(w->threadHandle.get(), 0u);
  EXPECT_NE(w->threadId.get(), 0u);
  EXPECT_NE(w->event.get(), 0u);
  const auto thread = zix::kernel::Handles().LookupAs<zix::kernel::KernelThread>(w->threadHandle);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->priority(), 0);
  EXPECT_EQ(thread->processor(), 4u);
  EXPECT_EQ(guest::View<ThreadDescriptor>(ThreadDescriptorAddress(kProcessor4WorkerDescriptor))->startRoutine.get(),
            guest::FunctionAddress(&Processor4Worker::Run));
  // Suspended: it has not made its registration list.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(GetThreadRegistryList(w->threadId), 0u);
  EXPECT_FALSE(thread->ended());
}

// The shutdown's case: the title is asked to end while the worker is stepping reads and waiting
// for a registry pass that will never come.
TEST_F(Processor4WorkerTest, TheStopRequestEndsAWorkerThatWaitsForARegistryPass) {
  Start(0);
  MakeQueue();
  MakeCacheControl();
  const u32 worker = OperatorNew(sizeof(Processor4Worker));
  Processor4Worker::Construct(worker);
  const u32 id = guest::View<Processor4Worker>(worker)->threadId;
  for (u32 i = 0; i < 4; ++i) ASSERT_NE(Read("TEST/BIG", kIoHeap, i), 0u);
  console::sysapi::ResumeThread(guest::View<Processor4Worker>(worker)->threadHandle);

  // Play the registry pass until two reads are in, then stop flushing.
  ASSERT_TRUE(testing_support::Eventually([&] {
    if (const u32 list = GetThreadRegistryList(id)) ObjectRegistry::FlushThreadList(list);
    return Delivered().size() >= 2;
  }));
  // No more registry passes: the worker steps once more and then waits for one.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));

  RequestEngineStop();
  const auto started = std::chrono::steady_clock::now();
  Processor4Worker::StopAndJoin(worker);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(guest::View<Processor4Worker>(worker)->threadHandle.get(), 0u);
  EXPECT_EQ(CacheMode(), 0u);  // it stepped reads within the last 3000 ms
  // Its registration list went with it; the object is deleted only now.
  EXPECT_EQ(GetThreadRegistryList(id), 0u);
  guest::CallVirtual<void>(worker, 0, 1u);
  EXPECT_EQ(*Processor4WorkerInstance, 0u);
  for (const io_testing::Delivery& d : Delivered()) {
    if (d.ownsBuffer != 0) FreeHeapBlock(d.buffer, 0);
  }
}

}  // namespace
}  // namespace game
