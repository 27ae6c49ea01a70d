#include "console/sysapi/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "console/sysapi/sync.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/apc.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/processor_block.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/kernel_fixture.h"

namespace console::sysapi {
namespace {

using zix::kernel::KernelThread;
using ThreadsTest = testing_support::KernelTest;

// Console words the thread routines below report through.
constexpr u32 kThreadScratch = 0x00100000;
constexpr u32 kRanCount = kThreadScratch + 0x00;
constexpr u32 kAfterExit = kThreadScratch + 0x04;
constexpr u32 kSeenThreadId = kThreadScratch + 0x08;
constexpr u32 kSeenR13 = kThreadScratch + 0x0C;
constexpr u32 kThreadIdOut = kThreadScratch + 0x10;
constexpr u32 kQueuedApcCount = kThreadScratch + 0x14;
constexpr u32 kApcArgs = kThreadScratch + 0x18;      // three words
constexpr u32 kApcThreadId = kThreadScratch + 0x24;
constexpr u32 kResults = kThreadScratch + 0x28;      // several words

std::shared_ptr<KernelThread> ThreadOf(u32 handle) { return zix::kernel::Handles().LookupAs<KernelThread>(handle); }

u32 CountAndReturn(u32 value) {
  guest::Store32(kRanCount, guest::Load32(kRanCount) + 1);
  guest::Store32(kSeenThreadId, GetCurrentThreadId());
  guest::Store32(kSeenR13, static_cast<u32>(guest::CurrentContext().r[13]));
  return value;
}
GUEST_FUNCTION_AUTO(CountAndReturn);

u32 ExitFromDeepInside(u32 depth) {
  guest::StackFrame frame;
  frame.Alloc(64);
  if (depth > 0) return guest::Call<u32>(guest::FunctionAddress(&ExitFromDeepInside), depth - 1);
  ExitThread(0x1234);
}
GUEST_FUNCTION_AUTO(ExitFromDeepInside);

u32 ExitingThread(u32) {
  guest::Call<u32>(guest::FunctionAddress(&ExitFromDeepInside), 3u);
  guest::Store32(kAfterExit, 1);  // never reached
  return 0;
}
GUEST_FUNCTION_AUTO(ExitingThread);

u32 WaitOnEventThread(u32 event) { return WaitForSingleObject(event, kInfinite); }
GUEST_FUNCTION_AUTO(WaitOnEventThread);

void RecordApc(u32 a, u32 b, u32 c) {
  guest::Store32(kQueuedApcCount, guest::Load32(kQueuedApcCount) + 1);
  guest::Store32(kApcArgs + 0, a);
  guest::Store32(kApcArgs + 4, b);
  guest::Store32(kApcArgs + 8, c);
  guest::Store32(kApcThreadId, GetCurrentThreadId());
}
GUEST_FUNCTION_AUTO(RecordApc);

u32 AlertableSleepThread(u32) {
  // Sleeps until a completion arrives; the result says a completion ended it.
  guest::Store32(kResults, SleepEx(kInfinite, 1));
  return 0;
}
GUEST_FUNCTION_AUTO(AlertableSleepThread);

TEST_F(ThreadsTest, ThreadIdsAreNonZeroUniqueAndStable) {
  const u32 mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  std::vector<u32> ids(4);
  std::vector<std::thread> threads;
  for (u32& id : ids) threads.emplace_back([&id] { id = GetCurrentThreadId(); });
  for (std::thread& thread : threads) thread.join();
  std::set<u32> distinct(ids.begin(), ids.end());
  distinct.insert(mine);
  EXPECT_EQ(distinct.size(), 5u);
  EXPECT_EQ(distinct.count(0), 0u);
}

TEST_F(ThreadsTest, ASuspendedThreadRunsOnlyAfterResume) {
  const u32 handle = CreateThread(0, 0, guest::FunctionAddress(&CountAndReturn), 77, kCreateSuspended, kThreadIdOut);
  ASSERT_NE(handle, 0u);
  const u32 id = guest::Load32(kThreadIdOut);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());

  EXPECT_EQ(WaitForSingleObject(handle, 50), kWaitTimeout);
  EXPECT_EQ(guest::Load32(kRanCount), 0u);

  EXPECT_EQ(ResumeThread(handle), 1u);
  EXPECT_EQ(WaitForSingleObject(handle, kInfinite), kWaitObject0);
  EXPECT_EQ(guest::Load32(kRanCount), 1u);
  EXPECT_EQ(ThreadOf(handle)->exit_code(), 77u);
  // The thread saw its own id and its processor block in r13.
  EXPECT_EQ(guest::Load32(kSeenThreadId), id);
  EXPECT_GE(guest::Load32(kSeenR13), guest::map::kThreadBlockBase);
  EXPECT_EQ(ResumeThread(handle), 0u);  // an ended thread has nothing left to resume
  EXPECT_EQ(CloseHandle(handle), 1u);
}

TEST_F(ThreadsTest, ExitThreadEndsOnlyTheCallingThread) {
  const u32 event = CreateEvent(0, 1, 0, 0);
  const u32 bystander = CreateThread(0, 0, guest::FunctionAddress(&WaitOnEventThread), event, 0, 0);
  const u32 exiting = CreateThread(0, 0, guest::FunctionAddress(&ExitingThread), 0, 0, 0);
  ASSERT_NE(bystander, 0u);
  ASSERT_NE(exiting, 0u);

  EXPECT_EQ(WaitForSingleObject(exiting, kInfinite), kWaitObject0);
  EXPECT_EQ(ThreadOf(exiting)->exit_code(), 0x1234u);
  EXPECT_EQ(guest::Load32(kAfterExit), 0u);

  // The other thread is still there, waiting, and ends normally once released.
  EXPECT_EQ(WaitForSingleObject(bystander, 0), kWaitTimeout);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(bystander, kInfinite), kWaitObject0);
  EXPECT_EQ(ThreadOf(bystander)->exit_code(), kWaitObject0);
}

