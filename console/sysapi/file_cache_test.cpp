#include "console/sysapi/file_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace console::sysapi {
namespace {

constexpr u32 kRecord = 0x00100000;
constexpr u32 kList = 0x00110000;

class FileCacheTest : public testing_support::ConsoleMemoryTest {
 protected:
  // The cache is process-wide: every test starts and ends with it released.
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    FileCacheRelease();
  }
  void TearDown() override { FileCacheRelease(); }

  static std::vector<u32> Statistics() {
    std::vector<u32> words(kFileCacheStatisticsSize / 4);
    for (u32 i = 0; i < words.size(); ++i) words[i] = guest::Load32(kRecord + 4 * i);
    return words;
  }
};

TEST_F(FileCacheTest, CallsBeforeTheirTimeAreRefused) {
  EXPECT_LT(FileCacheStartStep(0, 0x100000, 0), 0);
  EXPECT_EQ(FileCacheQueryStatistics(kRecord), kFileCacheErrorNotReady);
  EXPECT_EQ(FileCacheSetMode(1), kFileCacheErrorNotReady);
  EXPECT_EQ(FileCacheApplyList(4, kList, 1), kFileCacheErrorNotReady);
  ASSERT_EQ(FileCacheInit(1, 2, 3, 4, 5), 0u);
  EXPECT_EQ(FileCacheSetMode(1), kFileCacheErrorNotReady) << "initialised but not started";
  EXPECT_EQ(FileCacheQueryStatistics(kRecord), 0u);
  EXPECT_EQ(Statistics()[0], 1u);
}

TEST_F(FileCacheTest, TheStatisticsRecordReportsWhatTheCallsSet) {
  for (u32 i = 0; i < 145; ++i) guest::Store32(kList + 4 * i, 1000 + i);
  ASSERT_EQ(FileCacheInit(0x200000C0, 96, 0x05000000, 4096, 0), 0u);
  ASSERT_EQ(FileCacheStartStep(0, 0x100000, 0), 0);
  EXPECT_EQ(FileCacheSetMode(2), 0u);
  EXPECT_EQ(FileCacheApplyList(4, kList, 2), 0u);
  EXPECT_EQ(FileCacheApplyList(8, kList, 145), 0u);
  EXPECT_EQ(FileCacheRegisterVeto(0x8F000010, 0x1234), 0u);
  guest::Store32(kRecord + 56, 0xDEADBEEF);
  ASSERT_EQ(FileCacheQueryStatistics(kRecord), 0u);
  EXPECT_EQ(Statistics(),
            (std::vector<u32>{2, 2, 0, 0x200000C0, 96, 0x05000000, 4096, 0, 0x100000, 2, 145, 1, 0, 0, 0}));

  const FileCacheState state = GetFileCacheState();
  EXPECT_EQ(state.list_b.size(), 145u);
  EXPECT_EQ(state.list_b[144], 1144u);
  EXPECT_EQ(state.veto_routine, 0x8F000010u);
  EXPECT_EQ(state.veto_context, 0x1234u);

  // Shutting down forgets the mode and the lists, not the settings or the veto.
  EXPECT_EQ(FileCacheShutdown(), 0u);
  EXPECT_EQ(GetFileCacheState().list_a.size(), 0u);
  EXPECT_EQ(GetFileCacheState().init_args[0], 0x200000C0u);
  EXPECT_EQ(GetFileCacheState().veto_routine, 0x8F000010u);
  EXPECT_EQ(FileCacheRelease(), 0u);
  EXPECT_EQ(GetFileCacheState().veto_routine, 0u);
}

TEST_F(FileCacheTest, BadModesKindsAndListsAreRefusedAndChangeNothing) {
  ASSERT_EQ(FileCacheInit(0x100000C0, 0, 2, 0, 0), 0u);
  ASSERT_EQ(FileCacheStartStep(0, 0, 0), 0);
  ASSERT_EQ(FileCacheSetMode(1), 0u);
  for (u32 mode : {0u, 3u, 0xFFFFFFFFu}) EXPECT_NE(FileCacheSetMode(mode), 0u) << mode;
  EXPECT_EQ(GetFileCacheState().mode, 1u);
  for (u32 kind : {0u, 5u, 12u}) EXPECT_NE(FileCacheApplyList(kind, kList, 1), 0u) << kind;
  EXPECT_NE(FileCacheApplyList(4, kList, kFileCacheMaxListWords + 1), 0u);
  EXPECT_NE(FileCacheApplyList(4, 0xFFFFFFF0, 8), 0u) << "past the end of the address space";
  EXPECT_NE(FileCacheApplyList(4, 0, 1), 0u) << "the null page";
  EXPECT_NE(FileCacheQueryStatistics(0), 0u);
  EXPECT_TRUE(GetFileCacheState().list_a.empty());
}

}  // namespace
}  // namespace console::sysapi
