#include "runtime/memory/guest_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/memory/be.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace {

using testing_support::ConsoleMemoryTest;

struct Sample {
  /*0x00*/ be<u32> word;
  /*0x04*/ be<u16> half;
  /*0x06*/ u8 pad_06[2];
  /*0x08*/ be<f32> scale;
  /*0x0C*/ GuestPtr<Sample> next;
  /*0x10*/ be<u64> wide;
};
GUEST_OFFSET(Sample, half, 0x04);
GUEST_OFFSET(Sample, scale, 0x08);
GUEST_OFFSET(Sample, next, 0x0C);
GUEST_OFFSET(Sample, wide, 0x10);
GUEST_SIZE(Sample, 0x18);

using GuestMemoryTest = ConsoleMemoryTest;

TEST_F(GuestMemoryTest, BigEndianFieldsStoreConsoleByteOrder) {
  const u32 a = 0x82500000;
  Sample* s = guest::View<Sample>(a);
  s->word = 0x43484152;
  EXPECT_EQ(std::memcmp(guest::HostAddress(a), "CHAR", 4), 0);
  EXPECT_EQ(static_cast<u32>(s->word), 0x43484152u);

  s->half = 0x1234;
  s->scale = 1.5f;
  s->wide = 0x0102030405060708ull;
  EXPECT_EQ(guest::Load16(a + 4), 0x1234);
  EXPECT_EQ(guest::Load32(a + 8), 0x3FC00000u);
  EXPECT_EQ(guest::Load8(a + 0x10), 0x01);
  EXPECT_EQ(guest::Load64(a + 0x10), 0x0102030405060708ull);
  s->half += 1;
  EXPECT_EQ(guest::Load16(a + 4), 0x1235);
}

TEST_F(GuestMemoryTest, GuestPointersAreConsoleAddresses) {
  Sample* first = guest::View<Sample>(0x82500000);
  Sample* second = guest::View<Sample>(0x82500100);
  EXPECT_FALSE(first->next);
  EXPECT_EQ(first->next.get(), nullptr);
  first->next = guest::AddressOf(second);
  EXPECT_EQ(guest::Load32(0x8250000C), 0x82500100u);
  EXPECT_EQ(first->next.get(), second);
  first->next->word = 7;
  EXPECT_EQ(guest::Load32(0x82500100), 7u);
}

TEST_F(GuestMemoryTest, WholeSpaceBeyondTheNullGuardIsAccessible) {
  for (u32 a : {guest::map::kNullGuardEnd, 0x7FFFFFF0u, 0x82000000u, 0xA0000000u, 0xFFFFFFFCu}) {
    guest::Store32(a, 0xA5A5A5A5u);
    EXPECT_EQ(guest::Load32(a), 0xA5A5A5A5u) << std::hex << a;
  }
  guest::Store8(0xFFFFFFFF, 0x5A);
  EXPECT_EQ(guest::Load8(0xFFFFFFFF), 0x5A);
}

TEST_F(GuestMemoryTest, ResetClearsMemory) {
  guest::Store32(0x82500000, 1);
  guest::ResetMemory();
  EXPECT_EQ(guest::Load32(0x82500000), 0u);
}

TEST_F(GuestMemoryTest, BoundedCopiesRefuseRangesPastTheEnd) {
  u8 buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(guest::WriteBytes(0xFFFFFFF8, buffer, 8));
  EXPECT_FALSE(guest::WriteBytes(0xFFFFFFF9, buffer, 8));
  u8 out[8] = {};
  EXPECT_FALSE(guest::ReadBytes(0xFFFFFFFC, out, 8));
  EXPECT_TRUE(guest::ReadBytes(0xFFFFFFF8, out, 8));
  EXPECT_EQ(std::memcmp(out, buffer, 8), 0);
}

using GuestMemoryDeathTest = ConsoleMemoryTest;

TEST_F(GuestMemoryDeathTest, NullAddressFaults) {
  volatile u32 sink = 0;
  EXPECT_DEATH({ sink = guest::Load32(0); }, "");
  (void)sink;
  EXPECT_DEATH({ guest::Store8(guest::map::kNullGuardEnd - 1, 1); }, "");
}

}  // namespace
