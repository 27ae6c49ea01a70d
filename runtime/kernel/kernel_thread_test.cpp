#include "runtime/kernel/kernel_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/apc.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/kernel/dispatcher.h"
#include "runtime/kernel/event.h"
#include "runtime/kernel/processor_block.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/thread_id.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/kernel_fixture.h"

namespace zix::kernel {
namespace {

using KernelThreadTest = testing_support::KernelTest;
using testing_support::Eventually;

constexpr u32 kThreadScratch = 0x00100000;
constexpr u32 kHeldSection = kThreadScratch;        // a critical section
constexpr u32 kSeenBlocks = kThreadScratch + 0x80;  // what threads saw of their processor blocks

// How far each thread of the shutdown test got: 1 inside its blocking call, 2 past it.
std::atomic<u32> g_reached[5];
std::shared_ptr<Event> g_never_set;

u32 WaitForever(u32 slot) {
  g_reached[slot] = 1;
  guest::StackFrame frame;
  frame.Alloc(256);
  WaitForObjects(std::vector<std::shared_ptr<WaitableObject>>{g_never_set}, false, kInfiniteTimeout, false);
  g_reached[slot] = 2;  // never: the shutdown ends the thread inside the wait
  return 0;
}
GUEST_FUNCTION_AUTO(WaitForever);

u32 SleepForever(u32 slot) {
  g_reached[slot] = 1;
  DelayExecution(kInfiniteTimeout, slot % 2 == 0);
  g_reached[slot] = 2;
  return 0;
}
GUEST_FUNCTION_AUTO(SleepForever);

u32 EnterHeldSection(u32 slot) {
  g_reached[slot] = 1;
  RtlEnterCriticalSection(kHeldSection);
  g_reached[slot] = 2;
  return 0;
}
GUEST_FUNCTION_AUTO(EnterHeldSection);

u32 ReportBlock(u32 slot) {
  const u32 block = CurrentProcessorBlock();
  const u32 out = kSeenBlocks + 16 * slot;
  guest::Store32(out + 0, block);
  guest::Store32(out + 4, static_cast<u32>(guest::CurrentContext().r[13]));
  guest::Store32(out + 8, CurrentEngineThreadBlock());
  guest::Store32(out + 12, CurrentThreadId());
  return 0;
}
GUEST_FUNCTION_AUTO(ReportBlock);

std::shared_ptr<Event> g_release;
u32 ReportBlockAndStay(u32 slot) {
  ReportBlock(slot);
  return WaitForObjects(std::vector<std::shared_ptr<WaitableObject>>{g_release}, false, kInfiniteTimeout, false);
}
GUEST_FUNCTION_AUTO(ReportBlockAndStay);

u32 Wait(const std::shared_ptr<KernelThread>& thread, u32 timeout = kInfiniteTimeout) {
  return WaitForObjects(std::vector<std::shared_ptr<WaitableObject>>{thread}, false, timeout, false);
}

TEST_F(KernelThreadTest, ShutdownEndsBlockedAndSuspendedThreadsAndJoinsThem) {
  g_never_set = std::make_shared<Event>(true, false, "never set");
  RtlInitializeCriticalSectionAndSpinCount(kHeldSection, 1024);
  RtlEnterCriticalSection(kHeldSection);  // held by this (adopted) thread throughout

  std::vector<std::shared_ptr<KernelThread>> threads = {
      KernelThread::Create(0, guest::FunctionAddress(&WaitForever), 0, false),
      KernelThread::Create(0, guest::FunctionAddress(&SleepForever), 1, false),
      KernelThread::Create(0, guest::FunctionAddress(&SleepForever), 2, false),
      KernelThread::Create(0, guest::FunctionAddress(&EnterHeldSection), 3, false),
      KernelThread::Create(0, guest::FunctionAddress(&WaitForever), 4, true),  // never resumed
  };
  for (auto& thread : threads) ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(Eventually([] {
    for (u32 slot = 0; slot < 4; ++slot) {
      if (g_reached[slot] != 1) return false;
    }
    return g_never_set->waiting_thread_count() == 1;
  }));

  EXPECT_TRUE(ShutdownThreads(5000));
  for (u32 slot = 0; slot < threads.size(); ++slot) {
    EXPECT_TRUE(threads[slot]->ended()) << slot;
    EXPECT_EQ(threads[slot]->exit_code(), kShutdownExitCode) << slot;
    EXPECT_EQ(g_reached[slot], slot == 4 ? 0u : 1u) << slot;
    EXPECT_EQ(Wait(threads[slot], 0), 0u);
  }
  EXPECT_EQ(g_never_set->waiting_thread_count(), 0u);
  RtlLeaveCriticalSection(kHeldSection);

  // Threads can be made again afterwards.
  auto again = KernelThread::Create(0, guest::FunctionAddress(&ReportBlock), 0, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Wait(again), 0u);
  g_never_set.reset();
}

TEST_F(KernelThreadTest, EveryThreadHasItsOwnProcessorAndEngineBlock) {
  g_release = std::make_shared<Event>(true, false, "release");
  auto first = KernelThread::Create(0, guest::FunctionAddress(&ReportBlockAndStay), 0, false);
  auto second = KernelThread::Create(0, guest::FunctionAddress(&ReportBlockAndStay), 1, false);
  ReportBlock(2);  // the adopted test thread has one too
  ASSERT_TRUE(Eventually([] { return g_release->waiting_thread_count() == 2; }));

  std::vector<u32> engine_blocks;
  for (u32 slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const u32 out = kSeenBlocks + 16 * slot;
    const u32 block = guest::Load32(out + 0);
    EXPECT_GE(block, guest::map::kThreadBlockBase);
    EXPECT_LT(block, guest::map::kThreadBlockEnd);
    EXPECT_EQ(guest::Load32(out + 4), block);  // r13
    EXPECT_EQ(guest::Load32(out + 8), block + 0x180);
    engine_blocks.push_back(guest::Load32(out + 8));
  }
  EXPECT_EQ(guest::Load32(kSeenBlocks + 12), first->id());
  EXPECT_EQ(guest::Load32(kSeenBlocks + 16 + 12), second->id());
  EXPECT_NE(engine_blocks[0], engine_blocks[1]);
  EXPECT_NE(engine_blocks[2], engine_blocks[0]);
  EXPECT_NE(engine_blocks[2], engine_blocks[1]);
  g_release->Set();
  EXPECT_EQ(Wait(first), 0u);
  EXPECT_EQ(Wait(second), 0u);
  g_release.reset();

  const auto* mine = guest::View<ProcessorBlock>(CurrentProcessorBlock());
  EXPECT_EQ(mine->thread_id, CurrentThreadId());
  EXPECT_EQ(mine->tls_slots, CurrentProcessorBlock() + 0x80);
}

TEST_F(KernelThreadTest, AnAdoptedThreadIsSignalledWhenItsHostThreadEnds) {
  std::shared_ptr<KernelThread> adopted;
  std::thread host([&] {
    KernelThread& self = CurrentKernelThread();
    EXPECT_TRUE(self.adopted());
    EXPECT_EQ(self.id(), CurrentThreadId());
    adopted = std::static_pointer_cast<KernelThread>(self.shared_from_this());
  });
  host.join();
  ASSERT_NE(adopted, nullptr);
  EXPECT_TRUE(adopted->ended());
  EXPECT_EQ(Wait(adopted, 0), 0u);
  EXPECT_FALSE(QueueApc(*adopted, 0x82000000));
}

u32 g_apc_order[4];
u32 g_apc_count;
void RecordOrder(u32 value) {
  g_apc_order[g_apc_count++] = value;
  // A completion queued while completions run is run by the same wait.
  if (value == 1) QueueApc(CurrentKernelThread(), guest::FunctionAddress(&RecordOrder), 3);
}
GUEST_FUNCTION_AUTO(RecordOrder);

TEST_F(KernelThreadTest, CompletionsRunOldestFirst) {
  KernelThread& self = CurrentKernelThread();
  ASSERT_TRUE(QueueApc(self, guest::FunctionAddress(&RecordOrder), 1));
  ASSERT_TRUE(QueueApc(self, guest::FunctionAddress(&RecordOrder), 2));
  EXPECT_FALSE(QueueApc(self, 0));
  EXPECT_EQ(DelayExecution(0, false), kStatusSuccess);
  EXPECT_EQ(g_apc_count, 0u);
  EXPECT_EQ(DelayExecution(kInfiniteTimeout, true), kStatusUserApc);
  ASSERT_EQ(g_apc_count, 3u);
  EXPECT_EQ(g_apc_order[0], 1u);
  EXPECT_EQ(g_apc_order[1], 2u);
  EXPECT_EQ(g_apc_order[2], 3u);
}

}  // namespace
}  // namespace zix::kernel
