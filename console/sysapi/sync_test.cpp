#include "console/sysapi/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "console/sysapi/threads.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/apc.h"
#include "runtime/kernel/event.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"

namespace console::sysapi {
namespace {

using zix::kernel::KernelThread;
using SyncTest = testing_support::KernelTest;
using testing_support::Eventually;

constexpr u32 kScratch = 0x00100000;
constexpr u32 kHandles = kScratch;            // up to 64 handle words
constexpr u32 kApcCount = kScratch + 0x104;
constexpr u32 kSeen = kScratch + 0x108;       // words the threads report
constexpr u32 kPrevious = kScratch + 0x120;

// The handles of the objects a test thread works with, set before the thread starts.
struct Shared {
  u32 gate = 0;
  u32 done = 0;
};
Shared g_shared;
std::atomic<u32> g_released;  // threads let through the gate

u32 PassGateThread(u32) {
  WaitForSingleObject(g_shared.gate, kInfinite);
  ++g_released;
  ReleaseSemaphore(g_shared.done, 1, 0);
  return 0;
}
GUEST_FUNCTION_AUTO(PassGateThread);

void CountApc(u32) { guest::Store32(kApcCount, guest::Load32(kApcCount) + 1); }
GUEST_FUNCTION_AUTO(CountApc);

// Waits on the gate without being alertable, reports what it saw, then sleeps alertably.
u32 NonAlertableThenAlertableThread(u32) {
  guest::Store32(kSeen + 0, WaitForSingleObject(g_shared.gate, kInfinite));
  guest::Store32(kSeen + 4, guest::Load32(kApcCount));
  guest::Store32(kSeen + 8, SleepEx(0, 1));
  guest::Store32(kSeen + 12, guest::Load32(kApcCount));
  return 0;
}
GUEST_FUNCTION_AUTO(NonAlertableThenAlertableThread);

u32 AlertableWaitThread(u32) {
  guest::Store32(kSeen, WaitForSingleObjectEx(g_shared.gate, kInfinite, 1));
  return 0;
}
GUEST_FUNCTION_AUTO(AlertableWaitThread);

u32 WaitForAnyThread(u32 count) {
  guest::Store32(kSeen, WaitForMultipleObjects(count, kHandles, 0, kInfinite));
  return 0;
}
GUEST_FUNCTION_AUTO(WaitForAnyThread);

u32 WaitForAllThread(u32 count) {
  guest::Store32(kSeen, WaitForMultipleObjects(count, kHandles, 1, kInfinite));
  return 0;
}
GUEST_FUNCTION_AUTO(WaitForAllThread);

std::shared_ptr<zix::kernel::WaitableObject> ObjectOf(u32 handle) {
  return zix::kernel::Handles().LookupAs<zix::kernel::WaitableObject>(handle);
}

void StoreHandles(const std::vector<u32>& handles) {
  for (size_t i = 0; i < handles.size(); ++i) guest::Store32(kHandles + 4 * static_cast<u32>(i), handles[i]);
}

TEST_F(SyncTest, AnAutoResetEventReleasesOneWaiterPerSet) {
  g_released = 0;  // other tests' threads pass the gate too
  g_shared.gate = CreateEvent(0, 0, 0, 0);
  g_shared.done = CreateSemaphore(0, 0, 2, 0);
  const u32 first = CreateThread(0, 0, guest::FunctionAddress(&PassGateThread), 0, 0, 0);
  const u32 second = CreateThread(0, 0, guest::FunctionAddress(&PassGateThread), 0, 0, 0);
  ASSERT_TRUE(Eventually([] { return ObjectOf(g_shared.gate)->waiting_thread_count() == 2; }));

  EXPECT_EQ(SetEvent(g_shared.gate), 1u);
  EXPECT_EQ(WaitForSingleObject(g_shared.done, kInfinite), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(g_shared.done, 50), kWaitTimeout);
  EXPECT_EQ(g_released.load(), 1u);
  // The one set went to a waiter: the event is not left set.
  EXPECT_EQ(WaitForSingleObject(g_shared.gate, 0), kWaitTimeout);

  SetEvent(g_shared.gate);
  EXPECT_EQ(WaitForSingleObject(g_shared.done, kInfinite), kWaitObject0);
  EXPECT_EQ(g_released.load(), 2u);
  StoreHandles({first, second});
  EXPECT_EQ(WaitForMultipleObjects(2, kHandles, 1, kInfinite), kWaitObject0);
}

TEST_F(SyncTest, TwoSetsInARowReleaseBothWaiters) {
  g_shared.gate = CreateEvent(0, 0, 0, 0);
  g_shared.done = CreateSemaphore(0, 0, 2, 0);
  CreateThread(0, 0, guest::FunctionAddress(&PassGateThread), 0, 0, 0);
  CreateThread(0, 0, guest::FunctionAddress(&PassGateThread), 0, 0, 0);
  ASSERT_TRUE(Eventually([] { return ObjectOf(g_shared.gate)->waiting_thread_count() == 2; }));
  SetEvent(g_shared.gate);
  SetEvent(g_shared.gate);
  EXPECT_EQ(WaitForSingleObject(g_shared.done, kInfinite), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(g_shared.done, kInfinite), kWaitObject0);
}

TEST_F(SyncTest, AManualResetEventStaysSetUntilReset) {
  const u32 event = CreateEvent(0, 1, 0, 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);
  EXPECT_EQ(WaitForSingleObject(event, 20), kWaitTimeout);
  SetEvent(event);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(event, 0), kWaitObject0);
  EXPECT_EQ(ResetEvent(event), 1u);
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);

