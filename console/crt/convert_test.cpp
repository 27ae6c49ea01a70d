#include "console/crt/convert.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "console/crt/test_support.h"
#include "testing/console_memory_fixture.h"
#include "testing/process_state.h"

namespace {

using console::crt::test::kScratch;
using console::crt::test::PutText;
using ConvertTest = testing_support::ConsoleMemoryTest;

TEST_F(ConvertTest, AtolReadsASignedDecimalPrefix) {
  struct Case {
    const char* text;
    s32 value;
  };
  const Case cases[] = {
      {"42", 42},
      {"  \t\n-17xyz", -17},
      {"+8", 8},
      {"12.9", 12},
      {"0x1F", 0},
      {"", 0},
      {"-", 0},
      {"- 5", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -2147483647 - 1},  // wraps: the low 32 bits
      {"4294967297", 1},
      {"-4294967295", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(console::crt::atol(PutText(kScratch, c.text)), c.value) << c.text;
}

struct StrtodCase {
  const char* text;
  double value;
  u32 used;  // characters taken
};

const StrtodCase kStrtodCases[] = {
    {"1.5", 1.5, 3},
    {"  -0.25 rest", -0.25, 7},
    {"+3", 3.0, 2},
    {".5", 0.5, 2},
    {"7.", 7.0, 2},
    {"1e3", 1000.0, 3},
    {"2.5E-2x", 0.025, 6},
    {"1e", 1.0, 1},
    {"1e+", 1.0, 1},
    {"4,5", 4.0, 1},
    {"0x10", 0.0, 1},
    {"inf", 0.0, 0},
    {"nan", 0.0, 0},
    {".", 0.0, 0},
    {"-", 0.0, 0},
    {"", 0.0, 0},
    {"1e400", HUGE_VAL, 5},
    {"-1e400", -HUGE_VAL, 6},
    {"1e-400", 0.0, 6},
    {"0.000000000000000000000000000001e-300", 0.0, 37},
    {"1000e-330", 0.0, 9},
    {"0.00001e309", 1e304, 11},
    {"123456789012345678901234567890", 1.2345678901234568e+29, 30},
};

void ExpectStrtodCases() {
  const u32 end_slot = kScratch + 0x1000;
  for (const StrtodCase& c : kStrtodCases) {
    const u32 text = PutText(kScratch, c.text);
    guest::Store32(end_slot, 0xDEADBEEF);
    EXPECT_EQ(console::crt::strtod(text, end_slot), c.value) << c.text;
    EXPECT_EQ(guest::Load32(end_slot), text + c.used) << c.text;
    EXPECT_EQ(console::crt::strtod(text, 0), c.value) << c.text << " without an end pointer";
  }
}

TEST_F(ConvertTest, StrtodReadsTheCForms) { ExpectStrtodCases(); }

// A locale whose decimal separator is ','. de_DE when the host has it; otherwise one is compiled
// into a temporary folder from the host's locale sources (LOCPATH), when those are installed.
bool UseCommaDecimalLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) return true;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("crt_locale_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path source = folder / "comma.src";
  if (FILE* f = std::fopen(source.c_str(), "w")) {
    std::fputs("LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
               "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n",
               f);
    std::fclose(f);
  }
  const std::string command = "localedef -c -i " + source.string() + " -f ANSI_X3.4-1968 " +
                              (folder / "comma_TEST").string() + " >/dev/null 2>&1";
  const bool built = std::system(command.c_str()) == 0 || std::filesystem::exists(folder / "comma_TEST" / "LC_NUMERIC");
  std::optional<testing_support::ScopedEnvironmentVariable> locale_folder;
  if (built) locale_folder.emplace("LOCPATH", folder.string());
  const bool set = built && std::setlocale(LC_NUMERIC, "comma_TEST") != nullptr;
  std::filesystem::remove_all(folder);  // the locale stays loaded once set
  return set;
}

TEST_F(ConvertTest, StrtodIgnoresTheHostLocale) {
  struct HostLocaleBack {
    ~HostLocaleBack() { std::setlocale(LC_NUMERIC, "C"); }
  } host_locale_back;
  if (!UseCommaDecimalLocale()) {
    GTEST_SKIP() << "no locale with a ',' decimal separator is available on this host (de_DE.UTF-8 is not "
                    "installed and localedef could not build one)";
  }
  ASSERT_EQ(std::localeconv()->decimal_point[0], ',') << "the host now reads numbers with a ','";
  ASSERT_EQ(std::strtod("1,5", nullptr), 1.5) << "the host's own strtod follows the locale";
  ExpectStrtodCases();
}

}  // namespace
