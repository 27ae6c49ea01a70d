#include "game/system/work_queue.h"

#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

std::vector<std::string> g_ran;
u32 g_queue = 0;

u32 WorkQueueTest_Record(u32 argument) {
  g_ran.push_back("item " + std::to_string(argument));
  return argument * 10;
}

// Posts item `argument + 1` while it runs.
u32 WorkQueueTest_PostAnother(u32 argument) {
  g_ran.push_back("item " + std::to_string(argument));
  PostWorkItem(g_queue, guest::FunctionAddress(&WorkQueueTest_Record), argument + 1, 0);
  return 0;
}

// A job: class table, done flag, then the result Execute gives.
struct TestJob {
  Job base;
  be<u32> executeResult;
};
u32 WorkQueueTestJob_Execute(u32 job) {
  g_ran.push_back("job");
  return guest::View<TestJob>(job)->executeResult;
}

GUEST_FUNCTION_AUTO(WorkQueueTest_Record);
GUEST_FUNCTION_AUTO(WorkQueueTest_PostAnother);
GUEST_FUNCTION_AUTO(WorkQueueTestJob_Execute);
GUEST_CLASS_TABLE(WorkQueueTestJobTable, {nullptr, WorkQueueTestJob_Execute});

class WorkQueueTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_ran.clear();
    g_queue = WorkQueue::Construct(OperatorNew(sizeof(WorkQueue)), 0);
  }
  static u32 Post(u32 routine, u32 argument, u32 out = 0) { return PostWorkItem(g_queue, routine, argument, out); }
  static const WorkQueue& Q() { return *guest::View<WorkQueue>(g_queue); }
};

TEST_F(WorkQueueTest, ItemsRunInOrderOnePerCall) {
  const u32 record = guest::FunctionAddress(&WorkQueueTest_Record);
  EXPECT_EQ(Post(record, 1), 1u);
  EXPECT_EQ(Post(record, 2), 1u);
  WorkQueue::RunNext(g_queue);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"item 1"}));
  WorkQueue::RunNext(g_queue);
  WorkQueue::RunNext(g_queue);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"item 1", "item 2"}));
  EXPECT_EQ(Q().first, 0u) << "items nobody asked for are freed after they ran";
  EXPECT_EQ(Q().cursor, 0u);
}

TEST_F(WorkQueueTest, AnItemPostedWhileAnotherRunsWaitsForALaterCall) {
  Post(guest::FunctionAddress(&WorkQueueTest_PostAnother), 1);
  WorkQueue::RunNext(g_queue);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"item 1"}));
  EXPECT_NE(Q().cursor, 0u) << "the same call moved the cursor on to the new item";
  WorkQueue::RunNext(g_queue);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"item 1", "item 2"}));
}

TEST_F(WorkQueueTest, AnEmptyQueueTakesNoLock) {
  // Another thread holds the lock: RunNext on the empty queue must still return.
  std::promise<void> locked, release;
  std::thread holder([&] {
    Mutex::Lock(g_queue + offsetof(WorkQueue, lock));
    locked.set_value();
    release.get_future().wait();
    Mutex::Unlock(g_queue + offsetof(WorkQueue, lock));
  });
  locked.get_future().wait();
  auto run = std::async(std::launch::async, [] { WorkQueue::RunNext(g_queue); });
  EXPECT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.set_value();
  holder.join();
}

TEST_F(WorkQueueTest, KeptItemsStayListedWithTheirResult) {
  const u32 record = guest::FunctionAddress(&WorkQueueTest_Record);
  const u32 out = OperatorNew(4);
  Post(record, 4, out);
  const u32 kept = guest::Load32(out);
  WorkQueue::RunNext(g_queue);
  const WorkItem& item = *guest::View<WorkItem>(kept);
  EXPECT_EQ(item.result, 40u);
  EXPECT_EQ(item.done, 1u);
  EXPECT_EQ(item.autoFree, 0u);
  EXPECT_EQ(Q().first, kept);

  // An item posted after the cursor has passed the kept one still runs.
  Post(record, 5);
  WorkQueue::RunNext(g_queue);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"item 4", "item 5"}));
  EXPECT_EQ(WorkQueue::Remove(g_queue, kept), 1u);
  EXPECT_EQ(WorkQueue::Remove(g_queue, kept), 0u);
  EXPECT_EQ(Q().first, 0u);
}

TEST_F(WorkQueueTest, AFailedAllocationPostsNothing) {
  // Fill the queue's heap, then post from a thread whose own heap is another one.
  while (OperatorNew(4096) != 0) {
  }
  while (OperatorNew(16) != 0) {
  }
  SetThreadHeapIndex(1);
  EXPECT_EQ(Post(guest::FunctionAddress(&WorkQueueTest_Record), 1), 0u);
  EXPECT_EQ(GetThreadHeapIndex(), 1u) << "the poster's heap is restored";
  EXPECT_EQ(Q().first, 0u);
  EXPECT_EQ(Q().cursor, 0u);
}

TEST_F(WorkQueueTest, JobsPostThemselvesAndReportWhenTheyAreDone) {
  const u32 finished = OperatorNew(sizeof(TestJob));
  Job::Construct(finished);
  guest::View<TestJob>(finished)->base.classTable = WorkQueueTestJobTable.address();
  guest::View<TestJob>(finished)->executeResult = 0;
  const u32 unfinished = OperatorNew(sizeof(TestJob));
  Job::Construct(unfinished);
  guest::View<TestJob>(unfinished)->base.classTable = WorkQueueTestJobTable.address();
  guest::View<TestJob>(unfinished)->executeResult = 1;

  WorkQueue::RunNext(g_queue);
  WorkQueue::RunNext(g_queue);
  WorkQueue::RunNext(g_queue);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"job", "job"}));
  EXPECT_EQ(guest::View<Job>(finished)->done, 1u);
  EXPECT_EQ(guest::View<Job>(unfinished)->done, 0u) << "an unfinished job is not posted again";
  EXPECT_EQ(Q().first, 0u);
}

}  // namespace
}  // namespace game
