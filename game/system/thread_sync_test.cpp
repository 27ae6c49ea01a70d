#include "game/system/thread_sync.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

constexpr u32 kProducers = 3;
constexpr u32 kFrames = 1000;

std::array<std::atomic<u32>, kProducers> g_frame{};
std::vector<std::string> g_failures;
std::vector<u32> g_syncCalls;

// A producer thread: frame by frame, does its work (counts) and meets the barrier.
u32 ThreadSyncTest_Producer(u32 index) {
  for (u32 frame = 1; frame <= kFrames; ++frame) {
    g_frame[index] = frame;
    ThreadSync::SignalAndWait(*ThreadSyncInstance);
  }
  return 0;
}

// The between-frames callback: every producer must be parked exactly at the expected frame.
void ThreadSyncTest_Check(u32 expected) {
  for (u32 p = 0; p < kProducers; ++p) {
    if (g_frame[p] != guest::Load32(expected)) {
      g_failures.push_back("producer " + std::to_string(p) + " at frame " + std::to_string(g_frame[p]) +
                           " in callback of frame " + std::to_string(guest::Load32(expected)));
    }
  }
}

void ThreadSyncTest_Slot(u32 slot) { g_syncCalls.push_back(slot); }

// A thread that meets the barrier once, waits for its go, then leaves the barrier for good.
std::atomic<bool> g_leave{false};
u32 ThreadSyncTest_Leaver(u32) {
  ThreadSync::SignalAndWait(*ThreadSyncInstance);
  while (!g_leave) std::this_thread::yield();
  ThreadSync::LeaveThread(*ThreadSyncInstance);
  return 0;
}

GUEST_FUNCTION_AUTO(ThreadSyncTest_Producer);
GUEST_FUNCTION_AUTO(ThreadSyncTest_Check);
GUEST_FUNCTION_AUTO(ThreadSyncTest_Slot);
GUEST_FUNCTION_AUTO(ThreadSyncTest_Leaver);

class ThreadSyncTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_failures.clear();
    g_syncCalls.clear();
    sync_ = ThreadSync::Construct(OperatorNew(sizeof(ThreadSync)));
    name_ = OperatorNew(16);
    std::strcpy(guest::View<char>(name_), "Producer");
  }

  u32 sync_ = 0;
  u32 name_ = 0;
};

TEST_F(ThreadSyncTest, EveryCallbackSeesEveryProducerExactlyOneFrameFurther) {
  const u32 expected = OperatorNew(4);
  ThreadSync::SetCallback(sync_, guest::FunctionAddress(&ThreadSyncTest_Check), expected, 2);

  std::vector<u32> handles;
  for (u32 p = 0; p < kProducers; ++p) {
    guest::StackFrame frame;
    const u32 id = frame.Alloc(4);
    const u32 handle = console::sysapi::CreateThread(0, 0x10000, guest::FunctionAddress(&ThreadSyncTest_Producer), p,
                                                   console::sysapi::kCreateSuspended, id);
    ThreadSync::RegisterThread(sync_, guest::Load32(id), name_);
    handles.push_back(handle);
  }
  for (u32 handle : handles) console::sysapi::ResumeThread(handle);

  // The render thread's part: collect the first arrivals, then release, wait and call back.
  for (u32 frame = 1; frame <= kFrames; ++frame) {
    if (frame > 1) ThreadSync::ReleaseAll(sync_);
    ThreadSync::WaitForAll(sync_);
    guest::Store32(expected, frame);
    ThreadSync::RunCallbacks(sync_);
  }
  ThreadSync::ReleaseAll(sync_);
  for (u32 handle : handles) {
    console::sysapi::WaitForSingleObject(handle, console::sysapi::kInfinite);
    console::sysapi::CloseHandle(handle);
  }
  EXPECT_TRUE(g_failures.empty()) << g_failures.size() << " misses, first: " << g_failures.front();
}

TEST_F(ThreadSyncTest, UnregisteredThreadsAndAnEmptyBarrierPassAtOnce) {
  ThreadSync::SignalAndWait(sync_);
  ThreadSync::SignalAndWait(0);
  ThreadSync::ReleaseAll(sync_);
  ThreadSync::WaitForAll(sync_);
  EXPECT_EQ(ThreadSync::FindEntry(sync_, console::sysapi::GetCurrentThreadId()), 0u);
}

TEST_F(ThreadSyncTest, CallbacksRunInSlotOrderAndSkipEmptySlots) {
  for (u32 slot : {5u, 3u, 0u}) ThreadSync::SetCallback(sync_, guest::FunctionAddress(&ThreadSyncTest_Slot), slot, slot);
  ThreadSync::RunCallbacks(sync_);
  EXPECT_EQ(g_syncCalls, (std::vector<u32>{0, 3, 5}));
}

TEST_F(ThreadSyncTest, ATwentyFifthRegistrationIsRefused) {
  for (u32 id = 1; id <= ThreadSync::kMaxEntries + 1; ++id) ThreadSync::RegisterThread(sync_, 0x1000 + id, name_);
  const ThreadSync& s = *guest::View<ThreadSync>(sync_);
  EXPECT_EQ(s.entryCount, ThreadSync::kMaxEntries);
  EXPECT_EQ(ThreadSync::FindEntry(sync_, 0x1000 + ThreadSync::kMaxEntries), sync_ + offsetof(ThreadSync, entries) +
                                                                                (ThreadSync::kMaxEntries - 1) *
                                                                                    sizeof(ThreadSyncEntry));
  EXPECT_EQ(ThreadSync::FindEntry(sync_, 0x1000 + ThreadSync::kMaxEntries + 1), 0u);
  EXPECT_EQ(s.callbackRoutines[0], 0u) << "nothing was written past the entries";
  EXPECT_EQ(std::string(s.entries[0].arrivalEventName), "Producer_arrive");
  EXPECT_EQ(std::string(s.entries[0].releaseEventName), "Producer_release");
}

TEST_F(ThreadSyncTest, AThreadThatLeavesIsNoLongerWaitedForEvenByAWaitUnderWay) {
  g_leave = false;
  guest::StackFrame frame;
  const u32 id = frame.Alloc(4);
  const u32 handle = console::sysapi::CreateThread(0, 0x10000, guest::FunctionAddress(&ThreadSyncTest_Leaver), 0,
                                                 console::sysapi::kCreateSuspended, id);
  ThreadSync::RegisterThread(sync_, guest::Load32(id), name_);
  console::sysapi::ResumeThread(handle);
  ThreadSync::WaitForAll(sync_);  // its first arrival
  ThreadSync::ReleaseAll(sync_);
  // This wait is under way when the thread leaves instead of arriving.
  std::thread go([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_leave = true;
  });
  ThreadSync::WaitForAll(sync_);
  go.join();
  EXPECT_EQ(console::sysapi::WaitForSingleObject(handle, 5000), console::sysapi::kWaitObject0);
  console::sysapi::CloseHandle(handle);
  EXPECT_EQ(ThreadSync::FindEntry(sync_, guest::Load32(id)), 0u);
  ThreadSync::ReleaseAll(sync_);
  ThreadSync::WaitForAll(sync_);  // nobody left to wait for
}

}  // namespace
}  // namespace game
