#include "console/crt/string.h"

#include <gtest/gtest.h>

#include "console/crt/ctype.h"
#include "console/crt/test_support.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using StringTest = testing_support::ConsoleMemoryTest;

TEST_F(StringTest, MeasuresSearchesAndCompares) {
  const u32 text = PutText(kScratch, "game:\\data\\pack");
  EXPECT_EQ(console::crt::strlen(text), 15u);
  EXPECT_EQ(console::crt::strchr(text, '\\'), text + 5);
  EXPECT_EQ(console::crt::strchr(text, 'z'), 0u);
  EXPECT_EQ(console::crt::strchr(text, 0), text + 15) << "the terminator is part of the string";
  EXPECT_EQ(console::crt::strstr(text, PutText(kScratch + 0x100, "data")), text + 6);
  EXPECT_EQ(console::crt::strstr(text, PutText(kScratch + 0x100, "date")), 0u);
  EXPECT_EQ(console::crt::strstr(text, PutText(kScratch + 0x100, "")), text);

  struct Case {
    const char* a;
    const char* b;
    u32 count;
    s32 full;
    s32 bounded;
  };
  const Case cases[] = {
      {"abc", "abc", 3, 0, 0},   {"abc", "abd", 2, -1, 0}, {"abd", "abc", 3, 1, 1},
      {"ab", "abc", 3, -1, -1},  {"abc", "ab", 2, 1, 0},   {"\x80", "a", 1, 1, 1},  // unsigned bytes
      {"", "", 0, 0, 0},         {"x", "y", 0, -1, 0},
  };
  for (const Case& c : cases) {
    const u32 a = PutText(kScratch + 0x200, c.a);
    const u32 b = PutText(kScratch + 0x300, c.b);
    EXPECT_EQ(console::crt::strcmp(a, b), c.full) << c.a << " vs " << c.b;
    EXPECT_EQ(console::crt::strncmp(a, b, c.count), c.bounded) << c.a << " vs " << c.b << " over " << c.count;
  }
}

TEST_F(StringTest, CopiesAsCDoes) {
  const u32 source = PutText(kScratch, "abc");
  const u32 dest = kScratch + 0x100;
  guest::WriteBytes(dest, "XXXXXXXX", 8);
  EXPECT_EQ(console::crt::strcpy(dest, source), dest);
  EXPECT_EQ(ReadText(dest), "abc");
  EXPECT_EQ(guest::Load8(dest + 4), 'X') << "nothing past the terminator";

  guest::WriteBytes(dest, "XXXXXXXX", 8);
  console::crt::strncpy(dest, source, 6);
  EXPECT_EQ(ReadText(dest), "abc");
  for (u32 i = 3; i < 6; ++i) EXPECT_EQ(guest::Load8(dest + i), 0) << "padded with NULs to the count, at " << i;
  EXPECT_EQ(guest::Load8(dest + 6), 'X');

  guest::WriteBytes(dest, "XXXXXXXX", 8);
  console::crt::strncpy(dest, source, 2);
  EXPECT_EQ(guest::Load8(dest + 1), 'b');
  EXPECT_EQ(guest::Load8(dest + 2), 'X') << "no terminator when the source is as long as the count";
}

TEST_F(StringTest, ScansStopAtTheEndOfTheConsoleSpace) {
  const u32 tail = 0xFFFFFFFCu;
  guest::WriteBytes(tail, "abcd", 4);  // no NUL before the end
  EXPECT_EQ(console::crt::strlen(tail), 4u);
  EXPECT_EQ(console::crt::strchr(tail, 0), 0u);
  EXPECT_EQ(console::crt::strcmp(tail, PutText(kScratch, "abcd")), 0);
  EXPECT_EQ(console::crt::strcpy(kScratch + 0x100, tail), kScratch + 0x100);
  EXPECT_EQ(ReadText(kScratch + 0x100, 4), "abcd");
}

TEST(CtypeTest, FoldsAsciiLettersOnly) {
  EXPECT_EQ(console::crt::toupper('a'), 'A');
  EXPECT_EQ(console::crt::toupper('z'), 'Z');
  EXPECT_EQ(console::crt::toupper('A'), 'A');
  EXPECT_EQ(console::crt::toupper('{'), '{');
  EXPECT_EQ(console::crt::toupper(0xE9), 0xE9);
  EXPECT_EQ(console::crt::toupper(-1), -1);
  EXPECT_EQ(console::crt::tolower('Q'), 'q');
  EXPECT_EQ(console::crt::tolower('@'), '@');
  EXPECT_EQ(console::crt::tolower(0xC9), 0xC9);
}

}  // namespace
