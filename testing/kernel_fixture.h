// GoogleTest fixture for code that makes console threads: console memory as in ConsoleMemoryTest,
// and every thread the kernel made is stopped and joined when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/kernel/kernel_thread.h"
#include "testing/console_memory_fixture.h"

namespace testing_support {

// Polls `condition` until it holds; false when it still does not after `limit` (a test that
// needs another thread to reach a state, such as sleeping on an object, waits with this).
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class KernelTest : public ConsoleMemoryTest {
 protected:
  void TearDown() override { EXPECT_TRUE(zix::kernel::ShutdownThreads(5000)) << "a console thread did not end"; }
};

}  // namespace testing_support
