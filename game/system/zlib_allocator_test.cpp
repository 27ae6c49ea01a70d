#include "game/system/zlib_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/app/static_initializers.h"
#include "game/core/mutex.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"

namespace game {
namespace {

// The static initialisers' steps follow one another; the zlib pool lock is step 17.
static_assert(kStaticInitNameTable51 == kGameStaticInitBase + 1);
static_assert(kStaticInitZlibPoolLock == kGameStaticInitBase + 17);
static_assert(kStaticInitRenderObjectFlagPair == kGameStaticInitBase + 22);

using ZlibPoolLockTest = testing_support::KernelTest;

std::vector<u8> SectionBytes() {
  const u8* section = guest::HostAddress(ZlibPoolLock.address());
  return std::vector<u8>(section, section + sizeof(CriticalSectionStorage));
}

TEST_F(ZlibPoolLockTest, TheStaticInitialiserMakesTheLock) {
  const Mutex& lock = *ZlibPoolLock;
  EXPECT_EQ(lock.initialised, 1u);
  EXPECT_EQ(lock.held, 0u);
  EXPECT_EQ(guest::View<zix::kernel::CriticalSection>(ZlibPoolLock.address())->spin_count, kCriticalSectionSpinCount);
  // The pool works under it.
  const u32 block = ZlibAllocCallback(0, 1, InflateStateSize());
  EXPECT_EQ(block, ZlibStatePoolBlock(0));
  ZlibFreeCallback(0, block);
  EXPECT_EQ(lock.held, 0u);
}

TEST_F(ZlibPoolLockTest, AtExitAnUnheldLockKeepsItsCriticalSection) {
  const std::vector<u8> before = SectionBytes();
  guest::Call<void>(guest::FunctionAddress(&ReleaseZlibPoolLock));
  EXPECT_EQ(SectionBytes(), before);
  EXPECT_EQ(ZlibPoolLock->initialised, 0u);
  EXPECT_EQ(ZlibPoolLock->held, 0u);
}

TEST_F(ZlibPoolLockTest, AtExitAHeldLockIsLetGo) {
  Mutex::Lock(ZlibPoolLock.address());
  ReleaseZlibPoolLock();
  EXPECT_EQ(ZlibPoolLock->held, 0u);
  EXPECT_EQ(ZlibPoolLock->initialised, 0u);
  EXPECT_EQ(guest::View<zix::kernel::CriticalSection>(ZlibPoolLock.address())->recursion_count, 0);
  EXPECT_EQ(guest::View<zix::kernel::CriticalSection>(ZlibPoolLock.address())->owner_thread_id, 0u);
}

}  // namespace
}  // namespace game
