#include "game/render/render_thread_work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "testing/kernel_fixture.h"

#include "game/app/memory_test_support.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/critical_section.h"
#include "testing/log_capture.h"

namespace game {
namespace {

std::vector<std::string>* calls = nullptr;
u32 workQueue = 0;

void WorkQueueTestCall(u32 argument) { calls->push_back("call " + std::to_string(argument)); }
// Posts one more end-of-pass call while the pass runs (once).
void WorkQueueTestPostingCall(u32 argument) {
  calls->push_back("posting " + std::to_string(argument));
  AppendPairLocked(workQueue, guest::FunctionAddress(&WorkQueueTestCall), argument + 1);
}
// Posts a frame call from within a frame-call run: it lands on the write side.
void WorkQueueTestFramePostingCall(u32 argument) {
  calls->push_back("frame posting " + std::to_string(argument));
  RenderThreadWorkQueue::PostFrameCall(workQueue, guest::FunctionAddress(&WorkQueueTestCall), argument + 1);
}
std::atomic<bool> holding{false};
std::atomic<bool> release{false};
u32 WorkQueueTestLockHolder(u32 lock) {
  zix::kernel::RtlEnterCriticalSection(lock);
  holding = true;
  while (!release.load()) std::this_thread::yield();
  zix::kernel::RtlLeaveCriticalSection(lock);
  return 0;
}
GUEST_FUNCTION_AUTO(WorkQueueTestLockHolder);
GUEST_FUNCTION_AUTO(WorkQueueTestCall);
GUEST_FUNCTION_AUTO(WorkQueueTestPostingCall);
GUEST_FUNCTION_AUTO(WorkQueueTestFramePostingCall);

class RenderThreadWorkQueueTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    SetThreadHeapIndex(0);
    calls = &calls_;
    workQueue = RenderThreadWorkQueue::Construct(OperatorNew(sizeof(RenderThreadWorkQueue)));
  }
  void TearDown() override {
    calls = nullptr;
    GameMemoryTest::TearDown();
  }
  RenderThreadWorkQueue* Q() const { return guest::View<RenderThreadWorkQueue>(workQueue); }
  static u32 Call() { return guest::FunctionAddress(&WorkQueueTestCall); }

  std::vector<std::string> calls_;
};

TEST_F(RenderThreadWorkQueueTest, ConstructionPublishesTheQueueWithWriteSideZero) {
  EXPECT_EQ(*RenderThreadWorkQueueInstance, workQueue);
  EXPECT_EQ(Q()->classTable, RenderThreadWorkQueueTable.address());
  EXPECT_EQ(Q()->writeSide, 0u);
  EXPECT_EQ(Q()->readSide, 1u);
  RenderThreadWorkQueue::DeletingDestructor(workQueue, 1);
  EXPECT_EQ(*RenderThreadWorkQueueInstance, 0u);
}

TEST_F(RenderThreadWorkQueueTest, NoEndOfPassCallsReturnsZeroWithoutTheLock) {
  // Another thread holds the lock: a run with nothing posted must not wait for it.
  holding = false;
  release = false;
  const u32 thread = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&WorkQueueTestLockHolder),
                                                   workQueue + offsetof(RenderThreadWorkQueue, passLock), 0, 0);
  ASSERT_TRUE(testing_support::Eventually([] { return holding.load(); }));
  EXPECT_EQ(RenderThreadWorkQueue::RunEndOfPassCalls(workQueue), 0u);
  release = true;
  EXPECT_EQ(console::sysapi::WaitForSingleObject(thread, 5000), console::sysapi::kWaitObject0);
  console::sysapi::CloseHandle(thread);
}

TEST_F(RenderThreadWorkQueueTest, ACallPostedByARunningCallRunsInTheSamePass) {
  AppendPairLocked(workQueue, guest::FunctionAddress(&WorkQueueTestPostingCall), 1);
  AppendPairLocked(workQueue, 0, 9);  // a 0 routine is skipped and not counted
  AppendPairLocked(workQueue, Call(), 5);
  EXPECT_EQ(RenderThreadWorkQueue::RunEndOfPassCalls(workQueue), 3u);
  EXPECT_EQ(calls_, (std::vector<std::string>{"posting 1", "call 5", "call 2"}));
  EXPECT_EQ(Q()->passCount, 0u);
  EXPECT_EQ(RenderThreadWorkQueue::RunEndOfPassCalls(workQueue), 0u);
}

TEST_F(RenderThreadWorkQueueTest, CallsBeyondTheCapacityAreRefusedAndLogged) {
  testing_support::LogCapture log;
  for (u32 i = 0; i < RenderThreadWorkQueue::kPassCapacity + 2; ++i) AppendPairLocked(workQueue, Call(), i);
  for (u32 i = 0; i < RenderThreadWorkQueue::kFrameCapacity + 1; ++i) {
    RenderThreadWorkQueue::PostFrameCall(workQueue, Call(), i);
  }
  EXPECT_EQ(Q()->passCount, RenderThreadWorkQueue::kPassCapacity);
  EXPECT_EQ(Q()->frameCount[0], RenderThreadWorkQueue::kFrameCapacity);
  u32 refusals = 0;
  for (const auto& m : log.Messages("render")) refusals += m.find("refused") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refusals, 3u);
  EXPECT_EQ(RenderThreadWorkQueue::RunEndOfPassCalls(workQueue), RenderThreadWorkQueue::kPassCapacity);
  // The frame-call arrays lie after the pass list: nothing beyond capacity was written there.
  EXPECT_EQ(Q()->frameRoutine[1][0], 0u);
}

TEST_F(RenderThreadWorkQueueTest, AFrameCallPostedBeforeTheFirstSwapRunsOnlyAfterIt) {
  RenderThreadWorkQueue::PostFrameCall(workQueue, Call(), 1);
  RenderThreadWorkQueue::PostFrameCall(workQueue, 0, 2);
  EXPECT_EQ(RenderThreadWorkQueue::RunFrameCalls(workQueue), 0u);
  EXPECT_TRUE(calls_.empty());
  RenderThreadWorkQueue::SwapFrameCallSides(workQueue);
  EXPECT_EQ(RenderThreadWorkQueue::RunFrameCalls(workQueue), 1u);  // the 0 routine is not counted
  EXPECT_EQ(calls_, std::vector<std::string>{"call 1"});
  EXPECT_EQ(Q()->frameRoutine[0][1], 0u);
  EXPECT_EQ(Q()->frameArgument[0][1], 0u);  // skipped, but cleared
  EXPECT_EQ(Q()->frameCount[0], 0u);

  // A frame call posted during a run goes to the write side, for the next frame.
  RenderThreadWorkQueue::PostFrameCall(workQueue, guest::FunctionAddress(&WorkQueueTestFramePostingCall), 7);
  RenderThreadWorkQueue::SwapFrameCallSides(workQueue);
  EXPECT_EQ(RenderThreadWorkQueue::RunFrameCalls(workQueue), 1u);
  RenderThreadWorkQueue::SwapFrameCallSides(workQueue);
  EXPECT_EQ(RenderThreadWorkQueue::RunFrameCalls(workQueue), 1u);
  EXPECT_EQ(calls_, (std::vector<std::string>{"call 1", "frame posting 7", "call 8"}));
}

}  // namespace
}  // namespace game
