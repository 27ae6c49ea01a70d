#include "console/crt/memory.h"

#include <gtest/gtest.h>

#include "console/crt/test_support.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using MemoryTest = testing_support::ConsoleMemoryTest;

TEST_F(MemoryTest, CopiesFillsAndComparesConsoleBytes) {
  PutText(kScratch, "abcdef");
  EXPECT_EQ(console::crt::memcpy(kScratch + 0x100, kScratch, 7), kScratch + 0x100);
  EXPECT_EQ(ReadText(kScratch + 0x100), "abcdef");

  // Overlapping both ways, as memmove.
  EXPECT_EQ(console::crt::memmove(kScratch + 1, kScratch, 5), kScratch + 1);
  EXPECT_EQ(ReadText(kScratch), "aabcde");
  console::crt::memcpy(kScratch, kScratch + 1, 5);
  EXPECT_EQ(ReadText(kScratch), "abcdee");

  EXPECT_EQ(console::crt::memset(kScratch, 0x17A, 3), kScratch) << "only the low byte of the value is used";
  EXPECT_EQ(ReadText(kScratch), "zzzdee");

  PutText(kScratch + 0x200, "ab\x80");
  PutText(kScratch + 0x210, "ab\x01");
  EXPECT_EQ(console::crt::memcmp(kScratch + 0x200, kScratch + 0x210, 3), 1) << "bytes compare unsigned";
  EXPECT_EQ(console::crt::memcmp(kScratch + 0x210, kScratch + 0x200, 3), -1);
  EXPECT_EQ(console::crt::memcmp(kScratch + 0x200, kScratch + 0x210, 2), 0);
  EXPECT_EQ(console::crt::memcmp(kScratch + 0x200, kScratch + 0x210, 0), 0);
}

TEST_F(MemoryTest, RangesPastTheEndOfTheConsoleSpaceAreLeftAlone) {
  const u32 near_end = 0xFFFFFFF0u;
  guest::Store8(near_end, 0x55);
  EXPECT_EQ(console::crt::memset(near_end, 0, 0x20), near_end);
  EXPECT_EQ(guest::Load8(near_end), 0x55) << "nothing is written for a range that does not fit";
  EXPECT_EQ(console::crt::memcpy(kScratch, near_end, 0x20), kScratch);
  EXPECT_EQ(console::crt::memset(near_end, 0, 0x10), near_end) << "a range ending exactly at the end fits";
  EXPECT_EQ(guest::Load8(near_end), 0);
}

}  // namespace
