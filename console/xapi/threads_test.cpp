#include "console/xapi/threads.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "testing/console_memory_fixture.h"

namespace console::xapi {
namespace {

using ThreadsTest = testing_support::ConsoleMemoryTest;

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

}  // namespace
}  // namespace console::xapi