  // Every waiter passes a set manual-reset event.
  g_shared.gate = event;
  g_shared.done = CreateSemaphore(0, 0, 3, 0);
  for (int i = 0; i < 3; ++i) CreateThread(0, 0, guest::FunctionAddress(&PassGateThread), 0, 0, 0);
  SetEvent(event);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(g_shared.done, kInfinite), kWaitObject0);
}

TEST_F(SyncTest, AnEventCreatedSetIsSetAndANamedOneKeepsItsLabel) {
  guest::WriteBytes(kScratch + 0x200, "Frame sync", 11);
  const u32 event = CreateEvent(0, 0, 1, kScratch + 0x200);
  EXPECT_EQ(ObjectOf(event)->name(), "Frame sync");
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);  // auto-reset: taken by the first wait
}

TEST_F(SyncTest, WaitForMultipleObjectsAnyAndAll) {
  const u32 a = CreateEvent(0, 1, 0, 0);
  const u32 b = CreateEvent(0, 0, 1, 0);
  const u32 c = CreateEvent(0, 1, 1, 0);
  StoreHandles({a, b, c});
  // Any: the lowest signalled index; the auto-reset b is taken, so c comes next.
  EXPECT_EQ(WaitForMultipleObjects(3, kHandles, 0, 0), kWaitObject0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, kHandles, 0, 0), kWaitObject0 + 2);
  // All: a is not set, and a wait for all takes nothing while it waits.
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, kHandles, 1, 0), kWaitTimeout);
  EXPECT_EQ(WaitForSingleObject(b, 0), kWaitObject0);
  SetEvent(b);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(3, kHandles, 1, kInfinite), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(b, 0), kWaitTimeout);  // taken by the wait for all
  EXPECT_EQ(WaitForSingleObject(a, 0), kWaitObject0);  // manual reset: still set

  // A sleeping wait for any reports the object that ended it.
  const u32 x = CreateEvent(0, 0, 0, 0);
  const u32 y = CreateEvent(0, 0, 0, 0);
  const u32 z = CreateEvent(0, 0, 0, 0);
  StoreHandles({x, y, z});
  const u32 waiter = CreateThread(0, 0, guest::FunctionAddress(&WaitForAnyThread), 3, 0, 0);
  ASSERT_TRUE(Eventually([&] { return ObjectOf(z)->waiting_thread_count() == 1; }));
  SetEvent(z);
  EXPECT_EQ(WaitForSingleObject(waiter, kInfinite), kWaitObject0);
  EXPECT_EQ(guest::Load32(kSeen), kWaitObject0 + 2);
}

TEST_F(SyncTest, ASleepingWaitForAllEndsWhenTheLastObjectIsSignalled) {
  const u32 event = CreateEvent(0, 0, 0, 0);
  const u32 semaphore = CreateSemaphore(0, 0, 1, 0);
  StoreHandles({event, semaphore});
  const u32 waiter = CreateThread(0, 0, guest::FunctionAddress(&WaitForAllThread), 2, 0, 0);
  ASSERT_TRUE(Eventually([&] { return ObjectOf(semaphore)->waiting_thread_count() == 1; }));
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(waiter, 20), kWaitTimeout);  // the event alone does not end it
  ReleaseSemaphore(semaphore, 1, 0);
  EXPECT_EQ(WaitForSingleObject(waiter, kInfinite), kWaitObject0);
  EXPECT_EQ(guest::Load32(kSeen), kWaitObject0);
  // Both signals were taken by that wait.
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitTimeout);
}

