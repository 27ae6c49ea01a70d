#include "runtime/kernel/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/kernel/status.h"
#include "runtime/kernel/thread_id.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace zix::kernel {
namespace {

constexpr u32 kSection = guest::map::kVirtualBase + 0x1000;

using CriticalSectionTest = testing_support::ConsoleMemoryTest;

// Runs `body` on another host thread and waits for it.
template <typename F>
auto OnOtherThread(F body) {
  decltype(body()) result{};
  std::thread([&] { result = body(); }).join();
  return result;
}

TEST_F(CriticalSectionTest, TryEnterFailsWhileAnotherThreadHoldsTheSection) {
  ASSERT_EQ(RtlInitializeCriticalSectionAndSpinCount(kSection, 1024), kStatusSuccess);
  RtlEnterCriticalSection(kSection);
  RtlEnterCriticalSection(kSection);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->owner_thread_id, CurrentThreadId());
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->recursion_count, 2);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 0u);

  // Entered twice, so one leave keeps it held.
  RtlLeaveCriticalSection(kSection);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 0u);
  RtlLeaveCriticalSection(kSection);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->owner_thread_id, 0u);

  // Now free: another thread takes it (and leaves it held when it ends), and we cannot.
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 1u);
  EXPECT_EQ(RtlTryEnterCriticalSection(kSection), 0u);
}

TEST_F(CriticalSectionTest, TryEnterByTheHolderNestsLikeEnter) {
  RtlInitializeCriticalSection(kSection);
  EXPECT_EQ(RtlTryEnterCriticalSection(kSection), 1u);
  EXPECT_EQ(RtlTryEnterCriticalSection(kSection), 1u);
  RtlLeaveCriticalSection(kSection);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 0u);
  RtlLeaveCriticalSection(kSection);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 1u);
}

TEST_F(CriticalSectionTest, CountersAddedUnderOneSectionLoseNothing) {
  for (u32 spin_count : {0u, 1024u}) {
    SCOPED_TRACE(spin_count);
    ASSERT_EQ(RtlInitializeCriticalSectionAndSpinCount(kSection, spin_count), kStatusSuccess);
    const u32 counter = kSection + 0x100;
    guest::Store32(counter, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([counter] {
        for (int i = 0; i < 100000; ++i) {
          RtlEnterCriticalSection(kSection);
          // A nested enter on every few rounds, as the game's heap locks do.
          if (i % 7 == 0) RtlEnterCriticalSection(kSection);
          guest::Store32(counter, guest::Load32(counter) + 1);
          if (i % 7 == 0) RtlLeaveCriticalSection(kSection);
          RtlLeaveCriticalSection(kSection);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(guest::Load32(counter), 400000u);
    EXPECT_EQ(guest::View<CriticalSection>(kSection)->lock_state, 0u);
  }
}

TEST_F(CriticalSectionTest, LeavingASectionTheCallerDoesNotHoldChangesNothing) {
  RtlInitializeCriticalSectionAndSpinCount(kSection, 1024);
  RtlEnterCriticalSection(kSection);
  const u32 self = CurrentThreadId();
  OnOtherThread([] {
    RtlLeaveCriticalSection(kSection);
    return 0;
  });
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->owner_thread_id, self);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->recursion_count, 1);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 0u);
  RtlLeaveCriticalSection(kSection);

  // A free section left once too often stays free and usable.
  RtlLeaveCriticalSection(kSection);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->recursion_count, 0);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 1u);
}

TEST_F(CriticalSectionTest, ReinitialisingAFreeSectionKeepsItWorking) {
  RtlInitializeCriticalSectionAndSpinCount(kSection, 1024);
  RtlEnterCriticalSection(kSection);
  RtlLeaveCriticalSection(kSection);
  RtlInitializeCriticalSectionAndSpinCount(kSection, 16);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->spin_count, 16u);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 1u);
  // Re-initialised while the thread that took it has gone: free again.
  RtlInitializeCriticalSectionAndSpinCount(kSection, 16);
  EXPECT_EQ(RtlTryEnterCriticalSection(kSection), 1u);
}

TEST_F(CriticalSectionTest, ReinitialisingWakesAThreadWaitingToEnter) {
  RtlInitializeCriticalSection(kSection);
  RtlEnterCriticalSection(kSection);
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    RtlEnterCriticalSection(kSection);
    entered = true;
    RtlLeaveCriticalSection(kSection);
  });
  // Whether the waiter is asleep yet or not, re-initialising must let it in.
  RtlInitializeCriticalSection(kSection);
  waiter.join();
  EXPECT_TRUE(entered);
}

// Enter and leave know the caller by an id remembered per host thread: a reset of console memory
// renews the thread's console identity, and the sections must follow it.
TEST_F(CriticalSectionTest, TheHolderIsTheCallersCurrentIdAfterAMemoryReset) {
  RtlInitializeCriticalSection(kSection);
  RtlEnterCriticalSection(kSection);
  const u32 before = CurrentThreadId();
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->owner_thread_id, before);
  RtlLeaveCriticalSection(kSection);

  guest::ResetMemory();
  const u32 after = CurrentThreadId();
  EXPECT_NE(after, before);
  RtlEnterCriticalSection(kSection);
  RtlEnterCriticalSection(kSection);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->owner_thread_id, after);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->recursion_count, 2);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 0u);
  RtlLeaveCriticalSection(kSection);
  RtlLeaveCriticalSection(kSection);
  EXPECT_EQ(guest::View<CriticalSection>(kSection)->owner_thread_id, 0u);
  EXPECT_EQ(OnOtherThread([] { return RtlTryEnterCriticalSection(kSection); }), 1u);
}

TEST_F(CriticalSectionTest, AZeroedSectionIsFree) {
  EXPECT_EQ(RtlTryEnterCriticalSection(kSection), 1u);
  RtlLeaveCriticalSection(kSection);
  RtlEnterCriticalSection(kSection);
  RtlLeaveCriticalSection(kSection);
}

TEST_F(CriticalSectionTest, UnusableAddressesAreRefused) {
  for (u32 address : {0u, 0x10u, kSection + 2, 0xFFFFFFF0u}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(RtlInitializeCriticalSectionAndSpinCount(address, 0), kStatusInvalidParameter);
    EXPECT_EQ(RtlTryEnterCriticalSection(address), 0u);
    RtlLeaveCriticalSection(address);  // logged, nothing touched
  }
  EXPECT_DEATH(RtlEnterCriticalSection(0), "unusable address");
}

}  // namespace
}  // namespace zix::kernel
