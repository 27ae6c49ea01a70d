#include "game/core/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/image/image_data.h"
#include "runtime/kernel/critical_section.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using zix::kernel::RtlTryEnterCriticalSection;

// Zeroed in every test, as a mutex's owner prepares it before Init.
GUEST_GLOBAL(Mutex, MutexUnderTest, guest::kDataSegment);

class MutexTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    mutex = MutexUnderTest.address();
  }

  // Whether another thread could enter the section right now (it leaves again at once).
  bool OtherThreadCanEnter() const {
    bool entered = false;
    std::thread other([&] {
      entered = RtlTryEnterCriticalSection(mutex) == 1;
      if (entered) zix::kernel::RtlLeaveCriticalSection(mutex);
    });
    other.join();
    return entered;
  }

  u32 mutex = 0;
};

TEST_F(MutexTest, InitOnAZeroedMutex) {
  Mutex::Init(mutex);
  EXPECT_EQ(MutexUnderTest->held, 0u);
  EXPECT_EQ(MutexUnderTest->initialised, 1u);
  EXPECT_TRUE(OtherThreadCanEnter());
}

TEST_F(MutexTest, LockExcludesOtherThreadsAndTheHeldFlagFollows) {
  Mutex::Init(mutex);
  Mutex::Lock(mutex);
  EXPECT_EQ(MutexUnderTest->held, 1u);
  EXPECT_FALSE(OtherThreadCanEnter());
  // Recursive: a nested lock and the first unlock clear the flag while the section is still held.
  Mutex::Lock(mutex);
  Mutex::Unlock(mutex);
  EXPECT_EQ(MutexUnderTest->held, 0u);
  EXPECT_FALSE(OtherThreadCanEnter());
  Mutex::Unlock(mutex);
  EXPECT_TRUE(OtherThreadCanEnter());
}

TEST_F(MutexTest, InitOnAMutexLockedOnceLeavesItAndAnotherThreadCanLockIt) {
  Mutex::Init(mutex);
  Mutex::Lock(mutex);
  Mutex::Init(mutex);
  EXPECT_EQ(MutexUnderTest->held, 0u);
  EXPECT_EQ(MutexUnderTest->initialised, 1u);
  std::atomic<bool> locked{false};
  std::thread other([&] {
    Mutex::Lock(mutex);
    locked = MutexUnderTest->held == 1u;
    Mutex::Unlock(mutex);
  });
  other.join();
  EXPECT_TRUE(locked);
}

TEST_F(MutexTest, ReleaseLeavesAnOutstandingLockAndClearsInitialised) {
  Mutex::Init(mutex);
  Mutex::Release(mutex);
  EXPECT_EQ(MutexUnderTest->held, 0u);
  EXPECT_EQ(MutexUnderTest->initialised, 0u);
  EXPECT_TRUE(OtherThreadCanEnter());

  Mutex::Init(mutex);
  Mutex::Lock(mutex);
  Mutex::Release(mutex);
  EXPECT_EQ(MutexUnderTest->held, 0u);
  EXPECT_EQ(MutexUnderTest->initialised, 0u);
  EXPECT_TRUE(OtherThreadCanEnter());
}

}  // namespace
}  // namespace game