TEST_F(SyncTest, SemaphoresCountAndRefuseToPassTheirMaximum) {
  const u32 semaphore = CreateSemaphore(0, 2, 3, 0);
  ASSERT_NE(semaphore, 0u);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitTimeout);

  EXPECT_EQ(ReleaseSemaphore(semaphore, 2, kPrevious), 1u);
  EXPECT_EQ(guest::Load32(kPrevious), 0u);
  guest::Store32(kPrevious, 0xAAAAAAAA);
  EXPECT_EQ(ReleaseSemaphore(semaphore, 2, kPrevious), 0u);  // 4 would pass 3
  EXPECT_EQ(guest::Load32(kPrevious), 0xAAAAAAAAu);
  EXPECT_EQ(ReleaseSemaphore(semaphore, 0, 0), 0u);
  EXPECT_EQ(ReleaseSemaphore(semaphore, -1, 0), 0u);
  EXPECT_EQ(ReleaseSemaphore(semaphore, 1, 0x20), 0u);  // unwritable previous count: nothing released
  EXPECT_EQ(ReleaseSemaphore(semaphore, 1, kPrevious), 1u);
  EXPECT_EQ(guest::Load32(kPrevious), 2u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitTimeout);

  for (auto [initial, maximum] : {std::pair{0, 0}, {-1, 2}, {3, 2}}) {
    EXPECT_EQ(CreateSemaphore(0, initial, maximum, 0), 0u) << initial << " of " << maximum;
  }
}

TEST_F(SyncTest, BadHandlesAndBadListsFailTheWait) {
  const u32 event = CreateEvent(0, 1, 1, 0);
  EXPECT_EQ(CloseHandle(event), 1u);
  EXPECT_EQ(CloseHandle(event), 0u);
  EXPECT_EQ(WaitForSingleObject(event, kInfinite), kWaitFailed);
  EXPECT_EQ(WaitForSingleObject(0, kInfinite), kWaitFailed);
  EXPECT_EQ(SetEvent(event), 0u);
  EXPECT_EQ(ResetEvent(0x1234), 0u);

  const u32 live = CreateEvent(0, 1, 1, 0);
  const u32 semaphore = CreateSemaphore(0, 1, 1, 0);
  StoreHandles({live, event});
  EXPECT_EQ(WaitForMultipleObjects(2, kHandles, 0, kInfinite), kWaitFailed);
  StoreHandles({live, live});
  EXPECT_EQ(WaitForMultipleObjects(2, kHandles, 0, 0), kWaitObject0);
  StoreHandles({semaphore, semaphore});
  EXPECT_EQ(WaitForMultipleObjects(2, kHandles, 1, 0), kWaitFailed);  // one semaphore taken twice
  EXPECT_EQ(WaitForMultipleObjects(0, kHandles, 0, 0), kWaitFailed);
  EXPECT_EQ(WaitForMultipleObjects(65, kHandles, 0, 0), kWaitFailed);
  EXPECT_EQ(WaitForMultipleObjects(1, 0, 0, 0), kWaitFailed);
  EXPECT_EQ(ReleaseSemaphore(live, 1, 0), 0u);  // not a semaphore
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), kWaitObject0);  // untouched by the failed waits
}

TEST_F(SyncTest, ACompletionRunsOnlyInAnAlertableWait) {
  g_shared.gate = CreateEvent(0, 0, 0, 0);
  const u32 handle =
      CreateThread(0, 0, guest::FunctionAddress(&NonAlertableThenAlertableThread), 0, kCreateSuspended, 0);
  std::shared_ptr<KernelThread> thread = zix::kernel::Handles().LookupAs<KernelThread>(handle);
  ResumeThread(handle);
  ASSERT_TRUE(Eventually([] { return ObjectOf(g_shared.gate)->waiting_thread_count() == 1; }));
  ASSERT_TRUE(zix::kernel::QueueApc(*thread, guest::FunctionAddress(&CountApc)));
  SetEvent(g_shared.gate);
  EXPECT_EQ(WaitForSingleObject(handle, kInfinite), kWaitObject0);
  EXPECT_EQ(guest::Load32(kSeen + 0), kWaitObject0);      // the non-alertable wait ended by the event
  EXPECT_EQ(guest::Load32(kSeen + 4), 0u);                // without running the completion
  EXPECT_EQ(guest::Load32(kSeen + 8), kWaitIoCompletion);  // the alertable sleep ran it
  EXPECT_EQ(guest::Load32(kSeen + 12), 1u);
}

TEST_F(SyncTest, AnAlertableWaitEndedByACompletionSaysSo) {
  g_shared.gate = CreateEvent(0, 0, 0, 0);
  const u32 handle = CreateThread(0, 0, guest::FunctionAddress(&AlertableWaitThread), 0, 0, 0);
  std::shared_ptr<KernelThread> thread = zix::kernel::Handles().LookupAs<KernelThread>(handle);
  ASSERT_TRUE(Eventually([] { return ObjectOf(g_shared.gate)->waiting_thread_count() == 1; }));
  ASSERT_TRUE(zix::kernel::QueueApc(*thread, guest::FunctionAddress(&CountApc)));
  EXPECT_EQ(WaitForSingleObject(handle, kInfinite), kWaitObject0);
  EXPECT_EQ(guest::Load32(kSeen), kWaitIoCompletion);
  EXPECT_EQ(guest::Load32(kApcCount), 1u);
  // The event was not taken by the ended wait.
  SetEvent(g_shared.gate);
  EXPECT_EQ(WaitForSingleObject(g_shared.gate, 0), kWaitObject0);
}

}  // namespace
}  // namespace console::sysapi
