#include "game/core/memory_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

class MemoryBlockTest : public testing_support::ConsoleMemoryTest {
 protected:
  static constexpr u32 kA = guest::map::kVirtualBase + 0x1000;
  static constexpr u32 kB = guest::map::kVirtualBase + 0x2000;

  static void Put(u32 address, std::vector<u8> bytes) {
    std::memcpy(guest::HostAddress(address), bytes.data(), bytes.size());
  }
  static std::vector<u8> Get(u32 address, u32 count) {
    const u8* p = guest::HostAddress(address);
    return std::vector<u8>(p, p + count);
  }
};

TEST_F(MemoryBlockTest, CompareMemoryGivesTheDifferenceOfTheFirstUnequalBytes) {
  struct Case {
    std::vector<u8> a;
    std::vector<u8> b;
    u32 count;
    s32 expected;
  };
  const Case cases[] = {
      {{0x61, 0x62, 0x63}, {0x61, 0x62, 0x64}, 3, -1},
      {{0x61, 0x62, 0x63}, {0x61, 0x62, 0x64}, 2, 0},
      {{0x80}, {0x7F}, 1, 1},
      {{0x00, 0xFF}, {0x00, 0x00}, 2, 255},
      {{0x00, 0x01, 0xFF}, {0x01, 0x00, 0x00}, 3, -1},
  };
  for (const Case& c : cases) {
    Put(kA, c.a);
    Put(kB, c.b);
    EXPECT_EQ(CompareMemory(kA, kB, c.count), c.expected) << c.count;
  }
  // Count 0 reads neither block: these addresses lie in the inaccessible null guard.
  EXPECT_EQ(CompareMemory(0, 16, 0), 0);
}

TEST_F(MemoryBlockTest, FillZeroAndCopyReturnTheDestination) {
  EXPECT_EQ(FillMemory(kA, 0x1AB, 4), kA);
  EXPECT_EQ(Get(kA, 5), (std::vector<u8>{0xAB, 0xAB, 0xAB, 0xAB, 0x00}));
  EXPECT_EQ(ZeroMemory(kA + 1, 2), kA + 1);
  EXPECT_EQ(Get(kA, 4), (std::vector<u8>{0xAB, 0x00, 0x00, 0xAB}));
  EXPECT_EQ(ZeroMemory(kA, 0), kA);
  EXPECT_EQ(Get(kA, 1), (std::vector<u8>{0xAB}));
  Put(kB, {1, 2, 3, 4});
  EXPECT_EQ(CopyMemory(kA, kB, 3), kA);
  EXPECT_EQ(Get(kA, 4), (std::vector<u8>{1, 2, 3, 0xAB}));
}

TEST_F(MemoryBlockTest, CopyMemorySizedCopiesAtMostTheDestinationSize) {
  Put(kB, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(CopyMemorySized(kA, 4, kB, 6), kA);
  EXPECT_EQ(Get(kA, 6), (std::vector<u8>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(CopyMemorySized(kA + 8, 16, kB, 2), kA + 8);
  EXPECT_EQ(Get(kA + 8, 3), (std::vector<u8>{1, 2, 0}));
}

}  // namespace
}  // namespace game
