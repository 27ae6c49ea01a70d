#include "game/render/sort_thread.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/app/game_threads.h"
#include "game/app/memory_test_support.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/system/thread.h"
#include "game/system/thread_sync.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/log_capture.h"

namespace game {
namespace {

std::vector<std::string>* sortCalls = nullptr;
void SortTestBoundary(u32 argument) { sortCalls->push_back("boundary " + std::to_string(argument)); }
void SortTestSorted(u32 argument) { sortCalls->push_back("sorted " + std::to_string(argument)); }
GUEST_FUNCTION_AUTO(SortTestBoundary);
GUEST_FUNCTION_AUTO(SortTestSorted);

class SortThreadTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    SetThreadHeapIndex(0);
    sortCalls = &calls_;
    object_ = SortThread::Construct(OperatorNew(sizeof(SortThread)), 32, 0x20000,
                                    ThreadDescriptorAddress(kSortThreadDescriptor));
  }
  void TearDown() override {
    ClearEngineStopRequest();
    sortCalls = nullptr;
    GameMemoryTest::TearDown();
  }
  void Add(u32 argument, s32 key, bool sorted = true) {
    SortThread::AddEntry(object_, guest::FunctionAddress(&SortTestBoundary),
                         sorted ? guest::FunctionAddress(&SortTestSorted) : 0, argument, key);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls_);
    return taken;
  }

  std::vector<std::string> calls_;
  u32 object_ = 0;
};

TEST_F(SortThreadTest, ConstructionPublishesTheObjectWithEmptyBanks) {
  const SortThread* s = guest::View<SortThread>(object_);
  EXPECT_EQ(*SortThreadInstance, object_);
  EXPECT_EQ(s->slotCount, 32u);
  EXPECT_EQ(s->addBank, 0u);
  EXPECT_EQ(s->sortBank, 1u);
  EXPECT_NE(s->thread.handle, 0u);  // suspended
  EXPECT_NE(s->clientLocks, 0u);
  EXPECT_EQ(guest::Load32(s->clientObjects + 4 * 31), 0u);
  SortThread::DeletingDestructor(object_, 1);
  EXPECT_EQ(*SortThreadInstance, 0u);
}

TEST_F(SortThreadTest, BoundaryRoutinesRunInArrivalOrderAndSortedOnesInKeyOrder) {
  Add(1, 5);
  Add(2, -3);
  Add(3, 5);
  Add(4, 0, false);  // no sorted routine: its boundary routine still runs
  SortThread::RunPass(object_);  // the sort bank is empty this frame
  EXPECT_TRUE(Take().empty());
  SortThread::BetweenFrames(object_);
  EXPECT_EQ(Take(), (std::vector<std::string>{"boundary 1", "boundary 2", "boundary 3", "boundary 4"}));
  SortThread::RunPass(object_);
  const std::vector<std::string> sorted = Take();
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0], "sorted 2");
  // The two entries of key 5 follow in an order the sort leaves open.
  EXPECT_TRUE((sorted[1] == "sorted 1" && sorted[2] == "sorted 3") ||
              (sorted[1] == "sorted 3" && sorted[2] == "sorted 1"));
  // The bank is cleared for its next turn.
  SortThread::BetweenFrames(object_);
  SortThread::BetweenFrames(object_);
  SortThread::RunPass(object_);
  EXPECT_TRUE(Take().empty());
}

TEST_F(SortThreadTest, ExtremeKeysSortWithoutOverflow) {
  Add(1, INT_MAX);
  Add(2, -1);
  Add(3, INT_MIN);
  Add(4, 1);
  SortThread::BetweenFrames(object_);
  Take();
  SortThread::RunPass(object_);
  EXPECT_EQ(Take(), (std::vector<std::string>{"sorted 3", "sorted 2", "sorted 4", "sorted 1"}));
  guest::StackFrame frame;
  const u32 a = frame.Alloc(16), b = frame.Alloc(16);
  guest::View<SortEntry>(a)->key = INT_MAX;
  guest::View<SortEntry>(b)->key = -1;
  EXPECT_EQ(CompareSortEntryKeys(a, b), 1);
  EXPECT_EQ(CompareSortEntryKeys(b, a), -1);
  EXPECT_EQ(CompareSortEntryKeys(a, a), 0);
}

TEST_F(SortThreadTest, AThirtyThirdEntryIsDroppedAndLogged) {
  testing_support::LogCapture log;
  for (u32 i = 0; i < 33; ++i) Add(i, static_cast<s32>(i));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "render",
                      "Sort thread: all 32 entries of this frame are used; entry " +
                          fmt::format("{:08X}", guest::FunctionAddress(&SortTestBoundary)) + "(00000020) dropped"));
  SortThread::BetweenFrames(object_);
  EXPECT_EQ(Take().size(), 32u);
  // Entries added after the swap go to the other bank, for the next frame.
  Add(99, 0);
  SortThread::RunPass(object_);
  EXPECT_EQ(Take().size(), 32u);
  SortThread::BetweenFrames(object_);
  EXPECT_EQ(Take(), std::vector<std::string>{"boundary 99"});
}

TEST_F(SortThreadTest, TheThreadSortsDuringTheNextFrameAndEndsOnTheStopRequest) {
  const u32 sync = ThreadSync::Construct(OperatorNew(sizeof(ThreadSync)));
  const SortThread* s = guest::View<SortThread>(object_);
  ThreadSync::RegisterThread(sync, s->thread.threadId, 0);
  Thread::Resume(object_);
  // This thread plays the render thread.
  ThreadSync::WaitForAll(sync);
  Add(1, 0);
  SortThread::BetweenFrames(object_);
  EXPECT_EQ(Take(), std::vector<std::string>{"boundary 1"});
  ThreadSync::ReleaseAll(sync);
  ThreadSync::WaitForAll(sync);
  EXPECT_EQ(Take(), std::vector<std::string>{"sorted 1"});
  EXPECT_EQ(s->frameCounter, 0u);
  RequestEngineStop();
  ThreadSync::ReleaseAll(sync);
  JoinEngineThread(s->thread.handle, "sort");
  ClearEngineStopRequest();
  // It left the barrier: a meeting without it does not wait.
  ThreadSync::WaitForAll(sync);
}

}  // namespace
}  // namespace game
