#include "game/core/utf8_case.h"

#include <gtest/gtest.h>

#include <string>

#include "console/crt/test_support.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using console::crt::test::ReadText;
using Utf8CaseTest = testing_support::ConsoleMemoryTest;

std::string Convert(void (*convert)(u32), const std::string& text) {
  const u32 address = PutText(kScratch, text);
  convert(address);
  return ReadText(address);
}

TEST_F(Utf8CaseTest, TitleCaseUpperCasesWordStartsAndLowerCasesTheRest) {
  EXPECT_EQ(Convert(game::ToTitleCaseUtf8, "\xC3\xA9" "COLE bleue"), "\xC3\x89" "cole Bleue");  // École Bleue
  EXPECT_EQ(Convert(game::ToTitleCaseUtf8, "a  b-c"), "A  B-c");
  EXPECT_EQ(Convert(game::ToTitleCaseUtf8, ""), "");
}

TEST_F(Utf8CaseTest, UpperAndLowerChangeAsciiAndLatin1LettersOnly) {
  // à..þ and À..Þ, with × (U+00D7) and ÷ (U+00F7) among them, and a few characters that stay.
  const std::string lower = "abz \xC3\xA0\xC3\xB6\xC3\xB7\xC3\xBE\xC3\xBF \xE2\x82\xAC 1!";
  const std::string upper = "ABZ \xC3\x80\xC3\x96\xC3\xB7\xC3\x9E\xC3\xBF \xE2\x82\xAC 1!";
  EXPECT_EQ(Convert(game::ToUpperUtf8, lower), upper);
  const std::string upper_input = "ABZ \xC3\x80\xC3\x96\xC3\x97\xC3\x9E\xC3\x9F";
  EXPECT_EQ(Convert(game::ToLowerUtf8, upper_input), "abz \xC3\xA0\xC3\xB6\xC3\x97\xC3\xBE\xC3\x9F");
  EXPECT_EQ(Convert(game::ToUpperUtf8, "\xC3\x97\xC3\xB7"), "\xC3\x97\xC3\xB7") << "U+00D7 and U+00F7 never change";
  EXPECT_EQ(Convert(game::ToLowerUtf8, "\xC3\x97\xC3\xB7"), "\xC3\x97\xC3\xB7");
  EXPECT_EQ(Convert(game::ToTitleCaseUtf8, "\xC3\xB7x \xC3\x97Y"), "\xC3\xB7x \xC3\x97y");
}

TEST_F(Utf8CaseTest, NothingPastTheNulIsChanged) {
  const u32 address = PutText(kScratch, "a\xC3");
  PutText(kScratch + 3, "tail");
  game::ToUpperUtf8(address);
  EXPECT_EQ(ReadText(address), "A\xC3");
  EXPECT_EQ(ReadText(kScratch + 3), "tail");
}

}  // namespace
