#include "runtime/kernel/bug_check.h"

#include <gtest/gtest.h>

#include "testing/console_memory_fixture.h"

namespace zix::kernel {
namespace {

using BugCheckTest = testing_support::ConsoleMemoryTest;

TEST_F(BugCheckTest, AStopErrorLogsItsCodeAndEndsTheTitle) {
  EXPECT_DEATH(KeBugCheck(0xDEAD), "Stop error 0000DEAD");
  EXPECT_DEATH(KeBugCheckEx(0xF4, 1, 2, 3, 4), "Stop error 000000F4 \\(00000001, 00000002, 00000003, 00000004\\)");
}

TEST_F(BugCheckTest, ADebuggerBreakOnlyLogs) {
  DbgBreakPoint();
  SUCCEED();
}

}  // namespace
}  // namespace zix::kernel
