#include "console/crt/wide.h"

#include <gtest/gtest.h>

#include <string>

#include "console/crt/test_support.h"
#include "console/crt/utf.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::kCodePageUtf8;
using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using WideTest = testing_support::ConsoleMemoryTest;

// "a", e acute (2 bytes), the euro sign (3 bytes), a grinning face (4 bytes: a surrogate pair).
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
const std::u16string kMixedUnits = u"a\u00E9\u20AC\U0001F600";

constexpr u8 kGuard = 0xEE;

void FillGuard(u32 address, u32 size) {
  for (u32 i = 0; i < size; ++i) guest::Store8(address + i, kGuard);
}

TEST_F(WideTest, Utf8AndUtf16RoundTripThroughConsoleMemory) {
  const u32 utf8 = PutText(kScratch, kMixed);
  const u32 wide = kScratch + 0x100;
  const u32 back = kScratch + 0x200;

  // The count query includes the terminator; the surrogate pair counts two.
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -1, 0, 0), 6);
  ASSERT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -1, wide, 64), 6);
  EXPECT_EQ(console::crt::ConsoleWideString(wide), kMixedUnits);
  EXPECT_EQ(guest::Load16(wide + 6), 0xD83D) << "big-endian units in console memory";
  EXPECT_EQ(guest::Load8(wide + 6), 0xD8);
  EXPECT_EQ(console::crt::wcslen(wide), 5u);

  EXPECT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, 0, 0, 0, 0), 11);
  ASSERT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, back, 64, 0, 0), 11);
  EXPECT_EQ(ReadText(back), kMixed);

  // An explicit length converts exactly that much, without a terminator.
  FillGuard(back, 16);
  EXPECT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, 0, wide, 2, back, 16, 0, 0), 3);
  EXPECT_EQ(guest::Load8(back + 3), kGuard);
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, 3, wide, 16), 2);
}

TEST_F(WideTest, TooSmallACapacityFailsAndWritesNothing) {
  const u32 utf8 = PutText(kScratch, kMixed);
  const u32 wide = kScratch + 0x100;
  FillGuard(wide, 32);
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -1, wide, 5), 0);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(guest::Load8(wide + i), kGuard) << "byte " << i;

  ASSERT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -1, wide, 6), 6);
  const u32 narrow = kScratch + 0x200;
  FillGuard(narrow, 32);
  EXPECT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, narrow, 10, 0, 0), 0);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(guest::Load8(narrow + i), kGuard) << "byte " << i;
}

TEST_F(WideTest, RefusesWhatTheSystemApiRefuses) {
  const u32 utf8 = PutText(kScratch, "abc");
  const u32 wide = kScratch + 0x100;
  EXPECT_EQ(console::crt::MultiByteToWideChar(1252, 0, utf8, -1, wide, 16), 0) << "another code page";
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0x1, utf8, -1, wide, 16), 0) << "unknown flags";
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, 0, wide, 16), 0) << "an empty input";
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -2, wide, 16), 0);
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, 0, -1, wide, 16), 0) << "no input";
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -1, 0, 16), 0) << "no output";
  ASSERT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -1, wide, 16), 4);
  EXPECT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, kScratch + 0x200, 16, kScratch, 0), 0)
      << "UTF-8 takes no default character";
  EXPECT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, kScratch + 0x200, 16, 0, kScratch), 0);
}

TEST_F(WideTest, IllFormedInputIsReplacedOrRefused) {
  // A stray continuation byte, an overlong form, a truncated sequence before 'z'.
  const u32 utf8 = PutText(kScratch, "\x80" "\xC0\xAF" "\xE2\x82z");
  const u32 wide = kScratch + 0x100;
  ASSERT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, 0, utf8, -1, wide, 16), 6);
  EXPECT_EQ(console::crt::ConsoleWideString(wide), u"\uFFFD\uFFFD\uFFFD\uFFFDz");
  EXPECT_EQ(console::crt::MultiByteToWideChar(kCodePageUtf8, console::crt::kMbErrInvalidChars, utf8, -1, wide, 16), 0);

  // An unpaired surrogate.
  guest::Store16(wide, 0xDC00);
  guest::Store16(wide + 2, 'q');
  guest::Store16(wide + 4, 0);
  ASSERT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, kScratch + 0x200, 16, 0, 0), 5);
  EXPECT_EQ(ReadText(kScratch + 0x200), "\xEF\xBF\xBDq");
  EXPECT_EQ(console::crt::WideCharToMultiByte(kCodePageUtf8, console::crt::kWcErrInvalidChars, wide, -1,
                                              kScratch + 0x200, 16, 0, 0),
            0);
}

}  // namespace
