#include "game/system/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/crt/test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using Utf8Test = testing_support::ConsoleMemoryTest;

constexpr u32 kText = kScratch;
constexpr u32 kWide = kScratch + 0x1000;
constexpr u16 kGuard = 0xEEEE;

std::vector<u16> ReadUnits(u32 count) {
  std::vector<u16> units;
  for (u32 i = 0; i < count; ++i) units.push_back(guest::Load16(kWide + 2 * i));
  return units;
}

TEST_F(Utf8Test, DecodeUtf8SequenceAcceptsWellFormedAndOverlongSequences) {
  const struct {
    const char* bytes;
    s32 code_point;
  } cases[] = {
      {"", 0},                     {"A", 0x41},                {"\xC3\xA9", 0xE9},     {"\xE2\x82\xAC", 0x20AC},
      {"\xF0\x9F\x98\x80", 0x1F600}, {"\xA9", -1},             {"\xC3", -1},           {"\xF8\x80", -1},
      {"\xFF", -1},                {"\xE2\x82z", -1},          {"\xED\xA0\x80", 0xD800},  // a surrogate, as decoded
      {"\xF4\x90\x80\x80", 0x110000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::DecodeUtf8Sequence(PutText(kText, c.bytes)), c.code_point) << c.bytes;
    EXPECT_EQ(game::DecodeUtf8Char(kText), c.code_point < 0 ? 0 : c.code_point) << c.bytes;
  }
  // C0 80 cannot be written with PutText: it holds an embedded zero value but no NUL byte.
  guest::Store8(kText, 0xC0);
  guest::Store8(kText + 1, 0x80);
  EXPECT_EQ(game::DecodeUtf8Sequence(kText), 0);
}

TEST_F(Utf8Test, WalksStepByTheLeadByteTable) {
  const u32 text = PutText(kText, "a\xC3\xA9"
                                  "b");
  EXPECT_EQ(game::CountMultiByteChars(text), 3u);
  EXPECT_EQ(game::MultiByteStringLength(text), 4u);
  EXPECT_EQ(game::FindMultiByteChar(text, 'b'), 3);
  EXPECT_EQ(game::FindMultiByteChar(text, static_cast<s8>(0xC3)), 1) << "a lead byte matches as a negative value";
  EXPECT_EQ(game::FindMultiByteChar(text, 0xC3), -1);
  EXPECT_EQ(game::FindMultiByteChar(text, 0xA9 - 256), -1) << "continuation bytes are stepped over";

  const u32 empty = PutText(kText, "");
  EXPECT_EQ(game::CountMultiByteChars(empty), 0u);
  EXPECT_EQ(game::MultiByteStringLength(empty), 0u);
  EXPECT_EQ(game::MultiByteStringLength(0), 0u);
  EXPECT_EQ(game::FindMultiByteChar(0, 'a'), 0);
  EXPECT_EQ(game::FindMultiByteChar(empty, 'a'), -1);

  EXPECT_EQ(game::CountMultiByteChars(PutText(kText, "\xA9\xA9x")), 3u) << "stray continuation bytes step by one";
}

TEST_F(Utf8Test, ACharacterCutOffByTheNulEndsTheWalkThere) {
  // E2 82 then NUL: the three-byte step would pass the NUL into the bytes after it.
  const u32 text = PutText(kText, "a\xE2\x82");
  PutText(kText + 4, "tail");
  EXPECT_EQ(game::MultiByteStringLength(text), 3u);
  EXPECT_EQ(game::CountMultiByteChars(text), 2u);
  EXPECT_EQ(game::FindMultiByteChar(text, 't'), -1);
}

TEST_F(Utf8Test, WideStringLengthCountsUnitsBeforeTheZeroUnit) {
  guest::Store16(kWide, 0x0041);
  guest::Store16(kWide + 2, 0x00E9);
  guest::Store16(kWide + 4, 0);
  EXPECT_EQ(game::WideStringLength(kWide), 2u);
  EXPECT_EQ(game::WideStringLength(0), 0u);
}

TEST_F(Utf8Test, Utf8ToWideConvertsWholeCharactersWithinBothLimits) {
  const struct {
    const char* text;
    u32 src_limit;
    u32 capacity;
    std::vector<u16> units;  // what the destination holds afterwards, guard units included
  } cases[] = {
      {"abc", 100, 4, {'a', 'b', 'c', 0, kGuard}},
      {"abc", 100, 3, {'a', 'b', 'c', kGuard}},  // full: no terminating unit
      {"abc", 2, 4, {'a', 'b', 0, kGuard}},
      {"abc", 0, 4, {0, kGuard}},
      {"abc", 100, 0, {kGuard}},
      {"\xC3\xA9x", 2, 4, {0xE9, 0, kGuard}},
      {"\xC3\xA9x", 1, 4, {0, kGuard}},  // the first character needs two bytes
      {"\xF0\x9F\x98\x80!", 100, 4, {0xF600, '!', 0, kGuard}},
      {"\xA9z", 100, 4, {0xFFFF, 'z', 0, kGuard}},
      // A character cut short by the NUL still counts its whole step against the limit.
      {"a\xC3", 2, 4, {'a', 0, kGuard}},
      {"\xC3", 1, 4, {0, kGuard}},
      {"ab\xE2\x82", 4, 4, {'a', 'b', 0, kGuard}},
      {"ab\xE2\x82", 5, 4, {'a', 'b', 0xFFFF, 0, kGuard}},
      {"ab\xE2\x82", 100, 8, {'a', 'b', 0xFFFF, 0, kGuard}},  // the walk ends at the NUL it stepped over
  };
  for (const auto& c : cases) {
    for (u32 i = 0; i < 8; ++i) guest::Store16(kWide + 2 * i, kGuard);
    EXPECT_EQ(game::Utf8ToWide(PutText(kText, c.text), c.src_limit, kWide, c.capacity), 0) << c.text;
    EXPECT_EQ(ReadUnits(static_cast<u32>(c.units.size())), c.units) << c.text << " limit " << c.src_limit
                                                                     << " capacity " << c.capacity;
  }
  // A text that runs to the end of console memory, its last character broken off there.
  const u32 at_end = 0xFFFFFFFD;
  guest::WriteBytes(at_end, "ab\xE2", 3);
  for (u32 i = 0; i < 8; ++i) guest::Store16(kWide + 2 * i, kGuard);
  EXPECT_EQ(game::Utf8ToWide(at_end, 100, kWide, 8), 0);
  EXPECT_EQ(ReadUnits(5), (std::vector<u16>{'a', 'b', 0xFFFF, 0, kGuard}));

  EXPECT_EQ(game::Utf8ToWide(0, 4, kWide, 4), game::kUtf8ToWideNullPointer);
  EXPECT_EQ(game::Utf8ToWide(kText, 4, 0, 4), game::kUtf8ToWideNullPointer);
}

TEST_F(Utf8Test, TheStepTableHasTheStandardLengthsAndNeverZero) {
  const auto& steps = game::LeadByteStepTable->step;
  EXPECT_EQ(steps[0x00], 1u);
  EXPECT_EQ(steps[0x7F], 1u);
  EXPECT_EQ(steps[0x80], 1u);
  EXPECT_EQ(steps[0xC3], 2u);
  EXPECT_EQ(steps[0xE2], 3u);
  EXPECT_EQ(steps[0xF0], 4u);
  EXPECT_EQ(steps[0xF8], 1u);
  for (u32 b = 0; b < 256; ++b) EXPECT_GE(steps[b], 1u) << b;
}

}  // namespace
