#include "game/system/job_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/object_registry.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_events;
std::atomic<bool> g_inlineShareDone{false};

void Record(std::string event) {
  std::lock_guard lock(g_mutex);
  g_events.push_back(std::move(event));
}

// Worker i takes the draw categories c with c % 2 == i.
u32 JobTest_Begin(u32 category, u32 worker) { return category % 2 == worker ? 1 : 0; }
u32 JobTest_End(u32 category, u32 worker) {
  Record("end " + std::to_string(category) + " by " + std::to_string(worker));
  return 0;
}

void JobTest_Work(u32 worker) {
  const u32 index = guest::View<EngineWorker>(worker)->workerIndex;
  if (GetCurrentEngineThread() != worker) Record("worker " + std::to_string(index) + " is not current");
  if (index == 0) {
    Record("inline share");
    g_inlineShareDone = true;
    return;
  }
  // The threaded share waits (bounded) for the inline one: JoinWorkers must run that first.
  for (int i = 0; i < 10000 && !g_inlineShareDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Record(g_inlineShareDone ? "threaded share after inline share" : "threaded share alone");
}

void JobTest_Start(u32 worker) { Record("start " + std::to_string(guest::View<EngineWorker>(worker)->workerIndex)); }
void JobTest_Frame(u32 worker) { Record("frame " + std::to_string(guest::View<EngineWorker>(worker)->workerIndex)); }

GUEST_FUNCTION_AUTO(JobTest_Begin);
GUEST_FUNCTION_AUTO(JobTest_End);
GUEST_FUNCTION_AUTO(JobTest_Work);
GUEST_FUNCTION_AUTO(JobTest_Start);
GUEST_FUNCTION_AUTO(JobTest_Frame);

class JobManagerTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_events.clear();
    g_inlineShareDone = false;
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(1, 4, 4, 4, 4);
    descriptor_ = OperatorNew(sizeof(ThreadDescriptor));
    *guest::View<ThreadDescriptor>(descriptor_) = {0x10000, guest::FunctionAddress(&EngineWorker::Run), 1, 0, 0};
  }

  u32 NewWorker(u32 index, u32 inlineFlag) {
    const u32 worker = OperatorNew(sizeof(EngineWorker));
    return EngineWorker::Construct(worker, index, descriptor_, guest::FunctionAddress(&JobTest_Frame),
                                   guest::FunctionAddress(&JobTest_Work), guest::FunctionAddress(&JobTest_Start),
                                   inlineFlag, 0);
  }
  static bool IsSet(u32 event) {
    return console::sysapi::WaitForSingleObject(event, 0) == console::sysapi::kWaitObject0;
  }
  static const EngineWorker& W(u32 worker) { return *guest::View<EngineWorker>(worker); }

  u32 descriptor_ = 0;
};

TEST_F(JobManagerTest, TheInlineShareRunsOnTheCallerBeforeTheThreadedWorkerIsAwaited) {
  const u32 manager = CreateJobManager(2, guest::FunctionAddress(&JobTest_Begin),
                                       guest::FunctionAddress(&JobTest_End), 1);
  ASSERT_EQ(*JobManagerInstance, manager);
  const u32 inlineWorker = NewWorker(0, 1);
  const u32 threadedWorker = NewWorker(1, 0);
  JobManager::SetWorker(manager, inlineWorker);
  JobManager::SetWorker(manager, threadedWorker);
  EXPECT_EQ(GetCurrentEngineThread(), inlineWorker) << "the inline worker runs as this thread";

  JobManager::StartWorkers(manager);
  EXPECT_FALSE(IsSet(W(inlineWorker).startEvent));
  EXPECT_TRUE(IsSet(W(threadedWorker).startEvent));

  console::sysapi::ResumeThread(W(threadedWorker).thread.handle);
  JobManager::JoinWorkers(manager);
  EXPECT_FALSE(IsSet(W(threadedWorker).doneEvent)) << "the waiting side resets the done event";

  std::lock_guard lock(g_mutex);
  std::vector<std::string> events = g_events;
  const auto at = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) - events.begin(); };
  EXPECT_LT(at("inline share"), at("threaded share after inline share"));
  EXPECT_LT(at("start 1"), at("threaded share after inline share"));
  for (const char* event : {"end 0 by 0", "end 1 by 0", "end 2 by 0", "end 3 by 0", "end 0 by 1", "end 1 by 1",
                            "end 2 by 1", "end 3 by 1"}) {
    EXPECT_NE(at(event), static_cast<long>(events.size())) << event;
  }
  EXPECT_EQ(std::count(events.begin(), events.end(), "start 0"), 0) << "the inline worker's thread never runs";
  EXPECT_EQ(std::count(events.begin(), events.end(), "worker 1 is not current"), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "worker 0 is not current"), 0);
}

TEST_F(JobManagerTest, EmptySlotsAreSkippedAndFrameHooksRunForEachWorker) {
  const u32 manager = CreateJobManager(3, guest::FunctionAddress(&JobTest_Begin),
                                       guest::FunctionAddress(&JobTest_End), 0);
  JobManager::SetWorker(manager, NewWorker(0, 0));
  JobManager::SetWorker(manager, NewWorker(2, 0));
  JobManager::SetWorker(manager, NewWorker(3, 0));  // beyond the slots: refused
  JobManager::RunFrameHooks(manager);
  EXPECT_EQ(g_events, (std::vector<std::string>{"frame 0", "frame 2"}));
  EXPECT_EQ(JobManager::BeginCategory(manager, 4, 0), 1u);
  EXPECT_EQ(JobManager::BeginCategory(manager, 4, 1), 0u);
}

TEST_F(JobManagerTest, AWorkerArrayThatCannotBeAllocatedLeavesNoSlots) {
  const u32 manager = CreateJobManager(0x40000000, guest::FunctionAddress(&JobTest_Begin),
                                       guest::FunctionAddress(&JobTest_End), 1);
  ASSERT_NE(manager, 0u);
  EXPECT_EQ(guest::View<JobManager>(manager)->workers, 0u);
  EXPECT_EQ(guest::View<JobManager>(manager)->workerCount, 0u);
  JobManager::StartWorkers(manager);
  JobManager::JoinWorkers(manager);
  JobManager::RunFrameHooks(manager);
  EXPECT_TRUE(g_events.empty());
}

}  // namespace
}  // namespace game
