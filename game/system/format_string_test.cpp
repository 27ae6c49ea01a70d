#include "game/system/format_string.h"

#include <gtest/gtest.h>

#include <string>

#include "console/crt/format_engine.h"
#include "console/crt/test_support.h"
#include "runtime/cpu/call.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using game::FormatSpecifierKind;
using game::FormatString;
using FormatStringTest = testing_support::ConsoleMemoryTest;

constexpr u32 kFormat = kScratch;
constexpr u32 kText = kScratch + 0x1000;
constexpr u32 kDest = kScratch + 0x2000;

u32 Parse(const std::string& text) { return static_cast<u32>(game::ParseFormatSpecifier(PutText(kFormat, text))); }

TEST_F(FormatStringTest, ParseFormatSpecifierClassifiesTheFirstRecognisedSpecifier) {
  const struct {
    const char* text;
    u32 kind;
  } cases[] = {
      {"%5.2f", 9},  {"%X", 12},     {"%hq %d", 0},  {"no specifier", 15}, {"ends in %", 15}, {"", 15},
      {"x%d", 0},    {"%u", 1},      {"%hd", 2},     {"%hX", 3},           {"%li", 4},        {"%lo", 5},
      {"%lql", 15},  {"%hc", 7},     {"%C", 7},      {"%lc", 8},           {"%G", 9},         {"%lf", 10},
      {"%ls", 11},   {"%hs", 11},    {"%p", 11},     {"%n", 11},           {"%o", 13},        {"%S", 14},
      {"%05d", 0},   {"%%d", 15},    {"%-5s", 15},   {"%*d", 15},          {"%y", 15},        {"%q", 15},
      {"%lq", 15},   {"%lq%s", 14},  {"%l", 15},     {"%h", 15},           {"%12", 15},
      // Only what the formatting takes an argument for: %a is a conversion; %D, %U, %HX and %hD
      // are copied as text by the formatting, so they are not counted either.
      {"%a", 9},     {"%A", 9},      {"%lel", 6},    {"%D", 15},           {"%U", 15},        {"%P", 15},
      {"%HX", 15},   {"%hD %u", 1},  {"%lU", 15},    {"%LD", 15},          {"%Ld", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.kind) << '"' << c.text << '"';
  EXPECT_EQ(game::ParseFormatSpecifier(0), FormatSpecifierKind::kEnd);
}

TEST_F(FormatStringTest, FormatsWhenTheTextFitsAndOtherwiseLeavesTheDestination) {
  const u32 format = PutText(kFormat, "%s");
  const u32 abc = PutText(kText, "abc");
  PutText(kDest, "old!");

  EXPECT_EQ(FormatString(kDest, 3, format, abc), -1) << "3 characters do not fit capacity 3";
  EXPECT_EQ(ReadText(kDest), "old!");
  EXPECT_EQ(FormatString(kDest, 32, format, abc), 3);
  EXPECT_EQ(ReadText(kDest), "abc");
  EXPECT_EQ(FormatString(kDest, 4, format, abc), 3) << "the text and its NUL exactly fit";

  PutText(kDest, "old!");
  EXPECT_EQ(FormatString(kDest, 32, format, 0u), -1) << "null string argument";
  EXPECT_EQ(FormatString(0, 32, format, abc), -1);
  EXPECT_EQ(FormatString(kDest, 0, format, abc), -1);
  EXPECT_EQ(FormatString(kDest, 32, 0u, abc), -1);
  EXPECT_EQ(ReadText(kDest), "old!");

  EXPECT_EQ(FormatString(kDest, 32, PutText(kFormat, "")), 0) << "an empty format";
  EXPECT_EQ(ReadText(kDest), "");
}

TEST_F(FormatStringTest, TheCheckWalkDecidesWhichNullStringsAreRefused) {
  const u32 abc = PutText(kText, "abc");
  // Not refused: the walk ends at %% or at the minus flag before it reaches the string.
  EXPECT_EQ(FormatString(kDest, 32, PutText(kFormat, "%d%%%s"), 5, 0u), 8);
  EXPECT_EQ(ReadText(kDest), "5%(null)");
  EXPECT_EQ(FormatString(kDest, 32, PutText(kFormat, "%-5s|"), 0u), 7);
  // Not refused: %10s is matched to the next plain %s, which takes the first argument.
  EXPECT_GE(FormatString(kDest, 64, PutText(kFormat, "%10s %s"), abc, 0u), 0);
  // Refused: the invalid %hq makes %d count twice, so the walk takes the third slot for %s.
  EXPECT_EQ(FormatString(kDest, 64, PutText(kFormat, "%hq %d %s"), 1, abc, 0u), -1);
  // Kind-11 conversions are not checked.
  EXPECT_GE(FormatString(kDest, 64, PutText(kFormat, "%p %s"), 0u, abc), 0);
  EXPECT_EQ(FormatString(kDest, 64, PutText(kFormat, "%d %s %s"), 1, abc, 0u), -1);
}

// Counts the slots the formatting takes; each holds the address of a text, usable by any conversion.
class CountingSlots final : public console::crt::ArgSlotReader {
 public:
  u64 Next() override {
    ++taken;
    return PutText(kText, "abc");
  }
  u64 taken = 0;
};

TEST_F(FormatStringTest, TheWalkAndTheFormattingAgreeOnWhichConversionsTakeAnArgument) {
  // Any single letter after a %, capitals included: the walk counts it exactly when the
  // formatting takes a slot for it.
  // Any letter after a %, capitals included: the walk counts the specifier exactly when the
  // formatting takes a slot for it. After h, l or L every specifier the walk counts takes a slot;
  // the walk's own table leaves some that do (%he, %lp) uncounted as invalid, and skips them.
  std::string letters;
  for (char c = 'a'; c <= 'z'; ++c) letters += {c, static_cast<char>(c - 'a' + 'A')};
  for (const std::string prefix : {"%", "%h", "%l", "%H", "%L"}) {
    for (const char letter : letters) {
      const std::string format = prefix + letter;
      const bool counted = Parse(format) != static_cast<u32>(FormatSpecifierKind::kEnd);
      CountingSlots slots;
      std::string out;
      console::crt::FormatWithArgs(format, slots, out);
      if (prefix == "%" || counted) {
        EXPECT_EQ(slots.taken, counted ? 1u : 0u) << format;
      }
    }
  }
  // So a later %s is checked in the slot it is formatted from.
  const u32 abc = PutText(kText, "abc");
  EXPECT_EQ(FormatString(kDest, 64, PutText(kFormat, "%a|%s"), 1.5, 0u), -1);
  EXPECT_EQ(FormatString(kDest, 64, PutText(kFormat, "%a|%s"), 1.5, abc), 12);
  EXPECT_EQ(ReadText(kDest), "0x1.8p+0|abc");
}

TEST_F(FormatStringTest, TheDestinationMayBeAnArgument) {
  PutText(kDest, "hi");
  EXPECT_EQ(FormatString(kDest, 16, PutText(kFormat, "%s, %s!"), kDest, kDest), 7);
  EXPECT_EQ(ReadText(kDest), "hi, hi!");
}

TEST_F(FormatStringTest, TextsThatDoNotFitTheWorkBufferAreRefused) {
  const std::string long_text(1023, 'x');
  const u32 text = PutText(kText, long_text);
  const u32 format = PutText(kFormat, "%s");
  PutText(kDest, "old");
  EXPECT_EQ(FormatString(kDest, 4096, format, text), 1023) << "1023 characters and the NUL fill the buffer";
  EXPECT_EQ(ReadText(kDest), long_text);

  PutText(kDest, "old");
  EXPECT_EQ(FormatString(kDest, 4096, PutText(kFormat, "%s!"), text), -1) << "1024 characters";
  EXPECT_EQ(FormatString(kDest, 4096, PutText(kFormat, "%2000d"), 1), -1);
  EXPECT_EQ(ReadText(kDest), "old");

  const std::string long_format(1024, 'f');
  EXPECT_EQ(FormatString(kDest, 4096, PutText(kFormat, long_format)), -1);
  EXPECT_EQ(FormatString(kDest, 4096, PutText(kFormat, long_format.substr(1))), 1023);
}

TEST_F(FormatStringTest, CalledByConsoleAddressItReadsRegistersThenStackWords) {
  const u32 format = PutText(kFormat, "%d %d %d %d %d %s");
  const u32 word = PutText(kText, "stack");
  EXPECT_EQ(guest::Call<s32>(0x821F4EF8, kDest, 64u, format, 1, 2, 3, 4, -5, word), 16);
  EXPECT_EQ(ReadText(kDest), "1 2 3 4 -5 stack");
  EXPECT_EQ(guest::Call<s32>(0x821F4EF8, kDest, 64u, format, 1, 2, 3, 4, 5, 0u), -1)
      << "the null string in the stack word is refused";
}

TEST_F(FormatStringTest, TheStringMarkerServesAsAOneStringFormat) {
  EXPECT_EQ(ReadText(game::StringMarkerText.address()), "%s");
  EXPECT_EQ(FormatString(kDest, 16, game::StringMarkerText.address(), PutText(kText, "name")), 4);
  EXPECT_EQ(ReadText(kDest), "name");
}

}  // namespace
