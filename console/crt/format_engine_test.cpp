#include "console/crt/format_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "console/crt/test_support.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::ToArgSlot;
using console::crt::test::kScratch;
using console::crt::test::PutText;

// Slots held on the host, to drive the engine directly.
class HostSlots final : public console::crt::ArgSlotReader {
 public:
  explicit HostSlots(std::vector<u64> slots) : slots_(std::move(slots)) {}
  u64 Next() override { return taken_ < slots_.size() ? slots_[taken_++] : 0; }
  size_t taken() const { return taken_; }

 private:
  std::vector<u64> slots_;
  size_t taken_ = 0;
};

std::string Format(std::string_view format, std::vector<u64> slots, size_t* taken = nullptr) {
  HostSlots args(std::move(slots));
  std::string out;
  const u64 length = console::crt::FormatWithArgs(format, args, out);
  EXPECT_EQ(length, out.size()) << format;
  if (taken != nullptr) *taken = args.taken();
  return out;
}

using FormatEngineTest = testing_support::ConsoleMemoryTest;

TEST_F(FormatEngineTest, Integers) {
  struct Case {
    const char* format;
    std::vector<u64> slots;
    const char* expected;
  };
  const Case cases[] = {
      {"%d|%i|%u", {ToArgSlot(-5), ToArgSlot(42), ToArgSlot(-1)}, "-5|42|4294967295"},
      {"%5d|%-5d|%05d|%+d|% d|% 05d|%-05d|", {42, 42, 42, 42, 42, 42, 42}, "   42|42   |00042|+42| 42| 0042|42   |"},
      {"%.3d|%.0d|%5.3d|%05.1d|%+.0d", {7, 0, 7, 7, 0}, "007||  007|    7|+"},
      {"%x|%X|%#x|%#X|%o|%#o|%#x|%#o", {255, 255, 255, 255, 8, 8, 0, 0}, "ff|FF|0xff|0XFF|10|010|0|0"},
      {"%#.3o|%#08x", {8, 255}, "010|0x0000ff"},
      {"%hd|%hu|%hhd|%hhx", {70000, ToArgSlot(-1), 200, 0x1FF}, "4464|65535|-56|ff"},
      {"%lld|%I64d|%llu|%llx|%Lx",
       {ToArgSlot(-5000000000ll), ToArgSlot(1ll << 40), ~0ull, 0x123456789Aull, 0xABCDEF0123ull},
       "-5000000000|1099511627776|18446744073709551615|123456789a|abcdef0123"},
      {"%ld|%d|%I32d|%Id|%lu", {0x100000005ull, 0x100000007ull, ToArgSlot(-2), 9, ToArgSlot(-1)},
       "5|7|-2|9|4294967295"},  // the console's int and long are 32 bits
      {"%d|%d", {ToArgSlot(std::numeric_limits<s32>::min()), ToArgSlot(std::numeric_limits<s64>::min())},
       "-2147483648|0"},
      {"%lld", {ToArgSlot(std::numeric_limits<s64>::min())}, "-9223372036854775808"},
      {"%*d|%-*d|%*d|%.*d|%.*d", {5, 42, ToArgSlot(-4), 7, 3, 1, 3, 9, ToArgSlot(-1), 0}, "   42|7   |  1|009|0"},
      {"%p|%8p|%-10p|", {0x82001234u, 0x10u, 0xABCDEFu}, "82001234|00000010|00ABCDEF  |"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.slots), c.expected) << c.format;
}

TEST_F(FormatEngineTest, FloatingPoint) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* format;
    std::vector<double> values;
    const char* expected;
  };
  const Case cases[] = {
      {"%f|%.2f|%10.3f|%-10.1f|%+.1f|%08.2f|% f", {1.5, 3.14159, 2.5, -1.25, 2.0, -3.14159, 1.0},
       "1.500000|3.14|     2.500|-1.2      |+2.0|-0003.14| 1.000000"},
      {"%.0f|%#.0f|%.1f|%f|%.3f", {3.0, 3.0, 0.05, -0.0, 1e-10}, "3|3.|0.1|-0.000000|0.000"},
      {"%f", {1e20}, "100000000000000000000.000000"},
      {"%e|%.2E|%.0e|%#.0e|%e|%e", {1500.0, 0.000123, 5.0, 5.0, 0.0, 1e-300},
       "1.500000e+03|1.23E-04|5e+00|5.e+00|0.000000e+00|1.000000e-300"},
      {"%g|%g|%g|%g|%g|%g|%g", {100000.0, 1000000.0, 0.0001, 0.00001, 0.0, 1e100, 123.456},
       "100000|1e+06|0.0001|1e-05|0|1e+100|123.456"},
      {"%.3g|%.0g|%#.3g|%#g|%G|%g|%10.4g|", {3.14159, 2.5, 1.0, 0.5, 1e-20, 999999.5, 12.0},
       "3.14|2|1.00|0.500000|1E-20|1e+06|        12|"},
      {"%f|%F|%e|%E|%5f|%-6f|%+f|%08f", {inf, inf, -inf, -inf, inf, inf, inf, inf},
       "inf|INF|-inf|-INF|  inf|inf   |+inf|     inf"},
      {"%f|%G", {std::nan(""), std::nan("")}, "nan|NAN"},
  };
  for (const Case& c : cases) {
    std::vector<u64> slots;
    for (double v : c.values) slots.push_back(ToArgSlot(v));
    EXPECT_EQ(Format(c.format, slots), c.expected) << c.format;
  }
  EXPECT_EQ(Format("%f", {ToArgSlot(1.5f)}), "1.500000") << "a float argument is promoted to double";
}

