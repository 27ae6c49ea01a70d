#include "game/core/number_text.h"

#include <gtest/gtest.h>

#include <string>

#include "console/crt/test_support.h"
#include "game/core/localized_string_table.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;

constexpr u32 kDest = kScratch;
constexpr u32 kStringTable = kScratch + 0x1000;
constexpr u32 kClassTable = kScratch + 0x1100;
constexpr u32 kSymbol = kScratch + 0x1200;

u32 g_requested_text_id = 0;

// Slot 5 of the stand-in string table: every text is the one at kSymbol.
u32 NumberTextTestGetString(u32 /*table*/, u32 id) {
  g_requested_text_id = id;
  return kSymbol;
}
GUEST_FUNCTION_AUTO(NumberTextTestGetString);

class NumberTextTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    guest::Store32(kStringTable, kClassTable);
    guest::Store32(kClassTable + 4 * game::kLocalizedStringGetStringSlot,
                   guest::FunctionAddress(&NumberTextTestGetString));
    *game::LocalizedStringTablePtr = kStringTable;
    PutText(kSymbol, "\xC2\xA3 pounds");
  }

  std::string Decimal(s64 value, u32 with_symbol = 0, u32 force_plus = 0, u32 capacity = 32) {
    PutText(kDest, "untouched");
    const s32 length = game::IntToDecimalString(kDest, capacity, value, with_symbol, force_plus);
    const std::string text = ReadText(kDest);
    if (length >= 0) {
      EXPECT_EQ(static_cast<size_t>(length), text.size()) << text;
    }
    return length < 0 ? "refused: " + text : text;
  }
};

TEST_F(NumberTextTest, IntToDecimalStringGroupsDigitsAndSigns) {
  const struct {
    s64 value;
    u32 force_plus;
    const char* text;
  } cases[] = {
      {123456, 0, "123,456"},
      {1234567, 0, "1,234,567"},
      {-1000, 0, "-1,000"},
      {999, 0, "999"},
      {0, 0, "0"},
      {0, 1, "0"},
      {-5, 1, "-5"},
      {5, 1, "+5"},
      {1000, 1, "+1,000"},
      {INT64_MIN, 0, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal(c.value, 0, c.force_plus), c.text) << c.value;
}

TEST_F(NumberTextTest, TheSymbolIsTheFirstCharacterOfText25033) {
  EXPECT_EQ(game::IntToDecimalString(kDest, 32, 1000, 1, 0), 7);
  EXPECT_EQ(ReadText(kDest), "\xC2\xA3"
                             "1,000");
  EXPECT_EQ(g_requested_text_id, game::kDecimalSymbolTextId);
  EXPECT_EQ(Decimal(-2, 1, 1), "\xC2\xA3-2");

  PutText(kSymbol, "");
  EXPECT_EQ(Decimal(7, 1), "7") << "an empty symbol text adds nothing";
  PutText(kSymbol, "\xE2\x82");
  EXPECT_EQ(Decimal(7, 1), "\xE2\x82"
                           "7")
      << "a character cut off by the NUL adds only its bytes";
  *game::LocalizedStringTablePtr = 0;
  EXPECT_EQ(Decimal(1000, 1), "1,000") << "no symbol before the string table exists";
}

TEST_F(NumberTextTest, IntToDecimalStringWritesNothingWhenTheTextDoesNotFit) {
  EXPECT_EQ(Decimal(123456, 0, 0, 8), "123,456") << "seven characters and the NUL fit 8";
  EXPECT_EQ(Decimal(123456, 0, 0, 7), "refused: untouched");
  EXPECT_EQ(Decimal(INT64_MIN, 1, 0, 16), "refused: untouched") << "29 bytes do not fit a 16-byte caller's buffer";
  EXPECT_EQ(Decimal(5, 0, 0, 0), "refused: untouched");
}

TEST_F(NumberTextTest, IntToDecimalStringIsAtItsConsoleAddress) {
  EXPECT_EQ(guest::Call<s32>(0x82084038, kDest, 16u, s64{-1234}, 0u, 0u), 6);
  EXPECT_EQ(ReadText(kDest), "-1,234");
}

TEST_F(NumberTextTest, FormatWholeAndFractionReducesTheFraction) {
  const struct {
    s32 numerator;
    s32 denominator;
    const char* text;
  } cases[] = {
      {0, 4, "5'11\""}, {1, 4, "5'11 1/4\""}, {2, 4, "5'11 1/2\""}, {3, 4, "5'11 3/4\""}, {4, 4, "5'11 1/1\""},
      {6, 9, "5'11 2/3\""}, {-1, 4, "5'11 -1/4\""},
  };
  for (const auto& c : cases) {
    const u32 length = game::FormatWholeAndFraction(kDest, 32, 5, 11, c.numerator, c.denominator);
    EXPECT_EQ(ReadText(kDest), c.text) << c.numerator << "/" << c.denominator;
    EXPECT_EQ(length, ReadText(kDest).size());
  }
  PutText(kDest, "kept");
  EXPECT_EQ(game::FormatWholeAndFraction(kDest, 4, 5, 11, 1, 4), 4u) << "a refused format leaves the old text";
  EXPECT_EQ(ReadText(kDest), "kept");
}

TEST_F(NumberTextTest, FormatScaledMeasureSplitsFeetInchesAndQuarters) {
  const auto measure = [&](f32 metres) {
    game::FormatScaledMeasure(kDest, 32, metres);
    return ReadText(kDest);
  };
  constexpr f32 kInch = 0.0254f;
  EXPECT_EQ(measure(71.1f * kInch), "5'11\"");
  EXPECT_EQ(measure(71.3f * kInch), "5'11 1/4\"");
  EXPECT_EQ(measure(71.6f * kInch), "5'11 1/2\"");
  EXPECT_EQ(measure(23.99f * kInch), "1'11 3/4\"") << "a quarters product of 3.96 passes 3";
  EXPECT_EQ(measure(-14.4f * kInch), "-1'9 1/2\"") << "negative: whole toward zero, fractions from below";
  EXPECT_EQ(measure(1.0e30f), "2147483647'0\"") << "saturated whole number";
  EXPECT_EQ(game::FormatScaledMeasure(kDest, 32, 71.3f * kInch), 9u) << "the length of the text";
}

}  // namespace