TEST_F(ThreadsTest, ClosingAThreadHandleDoesNotStopTheThread) {
  const u32 event = CreateEvent(0, 0, 0, 0);
  const u32 handle = CreateThread(0, 0, guest::FunctionAddress(&WaitOnEventThread), event, 0, 0);
  ASSERT_NE(handle, 0u);
  std::shared_ptr<KernelThread> thread = ThreadOf(handle);
  EXPECT_EQ(CloseHandle(handle), 1u);
  EXPECT_EQ(ResumeThread(handle), 0xFFFFFFFFu);  // the handle is gone ...
  EXPECT_FALSE(thread->ended());                  // ... the thread is not
  SetEvent(event);
  EXPECT_TRUE(testing_support::Eventually([&] { return thread->ended(); }));
}

TEST_F(ThreadsTest, BadRequestsFailWithoutMakingAThread) {
  // No function at the start routine, or nowhere to write the id: no thread.
  EXPECT_EQ(CreateThread(0, 0, 0x12345678, 0, 0, 0), 0u);
  EXPECT_EQ(CreateThread(0, 0, guest::FunctionAddress(&CountAndReturn), 0, 0, 0x10), 0u);
  EXPECT_EQ(CreateThread(0, 0x7FFFFFFF, guest::FunctionAddress(&CountAndReturn), 0, 0, 0), 0u);
  EXPECT_EQ(guest::Load32(kRanCount), 0u);

  const u32 not_a_thread = CreateEvent(0, 0, 0, 0);
  EXPECT_EQ(ResumeThread(not_a_thread), 0xFFFFFFFFu);
  EXPECT_EQ(SetThreadPriority(not_a_thread, 0), 0u);
  EXPECT_EQ(SetThreadProcessor(not_a_thread, 1), 0xFFFFFFFFu);
}

TEST_F(ThreadsTest, PriorityAndProcessorAreRecorded) {
  const u32 handle = CreateThread(0, 0x20000, guest::FunctionAddress(&CountAndReturn), 0, kCreateSuspended, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(SetThreadPriority(handle, 2), 1u);
  EXPECT_EQ(SetThreadPriority(handle, 99), 0u);
  EXPECT_EQ(ThreadOf(handle)->priority(), 2);
  EXPECT_EQ(SetThreadProcessor(handle, 4), 0u);
  EXPECT_EQ(SetThreadProcessor(handle, 6), 0xFFFFFFFFu);
  EXPECT_EQ(SetThreadProcessor(handle, 1), 4u);
  ResumeThread(handle);
  EXPECT_EQ(WaitForSingleObject(handle, kInfinite), kWaitObject0);
}

TEST_F(ThreadsTest, AnAlertableSleepRunsTheThreadsCompletionsAndSaysSo) {
  const u32 handle = CreateThread(0, 0, guest::FunctionAddress(&AlertableSleepThread), 0, 0, kThreadIdOut);
  ASSERT_NE(handle, 0u);
  std::shared_ptr<KernelThread> thread = ThreadOf(handle);
  ASSERT_TRUE(zix::kernel::QueueApc(*thread, guest::FunctionAddress(&RecordApc), 1, 2, 3));
  EXPECT_EQ(WaitForSingleObject(handle, kInfinite), kWaitObject0);
  EXPECT_EQ(guest::Load32(kResults), kWaitIoCompletion);
  EXPECT_EQ(guest::Load32(kQueuedApcCount), 1u);
  EXPECT_EQ(guest::Load32(kApcThreadId), guest::Load32(kThreadIdOut));
  EXPECT_EQ(guest::Load32(kApcArgs + 0), 1u);
  EXPECT_EQ(guest::Load32(kApcArgs + 8), 3u);
  // A thread that has ended takes no more completions.
  EXPECT_FALSE(zix::kernel::QueueApc(*thread, guest::FunctionAddress(&RecordApc)));
}

TEST_F(ThreadsTest, SleepsWithoutCompletionsJustSleep) {
  EXPECT_EQ(SleepEx(1, 1), 0u);
  EXPECT_EQ(SleepExResult(0, 1), 0u);
  Sleep(0);
  Sleep(1);
  // On an adopted thread too, a queued completion ends the alertable sleep at once.
  ASSERT_TRUE(zix::kernel::QueueApc(zix::kernel::CurrentKernelThread(), guest::FunctionAddress(&RecordApc), 9));
  Sleep(1);  // not alertable: the completion waits
  EXPECT_EQ(guest::Load32(kQueuedApcCount), 0u);
  EXPECT_EQ(SleepExResult(kInfinite, 1), kWaitIoCompletion);
  EXPECT_EQ(guest::Load32(kQueuedApcCount), 1u);
  EXPECT_EQ(guest::Load32(kApcThreadId), GetCurrentThreadId());
}

TEST_F(ThreadsTest, ExitThreadOnAThreadTheKernelDidNotMakeStopsTheTitle) {
  EXPECT_DEATH(ExitThread(1), "did not make");
}

}  // namespace
}  // namespace console::sysapi
