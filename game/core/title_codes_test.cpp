#include "game/core/title_codes.h"

#include <gtest/gtest.h>

#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"
#include "tools/sample_game_data.h"

namespace game {
namespace {

using TitleCodesTest = testing_support::ConsoleMemoryTest;

TEST_F(TitleCodesTest, TitleIdIsTheSamplesTitleId) {
  EXPECT_EQ(GetTitleId(), 0x5A4B0C01u);
  EXPECT_EQ(GetTitleId(), sample_data::kSampleTitleId);
}

TEST_F(TitleCodesTest, CodesForEveryIndexOfBothTables) {
  for (u32 i = 0; i < kOneBasedCodeCount; ++i) EXPECT_EQ(IndexToOneBasedCode(i), i + 1) << i;
  for (u32 i = 0; i < kCode5Count; ++i) EXPECT_EQ(IndexToCode5(i), i) << i;
  EXPECT_EQ(IndexToOneBasedCode(0), 1u);
  EXPECT_EQ(IndexToOneBasedCode(11), 12u);
  EXPECT_EQ(IndexToCode5(4), 4u);
}

TEST_F(TitleCodesTest, AnIndexBeyondATableAnswersZeroAndIsLogged) {
  // The word after each table is made non-zero, so a read past the end would show.
  guest::Store32(OneBasedCodeTable.address() + 4 * kOneBasedCodeCount, 0xDEADBEEF);
  guest::Store32(Code5Table.address() + 4 * kCode5Count, 0xDEADBEEF);
  testing_support::LogCapture log;
  struct Case {
    u32 (*lookup)(u32);
    u32 index;
    const char* message;
  } cases[] = {
      {IndexToOneBasedCode, 12, "IndexToOneBasedCode: index 12 is beyond its 12 entries"},
      {IndexToOneBasedCode, 0xFFFFFFFF, "IndexToOneBasedCode: index 4294967295 is beyond its 12 entries"},
      {IndexToCode5, 5, "IndexToCode5: index 5 is beyond its 5 entries"},
      {IndexToCode5, 0x80000000, "IndexToCode5: index 2147483648 is beyond its 5 entries"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lookup(c.index), 0u) << c.message;
    EXPECT_TRUE(log.Has(spdlog::level::warn, "core", c.message)) << c.message;
  }
}

}  // namespace
}  // namespace game
