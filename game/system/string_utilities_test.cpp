#include "game/system/string_utilities.h"

#include <gtest/gtest.h>

#include <string>

#include "console/crt/test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using StringUtilitiesTest = testing_support::ConsoleMemoryTest;

constexpr u32 kA = kScratch;
constexpr u32 kB = kScratch + 0x1000;
constexpr u32 kDest = kScratch + 0x2000;
constexpr u32 kC = kScratch + 0x3000;

TEST_F(StringUtilitiesTest, StringCopyCopiesWholeTextsOrNothing) {
  const u32 abc = PutText(kA, "abc");
  PutText(kDest, "zz");
  EXPECT_EQ(game::StringCopy(kDest, 3, abc), game::kStringNoRoom);
  EXPECT_EQ(ReadText(kDest), "zz");
  EXPECT_EQ(game::StringCopy(kDest, -1, abc), game::kStringNoRoom) << "capacities compare signed";
  EXPECT_EQ(game::StringCopy(kDest, 4, abc), game::kStringOk);
  EXPECT_EQ(ReadText(kDest), "abc");
  EXPECT_EQ(game::StringCopy(0, 4, abc), game::kStringNullPointer);
  EXPECT_EQ(game::StringCopy(kDest, 4, 0), game::kStringNullPointer);
  EXPECT_EQ(game::StringCopy(kDest, 0, 0), game::kStringNoRoom) << "a zero capacity is tested before the source";
}

TEST_F(StringUtilitiesTest, CopyStringBoundedCopiesAtMostTheCountAndTerminates) {
  const u32 src = PutText(kA, "abcdef");
  PutText(kDest, "zzzzzzzz");
  EXPECT_EQ(game::CopyStringBounded(kDest, 3, src, 3), game::kStringNoRoom);
  EXPECT_EQ(ReadText(kDest), "zzzzzzzz");
  EXPECT_EQ(game::CopyStringBounded(kDest, 4, src, 3), game::kStringOk);
  EXPECT_EQ(ReadText(kDest), "abc");
  EXPECT_EQ(game::CopyStringBounded(kDest, 16, src, 100), game::kStringOk) << "a shorter source copies whole";
  EXPECT_EQ(ReadText(kDest), "abcdef");
  EXPECT_EQ(game::CopyStringBounded(kDest, 0, src, 3), game::kStringNoRoom);
  EXPECT_EQ(game::CopyStringBounded(kDest, 4, 0, 3), game::kStringNullPointer);
}

TEST_F(StringUtilitiesTest, AppendStringBoundedAppendsOnlyWhenAllFits) {
  const u32 cd = PutText(kA, "cd");
  PutText(kDest, "ab");
  EXPECT_EQ(game::AppendStringBounded(kDest, 4, cd), game::kStringNoRoom);
  EXPECT_EQ(ReadText(kDest), "ab");
  EXPECT_EQ(game::AppendStringBounded(kDest, 5, cd), game::kStringOk);
  EXPECT_EQ(ReadText(kDest), "abcd");
  EXPECT_EQ(game::AppendStringBounded(kDest, 5, 0), game::kStringNullPointer);
  EXPECT_EQ(game::AppendStringBounded(kDest, 0, cd), game::kStringNoRoom);
}

TEST_F(StringUtilitiesTest, ComparisonsOrderSignedBytesAndNullPointers) {
  const u32 a = PutText(kA, "a");
  const u32 high = PutText(kB, "\x80");
  EXPECT_EQ(game::CompareStrings(0, 0), -1);
  EXPECT_EQ(game::CompareStrings(0, a), -1);
  EXPECT_EQ(game::CompareStrings(a, 0), 1);
  EXPECT_EQ(game::CompareStrings(high, a), -1) << "0x80 is a negative byte";
  EXPECT_EQ(game::CompareStrings(a, high), 1);
  EXPECT_EQ(game::CompareStrings(PutText(kC, "a\x80"), a), -1) << "0x80 orders below the terminating NUL";
  EXPECT_EQ(game::CompareStrings(PutText(kC, "ab"), PutText(kB, "ab")), 0);
  EXPECT_EQ(game::CompareStrings(PutText(kC, "ab"), PutText(kB, "abc")), -1);

  EXPECT_EQ(game::CompareStringsBounded(PutText(kC, "abX"), PutText(kB, "abY"), 2), 0);
  EXPECT_EQ(game::CompareStringsBounded(kC, kB, 3), -1);
  EXPECT_EQ(game::CompareStringsBounded(kC, kB, 0), 0);
  EXPECT_EQ(game::CompareStringsBounded(0, kB, 0), -1) << "null checks come first";
  EXPECT_EQ(game::CompareStringsBounded(kC, 0, 0), 1);
}

