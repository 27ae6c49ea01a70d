#include "runtime/cpu/stack_frame.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace {

using StackFrameTest = testing_support::ConsoleMemoryTest;

TEST_F(StackFrameTest, AllocatesAlignedZeroedSpaceAndGivesItBack) {
  const u64 sp = guest::CurrentContext().r[1];
  {
    guest::StackFrame frame;
    const u32 a = frame.Alloc(24);
    const u32 b = frame.Alloc(100, 64);
    EXPECT_EQ(a % 16, 0u);
    EXPECT_EQ(b % 64, 0u);
    EXPECT_LE(a + 24, sp);
    EXPECT_LE(b + 100, a);
    EXPECT_GE(a, guest::map::kStackBase);
    EXPECT_LT(a, guest::map::kStackEnd);
    for (u32 i = 0; i < 100; ++i) EXPECT_EQ(guest::Load8(b + i), 0);
    guest::Store32(a, 5);
  }
  EXPECT_EQ(guest::CurrentContext().r[1], sp);
}

TEST_F(StackFrameTest, EachHostThreadHasItsOwnStack) {
  guest::StackFrame frame;
  const u32 mine = frame.Alloc(16);
  u32 theirs = 0;
  std::thread([&] {
    guest::StackFrame other;
    theirs = other.Alloc(16);
  }).join();
  const guest::ThreadState& state = guest::CurrentThreadState();
  EXPECT_TRUE(theirs < state.stack_base || theirs >= state.stack_limit) << std::hex << mine << " " << theirs;
}

using StackFrameDeathTest = testing_support::ConsoleMemoryTest;

TEST_F(StackFrameDeathTest, OverflowStopsTheTitle) {
  EXPECT_DEATH(
      {
        guest::StackFrame frame;
        frame.Alloc(guest::kAdoptedStackSize);
      },
      "stack overflow");
}

}  // namespace
