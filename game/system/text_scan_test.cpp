#include "game/system/text_scan.h"

#include <gtest/gtest.h>

#include "console/crt/test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using TextScanTest = testing_support::ConsoleMemoryTest;

constexpr u32 kScanA = kScratch;
constexpr u32 kScanB = kScratch + 0x1000;
constexpr u32 kScanDest = kScratch + 0x2000;

TEST_F(TextScanTest, FindSubstringAnswersThePositionOrTheHaystacksLength) {
  const struct {
    const char* haystack;
    const char* needle;
    s32 result;
  } cases[] = {
      {"abc", "c", 2}, {"abc", "x", 3}, {"ab", "abc", 0}, {"", "a", 0},
      {"abc", "", 0},  {"aab", "ab", 1}, {"name.dds", ".dds", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::FindSubstring(PutText(kScanA, c.haystack), PutText(kScanB, c.needle)), c.result)
        << c.haystack << " / " << c.needle;
  }
}

TEST_F(TextScanTest, ReadTextLineCopiesOneLineAndSkipsItsBreaks) {
  const struct {
    const char* text;
    const char* line;
    u32 consumed;
  } cases[] = {
      {"one\r\ntwo", "one", 5}, {"\n\nx", "", 2}, {"", "", 0}, {"last", "last", 4}, {"a\r\r\n\nb", "a", 5},
  };
  for (const auto& c : cases) {
    PutText(kScanDest, "garbage");
    EXPECT_EQ(game::ReadTextLine(kScanDest, PutText(kScanA, c.text)), c.consumed) << c.text;
    EXPECT_EQ(ReadText(kScanDest), c.line) << c.text;
  }
}

TEST_F(TextScanTest, GetStringLengthStoresOnlyWithBothPointers) {
  guest::Store32(kScanDest, 0xDEADBEEF);
  EXPECT_EQ(game::GetStringLength(kScanDest, PutText(kScanA, "four")), game::kStringOk);
  EXPECT_EQ(guest::Load32(kScanDest), 4u);
  EXPECT_EQ(game::GetStringLength(0, kScanA), game::kStringNullPointer);
  guest::Store32(kScanDest, 0xDEADBEEF);
  EXPECT_EQ(game::GetStringLength(kScanDest, 0), game::kStringNullPointer);
  EXPECT_EQ(guest::Load32(kScanDest), 0xDEADBEEFu);
}

}  // namespace