TEST_F(StringUtilitiesTest, ScansStopAtTheEndOfConsoleMemoryAsIfANulFollowed) {
  // Texts without a NUL that run to the end of console memory.
  const u32 last4 = 0xFFFFFFFC;
  const u32 last16 = 0xFFFFFFF0;
  guest::WriteBytes(last16, "abcdabcdabcdabcd", 16);
  const u32 abcd = PutText(kA, "abcd");
  const u32 abcde = PutText(kB, "ABCDE");
  struct Case {
    const char* name;
    u32 a, b;
    s32 expected;  // CompareStrings, CompareStringsBounded to 0xFFFFFFFF and CompareStringsNoCase
  };
  const Case cases[] = {
      {"the same text", last4, last4, 0},
      {"equal up to the end", last4, abcd, 0},
      {"the other goes on", last16, last4, 1},
      {"shorter by the end", last4, last16, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::CompareStrings(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(game::CompareStringsBounded(c.a, c.b, 0xFFFFFFFF), c.expected) << c.name;
    EXPECT_EQ(game::CompareStringsNoCase(c.a, c.b), c.expected) << c.name;
  }
  EXPECT_EQ(game::CompareStringsNoCase(last4, abcde), -1) << "ABCDE folds to abcde, one longer";
  EXPECT_EQ(game::FindCharBounded(last4, 0xFFFFFFFF, 'd'), last4 + 3);
  EXPECT_EQ(game::FindCharBounded(last4, 0xFFFFFFFF, 'q'), 0u);
}

TEST_F(StringUtilitiesTest, CompareStringsNoCaseFoldsAsciiOverAtMost1024Characters) {
  EXPECT_EQ(game::CompareStringsNoCase(PutText(kA, "ABC"), PutText(kB, "abc")), 0);
  EXPECT_EQ(game::CompareStringsNoCase(PutText(kA, "ab"), PutText(kB, "abc")), -1);
  EXPECT_EQ(game::CompareStringsNoCase(PutText(kA, "abd"), PutText(kB, "ABC")), 1);
  EXPECT_EQ(game::CompareStringsNoCase(0, 0), -1);
  EXPECT_EQ(game::CompareStringsNoCase(kA, 0), 1);
  const std::string long_text(1100, 'q');
  EXPECT_EQ(game::CompareStringsNoCase(PutText(kA, long_text), PutText(kB, long_text)), 1);
  const std::string exact(1023, 'q');
  EXPECT_EQ(game::CompareStringsNoCase(PutText(kA, exact), PutText(kB, exact)), 0);
}

TEST_F(StringUtilitiesTest, FindCharBoundedStopsAtTheLimitAndTheNul) {
  const u32 s = PutText(kA, "abc");
  EXPECT_EQ(game::FindCharBounded(s, 3, 'c'), s + 2);
  EXPECT_EQ(game::FindCharBounded(s, 2, 'c'), 0u);
  EXPECT_EQ(game::FindCharBounded(s, 0, 'a'), 0u);
  EXPECT_EQ(game::FindCharBounded(s, 10, 0), 0u) << "the NUL itself is never found";
  EXPECT_EQ(game::FindCharBounded(PutText(kB, "x\xE9"), 5, static_cast<s8>(0xE9)), kB + 1);
}

TEST_F(StringUtilitiesTest, NameBuffersHoldAtMost15CharactersAndZeros) {
  for (u32 i = 0; i < 20; ++i) guest::Store8(kDest + i, 0xEE);
  game::CopyName16(kDest, PutText(kA, "ABCDEFGHIJKLMNOPQRS"));
  EXPECT_EQ(ReadText(kDest), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(guest::Load8(kDest + 15), 0);
  EXPECT_EQ(guest::Load8(kDest + 16), 0xEE) << "only 16 bytes are written";

  game::FoldName16(kDest);
  EXPECT_EQ(ReadText(kDest), "abcdefghijklmno");

  game::CopyName16(kDest, PutText(kA, "Ab"));
  EXPECT_EQ(ReadText(kDest), "Ab");
  for (u32 i = 2; i < 16; ++i) EXPECT_EQ(guest::Load8(kDest + i), 0) << i;
  game::CopyName16(kDest, 0);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(guest::Load8(kDest + i), 0) << i;
}

TEST_F(StringUtilitiesTest, ReplaceTextReplacesLeftToRight) {
  const u32 text = kDest;
  PutText(text, "a-b-c");
  EXPECT_EQ(game::ReplaceText(text, PutText(kA, "-"), PutText(kB, "+")), 2u);
  EXPECT_EQ(ReadText(text), "a+b+c");

  PutText(text, "aaa");
  EXPECT_EQ(game::ReplaceText(text, PutText(kA, "aa"), PutText(kB, "b")), 1u) << "no overlapping matches";
  EXPECT_EQ(ReadText(text), "ba");

  PutText(text, "a-b");
  EXPECT_EQ(game::ReplaceText(text, PutText(kA, ""), PutText(kB, "+")), 0u);
  EXPECT_EQ(ReadText(text), "a-b");
  EXPECT_EQ(game::ReplaceText(text, 0, kB), 0u);
  EXPECT_EQ(game::ReplaceText(text, PutText(kA, "-"), PutText(kB, std::string(256, 'r'))), 0u);
  EXPECT_EQ(ReadText(text), "a-b");
}

TEST_F(StringUtilitiesTest, ReplaceTextNeverGrowsPast255Characters) {
  const u32 text = kDest;
  for (u32 i = 0; i < 300; ++i) guest::Store8(text + i, 0xEE);
  PutText(text, std::string(245, '.') + "x-y-z");
  const u32 count = game::ReplaceText(text, PutText(kA, "-"), PutText(kB, "===="));
  EXPECT_EQ(count, 1u) << "the second replacement would make 256 characters";
  EXPECT_EQ(ReadText(text), std::string(245, '.') + "x====y-z");
  EXPECT_EQ(guest::Load8(text + 255), 0);
  EXPECT_EQ(guest::Load8(text + 256), 0xEE) << "only the 256-byte buffer is written";
}

TEST_F(StringUtilitiesTest, CompareStringsAndCopyName16AreAtTheirConsoleAddresses) {
  const u32 a = PutText(kA, "a");
  EXPECT_EQ(guest::Call<s32>(0x821F4C68, a, 0u), 1);
  guest::Call<void>(0x821F4E48, kDest, a);
  EXPECT_EQ(ReadText(kDest), "a");
}

}  // namespace
