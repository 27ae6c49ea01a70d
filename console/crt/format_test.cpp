#include "console/crt/format.h"

#include <gtest/gtest.h>

#include "console/crt/test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/be.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using FormatTest = testing_support::ConsoleMemoryTest;

constexpr u8 kGuard = 0xEE;

TEST_F(FormatTest, SprintfFormatsConsoleArguments) {
  const u32 format = PutText(kScratch, "%s=%d");
  const u32 name = PutText(kScratch + 0x40, "a");
  const u32 dest = kScratch + 0x100;
  EXPECT_EQ(console::crt::sprintf(dest, 16, format, name, 7), 3);
  EXPECT_EQ(ReadText(dest), "a=7");

  const u32 mixed = PutText(kScratch, "%u %lld %.2f %c");
  EXPECT_EQ(console::crt::sprintf(dest, 64, mixed, 4000000000u, s64{-9000000000}, 0.125f, 'k'), 29);
  EXPECT_EQ(ReadText(dest), "4000000000 -9000000000 0.12 k");
}

TEST_F(FormatTest, OutputIsCutAtTheDestinationsSizeAndNeverWrittenPastIt) {
  const u32 format = PutText(kScratch, "%s=%d");
  const u32 name = PutText(kScratch + 0x40, "abcdef");
  const u32 dest = kScratch + 0x100;
  for (u32 i = 0; i < 16; ++i) guest::Store8(dest + i, kGuard);

  EXPECT_EQ(console::crt::sprintf(dest, 5, format, name, 1234), 11) << "the length of the whole text";
  EXPECT_EQ(ReadText(dest), "abcd") << "cut and terminated within the buffer";
  EXPECT_EQ(guest::Load8(dest + 5), kGuard) << "the byte after the buffer is untouched";

  EXPECT_EQ(console::crt::snprintf(dest, 1, format, name, 1234), 11);
  EXPECT_EQ(guest::Load8(dest), 0);
  EXPECT_EQ(guest::Load8(dest + 1), 'b');

  guest::Store8(dest, kGuard);
  EXPECT_EQ(console::crt::snprintf(dest, 0, format, name, 1234), 11) << "capacity 0 only measures";
  EXPECT_EQ(guest::Load8(dest), kGuard);
  EXPECT_EQ(console::crt::snprintf(0, 0, format, name, 1234), 11);

  EXPECT_EQ(console::crt::sprintf(dest, 12, format, name, 1234), 11) << "exactly fits";
  EXPECT_EQ(ReadText(dest), "abcdef=1234");
  EXPECT_EQ(guest::Load8(dest + 12), kGuard);
}

TEST_F(FormatTest, VsnprintfReadsAConsoleVaList) {
  const u32 format = PutText(kScratch, "%d-%x-%s");
  const u32 word = PutText(kScratch + 0x40, "end");
  const u32 dest = kScratch + 0x100;
  const be<u32> field = 255u;  // a field of a console structure
  console::crt::ArgSlots slots(-1, field, word);
  EXPECT_EQ(guest::Load64(slots.va_list()), ~0ull) << "a signed argument fills its slot sign-extended";
  EXPECT_EQ(guest::Load64(slots.va_list() + 8), 255u);
  EXPECT_EQ(console::crt::vsnprintf(dest, 32, format, slots.va_list()), 9);
  EXPECT_EQ(ReadText(dest), "-1-ff-end");
  EXPECT_EQ(console::crt::vsprintf(dest, 4, format, slots.va_list()), 9);
  EXPECT_EQ(ReadText(dest), "-1-");
}

TEST_F(FormatTest, RefusesANullFormatAndADestinationPastTheEnd) {
  const u32 dest = kScratch + 0x100;
  guest::Store8(dest, kGuard);
  EXPECT_EQ(console::crt::sprintf(dest, 16, 0u), -1);
  EXPECT_EQ(guest::Load8(dest), kGuard);
  const u32 format = PutText(kScratch, "x");
  EXPECT_EQ(console::crt::sprintf(0xFFFFFFF8u, 16, format), -1);
  EXPECT_EQ(guest::Load8(0xFFFFFFF8u), 0);
}

TEST_F(FormatTest, EntriesByConsoleAddressReadTheConsoleConvention) {
  const u32 dest = kScratch + 0x100;
  const u32 format = PutText(kScratch, "%d %d %d %d %d %d %d %d %s");
  const u32 word = PutText(kScratch + 0x40, "stack");
  // dest and format take r3 and r4; the variadic arguments follow in r5..r10, then stack words.
  const u32 sprintf_address = guest::FunctionAddress(&console::crt::raw::sprintf);
  ASSERT_NE(sprintf_address, 0u);
  EXPECT_EQ(guest::Call<s32>(sprintf_address, dest, format, 1, 2, 3, 4, 5, -6, 7, 8, word), 22);
  EXPECT_EQ(ReadText(dest), "1 2 3 4 5 -6 7 8 stack");

  console::crt::ArgSlots slots(42, word);
  const u32 vsprintf_address = guest::FunctionAddress(&console::crt::raw::vsprintf);
  EXPECT_EQ(guest::Call<s32>(vsprintf_address, dest, PutText(kScratch, "%d:%s"), slots.va_list()), 8);
  EXPECT_EQ(ReadText(dest), "42:stack");
}

}  // namespace