TEST_F(FormatEngineTest, HexadecimalFloatingPointIsPrintedAsC99Says) {
  // The host C library prints %a as C99 specifies; the engine must give the same text.
  const double values[] = {0.0, -0.0, 1.0, 3.0, -0.1, 1.5, 2.5, 255.5, 1e300, 5e-324, 2.2250738585072014e-308,
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  const char* formats[] = {"%a", "%A", "%.0a", "%.1a", "%.3a", "%#.0a", "%+a", "% a", "%20a|", "%-20a|", "%020a",
                           "%+025.2A", "%.20a", "%#a"};
  for (const char* format : formats) {
    for (double value : values) {
      char expected[128];
      std::snprintf(expected, sizeof(expected), format, value);
      EXPECT_EQ(Format(format, {ToArgSlot(value)}), expected) << format << " of " << value;
    }
  }
  size_t taken = 0;
  EXPECT_EQ(Format("%a|%d", {ToArgSlot(1.0), 7}, &taken), "0x1p+0|7");
  EXPECT_EQ(taken, 2u) << "%a takes one slot";
}

TEST_F(FormatEngineTest, EveryLetterTakesASlotExactlyWhenTheTableSaysSo) {
  // Letters end a directive (length modifiers among them: "%h|" is an unknown conversion '|').
  std::string letters = "%";
  for (char c = 'a'; c <= 'z'; ++c) letters += {c, static_cast<char>(c - 'a' + 'A')};
  for (const char letter : letters) {
    const std::string format = std::string("%") + letter + "|%d";
    size_t taken = 0;
    const std::string text = Format(format, {ToArgSlot(0.0), 5, 5}, &taken);
    const bool table = console::crt::ArgumentConversion(letter).has_value();
    EXPECT_EQ(taken, table ? 2u : 1u) << format;
    if (!table) {
      EXPECT_EQ(text, (letter == '%' ? std::string("%") : std::string("%") + letter) + "|0") << format;
    }
  }
}

TEST_F(FormatEngineTest, PrecisionsBeyondWhatADoubleHoldsGiveZeros) {
  const std::string fixed = Format("%.1200f", {ToArgSlot(1.0)});
  EXPECT_EQ(fixed.size(), 1202u);
  EXPECT_EQ(fixed.substr(0, 4), "1.00");
  EXPECT_EQ(fixed.find_first_not_of('0', 2), std::string::npos);
  const std::string scientific = Format("%.1000e", {ToArgSlot(0.1)});
  EXPECT_EQ(scientific.size(), 1006u);
  EXPECT_EQ(scientific.substr(0, 20), "1.000000000000000055");
  EXPECT_EQ(scientific.substr(1000), "00e-01");
}

TEST_F(FormatEngineTest, CharactersAndStrings) {
  const u32 name = PutText(kScratch, "quorlan");
  const u32 wide = kScratch + 0x100;
  const std::u16string units = u"\u00E9t\u00E9\U0001F600";
  for (size_t i = 0; i <= units.size(); ++i) guest::Store16(wide + static_cast<u32>(2 * i), i < units.size() ? units[i] : 0);

  struct Case {
    const char* format;
    std::vector<u64> slots;
    const char* expected;
  };
  const Case cases[] = {
      {"%c%c|%3c|%-3c|%hc", {'a', 'b' + 0x100, 'x', 'y', 'z'}, "ab|  x|y  |z"},
      {"%s|%9s|%-9s|%.3s|%.20s|%hs", {name, name, name, name, name, name},
       "quorlan|  quorlan|quorlan  |quo|quorlan|quorlan"},
      {"%s|%.2s|%ls|%S", {0, 0, 0, 0}, "(null)|(n|(null)|(null)"},
      {"%ls|%ws|%S|%hS", {wide, wide, wide, name}, "\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80|\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80|"
                                                    "\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80|quorlan"},
      {"%.4ls|%.8ls|%.9ls", {wide, wide, wide}, "\xC3\xA9t|\xC3\xA9t\xC3\xA9|\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80"},
      {"%lc|%C|%hC|%lc", {0x20AC, 0xE9, 'k', 0xD800}, "\xE2\x82\xAC|\xC3\xA9|k|\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.slots), c.expected) << c.format;
}

TEST_F(FormatEngineTest, PercentUnknownAndUnsupportedConversions) {
  size_t taken = 0;
  EXPECT_EQ(Format("100%%|%d", {5}, &taken), "100%|5");
  EXPECT_EQ(taken, 1u);
  EXPECT_EQ(Format("%y|%5k|%zu|%d", {5}, &taken), "%y|%5k|%zu|5") << "unknown conversions are copied as written";
  EXPECT_EQ(taken, 1u) << "and take no argument";
  EXPECT_EQ(Format("%d%n%d", {1, kScratch, 2}, &taken), "12");
  EXPECT_EQ(taken, 3u) << "%n consumes its argument";
  EXPECT_EQ(guest::Load32(kScratch), 0u) << "and stores nothing";
  EXPECT_EQ(Format("abc%", {}), "abc%");
  EXPECT_EQ(Format("abc%-08l", {}), "abc%-08l");
  EXPECT_EQ(Format("", {}), "");
}

TEST_F(FormatEngineTest, KeepsOnlyUpToTheLimitButCountsTheWholeText) {
  HostSlots args({123, ToArgSlot(-2), ToArgSlot(-2)});
  std::string out = "=";
  EXPECT_EQ(console::crt::FormatWithArgs("abcdef%d%1000000d", args, out, 4), 1000009u);
  EXPECT_EQ(out, "=abcd") << "appended after what was there";
}

}  // namespace
